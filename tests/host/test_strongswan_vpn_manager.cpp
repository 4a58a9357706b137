// The strongSwan facility against a stand-in charon: the status sequences core expects, the
// secret handed over only through VICI and unloaded again, and each failure ending in
// disconnected with its reason.
#include "host/platform/simulator/simulated_keychain.h"
#include "host/platform/strongswan/charon_control.h"
#include "host/platform/strongswan/strongswan_vpn_manager.h"
#include "sim_vpn_fixture.h"
#include "tests/support/fake_charon.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace host::platform;
using hosttest::complete;
using hosttest::readAs;
using hosttest::StatusRecorder;
using testsupport::FakeCharon;

namespace {

// The same account and service name the keychain item when saveProfile stores it and when the
// dead-reference test deletes it, so both must use this pair to reach one item.
const QString kAccount = QStringLiteral("vpn_IKEv2_password");
const QString kService = QStringLiteral("com.kelvane.vpn.ikev2");
// An upper limit for polled waits; a wait whose condition comes true earlier ends then.
constexpr int kWaitMs = 5000;
constexpr int kSettleMs = 150;

class Lab
{
public:
    Lab() : charon(socketPath()) { }

    std::string socketPath() const
    {
        return dir.filePath(QStringLiteral("charon.vici")).toStdString();
    }

    // Each call builds a new manager over the same socket, configuration directory and keychain,
    // so a second call acts as a later run of the program. Tests shorten the timeout to make a
    // silent gateway fail soon, or stretch it to rule the timeout out as the cause of an ending.
    std::unique_ptr<StrongSwanVpnManager>
    manager(std::chrono::milliseconds initiateTimeout = std::chrono::milliseconds(3000))
    {
        StrongSwanSettings settings;
        settings.socketPath = socketPath();
        // The saved profile lands here as system-vpn.json, which the first test reads back.
        settings.configDir = dir.filePath(QStringLiteral("config"));
        settings.initiateTimeout = initiateTimeout;
        settings.reconnectInterval = std::chrono::milliseconds(50);
        return std::make_unique<StrongSwanVpnManager>(keychain, settings);
    }

    // What the host does on connect: load, keep the password, write the profile, save, load.
    void saveProfile(VpnManager &manager, const QByteArray &password)
    {
        // A failed QVERIFY returns only from this helper: the test is marked as failed, but its
        // body goes on after the call. The checks here expect that complete gives back no error.
        QVERIFY(!complete(&VpnManager::loadFromPreferences, manager));
        keychain.addGenericPassword(KeychainKind::FileBased, kAccount, kService, password);
        QByteArray reference;
        // The reference can only be had once the item is stored, and it is all the profile gets of
        // the password.
        keychain.copyPersistentReference(KeychainKind::FileBased, kAccount, kService, &reference);
        IKEv2Protocol protocol;
        // The address is from a range reserved for documentation, so it belongs to no real
        // gateway.
        protocol.serverAddress = protocol.remoteIdentifier = QStringLiteral("192.0.2.1");
        protocol.username = QStringLiteral("alice");
        protocol.passwordReference = reference;
        protocol.useExtendedAuthentication = true;
        manager.setProtocolConfiguration(protocol);
        manager.setEnabled(true);
        QVERIFY(!complete(&VpnManager::saveToPreferences, manager));
        QVERIFY(!complete(&VpnManager::loadFromPreferences, manager));
    }

    // Must stay the first member: members are initialised in declaration order, and the
    // constructor calls socketPath(), which reads dir, to build charon. In destruction the order
    // turns round, so charon is gone before the directory is removed.
    QTemporaryDir dir;
    SimulatedKeychain keychain;
    FakeCharon charon;
};

// Waits for the status, then lets the notifications of the way there reach their observers.
bool waitForStatus(VpnManager &manager, VpnStatus status)
{
    // This polls the current status, so a status that is passed through quickly can be missed. Use
    // it for statuses that last, and a StatusRecorder where the sequence matters.
    const bool reached =
        testsupport::waitUntil([&]() { return manager.connection().status() == status; }, kWaitMs);
    QTest::qWait(kSettleMs);
    return reached;
}

} // namespace

class TestStrongSwanVpnManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectsWithTheSecretOnlyInTheDaemonAndUnloadsItOnStop()
    {
        Lab lab;
        auto manager = lab.manager();
        // Before preferences are loaded the status is Invalid; saving a profile moves it to
        // Disconnected.
        QCOMPARE(manager->connection().status(), VpnStatus::Invalid);
        StatusRecorder recorder(*manager);
        lab.saveProfile(*manager, "s3cret");
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));

        // Drops what saving the profile recorded, so that the comparison below sees the connect
        // alone.
        recorder.clear();
        manager->connection().startVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Connected));
        QVERIFY(readAs(recorder.statuses(), {VpnStatus::Connecting, VpnStatus::Connected}));
        // The password was given only to the keychain, so finding it here shows that the manager
        // resolved the profile's reference and loaded the secret into the daemon.
        QCOMPARE(lab.charon.sharedSecrets().at(charon::kSecretId), std::string("s3cret"));
        QVERIFY(lab.charon.connections().count(charon::kConnectionName));

        // The profile on disk holds the reference, never the password.
        QFile profile(lab.dir.filePath(QStringLiteral("config/system-vpn.json")));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QVERIFY(!profile.readAll().contains("s3cret"));

        recorder.clear();
        manager->connection().stopVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        QVERIFY(readAs(recorder.statuses(), {VpnStatus::Disconnecting, VpnStatus::Disconnected}));
        // Read straight away, without the polling the failure tests use: after an ordinary stop,
        // the secret, the connection and the tunnel are expected to be gone once Disconnected has
        // been recorded.
        QVERIFY(lab.charon.sharedSecrets().empty());
        QVERIFY(lab.charon.connections().empty());
        QVERIFY(lab.charon.establishedSas().empty());

        // Stopping again does nothing.
        manager->connection().stopVPNTunnel();
        // Gives a wrongly sent notification time to arrive; the count must stay at the two of the
        // first stop, Disconnecting and Disconnected.
        QTest::qWait(100);
        QCOMPARE(recorder.statuses().size(), 2);
    }

    void failuresEndDisconnectedWithTheirReason_data()
    {
        // The enum travels as an int, a type QTest columns take without registration, and is cast
        // back in the test.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password")
            << int(FakeCharon::Outcome::AuthenticationFails) << charon::kReasonAuthentication;
        QTest::newRow("gateway silent")
            << int(FakeCharon::Outcome::NoResponse) << charon::kReasonServerNotResponding;
    }

    void failuresEndDisconnectedWithTheirReason()
    {
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        Lab lab;
        lab.charon.setOutcome(FakeCharon::Outcome(outcome), std::chrono::milliseconds(50));
        // Short, so that the silent gateway's row need not sit through the default 3000 ms.
        auto manager = lab.manager(std::chrono::milliseconds(300));
        lab.saveProfile(*manager, "wrong");
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));
        // Created only after the manager has settled in Disconnected, so the first status recorded
        // belongs to the connect attempt.
        StatusRecorder recorder(*manager);

        manager->connection().startVPNTunnel();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        // Observers read the status at each notification: connecting, then down, never up.
        const QList<VpnStatus> seen = recorder.statuses();
        QCOMPARE(seen.first(), VpnStatus::Connecting);
        QVERIFY(!seen.contains(VpnStatus::Connected));
        // One failed attempt gives three notifications: Connecting first, Disconnected last, and
        // one between them that is only required not to read Connected.
        QCOMPARE(seen.size(), 3);
        QCOMPARE(manager->connection().lastDisconnectReason(), reason);
        // Polled, because the secret may be unloaded a little after Disconnected is reported.
        QVERIFY(
            testsupport::waitUntil([&]() { return lab.charon.sharedSecrets().empty(); }, kWaitMs));
    }

    void aStopEndsALongConnectAttemptAtOnce()
    {
        Lab lab;
        lab.charon.setOutcome(FakeCharon::Outcome::NoResponse);
        // The 60000 ms timeout is far beyond the 5000 ms waits, so only the stop can end the
        // attempt in time. A stop that waited for the attempt to run out would fail the test.
        auto manager = lab.manager(std::chrono::milliseconds(60000));
        lab.saveProfile(*manager, "pw");
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));
        manager->connection().startVPNTunnel();
        QVERIFY(testsupport::waitUntil(
            [&]() {
                // Waits until initiate is the latest command, so that the stop meets an attempt
                // under way and not one still being prepared. The empty check must come first,
                // since back() on an empty container is undefined.
                const auto commands = lab.charon.commands();
                return !commands.empty() && commands.back() == "initiate";
            },
            kWaitMs));

        manager->connection().stopVPNTunnel();
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));
        QVERIFY(
            testsupport::waitUntil([&]() { return lab.charon.sharedSecrets().empty(); }, kWaitMs));
    }

    void aDropByTheGatewayIsReportedAndCleanedUp()
    {
        Lab lab;
        auto manager = lab.manager();
        lab.saveProfile(*manager, "pw");
        // The drop comes from the daemon's side, so the manager has to be watching before it
        // happens.
        QVERIFY(testsupport::waitUntil([&]() { return manager->watchingDaemon(); }, kWaitMs));
        manager->connection().startVPNTunnel();
        QVERIFY(waitForStatus(*manager, VpnStatus::Connected));
        // Created once connected, so the two statuses counted below come from the drop alone.
        StatusRecorder recorder(*manager);

        lab.charon.dropSa(charon::kConnectionName);
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        QCOMPARE(recorder.statuses().size(), 2);
        QCOMPARE(manager->connection().lastDisconnectReason(), charon::kReasonConnectionLost);
        QVERIFY(
            testsupport::waitUntil([&]() { return lab.charon.sharedSecrets().empty(); }, kWaitMs));

        // And it can be started again.
        manager->connection().startVPNTunnel();
        // The profile is not saved or loaded again: a drop must leave the manager ready for
        // another start.
        QVERIFY(waitForStatus(*manager, VpnStatus::Connected));
    }

    // The daemon's virtual address is the tunnel's while it is up, and the host's liveness
    // watch, finding the tunnel dead, ends it as a drop.
    void reportsTheTunnelsAddressAndEndsALostTunnelAsADrop()
    {
        Lab lab;
        auto manager = lab.manager();
        lab.saveProfile(*manager, "pw");
        QVERIFY(testsupport::waitUntil([&]() { return manager->watchingDaemon(); }, kWaitMs));
        QVERIFY(manager->connection().tunnelAddress().isEmpty());
        manager->connection().startVPNTunnel();
        QVERIFY(waitForStatus(*manager, VpnStatus::Connected));
        const QString address = manager->connection().tunnelAddress();
        QVERIFY2(address.startsWith(QLatin1String("10.10.0.")), qPrintable(address));
        QCOMPARE(manager->connection().probeTarget(), QStringLiteral("10.10.0.1"));

        StatusRecorder recorder(*manager);
        // Plays the host's liveness watch. The statuses are those of an ordinary stop; the reason
        // is what tells the two apart.
        manager->connection().tunnelLost();
        QVERIFY(recorder.waitForLast(VpnStatus::Disconnected));
        QVERIFY(readAs(recorder.statuses(), {VpnStatus::Disconnecting, VpnStatus::Disconnected}));
        QCOMPARE(manager->connection().lastDisconnectReason(), charon::kReasonConnectionLost);
        QVERIFY(manager->connection().tunnelAddress().isEmpty());
        // The daemon was never told of a drop and still holds the tunnel, so the manager has to
        // end it there too.
        QVERIFY(
            testsupport::waitUntil([&]() { return lab.charon.establishedSas().empty(); }, kWaitMs));
    }

    void aDaemonThatGoesAwayEndsTheTunnel()
    {
        Lab lab;
        auto manager = lab.manager();
        lab.saveProfile(*manager, "pw");
        QVERIFY(testsupport::waitUntil([&]() { return manager->watchingDaemon(); }, kWaitMs));
        manager->connection().startVPNTunnel();
        QVERIFY(waitForStatus(*manager, VpnStatus::Connected));

        lab.charon.shutdown();
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));
        // Losing the daemon under a running tunnel and finding none at start have separate
        // reasons, so both are checked in turn.
        QCOMPARE(manager->connection().lastDisconnectReason(), charon::kReasonServiceStopped);

        // Starting without a daemon fails the same way, with its own reason.
        manager->connection().startVPNTunnel();
        // Waits for the reason, not the status: the status is already Disconnected from the
        // shutdown, so a wait for it could succeed before this start had even failed.
        QVERIFY(testsupport::waitUntil(
            [&]() {
                return manager->connection().lastDisconnectReason() ==
                    charon::kReasonServiceUnavailable;
            },
            kWaitMs));
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));
    }

    // The watcher's look-up of the daemon, answered "no tunnel" while a connect was still on its
    // way, must not end the tunnel that connect made once the answer is read.
    void aLookUpOlderThanAConnectLeavesItsTunnelUp()
    {
        Lab lab;
        // Holds back each look-up's answer for 600 ms, which leaves room to begin a connect
        // between question and answer.
        lab.charon.setListDelay(std::chrono::milliseconds(600));
        auto manager = lab.manager();
        // The look-up must have been asked before the connect starts; otherwise its answer would
        // not be older than the tunnel.
        QVERIFY(testsupport::waitUntil(
            [&]() {
                const auto commands = lab.charon.commands();
                return std::find(commands.begin(), commands.end(), "list-sas") != commands.end();
            },
            kWaitMs));
        lab.saveProfile(*manager, "pw");
        manager->connection().startVPNTunnel();
        QVERIFY(waitForStatus(*manager, VpnStatus::Connected));
        // Past the look-up's answer.
        QTest::qWait(800);
        QCOMPARE(manager->connection().status(), VpnStatus::Connected);
        // Checked on the daemon's side as well, since a stale answer could also lead the manager
        // to take the tunnel down there.
        QCOMPARE(lab.charon.establishedSas().size(), size_t(1));
    }

    // A connect whose look-up found no address is up without one, which leaves the host unable
    // to watch the tunnel; the watcher asks again until it learns the address, then tells the
    // observers (the status unchanged) so that they read it.
    void anAddressTheDaemonDidNotTellAtOnceIsLearntLater()
    {
        Lab lab;
        auto manager = lab.manager();
        lab.saveProfile(*manager, "pw");
        QVERIFY(testsupport::waitUntil([&]() { return manager->watchingDaemon(); }, kWaitMs));
        StatusRecorder recorder(*manager);
        // Set once the manager is watching, so that look-ups made while it starts do not use up
        // the three. The connect's own look-up then finds nothing, and later ones by the watcher
        // find the address.
        lab.charon.hideSasFromNextLists(3);
        manager->connection().startVPNTunnel();
        QVERIFY(waitForStatus(*manager, VpnStatus::Connected));
        QVERIFY(testsupport::waitUntil(
            [&]() { return !manager->connection().tunnelAddress().isEmpty(); }, kWaitMs));
        QCOMPARE(manager->connection().probeTarget(), QStringLiteral("10.10.0.1"));
        // The third notification is the one for the address, which is why Connected appears twice
        // in a row below.
        QVERIFY(recorder.waitForCount(3));
        QVERIFY(readAs(recorder.statuses(),
                       {VpnStatus::Connecting, VpnStatus::Connected, VpnStatus::Connected}));
    }

    void aRestartFindsTheRunningTunnel()
    {
        Lab lab;
        {
            // The inner scope destroys this manager while its tunnel is up, and that must not stop
            // the tunnel.
            auto first = lab.manager();
            lab.saveProfile(*first, "pw");
            first->connection().startVPNTunnel();
            QVERIFY(waitForStatus(*first, VpnStatus::Connected));
        } // the program ends; the tunnel stays with the daemon

        // No preferences are loaded here, so Connected can only come from asking the daemon.
        auto second = lab.manager();
        QVERIFY(waitForStatus(*second, VpnStatus::Connected));

        // And this run can end it, before it ever loaded the preferences.
        second->connection().stopVPNTunnel();
        QVERIFY(waitForStatus(*second, VpnStatus::Disconnected));
        QVERIFY(lab.charon.establishedSas().empty());
        QVERIFY(lab.charon.sharedSecrets().empty());
    }

    void aDeadKeychainReferenceFailsLikeAWrongPassword()
    {
        Lab lab;
        auto manager = lab.manager();
        lab.saveProfile(*manager, "pw");
        // Deleted after saving, so the profile is complete and loaded but its reference leads to
        // no item.
        lab.keychain.deleteGenericPassword(KeychainKind::FileBased, kAccount, kService);
        manager->connection().startVPNTunnel();
        // The status is Disconnected before the start too, so the reason is what shows that the
        // attempt has run and failed.
        QVERIFY(testsupport::waitUntil(
            [&]() {
                return manager->connection().lastDisconnectReason() ==
                    charon::kReasonAuthentication;
            },
            kWaitMs));
        QVERIFY(waitForStatus(*manager, VpnStatus::Disconnected));
        QVERIFY(lab.charon.sharedSecrets().empty());
    }

    void startRefusesWithoutALoadedProfile()
    {
        Lab lab;
        auto manager = lab.manager();
        // This refusal is thrown from the call itself, unlike the failures above, which arrive
        // later as a status with a reason. QFAIL returns from the test and does not throw, so the
        // handler below cannot swallow it.
        try {
            manager->connection().startVPNTunnel();
            QFAIL("start must refuse");
        } catch (const VpnError &e) {
            QCOMPARE(e.code(), VpnErrorCode::ConfigurationInvalid);
        }
    }
};

// Runs on a QCoreApplication, which gives the waits an event loop without needing a display.
QTEST_GUILESS_MAIN(TestStrongSwanVpnManager)
#include "test_strongswan_vpn_manager.moc"
