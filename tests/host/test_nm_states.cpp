/*
 * Checks the decisions made about NetworkManager's answers as plain function calls, with no bus or
 * service involved: what a VPN state means in the tunnel's current phase, how a refused activation
 * is worded, who may ask for the password, and which address to probe. Most tests come in pairs,
 * where the _data slot fills a table and the slot of the same name runs once per row. Columns are
 * fetched by name, but rows are streamed in the order the columns were added, so the two orders
 * must agree.
 */
#include "host/platform/networkmanager/nm_names.h"
#include "host/platform/networkmanager/nm_states.h"

#include <QTest>

namespace nm = host::platform::nm;
using nm::Outcome;
using nm::Phase;

// Registers the enum with Qt's meta-type system, which addColumn and QFETCH need to carry it
// through the table. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Outcome)

// NetworkManager's VPN states as the app's tunnel reads them, with the sequences measured on
// the real service (connect, wrong password, deactivation, the plugin's service killed).
class TestNmStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void interpretation_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<uint>("state");
        QTest::addColumn<uint>("reason");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("messageHas");
        // Fixes the column order in one place and the argument types with it: a plain integer
        // literal becomes the uint that the state and reason columns require, where streaming it
        // directly would be a type mismatch at run time.
        const auto row = [](const char *name, Phase phase, uint state, uint reason, Outcome outcome,
                            const char *messageHas) {
            QTest::newRow(name) << phase << state << reason << outcome
                                << QString::fromLatin1(messageHas);
        };
        // An empty messageHas matches every message, since contains("") is true, so rows like this
        // one check the outcome and that no credentials were refused, but leave the wording open.
        row("connecting: need auth", Phase::Connecting, nm::VpnNeedAuth, 1, Outcome::Nothing, "");
        row("connecting: connect", Phase::Connecting, nm::VpnConnect, 1, Outcome::Nothing, "");
        row("connecting: ip config", Phase::Connecting, nm::VpnIpConfigGet, 1, Outcome::Nothing,
            "");
        row("connecting: activated", Phase::Connecting, nm::VpnActivated, 1, Outcome::Up, "");
        // A failure with reason 0 while connecting is read as refused credentials. The same state
        // and reason mean a lost connection in the "up: failed" row and nothing at all when idle,
        // so the phase decides.
        row("connecting: wrong password (failed, unknown)", Phase::Connecting, nm::VpnFailed, 0,
            Outcome::Failed, "refused the user name or password");
        row("connecting: login failed", Phase::Connecting, nm::VpnFailed, nm::ReasonLoginFailed,
            Outcome::Failed, "refused the user name or password");
        row("connecting: no secrets", Phase::Connecting, nm::VpnFailed, nm::ReasonNoSecrets,
            Outcome::Failed, "got no VPN password");
        row("connecting: service stopped", Phase::Connecting, nm::VpnDisconnected,
            nm::ReasonServiceStopped, Outcome::Failed, "strongswan-nm");
        row("connecting: timeout", Phase::Connecting, nm::VpnFailed, nm::ReasonConnectTimeout,
            Outcome::Failed, "did not answer");
        // Reasons without wording of their own still reach the user as a number, here 5.
        row("connecting: other reason", Phase::Connecting, nm::VpnFailed, nm::ReasonIpConfigInvalid,
            Outcome::Failed, "reason 5");
        // The same state and reason as "connecting: service stopped", but a tunnel that was
        // already up is Dropped rather than Failed.
        row("up: charon-nm killed", Phase::Up, nm::VpnDisconnected, nm::ReasonServiceStopped,
            Outcome::Dropped, "the VPN service stopped");
        row("up: failed", Phase::Up, nm::VpnFailed, 0, Outcome::Dropped, "connection lost");
        // A deliberate disconnect made outside the app counts as Ended, so it is not reported as a
        // lost connection.
        row("up: ended by the user elsewhere", Phase::Up, nm::VpnDisconnected,
            nm::ReasonUserDisconnected, Outcome::Ended, "");
        row("up: activated again", Phase::Up, nm::VpnActivated, 1, Outcome::Nothing, "");
        row("stopping: disconnected", Phase::Stopping, nm::VpnDisconnected,
            nm::ReasonUserDisconnected, Outcome::Ended, "");
        // An activation that arrives after stopping began must not bring the tunnel back to Up.
        row("stopping: a late activated", Phase::Stopping, nm::VpnActivated, 1, Outcome::Nothing,
            "");
        // With no attempt under way, a failure belongs to some other connection and is ignored.
        row("idle: someone else's states", Phase::Idle, nm::VpnFailed, 0, Outcome::Nothing, "");
    }

    void interpretation()
    {
        QFETCH(Phase, phase);
        QFETCH(uint, state);
        QFETCH(uint, reason);
        QFETCH(Outcome, outcome);
        QFETCH(QString, messageHas);
        const nm::Interpretation meaning = nm::interpretVpnState(phase, state, reason);
        QCOMPARE(meaning.outcome, outcome);
        QVERIFY2(meaning.message.contains(messageHas), qPrintable(meaning.message));
        // Refused credentials end the attempt as a refusal, not as any failure.
        QCOMPARE(meaning.credentialsRefused,
                 messageHas == QLatin1String("refused the user name or password"));
        // Only Failed is held to this; Dropped messages such as "connection lost" need no advice
        // on trying again.
        if (outcome == Outcome::Failed)
            QVERIFY2(meaning.message.contains(QLatin1String("again")), // says what to do
                     qPrintable(meaning.message));
    }

    // "No secrets" is the app's fault only when NetworkManager asked it: otherwise the plugin
    // was still busy ending an earlier connection, and the user is told to wait, not to
    // restart the app.
    void noSecretsSaysWhoseTurnItIs()
    {
        // The two calls differ only in the last argument, so any difference in the message comes
        // from whether the app was asked for the password.
        const nm::Interpretation asked =
            nm::interpretVpnState(Phase::Connecting, nm::VpnFailed, nm::ReasonNoSecrets, true);
        const nm::Interpretation notAsked =
            nm::interpretVpnState(Phase::Connecting, nm::VpnFailed, nm::ReasonNoSecrets, false);
        QCOMPARE(asked.outcome, Outcome::Failed);
        QCOMPARE(notAsked.outcome, Outcome::Failed);
        QVERIFY(asked.message.contains(QLatin1String("got no VPN password")));
        QVERIFY2(notAsked.message.contains(QLatin1String("still ending the last connection")),
                 qPrintable(notAsked.message));
        QVERIFY(notAsked.message.contains(QLatin1String("in a few minutes")));
        QVERIFY(!notAsked.credentialsRefused);
    }

    // A refused activation says what happened and what to do, told apart by NetworkManager's
    // error.
    void activationRefusals_data()
    {
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QString>("messageHas");
        QTest::newRow("polkit") << nm::kPermissionDenied << QStringLiteral("Not authorized")
                                << QStringLiteral("policy does not allow it");
        // The expected text names packages to install, which NetworkManager's own message does
        // not, so the advice has to be added by activationRefusal().
        QTest::newRow("plugin missing")
            << QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty")
            << QStringLiteral("The VPN plugin 'org.freedesktop.NetworkManager.strongswan' is not "
                              "installed")
            << QStringLiteral("Install the packages network-manager-strongswan");
        // The fallback quotes NetworkManager's message after its own introduction, so an error
        // nobody foresaw still keeps its detail.
        QTest::newRow("anything else")
            << QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection")
            << QStringLiteral("no such device")
            << QStringLiteral("refused to start the VPN: no "
                              "such device");
    }

    void activationRefusals()
    {
        QFETCH(QString, errorName);
        QFETCH(QString, errorMessage);
        QFETCH(QString, messageHas);
        const nm::ActivationRefusal refusal = nm::activationRefusal(errorName, errorMessage);
        QVERIFY2(refusal.message.contains(messageHas), qPrintable(refusal.message));
        // Each row must also yield a reason beside the message, including the fallback row.
        QVERIFY(!refusal.reason.isEmpty());
    }

    void secretRequests_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ownPath");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("allowed");
        const QString own = QStringLiteral("/org/freedesktop/NetworkManager/Settings/7");
        const QString nmOwner = QStringLiteral(":1.4");
        // The one row that is allowed: the caller owns NetworkManager's bus name, the path is the
        // app's own connection, and the setting is "vpn". The refused rows below each break at
        // least one of these conditions.
        QTest::newRow("NetworkManager, own connection")
            << nmOwner << nmOwner << own << own << QStringLiteral("vpn") << true;
        QTest::newRow("another peer on the bus")
            << QStringLiteral(":1.99") << nmOwner << own << own << QStringLiteral("vpn") << false;
        QTest::newRow("NetworkManager not on the bus")
            << nmOwner << QString() << own << own << QStringLiteral("vpn") << false;
        // Caller and owner are equal here, both empty, so comparing them is not enough: an empty
        // caller has to be refused in its own right.
        QTest::newRow("no caller")
            << QString() << QString() << own << own << QStringLiteral("vpn") << false;
        QTest::newRow("another connection")
            << nmOwner << nmOwner << QStringLiteral("/org/freedesktop/NetworkManager/Settings/3")
            << own << QStringLiteral("vpn") << false;
        // An empty own path means the app has no connection at the moment, and then no request is
        // granted, even from NetworkManager itself.
        QTest::newRow("no connection of ours")
            << nmOwner << nmOwner << own << QString() << QStringLiteral("vpn") << false;
        QTest::newRow("another setting") << nmOwner << nmOwner << own << own
                                         << QStringLiteral("802-11-wireless-security") << false;
    }

    void secretRequests()
    {
        QFETCH(QString, caller);
        QFETCH(QString, owner);
        QFETCH(QString, path);
        QFETCH(QString, ownPath);
        QFETCH(QString, setting);
        QFETCH(bool, allowed);
        // All five parameters are strings, so the compiler will not notice a swapped pair; keep
        // the order caller, owner, requested path, own path, setting.
        QCOMPARE(nm::secretRequestAllowed(caller, owner, path, ownPath, setting), allowed);
    }

    void probeTargets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("target");
        QTest::newRow("pool address")
            << QStringLiteral("10.20.0.10") << QStringLiteral("10.20.0.1");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("not an address") << QStringLiteral("tun0") << QString();
        // An IPv6 address yields an empty target, just like an empty string or text that is no
        // address.
        QTest::newRow("IPv6") << QStringLiteral("fd00::10") << QString();
    }

    void probeTargets()
    {
        QFETCH(QString, address);
        QFETCH(QString, target);
        QCOMPARE(nm::defaultProbeTarget(address), target);
    }
};

// Needs only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestNmStates)
#include "test_nm_states.moc"
