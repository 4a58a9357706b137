// The kelvane-devbackend program itself: start-up lines, key handling, exit codes, HTTPS.
#include "tests/backend/http_probe.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using backendtest::fetch;

namespace {
// Runs the built kelvane-devbackend as a child process and judges it from outside: its stdout
// lines, its stderr log, its exit codes and its HTTP and HTTPS answers. RunningBackend starts the
// program with a controlled key variable and gathers start-up lines, and origin() then picks out
// the address that the cases build their URLs from. Cases about failed starts use a plain
// QProcess, since they need only the exit code and the error text. The program has to lie in the
// same directory as the test executable.
constexpr int StartTimeoutMs = 10000;
// Has the same shape as a generated key, so it can also serve as a well-formed but wrong key in
// the generated-key case.
const QByteArray EnvironmentKey =
    "9a8b7c6d5e4f30211203f4e5d6c7b8a99a8b7c6d5e4f30211203f4e5d6c7b8a9";

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane-devbackend");
}

// Runs the program until it has printed `lines` lines on stdout.
class RunningBackend
{
public:
    // Pass 2 for lines when the program makes its own key (key line, then origin) and 1 when a key
    // is given. The constructor also returns when the program exits early or the time runs out, so
    // callers must check output before relying on it.
    RunningBackend(const QStringList &arguments, const QByteArray &apiKey, int lines)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable may be set where the tests run. Without this removal an empty apiKey would
        // not mean that no key is given.
        environment.remove(QStringLiteral("KELVANE_API_KEY"));
        if (!apiKey.isEmpty())
            environment.insert(QStringLiteral("KELVANE_API_KEY"), QString::fromLatin1(apiKey));
        process.setProcessEnvironment(environment);
        process.start(programPath(), arguments);
        testsupport::waitUntil(
            [&]() {
                // Takes only whole lines, as a partial read could split the key or the origin in
                // two. Lines already buffered are all taken, so output can end up longer than
                // asked, which the size checks in the cases would catch.
                while (process.canReadLine())
                    output << QString::fromUtf8(process.readLine()).trimmed();
                return output.size() >= lines || process.state() == QProcess::NotRunning;
            },
            StartTimeoutMs);
    }

    ~RunningBackend()
    {
        // A case may have stopped the program itself. Otherwise it is asked to end here, before
        // the QProcess destructor would kill it.
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished();
        }
    }

    QString origin() const
    {
        // Accepts http and https alike, so a case that cares about the scheme must check it. The
        // result is empty when no line matches.
        static const QRegularExpression pattern(
            QStringLiteral("^kelvane-devbackend listening on (https?://127\\.0\\.0\\.1:\\d+)$"));
        for (const QString &line : output) {
            const auto match = pattern.match(line);
            if (match.hasMatch())
                return match.captured(1);
        }
        return {};
    }

    QProcess process;
    QStringList output;
};
} // namespace

class TestDevBackendProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsGeneratedKeyOnceThenOrigin()
    {
        RunningBackend backend({"--port", "0"}, {}, 2);
        QCOMPARE(backend.output.size(), 2);
        const auto keyMatch =
            QRegularExpression(QStringLiteral("^kelvane-devbackend API key .*: ([0-9a-f]{64})$"))
                .match(backend.output[0]);
        QVERIFY2(keyMatch.hasMatch(), qPrintable(backend.output[0]));
        const QByteArray key = keyMatch.captured(1).toLatin1();
        QVERIFY2(!backend.origin().isEmpty(), qPrintable(backend.output[1]));

        const QUrl health(backend.origin() + QStringLiteral("/api/health"));
        QCOMPARE(fetch("GET", health, {{"Authorization", "Bearer " + key}}).status, 200);
        // A well-formed key that is not the printed one must be refused.
        QCOMPARE(fetch("GET", health, {{"Authorization", "Bearer " + EnvironmentKey}}).status, 401);

        // The program has to end before the streams are read, or late output would be missed. The
        // constructor already took the first two lines, so rest holds only what came after them,
        // and the key in there would be a second printing.
        backend.process.terminate();
        QVERIFY(backend.process.waitForFinished());
        const QByteArray rest = backend.process.readAllStandardOutput();
        QVERIFY2(!rest.contains(key), rest.constData());
        const QByteArray log = backend.process.readAllStandardError();
        // The log goes to stderr and must show both requests above with their status.
        QVERIFY2(log.contains("GET /api/health 200 "), log.constData());
        QVERIFY2(log.contains("GET /api/health 401 "), log.constData());
        QVERIFY(!log.contains(key));
    }

    void keyFromEnvironmentIsNeverPrinted()
    {
        RunningBackend backend({"--port", "0"}, EnvironmentKey, 1);
        QCOMPARE(backend.output.size(), 1);
        QVERIFY2(!backend.origin().isEmpty(), qPrintable(backend.output[0]));
        const QUrl health(backend.origin() + QStringLiteral("/api/health"));
        QCOMPARE(fetch("GET", health, {{"Authorization", "Bearer " + EnvironmentKey}}).status, 200);
        backend.process.terminate();
        QVERIFY(backend.process.waitForFinished());
        // readAll covers stdout, the default read channel. The line taken earlier has already
        // matched the origin pattern, which leaves no room for a key.
        QVERIFY(!backend.process.readAll().contains(EnvironmentKey));
        QVERIFY(!backend.process.readAllStandardError().contains(EnvironmentKey));
    }

    void badArgumentsExitWithUsageError()
    {
        QProcess process;
        process.start(programPath(), {"--port", "http"});
        QVERIFY(process.waitForFinished(StartTimeoutMs));
        // Code 2 marks a command line mistake, while the busy-port case expects 1 for a failure at
        // run time.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("--port"));
    }

    void busyPortExitsWithError()
    {
        // Keeps a system-chosen loopback port occupied while the program is told to listen on that
        // same number.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        QProcess process;
        process.start(programPath(), {"--port", QString::number(squatter.serverPort())});
        QVERIFY(process.waitForFinished(StartTimeoutMs));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("cannot listen"));
    }

    void servesHttpsWithGivenCertificate()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is needed to make a test certificate");
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        QProcess maker;
        maker.start(openssl,
                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                     "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                     "-out", cert});
        QVERIFY(maker.waitForFinished(StartTimeoutMs));
        QCOMPARE(maker.exitCode(), 0);

        RunningBackend backend({"--port", "0", "--tls-cert", cert, "--tls-key", key},
                               EnvironmentKey, 1);
        QVERIFY2(backend.origin().startsWith(QStringLiteral("https://")),
                 qPrintable(backend.output.join('\n')));

        // Verified against the test certificate as the only trust anchor.
        QNetworkAccessManager manager;
        // Sent without a key, and 200 is still expected: this route is open, unlike /api/health,
        // which answers 401 to a wrong key.
        QNetworkRequest request(QUrl(backend.origin() + QStringLiteral("/api/esim/plans")));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(cert));
        request.setSslConfiguration(tls);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // A failed TLS handshake also ends in finished, so this wait alone proves nothing; the
        // error and status checks below decide.
        QVERIFY(finished.wait(StartTimeoutMs));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
};

QTEST_GUILESS_MAIN(TestDevBackendProgram)
#include "test_devbackend_program.moc"
