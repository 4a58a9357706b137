/*
 * Drives the host's VPN service as core does, through method calls and a stream of state codes,
 * with the system's VPN manager simulated. A connection test builds a harness from a scenario,
 * starts the attempt, waits for an event or a log line, and then reads what came out: codes, log,
 * reported errors, and the manager's load, save and start counts. The attempt loads the settings,
 * stores the password, saves the profile, reloads it and starts the tunnel, and the failure tests
 * break that chain at one step after another. Waiting matters because the attempt goes on after
 * the call has been answered.
 */
#include "host/platform/strongswan/charon_control.h"
#include "host/vpn_state_code.h"
#include "tests/host/sim_vpn_fixture.h"
#include "tests/host/vpn_service_harness.h"

#include <QFile>
#include <QTest>
#include <thread>
#include <vector>

using namespace host;
using namespace host::platform;
using engine::EncodableMap;
using engine::EncodableValue;
using hosttest::VpnServiceHarness;

namespace {

const QString kServer = QStringLiteral("vpn.example.net");
const QString kUser = QStringLiteral("alice");
// Searched for as raw bytes in the log and in the stored profile, where it must not turn up.
const QString kPassword = QStringLiteral("pa55-w0rd!");

// The lines of one successful connect and disconnect, in order.
QStringList connectLines(const QString &server, const QString &user)
{
    // In the status lines, raw is the system's status and mapped is the code sent to core, for
    // example 5 and 3 for disconnecting. The keychain look-up line is not listed because its byte
    // count varies; the test checks it by prefix.
    return {QStringLiteral("MethodChannel call: connect"),
            QStringLiteral("connectIkev2 start: server=%1 user=%2").arg(server, user),
            QStringLiteral("Keychain Legacy SecItemAdd status=0"),
            QStringLiteral("passRef nil? false"),
            QStringLiteral("saveToPreferences SUCCESS!"),
            QStringLiteral("startVPNTunnel called successfully!"),
            QStringLiteral("NEVPNStatusDidChange -> raw=2 mapped=1"),
            QStringLiteral("NEVPNStatusDidChange -> raw=3 mapped=2"),
            QStringLiteral("MethodChannel call: disconnect"),
            QStringLiteral("NEVPNStatusDidChange -> raw=5 mapped=3"),
            QStringLiteral("NEVPNStatusDidChange -> raw=1 mapped=0")};
}

// True when `expected` appear in `lines` in that order (other lines may come between).
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    // Index of the next expected line, moved on only by a match. With {a, b} expected, the lines
    // b, a, x, b skip the first b, match a, pass over x and match the last b, ending at 2. The
    // size test comes before the index, so nothing is read past the end once all have matched.
    qsizetype at = 0;
    for (const QString &line : lines) {
        if (at < expected.size() && line == expected[at])
            ++at;
    }
    return at == expected.size();
}

// Gives 0 when the call goes through, 1 for ARGS_ERR without details and 2 for any other
// PlatformException. The message is written only when one is caught, so a caller should start with
// an empty string.
int platformErrorCode(VpnServiceHarness &h, const EncodableValue &args, QString *message)
{
    try {
        h.call(QStringLiteral("connect"), args);
    } catch (const engine::PlatformException &e) {
        *message = e.message();
        return e.code() == QLatin1String("ARGS_ERR") && e.details().isNull() ? 1 : 2;
    }
    return 0;
}

// A keychain that refuses to add anything, with the given status.
class RefusingKeychain : public SimulatedKeychain
{
public:
    explicit RefusingKeychain(OSStatus status) : _status(status) { }
    OSStatus addGenericPassword(KeychainKind, const QString &, const QString &,
                                const QByteArray &) override
    {
        // The base class is not called, so nothing is stored.
        return _status;
    }
    // A status that has no message of its own; the row "other" expects the number itself in the
    // text.
    static constexpr OSStatus kInteractionNotAllowed = -25308;

private:
    OSStatus _status;
};

// The one failure the host reported, by code and message.
QString reported(const VpnServiceHarness &h)
{
    // All errors are joined, one to a line. Comparing the result with a single expected text
    // therefore also proves that there was no second error, and with no errors the result is
    // empty.
    QStringList all;
    for (const auto &e : h.errors)
        all << e.code() + QStringLiteral(": ") + e.message();
    return all.join(u'\n');
}

} // namespace

class TestMacVpnService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stateCodeTable_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("code");
        QTest::newRow("invalid") << 0 << 0;
        QTest::newRow("disconnected") << 1 << 0;
        QTest::newRow("connecting") << 2 << 1;
        QTest::newRow("connected") << 3 << 2;
        // Reasserting shares code 1 with connecting, as invalid shares 0 with disconnected, so
        // core cannot tell these pairs apart by code.
        QTest::newRow("reasserting") << 4 << 1;
        QTest::newRow("disconnecting") << 5 << 3;
        // The values just outside both ends, 6 and -1, fall back to 0 instead of reading beyond
        // the table.
        QTest::newRow("above the table") << 6 << 0;
        QTest::newRow("below the table") << -1 << 0;
    }

    void stateCodeTable()
    {
        QFETCH(int, raw);
        QFETCH(int, code);
        QCOMPARE(vpnStateCode(raw), code);
    }

    // The road of one connection: connect, connected, disconnect, with the log of every step.
    void connectAndDisconnectAgainstTheSimulatedSystem()
    {
        // The accepted pair has to match kUser and kPassword, or the server side would refuse the
        // login.
        VpnServiceHarness h(
            R"({"validCredentials":[{"username":"alice","password":"pa55-w0rd!"}]})");
        h.listen();
        // Listening by itself delivers the current state, before any method is called.
        QCOMPARE(h.events, QList<int> {0});
        QVERIFY(h.call(QStringLiteral("connect"),
                       VpnServiceHarness::connectArgs(kServer, kUser, kPassword))
                    .isNull());
        QVERIFY(h.waitForEvent(2));
        QCOMPARE(h.call(QStringLiteral("getCurrentState")), EncodableValue(2));
        QVERIFY(h.call(QStringLiteral("disconnect")).isNull());
        // The expected list has 0 at both ends, so only repeats next to each other are folded. Its
        // length reaches 5 only when the final disconnected has arrived.
        QVERIFY(testsupport::waitUntil([&]() { return h.distinctEvents().size() == 5; }));
        QCOMPARE(h.distinctEvents(), (QList<int> {0, 1, 2, 3, 0}));
        QVERIFY(!h.events.contains(kVpnStateError));

        const QStringList lines = h.log.messages();
        QVERIFY2(inOrder(lines, connectLines(kServer, kUser)), qPrintable(lines.join(u'\n')));
        // The byte count depends on the reference, so only the start of the line is fixed.
        QVERIFY(h.log.containsPrefix(
            QStringLiteral("Keychain Legacy SecItemCopyMatching status=0, bytes=")));
        QVERIFY(!h.log.content().contains(kPassword.toUtf8()));

        // The system holds the profile with the password only as a reference.
        QFile stored(h.manager->configFilePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains(kPassword.toUtf8()));
    }

    void theProfileOfEveryConnect()
    {
        VpnServiceHarness h;
        EncodableMap args = VpnServiceHarness::connectArgs(kServer, kUser, kPassword);
        // Picked by position: this relies on connectArgs() putting "Name" last.
        args.back().second = QStringLiteral("Some other name"); // "Name" is never used
        h.call(QStringLiteral("connect"), args);
        // The start is the last step of the attempt, so by now the profile has been saved and
        // reloaded and can be read.
        QVERIFY(h.waitForLog(QStringLiteral("startVPNTunnel called successfully!")));
        const auto protocol = h.manager->protocolConfiguration();
        QVERIFY(protocol);
        QCOMPARE(protocol->serverAddress, kServer);
        QCOMPARE(protocol->remoteIdentifier, kServer);
        QCOMPARE(protocol->username, kUser);
        // The profile carries a reference and not the password; resolving it in the harness's
        // keychain must give the password back.
        QCOMPARE(h.keychain.resolvePersistentReference(protocol->passwordReference),
                 std::optional(kPassword.toUtf8()));
        // No certificate or shared secret is set as the method, and the user name and password go
        // through extended authentication instead.
        QCOMPARE(protocol->authenticationMethod, IKEv2Protocol::AuthenticationMethod::None);
        QVERIFY(protocol->useExtendedAuthentication);
        QVERIFY(!protocol->disconnectOnSleep);
        // The fixed name appears although the arguments carried another one.
        QCOMPARE(h.manager->localizedDescription(), QStringLiteral("Kelvane VPN"));
        QVERIFY(!h.manager->isOnDemandEnabled());
        QVERIFY(h.manager->isEnabled());
    }

    void serverAddressRule_data()
    {
        QTest::addColumn<EncodableMap>("args");
        QTest::addColumn<QString>("server");
        const QString address = QStringLiteral("10.0.0.7");
        const auto s = [](const char *k) {
            return QString::fromLatin1(k);
        };
        // With both keys present, "Server" wins.
        QTest::newRow("server") << EncodableMap {{s("Server"), kServer}, {s("Address"), address}}
                                << kServer;
        QTest::newRow("address only") << EncodableMap {{s("Address"), address}} << address;
        // An empty map is still a map, so it is accepted and the default address is used.
        QTest::newRow("neither") << EncodableMap {} << kDefaultServerAddress;
        // A value of the wrong type counts as absent: 42 is passed over and the address is taken.
        QTest::newRow("server not text")
            << EncodableMap {{s("Server"), 42}, {s("Address"), address}} << address;
        QTest::newRow("server null, no address")
            << EncodableMap {{s("Server"), nullptr}} << kDefaultServerAddress;
        QTest::newRow("address not text")
            << EncodableMap {{s("Address"), true}} << kDefaultServerAddress;
    }

    void serverAddressRule()
    {
        QFETCH(EncodableMap, args);
        QFETCH(QString, server);
        VpnServiceHarness h;
        // The rows hold only the address keys; the user name is added for the log line below. No
        // password is given, and the attempt still gets as far as the save.
        args.emplace_back(QStringLiteral("Username"), kUser);
        QVERIFY(h.call(QStringLiteral("connect"), args).isNull());
        QVERIFY(h.waitForLog(QStringLiteral("saveToPreferences SUCCESS!")));
        QVERIFY(h.log.messages().contains(
            QStringLiteral("connectIkev2 start: server=%1 user=%2").arg(server, kUser)));
        QCOMPARE(h.manager->protocolConfiguration()->serverAddress, server);
        // The identifier expected of the server follows whichever address was chosen, including
        // the default.
        QCOMPARE(h.manager->protocolConfiguration()->remoteIdentifier, server);
    }

    void connectWithoutAMapIsRefused_data()
    {
        QTest::addColumn<EncodableValue>("args");
        // Each row is a value of some kind other than a map, null among them.
        QTest::newRow("null") << EncodableValue();
        QTest::newRow("list") << EncodableValue(engine::EncodableList {kServer});
        QTest::newRow("text") << EncodableValue(kServer);
        QTest::newRow("integer") << EncodableValue(7);
    }

    void connectWithoutAMapIsRefused()
    {
        QFETCH(EncodableValue, args);
        VpnServiceHarness h;
        h.listen();
        QString message;
        // The result 1 stands for ARGS_ERR with no details, as platformErrorCode() defines it.
        QCOMPARE(platformErrorCode(h, args, &message), 1);
        QCOMPARE(message, QStringLiteral("Arguments missing"));
        // The absence of something cannot be waited for, so the test allows a moment for a stray
        // load or event before it checks.
        QTest::qWait(50);
        // The call is logged before its arguments are looked at, and nothing after that line may
        // run.
        QCOMPARE(h.log.messages(), QStringList {QStringLiteral("MethodChannel call: connect")});
        QCOMPARE(h.manager->loadCalls(), 0);
        QVERIFY(h.ownKeychain.items().isEmpty());
        QCOMPARE(h.events, QList<int> {0});
    }

    void connectRepliesBeforeAnyEventOfTheAttempt()
    {
        VpnServiceHarness h("{}", 1.0);
        h.listen();
        QList<int> eventsAtReply;
        bool replied = false;
        // The coroutine gets pointers as parameters and captures nothing. Parameters are copied
        // into the coroutine's frame, while captures would belong to the temporary lambda, which
        // is gone once this statement ends and before the reply arrives.
        [](VpnServiceHarness *h, QList<int> *seen, bool *done) -> QCoro::Task<> {
            co_await h->control.invokeMethod(
                QStringLiteral("connect"),
                VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
            *seen = h->events;
            *done = true;
        }(&h, &eventsAtReply, &replied);
        // The coroutine writes to locals of this test, so the test must not go on to its end
        // before it has finished.
        QVERIFY(testsupport::waitUntil([&]() { return replied; }));
        QCOMPARE(eventsAtReply, QList<int> {0});
        // The attempt does go on after the reply and reaches connected.
        QVERIFY(h.waitForEvent(2));
    }

    void firstEventAfterListen_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("code");
        QTest::newRow("nothing loaded yet") << QStringLiteral("fresh") << 0;
        QTest::newRow("profile, tunnel down") << QStringLiteral("down") << 0;
        QTest::newRow("tunnel from an earlier run") << QStringLiteral("up") << 2;
        // The tunnel is up, but its status is unknown until the settings have been loaded, so core
        // is told 0 at first.
        QTest::newRow("earlier tunnel, not loaded yet") << QStringLiteral("up-unloaded") << 0;
    }

    void firstEventAfterListen()
    {
        QFETCH(QString, situation);
        QFETCH(int, code);
        VpnServiceHarness h;
        if (situation != QLatin1String("fresh")) {
            // An earlier run of the program saved a profile and maybe left a tunnel up.
            h.call(QStringLiteral("connect"),
                   VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
            // Asks the manager directly, because nobody is listening to the state channel yet.
            QVERIFY(testsupport::waitUntil(
                [&]() { return h.manager->connection().status() == VpnStatus::Connected; }));
            if (situation == QLatin1String("down")) {
                h.call(QStringLiteral("disconnect"));
                QVERIFY(testsupport::waitUntil(
                    [&]() { return h.manager->connection().status() == VpnStatus::Disconnected; }));
            }
            // The service works on the manager it was created with, so it has to go before that
            // manager is replaced. The new manager uses the same keychain and configuration
            // directory and so finds what the earlier one saved, as a new run of the program
            // would.
            h.service.reset();
            h.manager = std::make_unique<SimulatedVpnManager>(h.keychain, SimVpnScenario(),
                                                              h.env.configDir());
            h.service = MacVpnService::create(*h.manager, h.keychain);
            // The new service has to be registered again for the harness's calls to reach it.
            h.service->registerWith(
                h.registry.registrarForPlugin(engine::vpn_channels::kVpnPluginKey));
            if (situation != QLatin1String("up-unloaded"))
                QCOMPARE(hosttest::errorCode(hosttest::load(*h.manager)), 0);
        }
        h.listen();
        // The first event and the answer to getCurrentState must agree, so core sees the same
        // state by either way.
        QCOMPARE(h.events, QList<int> {code});
        QCOMPARE(h.call(QStringLiteral("getCurrentState")), EncodableValue(code));
    }

    void reassertingReadsAsConnecting()
    {
        // The tunnel reasserts after it has connected, and the phase is made long enough to be
        // caught by the checks below.
        VpnServiceHarness h(R"({"reassertAfterMs":200,"timings":{"reassertingMs":3000}})");
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        QVERIFY(testsupport::waitUntil(
            [&]() { return h.manager->connection().status() == VpnStatus::Reasserting; }));
        QCOMPARE(h.call(QStringLiteral("getCurrentState")), EncodableValue(1));
        // The code goes back from 2 to 1, which core would see in the same way as a new attempt.
        QVERIFY(testsupport::waitUntil([&]() { return h.eventsEndWith({2, 1}); }));
        QVERIFY(
            h.log.messages().contains(QStringLiteral("NEVPNStatusDidChange -> raw=4 mapped=1")));
        // When the phase ends the tunnel counts as connected again, without another connect call.
        QVERIFY(testsupport::waitUntil([&]() { return h.eventsEndWith({2, 1, 2}); }));
    }

    void prepareAndUnknownMethods()
    {
        VpnServiceHarness h;
        QCOMPARE(h.call(QStringLiteral("prepare")), EncodableValue(true));
        // The arguments are ignored; both spellings answer true.
        QCOMPARE(h.call(QStringLiteral("prepared"), EncodableMap {{QStringLiteral("x"), 1}}),
                 EncodableValue(true));
        QVERIFY_THROWS_EXCEPTION(engine::MissingPluginException, h.call(QStringLiteral("reboot")));
        // A method the host does not know is logged before it is refused, so "reboot" appears in
        // the list too.
        QCOMPARE(h.log.messages(),
                 (QStringList {QStringLiteral("MethodChannel call: prepare"),
                               QStringLiteral("MethodChannel call: prepared"),
                               QStringLiteral("MethodChannel call: reboot")}));
        QCOMPARE(h.manager->loadCalls(), 0);
    }

    void getCurrentStateLoadsNothing()
    {
        VpnServiceHarness h;
        QCOMPARE(h.call(QStringLiteral("getCurrentState")), EncodableValue(0));
        // Asking for the state only reads what is known. It must not load the settings as a side
        // effect.
        QCOMPARE(h.manager->loadCalls(), 0);
    }

    void afterCancelChangesAreLoggedButNotSent()
    {
        VpnServiceHarness h;
        h.listen();
        // Cancelled before the counter is set up below, so what is counted is only what the host
        // sends after the cancel.
        h.subscription->cancel();
        // Watch the wire itself: anything the host still sends on the state channel lands here.
        int sent = 0;
        h.messenger.coreSide().setMessageHandler(
            engine::vpn_channels::kStateChannel,
            [&sent](const QByteArray &, const engine::BinaryMessenger::BinaryReply &) { ++sent; });
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        // Proves that the status did change to connected; without this wait the silence checked
        // below would mean nothing.
        QVERIFY(h.waitForLog(QStringLiteral("NEVPNStatusDidChange -> raw=3 mapped=2")));
        QTest::qWait(50);
        QCOMPARE(sent, 0);
        // The single 0 is the one delivered on listening.
        QCOMPARE(h.events, QList<int> {0});
    }

    void disconnectWithNoTunnel()
    {
        VpnServiceHarness h;
        h.listen();
        // Stopping when there is nothing to stop is an ordinary success and not an error.
        QVERIFY(h.call(QStringLiteral("disconnect")).isNull());
        QTest::qWait(100);
        QCOMPARE(h.events, QList<int> {0});
        QCOMPARE(h.log.messages(), QStringList {QStringLiteral("MethodChannel call: disconnect")});
        // A system never loaded in this run is loaded before the stop (a tunnel of an earlier
        // run would ignore the stop otherwise); here there is nothing to stop.
        QCOMPARE(h.manager->loadCalls(), 1);
        QCOMPARE(h.manager->connection().status(), host::platform::VpnStatus::Invalid);
    }

    void failedFirstLoad()
    {
        // The scenario fails load call number 1, the one made before anything else in the attempt.
        VpnServiceHarness h(R"({"loadError":{"calls":[1]}})");
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        QVERIFY(h.waitForEvent(kVpnStateError));
        // Leaves time for a second error or a late status to arrive, which the exact event list
        // would then show.
        QTest::qWait(100);
        QCOMPARE(h.events, (QList<int> {0, kVpnStateError}));
        QCOMPARE(reported(h),
                 QStringLiteral("PROFILE_ERR: The VPN settings could not be read (permission "
                                "denied)."));
        QVERIFY(h.log.messages().contains(
            QStringLiteral("loadFromPreferences error: permission denied")));
        // The password must not reach the keychain when the settings could not even be read, so
        // neither an add nor a look-up is logged.
        QVERIFY(!h.log.containsPrefix(QStringLiteral("Keychain")));
        QVERIFY(!h.log.containsPrefix(QStringLiteral("passRef")));
        QVERIFY(h.ownKeychain.items().isEmpty());
        QCOMPARE(h.manager->saveCalls(), 0);
    }

    void failedSaveStopsBeforeReloadAndStart()
    {
        VpnServiceHarness h(R"({"saveDenied":true})");
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        QVERIFY(h.waitForEvent(kVpnStateError));
        QTest::qWait(100);
        QCOMPARE(h.events, (QList<int> {0, kVpnStateError}));
        QCOMPARE(reported(h),
                 QStringLiteral("PROFILE_ERR: The VPN profile could not be saved (permission "
                                "denied)."));
        QVERIFY(h.log.messages().contains(
            QStringLiteral("saveToPreferences error: permission denied")));
        // Only the load at the beginning was made; the reload that follows a good save would have
        // been the second.
        QCOMPARE(h.manager->loadCalls(), 1);
        QCOMPARE(h.manager->startCalls(), 0);
        QVERIFY(!h.log.containsPrefix(QStringLiteral("startVPNTunnel")));
        QVERIFY(!h.log.containsPrefix(QStringLiteral("saveToPreferences SUCCESS")));
    }

    void failedReload()
    {
        // Fails the second load, the one after the save, so the first load and the save still
        // succeed.
        VpnServiceHarness h(R"({"loadError":{"code":6,"calls":[2]}})");
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        QVERIFY(h.waitForEvent(kVpnStateError));
        // The log tells the reload from the first load, while the text reported to the user below
        // is worded the same for both.
        QVERIFY(h.log.containsPrefix(QStringLiteral("reloadFromPreferences error: ")));
        QCOMPARE(h.manager->startCalls(), 0);
        QCOMPARE(h.events.count(kVpnStateError), 1);
        QCOMPARE(reported(h),
                 QStringLiteral("PROFILE_ERR: The VPN settings could not be read (An unknown VPN "
                                "error occurred.)."));
    }

    void refusedStartKeepsTheProfile()
    {
        VpnServiceHarness h(R"({"startError":2})");
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        QVERIFY(h.waitForEvent(kVpnStateError));
        // This step's error is logged under its own name and is reported to core as TUNNEL_ERR,
        // where the load and save failures give PROFILE_ERR.
        QVERIFY(h.log.messages().contains(
            QStringLiteral("startVPNTunnel error: The VPN configuration is disabled.")));
        QCOMPARE(h.events.count(kVpnStateError), 1);
        QCOMPARE(reported(h),
                 QStringLiteral("TUNNEL_ERR: The VPN tunnel could not be started (The VPN "
                                "configuration is disabled.)."));
        // Nothing is undone: the next run finds the saved profile.
        SimulatedVpnManager later(h.keychain, SimVpnScenario(), h.env.configDir());
        QCOMPARE(hosttest::errorCode(hosttest::load(later)), 0);
        QCOMPARE(later.protocolConfiguration()->serverAddress, kServer);
    }

    // Without a keyring the system could only fail later, as if the password were wrong: the
    // attempt ends before the profile is touched, and the user reads what is missing.
    void keychainFailureEndsTheAttemptWithItsReason_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Secret Service")
            << int(errSecNotAvailable)
            << QStringLiteral("No keyring is available to keep the VPN password. Start the "
                              "desktop's keyring (GNOME Keyring or KWallet) and connect again.");
        QTest::newRow("locked")
            << int(errSecAuthFailed)
            << QStringLiteral("The keyring is locked or refused access. Unlock it and connect "
                              "again.");
        QTest::newRow("other") << int(RefusingKeychain::kInteractionNotAllowed)
                               << QStringLiteral(
                                      "The VPN password could not be stored in the keyring (status "
                                      "-25308).");
    }

    void keychainFailureEndsTheAttemptWithItsReason()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        // Declared before the harness, which is given a pointer to it, so it outlives the harness.
        RefusingKeychain keychain(status);
        VpnServiceHarness h("{}", 10.0, &keychain);
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        QVERIFY(h.waitForEvent(kVpnStateError));
        QTest::qWait(100);
        QCOMPARE(h.events, (QList<int> {0, kVpnStateError}));
        QCOMPARE(reported(h), QStringLiteral("KEYCHAIN_ERR: ") + message);
        // A failed store shows up in the log as a missing reference.
        QVERIFY(h.log.messages().contains(QStringLiteral("passRef nil? true")));
        QCOMPARE(h.manager->saveCalls(), 0);
        QCOMPARE(h.manager->startCalls(), 0);
        // The profile is not even filled in on the manager, so a later save could not write one
        // without a password.
        QVERIFY(!h.manager->protocolConfiguration().has_value());
    }

    // A tunnel that goes down while the attempt is connecting has failed: the host says why at
    // once, after the status that showed it, and a refusal of the credentials as such.
    void tunnelFailureDuringTheAttemptIsReported_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("failure");
        // The user exists but has another password. The next row refuses the login outright, and
        // both must give the same text.
        QTest::newRow("wrong password")
            << QByteArray(R"({"validCredentials":[{"username":"alice","password":"other"}]})")
            << QStringLiteral("AUTH_FAILED: The VPN server refused the user name or password.");
        QTest::newRow("authentication rejected")
            << QByteArray(R"({"authFailure":true})")
            << QStringLiteral("AUTH_FAILED: The VPN server refused the user name or password.");
        // A failure that is not about the credentials keeps the system's reason in brackets.
        QTest::newRow("name does not resolve")
            << QByteArray(R"({"addressResolutionFailure":true})")
            << QStringLiteral("TUNNEL_ERR: The VPN connection failed (server address resolution "
                              "failed).");
    }

    void tunnelFailureDuringTheAttemptIsReported()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, failure);
        VpnServiceHarness h(scenario);
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        // The error code 4 comes after disconnecting and before the closing 0, so core has the
        // reason before the state settles.
        QVERIFY(testsupport::waitUntil([&]() { return h.eventsEndWith({1, 3, 4, 0}); }));
        // The tunnel must never have counted as connected on the way to the failure.
        QVERIFY(!h.events.contains(2));
        QCOMPARE(reported(h), failure);
        QVERIFY(!h.log.content().contains(kPassword.toUtf8()));
    }

    // Only the attempt's own outcome is reported: not a stop the user asked for, not a drop of
    // a tunnel that came up.
    void endsOfATunnelThatAreNoFailureOfTheAttempt_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("disconnectWhileConnecting");
        // The long connect time keeps the attempt in the connecting phase until the disconnect
        // arrives.
        QTest::newRow("disconnect while connecting")
            << QByteArray(R"({"timings":{"connectMs":5000}})") << true;
        QTest::newRow("drop after connected") << QByteArray(R"({"dropAfterMs":300})") << false;
    }

    void endsOfATunnelThatAreNoFailureOfTheAttempt()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, disconnectWhileConnecting);
        VpnServiceHarness h(scenario);
        h.listen();
        h.call(QStringLiteral("connect"),
               VpnServiceHarness::connectArgs(kServer, kUser, kPassword));
        // Code 1 means the attempt is still running and 2 that the tunnel is up, so each row is
        // caught in the phase it is about.
        QVERIFY(h.waitForEvent(disconnectWhileConnecting ? 1 : 2));
        if (disconnectWhileConnecting)
            h.call(QStringLiteral("disconnect"));
        // The same ending as in the test above but with no 4 between the two codes.
        QVERIFY(testsupport::waitUntil([&]() { return h.eventsEndWith({3, 0}); }));
        QTest::qWait(100);
        // If an error did come, its code and message are printed with the failure.
        QVERIFY2(h.errors.isEmpty(), qPrintable(reported(h)));
        QVERIFY(!h.events.contains(kVpnStateError));
    }

    // Every facility names a refusal of the credentials the same way.
    void facilitiesShareTheRefusalReason()
    {
        QCOMPARE(charon::kReasonAuthentication, kReasonAuthentication);
    }

    void sharedIsCreatedOnce()
    {
        testsupport::TestEnvironment env;
        constexpr int kThreads = 4;
        // Sized before the threads start. Each thread writes only its own element, so no lock is
        // needed and nothing is moved while they run.
        std::vector<MacVpnService *> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        // The threads may all make the first call at the same time, which is the moment when a
        // second instance could be created.
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&seen, i]() { seen[size_t(i)] = &MacVpnService::shared(); });
        // All threads must have finished before their results are read.
        for (auto &thread : threads)
            thread.join();
        // Every thread must have been given the same object that a later call returns.
        for (MacVpnService *s : seen)
            QCOMPARE(s, &MacVpnService::shared());
    }
};

QTEST_GUILESS_MAIN(TestMacVpnService)
#include "test_mac_vpn_service.moc"
