// Command line of kelvane-devbackend.
#include "backend/backend_options.h"

#include <QRegularExpression>
#include <QTest>

using devbackend::parseOptions;

// Checks how parseOptions turns an argument list and an environment key into filled options, an
// error text or a help text. Cases pass the program name first, as a real command line would, and
// an outcome without options is told apart by which text is filled. No program or socket is
// started, so addresses, ports and certificate paths are only parsed here, not used. The rejects
// rows share one body, so a new refusal needs only a new row.
class TestDevBackendOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        // The second argument takes the place of the environment key. As it is set, no key is made
        // and apiKeyGenerated stays false.
        const auto parsed = parseOptions({"kelvane-devbackend"}, "envkey");
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->listenAddress, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(parsed.options->port, quint16(8787));
        QCOMPARE(parsed.options->apiKey, QByteArray("envkey"));
        QVERIFY(!parsed.options->apiKeyGenerated);
        QVERIFY(parsed.options->tlsCertificate.isEmpty());
    }

    void commandLineKeyWinsOverEnvironment()
    {
        // Port 0 has to pass as a valid value: the program tests use it to get a free port from
        // the system.
        const auto parsed =
            parseOptions({"kelvane-devbackend", "--api-key", "clikey", "--port", "0"}, "envkey");
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->apiKey, QByteArray("clikey"));
        QCOMPARE(parsed.options->port, quint16(0));
    }

    void generatesKeyWhenNoneGiven()
    {
        const auto first = parseOptions({"kelvane-devbackend"}, {});
        // The same input twice must give two different keys, which a built-in constant would not.
        const auto second = parseOptions({"kelvane-devbackend"}, {});
        QVERIFY(first.options && second.options);
        QVERIFY(first.options->apiKeyGenerated);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(QString::fromLatin1(first.options->apiKey))
                    .hasMatch());
        QVERIFY(first.options->apiKey != second.options->apiKey);
    }

    void listenAndTls()
    {
        const auto parsed = parseOptions(
            {"kelvane-devbackend", "--listen", "::1", "--tls-cert", "c.pem", "--tls-key", "k.pem"},
            "k");
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->listenAddress, QHostAddress(QHostAddress::LocalHostIPv6));
        QCOMPARE(parsed.options->tlsCertificate, QStringLiteral("c.pem"));
        QCOMPARE(parsed.options->tlsKey, QStringLiteral("k.pem"));
    }

    void rejects_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // 65536 is one above the 16-bit maximum. Narrowed to quint16 without a range check it
        // would become 0, which is accepted elsewhere, and -1 would become 65535.
        QTest::newRow("port too large") << QStringList {"--port", "65536"};
        QTest::newRow("port not a number") << QStringList {"--port", "http"};
        QTest::newRow("negative port") << QStringList {"--port", "-1"};
        QTest::newRow("host name") << QStringList {"--listen", "example.org"};
        // Certificate and key count only as a pair, so either half alone is refused.
        QTest::newRow("certificate alone") << QStringList {"--tls-cert", "c.pem"};
        QTest::newRow("key alone") << QStringList {"--tls-key", "k.pem"};
        QTest::newRow("unknown option") << QStringList {"--verbose"};
        QTest::newRow("stray argument") << QStringList {"serve"};
    }

    void rejects()
    {
        QFETCH(QStringList, arguments);
        arguments.prepend(QStringLiteral("kelvane-devbackend"));
        const auto parsed = parseOptions(arguments, "k");
        QVERIFY(!parsed.options);
        QVERIFY(!parsed.error.isEmpty());
    }

    void help()
    {
        const auto parsed = parseOptions({"kelvane-devbackend", "--help"}, "k");
        // Missing options do not by themselves mean a bad command line, as a request for help
        // leaves them empty too.
        QVERIFY(!parsed.options);
        QVERIFY(parsed.helpText.contains(QStringLiteral("--api-key")));
    }
};

QTEST_GUILESS_MAIN(TestDevBackendOptions)
#include "test_devbackend_options.moc"
