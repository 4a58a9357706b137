/*
 * Checks how the simulator reads its two JSON files: the scenario, which sets how the simulated
 * VPN behaves, and the stored state, which carries the profile and the tunnel from one run to the
 * next. Parsing a scenario directly is strict and throws on a mistake, while reading from disk
 * falls back to the defaults or to an empty state, so a damaged file can't stop the program. The
 * environment variable that names the scenario belongs to the whole process, so a test that sets
 * it has to unset it before the next test runs.
 */
#include "host/platform/sim_vpn_store.h"
#include "host/platform/simulator/sim_vpn_scenario.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace host::platform;
using Millis = std::chrono::milliseconds;

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself; it fills the table for the slot it is named after, which then runs once
// per row.
class TestSimVpnScenario : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyScenarioKeepsTheDefaults()
    {
        const SimVpnScenario s = SimVpnScenario::fromJson("{}");
        QCOMPARE(s.timings.connect, Millis(1500));
        QVERIFY(!s.loadError && !s.saveError && !s.startError);
        // Both quirks are on unless a scenario turns them off, so a test that wants the simpler
        // behaviour has to say so.
        QVERIFY(s.needsReloadAfterFirstSave);
        QVERIFY(s.dropStartWhileDisconnecting);
        // An empty list doesn't lock everyone out: the tunnel tests show that with no credentials
        // listed a resolvable password is accepted.
        QVERIFY(s.validCredentials.isEmpty());
    }

    void readsEveryKnob()
    {
        // The five times are all different, so a value that lands in the wrong field is noticed.
        const SimVpnScenario s = SimVpnScenario::fromJson(R"({
            "timings": {"connectMs": 10, "disconnectingMs": 20, "unreachableMs": 30},
            "loadError": {"code": 6, "calls": [2, 3]},
            "saveDenied": true,
            "startError": 2,
            "validCredentials": [{"username": "u", "password": "p"}],
            "dropAfterMs": 40, "reassertAfterMs": 50, "reassertRecovers": false,
            "needsReloadAfterFirstSave": false, "dropStartWhileDisconnecting": false,
            "lastDisconnectReason": "authentication failed", "tunnelAddress": "10.10.9.1"})");
        QCOMPARE(s.timings.connect, Millis(10));
        QCOMPARE(s.timings.disconnecting, Millis(20));
        QCOMPARE(s.timings.unreachable, Millis(30));
        QCOMPARE(s.timings.start, Millis(50)); // untouched default
        QVERIFY(s.loadError);
        QCOMPARE(s.loadError->code, VpnErrorCode::ConfigurationUnknown);
        // Calls are counted from 1: [2, 3] lets the first load through and fails the second and
        // the third.
        QVERIFY(!s.loadError->hits(1) && s.loadError->hits(2) && s.loadError->hits(3));
        QVERIFY(s.saveError);
        // saveDenied is a short form. It has no field of its own here but turns into a saveError
        // with the read-write code.
        QCOMPARE(s.saveError->code, VpnErrorCode::ConfigurationReadWriteFailed);
        // Without a list of calls the error is not limited to one save; the first and the seventh
        // stand for the rest.
        QVERIFY(s.saveError->hits(1) && s.saveError->hits(7));
        QCOMPARE(s.startError, std::optional(VpnErrorCode::ConfigurationDisabled));
        QCOMPARE(s.validCredentials.size(), 1);
        QCOMPARE(s.validCredentials[0].password, QStringLiteral("p"));
        QCOMPARE(s.dropAfter, std::optional(Millis(40)));
        QCOMPARE(s.reassertAfter, std::optional(Millis(50)));
        QVERIFY(!s.reassertRecovers && !s.needsReloadAfterFirstSave &&
                !s.dropStartWhileDisconnecting);
        QCOMPARE(s.lastDisconnectReason, QStringLiteral("authentication failed"));
        QCOMPARE(s.tunnelAddress, QStringLiteral("10.10.9.1"));
    }

    void rejectsMistakes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{");
        QTest::newRow("not an object") << QByteArray("[]");
        // If a misspelt key were ignored, the scenario would run with the default and the test
        // relying on it would prove nothing.
        QTest::newRow("unknown key") << QByteArray(R"({"saveDenid": true})");
        QTest::newRow("unknown timing") << QByteArray(R"({"timings": {"conectMs": 1}})");
        QTest::newRow("negative time") << QByteArray(R"({"timings": {"connectMs": -1}})");
        QTest::newRow("wrong type") << QByteArray(R"({"authFailure": "yes"})");
        // 5 is a real VpnErrorCode, the one a denied save gives, but a start doesn't accept it:
        // the range here is narrower than the enum.
        QTest::newRow("start error out of range") << QByteArray(R"({"startError": 5})");
        QTest::newRow("load error code out of range")
            << QByteArray(R"({"loadError": {"code": 9}})");
        // Calls are counted from 1, so an error set for call 0 could never happen.
        QTest::newRow("bad call number") << QByteArray(R"({"loadError": {"calls": [0]}})");
        // Numbers no integer can hold are refused, not converted (that would be undefined).
        QTest::newRow("huge time") << QByteArray(R"({"timings": {"connectMs": 1e300}})");
        QTest::newRow("fractional time") << QByteArray(R"({"dropAfterMs": 2.5})");
        // A double holds 1e10 exactly, but a 32-bit int ends at 2147483647, so the range has to be
        // checked before the conversion.
        QTest::newRow("huge call number") << QByteArray(R"({"loadError": {"calls": [1e10]}})");
        // This is 2^32 + 2. Cut to 32 bits it would become 2, which is an accepted start error,
        // and the mistake would pass unseen.
        QTest::newRow("huge error code") << QByteArray(R"({"startError": 4294967298})");
        QTest::newRow("number beyond a double") << QByteArray(R"({"dropAfterMs": 1e700})");
        // The text begins with a good address; the whole string has to be one, not just its start.
        QTest::newRow("tunnel address not an address")
            << QByteArray(R"({"tunnelAddress": "10.10.0.2; rm -rf"})");
    }

    void rejectsMistakes()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SimVpnScenario::fromJson(json));
    }

    // The simulator's two files get what an unreadable file gets when something else stands in
    // their place (a FIFO would block open() for good), when they are far bigger than anything
    // written there, or nested deeper than any setting.
    void damagedSimulatorFilesReadAsAbsent_data()
    {
        QTest::addColumn<bool>("scenario");
        QTest::addColumn<QByteArray>("content"); // empty: a FIFO
        // The brackets are balanced, so this is well-formed JSON and only its depth can get it
        // refused.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        // Apart from their size the padded files are valid and set their flag to true. Reading
        // false therefore means that the file was refused, not that it said so.
        const QByteArray pad = QByteArray(100 * 1024, 'x');
        QTest::newRow("scenario FIFO") << true << QByteArray();
        QTest::newRow("scenario oversized")
            << true << "{\"authFailure\": true, \"lastDisconnectReason\": \"" + pad + "\"}";
        QTest::newRow("state FIFO") << false << QByteArray();
        QTest::newRow("state oversized")
            << false << "{\"tunnel\": {\"up\": true}, \"lastDisconnectReason\": \"" + pad + "\"}";
        QTest::newRow("state too deep")
            << false << R"({"tunnel": {"up": true}, "x": )" + deep + "}";
    }

    void damagedSimulatorFilesReadAsAbsent()
    {
        QFETCH(bool, scenario);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        // The store picks its own file name, so the test asks a store for the path instead of
        // spelling it out.
        const QString path = scenario ? dir.filePath(QStringLiteral("scenario.json"))
                                      : SimVpnStore(dir.path()).filePath();
        if (content.isEmpty()) {
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile closes at the end of this block, which flushes the text before the reader
            // opens the path.
            file.write(content);
        }
        if (scenario) {
            qputenv("KELVANE_SIMVPN_SCENARIO", path.toUtf8());
            // The flag is copied and the variable unset before the check, because a failing
            // QVERIFY returns at once and would leave the variable set for later tests.
            const bool authFailure = SimVpnScenario::fromEnvironment().authFailure;
            qunsetenv("KELVANE_SIMVPN_SCENARIO");
            QVERIFY(!authFailure);
        } else {
            QVERIFY(!SimVpnStore(dir.path()).read().tunnelUp);
        }
    }

    void storedStateWithImpossibleNumbersReadsAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("negative generation")
            << QByteArray(R"({"generation": -1.5e300, "tunnel": {"up": true}})");
        QTest::newRow("unknown method") << QByteArray(
            R"({"profile": {"protocol": {"authenticationMethod": 7}}, "tunnel": {"up": true}})");
    }

    void storedStateWithImpossibleNumbersReadsAsAbsent()
    {
        QFETCH(QByteArray, json);
        const SimVpnState state = SimVpnStore::parse(json);
        // One impossible number discards the whole state, not just its own field: both rows say
        // the tunnel is up, and it still reads as down.
        QVERIFY(!state.tunnelUp);
        QVERIFY(!state.profile);
    }

    // The profile is saved at its own name: a link placed there is replaced, and the file it
    // points to keeps its content.
    void profileSaveReplacesALinkAtItsName()
    {
        QTemporaryDir dir;
        const SimVpnStore store(dir.path());
        const QString victim = dir.filePath(QStringLiteral("victim.txt"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
        file.close();
        // The second argument is the link, so the store's own path now leads to victim.txt.
        // Opening that path for writing would follow the link and overwrite the file.
        QVERIFY(QFile::link(victim, store.filePath()));

        SimVpnState state;
        state.tunnelUp = true;
        QVERIFY(store.write(state));

        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("precious"));
        QVERIFY(!QFileInfo(store.filePath()).isSymLink());
        // Reading back through the store shows that the new file holds the saved state and didn't
        // merely take the link's place.
        QVERIFY(store.read().tunnelUp);
    }

    void environmentNamesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scenario.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"authFailure": true})");
        file.close();
        qputenv("KELVANE_SIMVPN_SCENARIO", path.toUtf8());
        QVERIFY(SimVpnScenario::fromEnvironment().authFailure);
        // A broken file falls back to the defaults rather than stopping the program.
        qputenv("KELVANE_SIMVPN_SCENARIO", dir.filePath(QStringLiteral("missing.json")).toUtf8());
        QVERIFY(!SimVpnScenario::fromEnvironment().authFailure);
        qunsetenv("KELVANE_SIMVPN_SCENARIO");
        QVERIFY(!SimVpnScenario::fromEnvironment().authFailure);
    }
};

// Builds a main() with a QCoreApplication. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimVpnScenario)
#include "test_sim_vpn_scenario.moc"
