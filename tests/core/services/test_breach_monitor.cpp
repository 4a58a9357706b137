/*
 * Checks how a credential is sent for a breach check, how the answer or a local substitute becomes
 * a record, and how the list of watched credentials is kept. A fake backend supplies the answers,
 * and each result is looked for in three places: the returned record, the in-memory list and the
 * saved JSON file. The list is static state of the service, so it is reset around each test. The
 * clock is fixed as well, which lets timestamps be compared as exact text.
 */
#include "core/services/shield_security_service.h"
#include "engine/debug_log.h"
#include "engine/time.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QTest>
#include <memory>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::TestEnvironment;
using Shield = KelvaneShieldService;

namespace {

const QString kFile = QStringLiteral("kelvane_shield_state.json");
const QString kPath = QStringLiteral("/api/security/breach-check");
// Holds just the fixed start of the log line, since the reason that follows differs from one
// failure to the next.
const QString kFallbackLine =
    QStringLiteral("ℹ️ [BreachMonitor] Local breach check fallback: ");
const QStringList kLocalAdvice {
    QStringLiteral("Nenhuma credencial exposta nos últimos vazamentos monitorados."),
    QStringLiteral("Monitoramento 24/7 ativo pela inteligência Kelvane.")};

// Builds a list entry with an old date, zero breaches and no advice, so it cannot be mistaken for
// the result of a check made at the 2025 clock.
BreachRecord stored(const QString &identifier)
{
    return {identifier, QStringLiteral("2024-01-01T00:00:00.000"), 0, true, {}};
}

// Reads the live list in its own order, so comparing the result checks position as well as
// content.
QStringList identifiers()
{
    QStringList ids;
    for (const BreachRecord &record : Shield::monitoredCredentials().value())
        ids << record.identifier;
    return ids;
}

} // namespace

class TestBreachMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeBackend> backend;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        backend = std::make_unique<FakeBackend>();
        backend->installAsBackend();
        Shield::resetForTesting();
        const QDateTime fixed(QDate(2025, 3, 9), QTime(14, 5, 7, 250));
        // The moment is captured by value because the function is called long after init() has
        // returned.
        engine::time::setClockForTesting([fixed] { return fixed; });
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init(): the service drops its state while the
        // backend and the environment still exist.
        Shield::resetForTesting();
        backend.reset();
        env.reset();
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent"); // never answers
        QTest::addColumn<qint64>("breaches");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QStringList>("advice");
        QTest::addColumn<bool>("logged");

        // The verdict follows from the count: 3 breaches give false, although the body has no
        // isSafe field.
        QTest::newRow("three exposures, no advice")
            << 200 << QByteArray(R"({"breachesFound":3})") << false << qint64(3) << false
            << QStringList {} << false;
        // The count wins over the field: 0 breaches give true even though the body says false.
        QTest::newRow("isSafe false is ignored")
            << 200 << QByteArray(R"({"breachesFound":0,"isSafe":false})") << false << qint64(0)
            << true << QStringList {} << false;
        // A fractional count is cut, not rounded, so 2.7 becomes 2. Advice elements that are not
        // text are turned into text: 5 becomes "5" and true becomes "true".
        QTest::newRow("2.7 exposures and advice as text")
            << 200 << QByteArray(R"({"breachesFound":2.7,"recommendations":["Troque",5,true]})")
            << false << qint64(2) << false << QStringList {"Troque", "5", "true"} << false;
        // A missing count reads as 0. The advice stays empty here, because the local advice
        // belongs to the fallback and not to a valid answer that lacks the key.
        QTest::newRow("empty object")
            << 200 << QByteArray("{}") << false << qint64(0) << true << QStringList {} << false;
        // The body offers 9 breaches, so the expected 0 proves that it is not used when the status
        // is an error.
        QTest::newRow("500: local, silent") << 500 << QByteArray(R"({"breachesFound":9})") << false
                                            << qint64(0) << true << kLocalAdvice << false;
        // Another success code is not enough: 201 takes the same silent path as 500.
        QTest::newRow("201: local, silent") << 201 << QByteArray(R"({"breachesFound":9})") << false
                                            << qint64(0) << true << kLocalAdvice << false;
        QTest::newRow("time-out: local, logged")
            << 200 << QByteArray() << true << qint64(0) << true << kLocalAdvice << true;
        QTest::newRow("not JSON: local, logged")
            << 200 << QByteArray("<html>") << false << qint64(0) << true << kLocalAdvice << true;
        QTest::newRow("array body: local, logged")
            << 200 << QByteArray("[1]") << false << qint64(0) << true << kLocalAdvice << true;
        // Numeric text is not converted. The "3" makes the answer invalid, and the record falls
        // back to 0 breaches instead of 3.
        QTest::newRow("count as text: local, logged")
            << 200 << QByteArray(R"({"breachesFound":"3"})") << false << qint64(0) << true
            << kLocalAdvice << true;
        // An answer is taken whole or not at all: the valid count of 1 is dropped together with
        // the malformed advice.
        QTest::newRow("advice not an array: local, logged")
            << 200 << QByteArray(R"({"breachesFound":1,"recommendations":"x"})") << false
            << qint64(0) << true << kLocalAdvice << true;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.neverAnswer = silent;
        backend->setRoute("POST", kPath, response);
        engine::log::Capture log;

        // The spaces and the line break around the identifier must go, while its capital letters
        // must stay.
        const BreachRecord record =
            await(Shield::checkAndMonitorCredential(QStringLiteral("  Ana@Example.com \n")));

        QCOMPARE(record.identifier, QStringLiteral("Ana@Example.com"));
        QCOMPARE(record.checkedAt, QStringLiteral("2025-03-09T14:05:07.250"));
        QTEST(record.breachesFound, "breaches");
        QTEST(record.isSafe, "safe");
        QTEST(record.recommendations, "advice");
        QFETCH(bool, logged);
        QCOMPARE(log.count(kFallbackLine), logged ? 1 : 0);
        // Listed and saved before the answer comes back.
        QCOMPARE(Shield::monitoredCredentials().value(), QList<BreachRecord> {record});
        const json saved = servicetest::storedJson(*env, kFile);
        // Reading the saved element back through fromJson() checks the file and the record's JSON
        // form in one comparison.
        QCOMPARE(BreachRecord::fromJson(saved["monitoredCredentials"][0]), record);
    }

    void requestCarriesOnlyTheIdentifier()
    {
        backend->setJson("POST", kPath, R"({"breachesFound":0})");
        await(Shield::checkAndMonitorCredential(QStringLiteral(" 123.456.789-00 ")));
        const auto requests = backend->requestsTo(kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        // Comparing the exact bytes fixes the trimming, the compact JSON form and the absence of
        // further fields.
        QCOMPARE(requests[0].body, QByteArray(R"({"identifier":"123.456.789-00"})"));
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!requests[0].hasHeader("X-API-Key"));
        QVERIFY(!requests[0].hasHeader("Authorization"));
    }

    void unreachableBackendIsLogged()
    {
        // The port has to be read before the backend is destroyed, since the refused address is
        // built from it.
        const quint16 port = backend->port();
        backend.reset(); // nothing listens on that port any more
        qputenv("KELVANE_BACKEND_ORIGIN",
                QByteArray("http://127.0.0.1:") + QByteArray::number(port));
        engine::log::Capture log;
        const BreachRecord record = await(Shield::checkAndMonitorCredential(QStringLiteral("x@y")));
        QVERIFY(record.isSafe);
        QCOMPARE(record.recommendations, kLocalAdvice);
        QCOMPARE(log.count(kFallbackLine), 1);
    }

    void recheckReplacesWhateverTheLetterCase()
    {
        // The middle entry differs from the checked identifier in letter case alone, so it is the
        // one to be replaced.
        Shield::monitoredCredentials() = QList<BreachRecord> {stored(QStringLiteral("a@x.com")),
                                                              stored(QStringLiteral("B@X.COM")),
                                                              stored(QStringLiteral("c@x.com"))};
        backend->setJson("POST", kPath, R"({"breachesFound":1})");

        const BreachRecord record =
            await(Shield::checkAndMonitorCredential(QStringLiteral("b@x.com")));

        // The old entry leaves its place and the new one goes to the top with the spelling just
        // entered. Three entries stay three, so no duplicate is left behind.
        QCOMPARE(identifiers(), (QStringList {"b@x.com", "a@x.com", "c@x.com"}));
        QCOMPARE(Shield::monitoredCredentials().value().first(), record);
        const json saved = servicetest::storedJson(*env, kFile);
        QCOMPARE(saved["monitoredCredentials"].size(), size_t(3));
        QCOMPARE(saved["monitoredCredentials"][0]["identifier"].get<std::string>(), "b@x.com");
    }

    void newCredentialGoesOnTop()
    {
        Shield::monitoredCredentials() = QList<BreachRecord> {stored(QStringLiteral("old@x.com"))};
        backend->setJson("POST", kPath, R"({"breachesFound":0})");
        await(Shield::checkAndMonitorCredential(QStringLiteral("new@x.com")));
        QCOMPARE(identifiers(), (QStringList {"new@x.com", "old@x.com"}));
    }

    // Removal matches the text exactly, unlike a recheck, which ignores letter case and trims its
    // input.
    void removal_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("exact match") << "Ana@x.com" << QStringList {"bob@x.com"};
        QTest::newRow("other letter case removes nothing")
            << "ana@x.com" << QStringList {"Ana@x.com", "bob@x.com"};
        QTest::newRow("no trimming") << " Ana@x.com" << QStringList {"Ana@x.com", "bob@x.com"};
    }

    void removal()
    {
        QFETCH(QString, identifier);
        Shield::monitoredCredentials() = QList<BreachRecord> {stored(QStringLiteral("Ana@x.com")),
                                                              stored(QStringLiteral("bob@x.com"))};
        await(Shield::removeMonitoredCredential(identifier));
        QTEST(identifiers(), "remaining");
        // Saved in every case.
        const json saved = servicetest::storedJson(*env, kFile);
        // The identifiers are collected from the file and not from memory, so a removal that was
        // never written would show up here.
        QStringList savedIds;
        for (const json &element : saved["monitoredCredentials"])
            savedIds << QString::fromStdString(element["identifier"].get<std::string>());
        QTEST(savedIds, "remaining");
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBreachMonitor)
#include "test_breach_monitor.moc"
