/*
 * Takes the simulated VPN manager through the host's sequence of load, write, save, reload, start
 * and stop, and checks the error code of each step and the statuses that follow. A refused load,
 * save or start reports its error directly, but what becomes of a started tunnel shows only in the
 * status changes and the last disconnect reason, so tests attach a StatusRecorder before they act.
 * Managers built on the same config directory share the stored profile and tunnel; that is how a
 * test plays a later run of the program or a second process. The keychain is declared before the
 * managers that use it, so it outlives them.
 */
#include "engine/platform/network_interfaces.h"
#include "host/platform/simulator/simulated_keychain.h"
#include "host/platform/simulator/simulated_vpn_manager.h"
#include "tests/host/sim_vpn_fixture.h"

#include <QFile>
#include <QTest>

using namespace host::platform;
using namespace hosttest;

namespace {

// Fast enough for the suite, slow enough that every status lives for several milliseconds.
constexpr double kTimeSpeed = 10.0;
const QString kAccount = QStringLiteral("vpn_IKEv2_password");
const QString kService = QStringLiteral("com.example.test");
// The name and the password below also appear as plain text in the credentials of
// tunnelOutcomes_data, and have to be changed together with them.
const QString kUser = QStringLiteral("eap-user");
const QByteArray kPassword = "correct horse";

using Statuses = QList<VpnStatus>;

// Writes the profile the host writes, with a fresh keychain item behind its reference.
void writeProfile(VpnManager &manager, SimulatedKeychain &keychain, const QByteArray &password,
                  const QString &user = kUser)
{
    // Adding to an existing item would keep its old reference, so the item is deleted first. On
    // the first call there is nothing to delete, and the result is ignored.
    keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService);
    keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, password);
    QByteArray ref;
    keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &ref);
    IKEv2Protocol protocol;
    protocol.username = user;
    protocol.remoteIdentifier = QStringLiteral("vpn.example.net");
    protocol.serverAddress = QStringLiteral("vpn.example.net");
    // The profile carries only the reference; the password itself stays in the keychain.
    protocol.passwordReference = ref;
    // IKEv2 uses a username and password through EAP, which this flag turns on.
    protocol.useExtendedAuthentication = true;
    // The setters change only what this manager holds. Nothing is stored until a save, and a load
    // in between throws the changes away.
    manager.setProtocolConfiguration(protocol);
    manager.setLocalizedDescription(QStringLiteral("Kelvane VPN"));
    manager.setOnDemandEnabled(false);
    manager.setEnabled(true);
}

// load, write, save, reload: the host's own order, ready for a start.
void prepare(VpnManager &manager, SimulatedKeychain &keychain,
             const QByteArray &password = kPassword)
{
    // A failing check in a helper returns from the helper only. The calling test is marked as
    // failed but still runs on.
    QCOMPARE(errorCode(load(manager)), 0);
    writeProfile(manager, keychain, password);
    QCOMPARE(errorCode(save(manager)), 0);
    // By default a start is refused after the first save until the profile has been loaded again.
    QCOMPARE(errorCode(load(manager)), 0);
    // Let the new profile's own announcement pass before the test watches.
    QVERIFY(testsupport::waitUntil(
        [&]() { return manager.connection().status() == VpnStatus::Disconnected; }));
    // The status can read as Disconnected a moment before its change is announced. The short wait
    // keeps that announcement out of the recorder the test creates next.
    QTest::qWait(20);
}

// prepare, then start and wait until the tunnel is up.
void bringUp(VpnManager &manager, SimulatedKeychain &keychain)
{
    prepare(manager, keychain);
    // Created before the start, so that the change to Connecting is not missed.
    StatusRecorder recorder(manager);
    manager.connection().startVPNTunnel();
    QVERIFY(recorder.waitForLast(VpnStatus::Connected));
}

// Turns the exception of a refused start into its code, or 0 when the start was accepted. Accepted
// doesn't mean connected: a wrong password, for one, also gives 0 here.
int startError(VpnManager &manager)
{
    try {
        manager.connection().startVPNTunnel();
    } catch (const VpnError &e) {
        return int(e.code());
    }
    return 0;
}

// A mistake in the JSON throws, so a misspelt key can't leave a test running on the defaults.
SimVpnScenario scenario(const char *json)
{
    return SimVpnScenario::fromJson(json);
}

} // namespace

// The tests wait in two ways. Waits on the recorder or on a condition end as soon as the awaited
// thing happens; a fixed qWait in a test leaves time for something that must not happen, and made
// too short it would let the test pass without showing anything.
class TestSimulatedVpnManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void invalidBeforeLoadAndWithoutProfile()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        QCOMPARE(manager.connection().status(), VpnStatus::Invalid);
        // Having no stored profile is not a load error. The load succeeds, the status stays
        // Invalid, and only the start is refused.
        QCOMPARE(errorCode(load(manager)), 0);
        QCOMPARE(manager.connection().status(), VpnStatus::Invalid);
        QVERIFY(!manager.protocolConfiguration().has_value());
        QCOMPARE(startError(manager), int(VpnErrorCode::ConfigurationInvalid));
    }

    void saveNeedsALoadAndAProtocol()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        writeProfile(manager, keychain, kPassword);
        // Even with a complete profile set, a manager that has never loaded can't know what is
        // stored, so its save counts as stale.
        QCOMPARE(errorCode(save(manager)), int(VpnErrorCode::ConfigurationStale));
        QCOMPARE(errorCode(load(manager)), 0);
        // The load found nothing stored and dropped the protocol set before it, so this save has
        // nothing to write and fails for a different reason than the first.
        QCOMPARE(errorCode(save(manager)), int(VpnErrorCode::ConfigurationInvalid));
        // Neither refused save may leave a file behind.
        QVERIFY(!QFile::exists(manager.configFilePath()));
    }

    void firstSaveShowsDisconnectedAndWantsAReload()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        StatusRecorder recorder(manager);
        QCOMPARE(errorCode(load(manager)), 0);
        writeProfile(manager, keychain, kPassword);
        QCOMPARE(errorCode(save(manager)), 0);
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        // The recorder has watched since before the load, so this is the full list: the load
        // announced nothing, and the save took the status from Invalid to Disconnected once.
        QCOMPARE(recorder.statuses(), Statuses {VpnStatus::Disconnected});
        // Started straight after the first save: the well-known failure.
        QCOMPARE(startError(manager), int(VpnErrorCode::ConfigurationInvalid));
        // Loading again is all it takes; the profile needs no second save.
        QCOMPARE(errorCode(load(manager)), 0);
        QCOMPARE(startError(manager), 0);
        QVERIFY(recorder.waitForLast(VpnStatus::Connected));
    }

    void spuriousSecondDisconnected()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(
            keychain, scenario(R"({"spuriousDisconnectedAfterFirstSave": true})"), env.configDir());
        StatusRecorder recorder(manager);
        QCOMPARE(errorCode(load(manager)), 0);
        writeProfile(manager, keychain, kPassword);
        QCOMPARE(errorCode(save(manager)), 0);
        // Waits for a count, because waitForLast would already be content with the first
        // Disconnected.
        QVERIFY(recorder.waitForCount(2));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(recorder.statuses(),
                 (Statuses {VpnStatus::Disconnected, VpnStatus::Disconnected}));
    }

    void connectAndStop()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        prepare(manager, keychain);
        StatusRecorder recorder(manager);
        QCOMPARE(startError(manager), 0);
        QVERIFY(recorder.waitForLast(VpnStatus::Connected));
        QCOMPARE(recorder.statuses(), (Statuses {VpnStatus::Connecting, VpnStatus::Connected}));
        // A second start while up changes nothing.
        QCOMPARE(startError(manager), 0);
        // Clears the record of the connect only. If the second start did cause a late status, it
        // would turn up in the comparison below.
        recorder.clear();
        manager.connection().stopVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        QCOMPARE(recorder.statuses(),
                 (Statuses {VpnStatus::Disconnecting, VpnStatus::Disconnected}));
        // A stop that was asked for is not a failure and sets no reason.
        QVERIFY(manager.connection().lastDisconnectReason().isEmpty());
    }

    void stopWhileDownDoesNothing()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        StatusRecorder recorder(manager);
        manager.connection().stopVPNTunnel(); // not even loaded
        prepare(manager, keychain);
        // The first save announces Disconnected. That has to be in before the record is cleared,
        // or it would look like an effect of the second stop.
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        recorder.clear();
        manager.connection().stopVPNTunnel();
        QTest::qWait(100);
        QVERIFY(recorder.statuses().isEmpty());
        QCOMPARE(manager.connection().status(), VpnStatus::Disconnected);
    }

    void tunnelOutlivesTheProgram()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        // The end of the block destroys the first manager, which stands for the program ending
        // while the tunnel is up.
        SimulatedKeychain keychain;
        {
            SimulatedVpnManager first(keychain, {}, env.configDir());
            bringUp(first, keychain);
        }
        SimulatedVpnManager second(keychain, {}, env.configDir());
        StatusRecorder recorder(second);
        // A new manager knows nothing until it loads, so it says Invalid although the tunnel is
        // up.
        QCOMPARE(second.connection().status(), VpnStatus::Invalid);
        QCOMPARE(errorCode(load(second)), 0);
        // The load itself brings the status up to date; there is nothing to wait for.
        QCOMPARE(second.connection().status(), VpnStatus::Connected);
        QCOMPARE(second.protocolConfiguration()->username, kUser);
        QCOMPARE(second.localizedDescription(), QStringLiteral("Kelvane VPN"));
        // What happened while the program was away is not announced.
        QTest::qWait(50);
        QVERIFY(recorder.statuses().isEmpty());
        // The tunnel can be stopped by a manager that didn't start it.
        second.connection().stopVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));

        // The third run shows that the stop was stored too, and not only the connect.
        SimulatedVpnManager third(keychain, {}, env.configDir());
        QCOMPARE(errorCode(load(third)), 0);
        QCOMPARE(third.connection().status(), VpnStatus::Disconnected);
    }

    // The tunnel shows as an interface in the engine's listing while it is up, also to a later
    // run that has not loaded anything yet, and goes away with the tunnel.
    void tunnelShowsAsAnInterface()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        // The machine's own interfaces stay out of it; only the simulated system adds any.
        engine::platform::setNetworkInterfaceListerForTesting(
            [] { return QList<engine::platform::NetworkInterfaceInfo> {}; });
        // Collects the addresses of the interfaces that bear the tunnel's name. An empty list
        // means that no tunnel is listed.
        const auto tunnelAddresses = [] {
            QStringList found;
            for (const auto &iface : engine::platform::networkInterfaces()) {
                if (iface.name == SimulatedVpnManager::kTunnelInterface)
                    found << iface.addresses;
            }
            return found;
        };
        SimulatedKeychain keychain;
        {
            SimulatedVpnManager first(keychain, scenario(R"({"tunnelAddress":"10.10.42.7"})"),
                                      env.configDir());
            prepare(first, keychain);
            QVERIFY(tunnelAddresses().isEmpty());
            StatusRecorder recorder(first);
            first.connection().startVPNTunnel();
            // Checks between the two statuses, while the tunnel is still being set up; this relies
            // on Connecting lasting long enough to be seen.
            QVERIFY(recorder.waitForLast(VpnStatus::Connecting));
            QVERIFY(tunnelAddresses().isEmpty()); // not before the tunnel is up
            QVERIFY(recorder.waitForLast(VpnStatus::Connected));
            QCOMPARE(tunnelAddresses(), QStringList {QStringLiteral("10.10.42.7")});
        }
        // Nothing is listed while no simulated system runs in the process; the next run's shows
        // the tunnel that stayed up before it has loaded anything.
        QCOMPARE(tunnelAddresses(), QStringList {});
        SimulatedVpnManager second(keychain, {}, env.configDir());
        QCOMPARE(second.connection().status(), VpnStatus::Invalid);
        // The second manager has a default scenario that doesn't name this address. It can only
        // come from what the first run stored with the tunnel.
        QCOMPARE(tunnelAddresses(), QStringList {QStringLiteral("10.10.42.7")});
        QCOMPARE(errorCode(load(second)), 0);
        StatusRecorder recorder(second);
        second.connection().stopVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        QVERIFY(tunnelAddresses().isEmpty());
        // The lister is shared by the whole process, so the empty one put in here must not stay
        // behind for later tests.
        engine::platform::setNetworkInterfaceListerForTesting({});
    }

    // A stop the system has accepted is carried out even when the program ends right after
    // asking: the next run finds the tunnel down.
    void acceptedStopOutlivesTheProgram()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        {
            SimulatedVpnManager first(keychain, {}, env.configDir());
            bringUp(first, keychain);
            first.connection().stopVPNTunnel();
            // stopVPNTunnel returns before the status moves. Ending the block now destroys the
            // manager with the stop accepted but not yet shown as done.
            QCOMPARE(first.connection().status(), VpnStatus::Connected); // not down yet
        }
        SimulatedVpnManager second(keychain, {}, env.configDir());
        QCOMPARE(errorCode(load(second)), 0);
        // Read right after the load, with no wait: the tunnel is already down and not just on its
        // way there.
        QCOMPARE(second.connection().status(), VpnStatus::Disconnected);
    }

    void storedProfileHoldsNoPassword()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        prepare(manager, keychain);
        QFile file(manager.configFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Finding the reference shows that the profile really was written; without this, an empty
        // file would pass the next check.
        QVERIFY(content.contains("\"passwordReference\""));
        QVERIFY(!content.contains(kPassword));
        // Masks out the read bits for group and others and expects none of them to be set,
        // whatever the owner's bits are.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // Each row gives a scenario, the keychain password, the complete list of statuses after the
    // start, and the disconnect reason left at the end. An empty reason means that nothing went
    // wrong.
    void tunnelOutcomes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<Statuses>("expected");
        QTest::addColumn<QString>("reason");
        using S = VpnStatus;
        // A tunnel that fails before it is up still passes through Disconnecting and never shows
        // Connected. Four rows share this list and differ in their scenario and reason.
        const Statuses failed {S::Connecting, S::Disconnecting, S::Disconnected};
        QTest::newRow("any password accepted")
            << QByteArray("{}") << kPassword << Statuses {S::Connecting, S::Connected} << QString();
        QTest::newRow("valid credentials")
            << QByteArray(
                   R"({"validCredentials":[{"username":"eap-user","password":"correct horse"}]})")
            << kPassword << Statuses {S::Connecting, S::Connected} << QString();
        // The username matches, so the password alone decides.
        QTest::newRow("wrong password")
            << QByteArray(R"({"validCredentials":[{"username":"eap-user","password":"other"}]})")
            << kPassword << failed << QStringLiteral("authentication failed");
        // Here the password isn't at fault: the scenario rejects the login whatever the keychain
        // holds.
        QTest::newRow("rejected by scenario") << QByteArray(R"({"authFailure":true})") << kPassword
                                              << failed << QStringLiteral("authentication failed");
        QTest::newRow("name does not resolve")
            << QByteArray(R"({"addressResolutionFailure":true})") << kPassword << failed
            << QStringLiteral("server address resolution failed");
        QTest::newRow("server unreachable")
            << QByteArray(R"({"serverUnreachable":true,"timings":{"unreachableMs":2000}})")
            << kPassword << failed << QStringLiteral("server not responding");
        QTest::newRow("drops later")
            << QByteArray(R"({"dropAfterMs":300})") << kPassword
            << Statuses {S::Connecting, S::Connected, S::Disconnecting, S::Disconnected}
            << QStringLiteral("server not responding");
        // Recovery goes from Reasserting straight back to Connected, without another Connecting,
        // and leaves no reason.
        QTest::newRow("reasserts and recovers")
            << QByteArray(R"({"reassertAfterMs":300,"timings":{"reassertingMs":300}})") << kPassword
            << Statuses {S::Connecting, S::Connected, S::Reasserting, S::Connected} << QString();
        // When it can't recover, the tunnel is taken down like any other, by way of Disconnecting,
        // and gets a reason of its own.
        QTest::newRow("reasserts and gives up")
            << QByteArray(R"({"reassertAfterMs":300,"reassertRecovers":false})") << kPassword
            << Statuses {S::Connecting, S::Connected, S::Reasserting, S::Disconnecting,
                         S::Disconnected}
            << QStringLiteral("network change not recoverable");
    }

    void tunnelOutcomes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, password);
        QFETCH(Statuses, expected);
        QFETCH(QString, reason);
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, SimVpnScenario::fromJson(json), env.configDir());
        prepare(manager, keychain, password);
        StatusRecorder recorder(manager);
        QCOMPARE(startError(manager), 0); // every failure shows only through the status
        // Waits for the length of the expected list. "drops later", for example, needs four
        // statuses, and its Connected in second place must not end the wait.
        QVERIFY(recorder.waitForCount(int(expected.size())));
        QTest::qWait(50); // nothing more follows
        QCOMPARE(recorder.statuses(), expected);
        // Read only after the last expected status, when the reason for the disconnect has been
        // settled.
        QCOMPARE(manager.connection().lastDisconnectReason(), reason);
    }

    // The start is accepted although the saved reference leads nowhere. The missing item only
    // shows as a failed authentication, the same reason a wrong password gives.
    void unresolvablePasswordReferenceFailsAuthentication()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        prepare(manager, keychain);
        // The item behind the saved reference is gone.
        keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService);
        StatusRecorder recorder(manager);
        manager.connection().startVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        QCOMPARE(manager.connection().lastDisconnectReason(),
                 QStringLiteral("authentication failed"));
    }

    void lastDisconnectReasonIsSticky()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        const QString initial = QStringLiteral("server not responding");
        {
            SimulatedVpnManager manager(
                keychain, scenario(R"({"lastDisconnectReason":"server not responding"})"),
                env.configDir());
            // The scenario's reason is there from the start, before anything has been loaded.
            QCOMPARE(manager.connection().lastDisconnectReason(), initial);
            prepare(manager, keychain);
            StatusRecorder recorder(manager);
            manager.connection().startVPNTunnel();
            QVERIFY(recorder.waitForLast(VpnStatus::Connected));
            manager.connection().stopVPNTunnel();
            QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
            // A clean connect and stop leave the old reason in place.
            QCOMPARE(manager.connection().lastDisconnectReason(), initial);
        }
        SimulatedVpnManager later(keychain, {}, env.configDir());
        // This manager has no reason in its scenario and hasn't loaded, so the reason comes from
        // what the earlier run stored.
        QCOMPARE(later.connection().lastDisconnectReason(), initial);
    }

    void startWhileDisconnectingIsDropped()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        // The long disconnecting time makes room for the second start to arrive while the status
        // is still Disconnecting.
        SimulatedVpnManager manager(keychain, scenario(R"({"timings":{"disconnectingMs":1000}})"),
                                    env.configDir());
        prepare(manager, keychain);
        StatusRecorder recorder(manager);
        manager.connection().startVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Connected));
        manager.connection().stopVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnecting));
        // From here on the record holds only what comes after the second start.
        recorder.clear();
        QCOMPARE(startError(manager), 0); // no error...
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        // A start that was merely put off would show as Connecting during this wait, which tells a
        // dropped start from a delayed one.
        QTest::qWait(100);
        QCOMPARE(recorder.statuses(), Statuses {VpnStatus::Disconnected}); // ...and no effect
    }

    void startWhileDisconnectingCanBeHonoured()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(
            keychain,
            scenario(R"({"dropStartWhileDisconnecting":false,"timings":{"disconnectingMs":1000}})"),
            env.configDir());
        prepare(manager, keychain);
        StatusRecorder recorder(manager);
        manager.connection().startVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Connected));
        manager.connection().stopVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnecting));
        recorder.clear();
        manager.connection().startVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Connected));
        // There is no Disconnected in the list: a start that is honoured goes from Disconnecting
        // straight to Connecting.
        QCOMPARE(recorder.statuses(), (Statuses {VpnStatus::Connecting, VpnStatus::Connected}));
    }

    void preferencesFailures_data()
    {
        // The numbers in the rows are VpnErrorCode values: 1 is an invalid configuration, 2 a
        // disabled one, 4 a stale one, 5 a failed read or write and 6 an unknown error.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("firstLoad");
        QTest::addColumn<int>("save");
        QTest::addColumn<int>("reload");
        QTest::addColumn<int>("start");
        // The refused save stores nothing. The reload then succeeds with no profile, and the start
        // fails with 1.
        QTest::newRow("save denied") << QByteArray(R"({"saveDenied":true})") << 0 << 5 << 0 << 1;
        QTest::newRow("save stale") << QByteArray(R"({"saveStale":true})") << 0 << 4 << 0 << 1;
        // An error without a code counts as 5. As the only load so far failed, the save is stale
        // (4); the second load works but finds no profile, so the start gives 1.
        QTest::newRow("first load fails")
            << QByteArray(R"({"loadError":{"calls":[1]}})") << 5 << 4 << 0 << 1;
        // The first load and the save pass and call 2, the reload, fails with 6. The reload that a
        // first save calls for is therefore still owed, and the start gives 1.
        QTest::newRow("reload fails")
            << QByteArray(R"({"loadError":{"code":6,"calls":[2]}})") << 0 << 0 << 6 << 1;
        // Load, save and reload all pass, as the profile itself can be stored; only the start
        // gives it away.
        QTest::newRow("disabled profile")
            << QByteArray(R"({"profileDisabled":true})") << 0 << 0 << 0 << 2;
        // Gives the same numbers as the row above, but here the profile isn't disabled. This row
        // is therefore left out of the status check at the end of the test.
        QTest::newRow("start refused") << QByteArray(R"({"startError":2})") << 0 << 0 << 0 << 2;
    }

    // Each step's error code (0 for none) along load, save, reload, start; the status never
    // leaves invalid when the profile cannot be used.
    void preferencesFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, firstLoad);
        QFETCH(int, save);
        QFETCH(int, reload);
        QFETCH(int, start);
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, SimVpnScenario::fromJson(json), env.configDir());
        QCOMPARE(errorCode(load(manager)), firstLoad);
        writeProfile(manager, keychain, kPassword);
        // The full name is needed because the fetched column, a local int called save, hides the
        // helper function.
        QCOMPARE(errorCode(hosttest::save(manager)), save);
        QCOMPARE(errorCode(load(manager)), reload);
        QCOMPARE(startError(manager), start);
        // Covers the rows that end without a usable profile: those whose save was refused, and the
        // disabled one. The wait gives a wrong status change time to appear.
        if (save != 0 || json.contains("profileDisabled")) {
            QTest::qWait(50);
            QCOMPARE(manager.connection().status(), VpnStatus::Invalid);
        }
    }

    void anotherProcessMakesTheProfileStale()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        // Two managers on one directory act as two processes. Both load the same stored state, so
        // whichever saves second is working from an outdated copy.
        SimulatedVpnManager mine(keychain, {}, env.configDir());
        SimulatedVpnManager theirs(keychain, {}, env.configDir());
        QCOMPARE(errorCode(load(mine)), 0);
        QCOMPARE(errorCode(load(theirs)), 0);
        writeProfile(theirs, keychain, "theirs");
        QCOMPARE(errorCode(save(theirs)), 0);
        writeProfile(mine, keychain, kPassword);
        // The other save came after this manager's load. Refusing this one keeps it from silently
        // overwriting a profile that its writer has never seen.
        QCOMPARE(errorCode(save(mine)), int(VpnErrorCode::ConfigurationStale));
        QCOMPARE(errorCode(load(mine)), 0);
        // The load replaced this manager's profile with the other one, so it has to be written
        // again before the save.
        writeProfile(mine, keychain, kPassword);
        QCOMPARE(errorCode(save(mine)), 0);
    }

    void completionsRunOffTheMainThread()
    {
        testsupport::TestEnvironment env(kTimeSpeed);
        SimulatedKeychain keychain;
        SimulatedVpnManager manager(keychain, {}, env.configDir());
        // Atomic because the completion sets it on one thread while the test polls it on another.
        std::atomic<QThread *> thread {nullptr};
        manager.loadFromPreferences(
            [&](std::optional<VpnError>) { thread = QThread::currentThread(); });
        QVERIFY(testsupport::waitUntil([&]() { return thread.load() != nullptr; }));
        // A completion has to be ready to run on a foreign thread and hand over to the main thread
        // before it touches objects that live there.
        QVERIFY(thread.load() != QThread::currentThread());
    }
};

// No GUI is needed, but the tests do need the application object, since qWait runs its event loop
// while it waits.
QTEST_GUILESS_MAIN(TestSimulatedVpnManager)
#include "test_simulated_vpn_manager.moc"
