/*
 * Checks how the shield service loads, saves and edits its stored state: eight toggles, a list of
 * trusted networks, three counters and the monitored credentials. Most tests put a document in the
 * test environment, await an operation and compare the values in memory, the file, or both. The
 * state is static and loads once until it is reset, so init and cleanup both reset it, and stored
 * data has to be written before initialize runs. Failures of loading and saving show up in the
 * captured log and are not thrown to the caller.
 */
#include "core/services/shield_security_service.h"
#include "engine/debug_log.h"
#include "engine/time.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QTest>
#include <memory>

using namespace kelvane;
using testsupport::await;
using testsupport::TestEnvironment;
using Shield = KelvaneShieldService;

namespace {

const QString kFile = QStringLiteral("kelvane_shield_state.json");

// The eight toggles as one text of 0 and 1, in stored order.
QString toggles()
{
    // A position in the text stands for one toggle, so this order must match setToggles. The
    // defaults, 11010111, read as everything on except familySafeFilter (third) and
    // pauseOnTrustedWifi (fifth).
    QString bits;
    for (bool on :
         {Shield::antiMalwarePhishing().value(), Shield::adTrackerBlocker().value(),
          Shield::familySafeFilter().value(), Shield::autoShieldPublicWifi().value(),
          Shield::pauseOnTrustedWifi().value(), Shield::iosLiveActivityEnabled().value(),
          Shield::quickSettingsTileEnabled().value(), Shield::siriShortcutsEnabled().value()})
        bits += on ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}

// The reverse of toggles(): needs at least eight characters, and any character other than 1
// switches its toggle off.
void setToggles(const QString &bits)
{
    // Pointers to the service's own values, so the assignments below change the live state and not
    // copies.
    engine::ObservableValue<bool> *fields[] = {
        &Shield::antiMalwarePhishing(),      &Shield::adTrackerBlocker(),
        &Shield::familySafeFilter(),         &Shield::autoShieldPublicWifi(),
        &Shield::pauseOnTrustedWifi(),       &Shield::iosLiveActivityEnabled(),
        &Shield::quickSettingsTileEnabled(), &Shield::siriShortcutsEnabled()};
    // The 8 must stay equal to the number of entries in the array above and to the length of the
    // bit text.
    for (int i = 0; i < 8; ++i)
        *fields[i] = bits.at(i) == QLatin1Char('1');
}

// Identifiers alone, in list order, are enough to tell a loaded list from the seeded one.
QStringList credentialIds()
{
    QStringList ids;
    for (const BreachRecord &record : Shield::monitoredCredentials().value())
        ids << record.identifier;
    return ids;
}

// Everything but the identifier is fixed, so two records made from the same identifier compare
// equal; the round-trip test relies on that.
BreachRecord record(const QString &identifier)
{
    return {identifier, QStringLiteral("2025-01-02T03:04:05.006"), 1, false, {}};
}

// Every field differs from its default, so a test sees which fields a load touched.
void seedNonDefaultState()
{
    // The exact opposite of the default bits 11010111.
    setToggles(QStringLiteral("00101000"));
    Shield::trustedWifiList() = QStringList {QStringLiteral("Antes")};
    Shield::blockedTrackersCount() = 1;
    Shield::blockedMalwareCount() = 2;
    Shield::blockedAdsCount() = 3;
    Shield::monitoredCredentials() = QList<BreachRecord> {record(QStringLiteral("seed@x.com"))};
}

} // namespace

class TestShieldService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private Q_SLOTS:
    void init()
    {
        // The environment comes first so that the reset and whatever follows run against the
        // test's own documents.
        env = std::make_unique<TestEnvironment>();
        Shield::resetForTesting();
    }
    void cleanup()
    {
        // Static values would otherwise carry over into the next test; the environment goes only
        // after the reset.
        Shield::resetForTesting();
        env.reset();
    }

    void defaultsBeforeAnyLoad()
    {
        // These literals are repeated as expected values in the load table, so a changed default
        // has to be changed there too.
        QCOMPARE(toggles(), QStringLiteral("11010111"));
        QCOMPARE(Shield::trustedWifiList().value(),
                 (QStringList {QStringLiteral("Casa_5G"), QStringLiteral("Escritorio_Kelvane")}));
        QCOMPARE(Shield::blockedTrackersCount().value(), 1248);
        QCOMPARE(Shield::blockedMalwareCount().value(), 19);
        QCOMPARE(Shield::blockedAdsCount().value(), 412);
        QVERIFY(Shield::monitoredCredentials().value().isEmpty());
        // Nothing is written before the first save.
        await(Shield::initialize());
        QVERIFY(!env->hasDocument(kFile));
        // An explicit save writes the file even though every value is still at its default.
        await(Shield::saveState());
        QVERIFY(env->hasDocument(kFile));
    }

    // Rows start from seedNonDefaultState, so a result shows which rule was applied. Counts of 1,
    // 2 and 3 were never touched, while 1248, 19 and 412 are defaults given to keys that are
    // absent. Toggles and counters fall back to defaults in this way, but the two lists keep what
    // they held.
    void loadRules_data()
    {
        QTest::addColumn<QByteArray>("stored"); // null: no file
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QStringList>("wifi");
        QTest::addColumn<qint64>("trackers");
        QTest::addColumn<qint64>("malware");
        QTest::addColumn<qint64>("ads");
        QTest::addColumn<QStringList>("credentials");
        QTest::addColumn<bool>("error");

        const QStringList before {QStringLiteral("Antes")};
        const QStringList seedCredential {QStringLiteral("seed@x.com")};
        // Without a file nothing is assigned, not even defaults, and nothing is logged.
        QTest::newRow("no file") << QByteArray() << "00101000" << before << qint64(1) << qint64(2)
                                 << qint64(3) << seedCredential << false;
        // The seven absent toggles take their defaults and only the third differs from 11010111,
        // giving 11110111.
        QTest::newRow("only familySafeFilter")
            << QByteArray(R"({"familySafeFilter":true})") << "11110111" << before << qint64(1248)
            << qint64(19) << qint64(412) << seedCredential << false;
        // An explicit null counts as an absent key: defaults for toggles and counters, no change
        // for the lists.
        QTest::newRow("all null")
            << QByteArray(R"({"antiMalwarePhishing":null,"adTrackerBlocker":null,)"
                          R"("familySafeFilter":null,"autoShieldPublicWifi":null,)"
                          R"("pauseOnTrustedWifi":null,"iosLiveActivityEnabled":null,)"
                          R"("quickSettingsTileEnabled":null,"siriShortcutsEnabled":null,)"
                          R"("trustedWifiList":null,"blockedTrackersCount":null,)"
                          R"("blockedMalwareCount":null,"blockedAdsCount":null,)"
                          R"("monitoredCredentials":null})")
            << "11010111" << before << qint64(1248) << qint64(19) << qint64(412) << seedCredential
            << false;
        // 500.9 becomes 500 and -2.9 becomes -2. A negative counter is accepted as it is, not
        // raised to zero.
        QTest::newRow("numbers truncated toward zero")
            << QByteArray(R"({"blockedAdsCount":500.9,"blockedTrackersCount":-2.9,)"
                          R"("blockedMalwareCount":7})")
            << "11010111" << before << qint64(-2) << qint64(7) << qint64(500) << seedCredential
            << false;
        // A list key holding something other than a list is ignored without an error, unlike a
        // toggle or counter of the wrong type.
        QTest::newRow("wifi list as a string is kept")
            << QByteArray(R"({"trustedWifiList":"Casa"})") << "11010111" << before << qint64(1248)
            << qint64(19) << qint64(412) << seedCredential << false;
        // Elements are not required to be strings; each takes the form jsonToText gives it, so 2.5
        // becomes "2.5".
        QTest::newRow("wifi elements by text form")
            << QByteArray(R"({"trustedWifiList":[5,"Rede",true,2.5]})") << "11010111"
            << QStringList {"5", "Rede", "true", "2.5"} << qint64(1248) << qint64(19) << qint64(412)
            << seedCredential << false;
        QTest::newRow("credentials as an object are kept")
            << QByteArray(R"({"monitoredCredentials":{"identifier":"a"}})") << "11010111" << before
            << qint64(1248) << qint64(19) << qint64(412) << seedCredential << false;
        // All thirteen keys are present, so no value falls back. The credentials hold only an
        // identifier, which is enough for a record.
        QTest::newRow("full file")
            << QByteArray(R"({"antiMalwarePhishing":false,"adTrackerBlocker":false,)"
                          R"("familySafeFilter":true,"autoShieldPublicWifi":false,)"
                          R"("pauseOnTrustedWifi":true,"iosLiveActivityEnabled":false,)"
                          R"("quickSettingsTileEnabled":false,"siriShortcutsEnabled":false,)"
                          R"("trustedWifiList":["Lar"],"blockedTrackersCount":10,)"
                          R"("blockedMalwareCount":20,"blockedAdsCount":30,)"
                          R"("monitoredCredentials":[{"identifier":"a@x"},{"identifier":"b@x"}]})")
            << "00101000" << QStringList {"Lar"} << qint64(10) << qint64(20) << qint64(30)
            << QStringList {"a@x", "b@x"} << false;
        // The load stops at the wrong value: what came before is assigned, the rest stays.
        QTest::newRow("wrong type stops at that key")
            << QByteArray(R"({"antiMalwarePhishing":true,"adTrackerBlocker":"yes",)"
                          R"("familySafeFilter":false,"blockedTrackersCount":7})")
            << "10101000" << before << qint64(1) << qint64(2) << qint64(3) << seedCredential
            << true;
        // The toggles come before the counters and have already taken their defaults. Trackers
        // take the 5, the text "9" stops the load, and ads, next in order, keep the seeded 3.
        QTest::newRow("counter as text")
            << QByteArray(R"({"blockedTrackersCount":5,"blockedMalwareCount":"9"})") << "11010111"
            << before << qint64(5) << qint64(2) << qint64(3) << seedCredential << true;
        // The trackers are the first counter read, so a failure there leaves all three at their
        // seeds.
        QTest::newRow("counter beyond any integer")
            << QByteArray(R"({"blockedTrackersCount":1e300})") << "11010111" << before << qint64(1)
            << qint64(2) << qint64(3) << seedCredential << true;
        // The list is replaced only once every element has been read: the valid "a@x" is dropped
        // with the bad 5 and the seeded credential stays. The counters show defaults because they
        // are read earlier.
        QTest::newRow("credential that is not an object")
            << QByteArray(R"({"monitoredCredentials":[{"identifier":"a@x"},5]})") << "11010111"
            << before << qint64(1248) << qint64(19) << qint64(412) << seedCredential << true;
        // A wrong field inside one record fails the whole list in the same way.
        QTest::newRow("credential with a wrong field")
            << QByteArray(R"({"monitoredCredentials":[{"identifier":"a@x","isSafe":"no"}]})")
            << "11010111" << before << qint64(1248) << qint64(19) << qint64(412) << seedCredential
            << true;
        // The text breaks off in the middle of a value, so parsing fails before any key is
        // assigned and the seeds all remain.
        QTest::newRow("not JSON") << QByteArray("{\"antiMalwarePhishing\":tr") << "00101000"
                                  << before << qint64(1) << qint64(2) << qint64(3) << seedCredential
                                  << true;
        // Valid JSON, but not an object: it is reported as an error and nothing is assigned.
        QTest::newRow("array at the top")
            << QByteArray("[true]") << "00101000" << before << qint64(1) << qint64(2) << qint64(3)
            << seedCredential << true;
    }

    void loadRules()
    {
        QFETCH(QByteArray, stored);
        // A null array means that no file should exist, so the test is isNull; isEmpty would also
        // skip a row meant to store an empty file.
        if (!stored.isNull())
            env->writeDocument(kFile, stored);
        // Seeding has to come before initialize, since the rules are about what the load leaves
        // alone.
        seedNonDefaultState();
        // Capturing begins just before the load, so the count below covers that load and not the
        // setup.
        engine::log::Capture log;

        await(Shield::initialize());

        QTEST(toggles(), "bits");
        QTEST(Shield::trustedWifiList().value(), "wifi");
        QTEST(Shield::blockedTrackersCount().value(), "trackers");
        QTEST(Shield::blockedMalwareCount().value(), "malware");
        QTEST(Shield::blockedAdsCount().value(), "ads");
        QTEST(credentialIds(), "credentials");
        QFETCH(bool, error);
        // A failed load logs exactly one line and initialize still completes normally, so callers
        // learn of it only from the log.
        QCOMPARE(log.count(QStringLiteral("Error loading Shield state: ")), error ? 1 : 0);
        if (error)
            QVERIFY(
                log.lines().constLast().startsWith(QStringLiteral("Error loading Shield state: ")));
        // Loading never writes.
        QCOMPARE(env->readDocument(kFile), stored.isNull() ? QByteArray() : stored);
    }

    void storedRecordWithoutIsSafeIsSafe()
    {
        env->writeDocument(kFile,
                           R"({"monitoredCredentials":[{"identifier":"x@y","breachesFound":4}]})");
        // The flag is not worked out from the count: four breaches without a stored isSafe still
        // load as safe.
        await(Shield::initialize());
        QCOMPARE(Shield::monitoredCredentials().value().size(), 1);
        const BreachRecord loaded = Shield::monitoredCredentials().value().first();
        QCOMPARE(loaded.breachesFound, 4);
        QVERIFY(loaded.isSafe);
    }

    void loadsOnlyOncePerProcess()
    {
        env->writeDocument(kFile, R"({"blockedAdsCount":1})");
        await(Shield::initialize());
        QCOMPARE(Shield::blockedAdsCount().value(), 1);
        env->writeDocument(kFile, R"({"blockedAdsCount":2})");
        // The file now says 2, but a second initialize must not read it again; only
        // resetForTesting makes another load possible.
        await(Shield::initialize());
        QCOMPARE(Shield::blockedAdsCount().value(), 1);
    }

    void overlappingInitializeLoadsOnce()
    {
        env->writeDocument(kFile, R"({"blockedAdsCount":1})");
        int changes = 0;
        QObject context;
        Shield::blockedAdsCount().subscribe(&context, [&](const qint64 &) { ++changes; });
        // Both calls are made before either is awaited, and the second is awaited first, so it has
        // to finish without relying on the caller to wait for the first.
        auto first = Shield::initialize();
        auto second = Shield::initialize();
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(Shield::blockedAdsCount().value(), 1);
        // A second load would assign the counter again; a single change from 412 to 1 is expected.
        QCOMPARE(changes, 1);
    }

    void listenersSeeEachLoadedValue()
    {
        env->writeDocument(kFile, R"({"familySafeFilter":true,"trustedWifiList":["A"]})");
        QObject context;
        QList<bool> family;
        QList<QStringList> names;
        Shield::familySafeFilter().subscribe(&context, [&](const bool &v) { family << v; });
        Shield::trustedWifiList().subscribe(&context, [&](const QStringList &v) { names << v; });
        await(Shield::initialize());
        // A single entry also shows that subscribing does not deliver the current value: the
        // default false would otherwise come first.
        QCOMPARE(family, QList<bool> {true});
        QCOMPARE(names, QList<QStringList> {QStringList {"A"}});
    }

    void saveWritesThirteenKeysCompactly()
    {
        Shield::monitoredCredentials() =
            QList<BreachRecord> {{QStringLiteral("ana@x.com"),
                                  QStringLiteral("2025-01-02T03:04:05.006"),
                                  2,
                                  false,
                                  {QStringLiteral("Troque a senha")}}};
        Shield::trustedWifiList() = QStringList {QStringLiteral("Café")};
        await(Shield::saveState());
        const QByteArray expected =
            R"({"antiMalwarePhishing":true,"adTrackerBlocker":true,"familySafeFilter":false,)"
            R"("autoShieldPublicWifi":true,"pauseOnTrustedWifi":false,)"
            R"("iosLiveActivityEnabled":true,"quickSettingsTileEnabled":true,)"
            R"("siriShortcutsEnabled":true,"trustedWifiList":["Café"],)"
            R"("blockedTrackersCount":1248,"blockedMalwareCount":19,"blockedAdsCount":412,)"
            R"("monitoredCredentials":[{"identifier":"ana@x.com",)"
            R"("checkedAt":"2025-01-02T03:04:05.006","breachesFound":2,"isSafe":false,)"
            R"("recommendations":["Troque a senha"]}]})";
        QCOMPARE(env->readDocument(kFile), expected);
    }

    void savedStateLoadsBackUnchanged()
    {
        // Seeded values differ from the defaults, so a key that was not saved would come back as
        // its default and be noticed.
        seedNonDefaultState();
        await(Shield::saveState());
        // Clears the values in memory and allows a new load; without it the comparisons would pass
        // on what was never read from the file.
        Shield::resetForTesting();
        await(Shield::initialize());
        QCOMPARE(toggles(), QStringLiteral("00101000"));
        QCOMPARE(Shield::trustedWifiList().value(), QStringList {QStringLiteral("Antes")});
        QCOMPARE(Shield::blockedAdsCount().value(), 3);
        QCOMPARE(Shield::monitoredCredentials().value(),
                 QList<BreachRecord> {record(QStringLiteral("seed@x.com"))});
    }

    void damagedFileIsOverwrittenByTheNextSave()
    {
        // The first key is complete, but the text as a whole does not parse, so nothing is taken
        // from it.
        env->writeDocument(kFile, "{\"familySafeFilter\":true,\"adTrackerBlocker\":");
        await(Shield::initialize());
        Shield::blockedAdsCount() = 500;
        await(Shield::saveState());
        const json stored = servicetest::storedJson(*env, kFile);
        // All thirteen keys are back, so the save writes the complete state and does not patch the
        // damaged text. QCOMPARE wants the same type on both sides, hence size_t.
        QCOMPARE(stored.size(), size_t(13));
        QCOMPARE(stored["blockedAdsCount"].get<qint64>(), 500);
    }

    void saveFailureIsLoggedOnly()
    {
        servicetest::makeDocumentsUnavailable(*env);
        engine::log::Capture log;
        Shield::blockedAdsCount() = 9;
        // The await returns normally although the write fails, and the 9 stays in memory, so a
        // failed save does not undo the change.
        await(Shield::saveState());
        QCOMPARE(log.count(QStringLiteral("Error saving Shield state: ")), 1);
        QCOMPARE(Shield::blockedAdsCount().value(), 9);
    }

    void trustedWifiChanges_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        // Also decides whether listeners are expected to be told, since the service does both or
        // neither.
        QTest::addColumn<bool>("saved");

        // The name is trimmed before the comparison, so " Casa_5G\t" matches the existing entry
        // and the call ends without saving.
        QTest::newRow("duplicate with blanks: no change, no save")
            << true << " Casa_5G\t" << QStringList {"Casa_5G", "Escritorio_Kelvane"} << false;
        // Trimming leaves an empty name, which is not added.
        QTest::newRow("blank name: nothing")
            << true << "   " << QStringList {"Casa_5G", "Escritorio_Kelvane"} << false;
        QTest::newRow("other letter case is a second entry")
            << true << "casa_5g" << QStringList {"Casa_5G", "Escritorio_Kelvane", "casa_5g"}
            << true;
        QTest::newRow("new name trimmed and appended")
            << true << "  Hotel Wi-Fi "
            << QStringList {"Casa_5G", "Escritorio_Kelvane", "Hotel Wi-Fi"} << true;
        QTest::newRow("remove exact")
            << false << "Casa_5G" << QStringList {"Escritorio_Kelvane"} << true;
        // Removing does not check for a match first: the list stays equal, but it is still saved
        // and its listeners are told.
        QTest::newRow("remove missing still saves")
            << false << "Inexistente" << QStringList {"Casa_5G", "Escritorio_Kelvane"} << true;
        // Adding trims, removing does not, so a caller has to pass the name exactly as stored.
        QTest::newRow("remove is not trimmed")
            << false << " Casa_5G" << QStringList {"Casa_5G", "Escritorio_Kelvane"} << true;
        QTest::newRow("remove is case-sensitive")
            << false << "casa_5g" << QStringList {"Casa_5G", "Escritorio_Kelvane"} << true;
    }

    void trustedWifiChanges()
    {
        QFETCH(bool, add);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(bool, saved);
        QObject context;
        int notifications = 0;
        Shield::trustedWifiList().subscribe(&context,
                                            [&](const QStringList &) { ++notifications; });

        await(add ? Shield::addTrustedWifi(name) : Shield::removeTrustedWifi(name));

        QCOMPARE(Shield::trustedWifiList().value(), expected);
        QCOMPARE(env->hasDocument(kFile), saved);
        // Holds for removals without a match as well: one notification, even though the list has
        // the same content.
        QCOMPARE(notifications, saved ? 1 : 0);
        if (saved) {
            const json stored = servicetest::storedJson(*env, kFile);
            // Reads the list back from the file, so a save made before the change would fail here.
            QCOMPARE(json_fields::readTextList(stored, "trustedWifiList"), expected);
        }
    }

    void duplicateAddLeavesAnExistingFileUntouched()
    {
        await(Shield::saveState());
        const QByteArray before = env->readDocument(kFile);
        Shield::blockedAdsCount() = 999; // would show up in any new save
        await(Shield::addTrustedWifi(QStringLiteral("Casa_5G")));
        // Equal bytes mean that no save took place: one would have written 999 in place of 412.
        QCOMPARE(env->readDocument(kFile), before);
    }
};

// Runs without a GUI; the core application it creates provides the event loop for the awaited
// operations.
QTEST_GUILESS_MAIN(TestShieldService)
#include "test_shield_service.moc"
