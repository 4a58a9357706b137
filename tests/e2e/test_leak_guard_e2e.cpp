// The kill switch keeps traffic in the tunnel, end to end, on each real facility: the tunnel
// lab with the leak guard on a system bus in the client namespace (polkitd, the helper started
// on demand), the development backend, and the kelvane program operated through its inspector,
// once over strongSwan's VICI and once on a NetworkManager desktop, one lab each. An address
// outside the tunnel stands for the internet. Needs root; skips only when network namespaces
// cannot be made.
#include "engine/inspector/inspector_client.h"
#include "tests/e2e/app_process.h"
#include "tests/e2e/tunnel_lab.h"
#include "tests/support/secret_service_session.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

using e2e::program;
using e2e::stop;
using engine::inspector::InspectorClient;

namespace {

constexpr int kLabMs = testsupport::TunnelLab::kLabMs;
constexpr int kStartMs = 20000;
constexpr int kTunnelMs = 20000;
// A dead gateway must show within 30 s; the margin is the inspector's polling.
constexpr int kDeadGatewayMs = 32000;
// An automatic reconnect's whole time limit, and some.
constexpr int kReconnectMs = 40000;
// A lifted block lets traffic out "at once": the helper's round trip and one ping.
constexpr int kAtOnceMs = 5000;

const QString kBlockedNotice = QStringLiteral("Traffic outside the VPN is blocked");

// The lab script serving the tests, with the leak guard of this build.
class Lab : public testsupport::TunnelLab
{
public:
    explicit Lab(bool networkManager) : TunnelLab(networkManager) { }

    bool start(QString *problem)
    {
        return TunnelLab::start({QStringLiteral(KELVANE_BINARY_DIR)}, problem);
    }

    // What runs the app as root in the client namespace: on the desktop, inside its mounts too
    // (NetworkManager's files, the desktop's system bus, which carries the guard).
    QStringList appLauncher() const
    {
        return networkManager() ? desktopLauncher() : clientLauncher();
    }

    // Runs `command` in the client namespace; its exit code (-1 when it did not end).
    int inClient(const QStringList &command, QByteArray *output = nullptr) const
    {
        QStringList arguments = clientLauncher().mid(1);
        arguments << command;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(clientLauncher().first(), arguments);
        if (!process.waitForFinished(kLabMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (output)
            *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    bool internetAnswers() const
    {
        return inClient({QStringLiteral("ping"), QStringLiteral("-c1"), QStringLiteral("-W1"),
                         value("internet")}) == 0;
    }

    // The gateway holds an established IKE SA with the client (whichever daemon the client's
    // side runs, the gateway's charon sees the same).
    bool tunnelEstablished() const
    {
        QProcess swanctl;
        swanctl.start(QStringLiteral("swanctl"),
                      {QStringLiteral("--list-sas"), QStringLiteral("--uri"),
                       QStringLiteral("unix://") + value("gateway-vici")});
        swanctl.waitForFinished(kLabMs);
        return swanctl.readAllStandardOutput().contains("ESTABLISHED");
    }

    bool guardTableExists() const
    {
        return inClient({QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("table"),
                         QStringLiteral("inet"), QStringLiteral("kelvane_guard")}) == 0;
    }
};

} // namespace

// The cases, in order, on one lab: each starts where the one before left the app, except the
// first of each part (see main), which starts from a fresh lab and app.
class LeakGuardEndToEnd : public QObject
{
    Q_OBJECT

public:
    explicit LeakGuardEndToEnd(bool networkManager) : _lab(networkManager) { }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the tunnel lab needs root to make network namespaces");
        QString problem;
        if (!_lab.start(&problem)) {
            if (problem.contains(QLatin1String("network namespaces are not available")))
                QSKIP(qPrintable(problem));
            QFAIL(qPrintable(QStringLiteral("the tunnel lab did not start: ") + problem));
        }
        QVERIFY2(!_lab.value("guard-bus").isEmpty(), "the lab has no leak-guard bus");
        QVERIFY2(_keyring.isRunning(), qPrintable(_keyring.error()));
        _origin = e2e::startBackend(_backend, _apiKey,
                                    {QStringLiteral("--gateway-vici"), _lab.value("gateway-vici"),
                                     QStringLiteral("--gateway-address"), _lab.value("gateway")},
                                    _lab.clientLauncher());
        QVERIFY(!_origin.isEmpty());
        QVERIFY(startApp());
    }

    void theInternetAnswersWhileConnected()
    {
        connectTunnel();
        QVERIFY(_lab.internetAnswers());
        QVERIFY(!_lab.guardTableExists());
    }

    // A dropped tunnel leaves only the gateway and the backend, a caller polkit does not allow
    // cannot lift that, and the tunnel comes back through the block, which then goes.
    void aDroppedTunnelLeavesOnlyTheGatewayAndTheBackend()
    {
        QVERIFY(_lab.command("gateway-stop"));
        QVERIFY(_inspector->waitForText(QStringLiteral("Connection Lost"), kDeadGatewayMs));
        expectTheBlock();
        // Not even a ping to the gateway: only IKE and ESP.
        QVERIFY(_lab.inClient({QStringLiteral("ping"), QStringLiteral("-c1"), QStringLiteral("-W1"),
                               _lab.value("gateway")}) != 0);
        // The backend still answers (the reconnect fetches its configuration there).
        const QUrl origin(_origin);
        QCOMPARE(
            _lab.inClient(
                {QStringLiteral("bash"), QStringLiteral("-c"),
                 QStringLiteral("exec 3<>/dev/tcp/%1/%2").arg(origin.host()).arg(origin.port())}),
            0);

        QByteArray refusal;
        QVERIFY(_lab.inClient({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                               QStringLiteral("env"),
                               QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + _lab.value("guard-bus"),
                               QStringLiteral("dbus-send"), QStringLiteral("--system"),
                               QStringLiteral("--print-reply"),
                               QStringLiteral("--dest=org.kelvane.LeakGuard"),
                               QStringLiteral("/org/kelvane/LeakGuard"),
                               QStringLiteral("org.kelvane.LeakGuard1.Unblock")},
                              &refusal) != 0);
        QVERIFY2(refusal.contains("NotAuthorized"), refusal.constData());
        QVERIFY(_lab.guardTableExists());
        QVERIFY(!_lab.internetAnswers());

        // The reconnect's IKE and NAT-T pass the block: the tunnel comes back under it (the app
        // shows Protected once charon takes the request, so the SA itself is checked too).
        reconnectToTheRestartedGateway();
        QVERIFY(!_lab.guardTableExists());
    }

    void disconnectDuringABlockLetsTrafficOutAtOnce()
    {
        tripTheKillSwitch();
        QVERIFY(_inspector->waitForText(QStringLiteral("Try Reconnecting"), kTunnelMs));
        QVERIFY(_inspector->clickText(QStringLiteral("Disconnect")));
        QVERIFY(testsupport::waitUntil([&] { return _lab.internetAnswers(); }, kAtOnceMs));
        QVERIFY(!_lab.guardTableExists());
        QVERIFY(_inspector->waitForText(QStringLiteral("Not Protected"), kTunnelMs));
        QVERIFY(_lab.command("gateway-start"));
    }

    // The block outlives an app killed during it; the next start says so, and reconnecting
    // ends it once the tunnel is up.
    void aKilledAppLeavesTheBlockAndTheNextStartOffersAWayOut()
    {
        connectTunnel();
        tripTheKillSwitch();
        _app.kill();
        _app.waitForFinished();
        QVERIFY(!_lab.internetAnswers());
        QVERIFY(_lab.guardTableExists());

        QVERIFY(startApp());
        QVERIFY(_inspector->waitForText(kBlockedNotice, kStartMs));
        QVERIFY(!_lab.internetAnswers());
        QVERIFY(_lab.command("gateway-start"));
        QVERIFY(_inspector->clickText(QStringLiteral("Reconnect")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(testsupport::waitUntil([&] { return _lab.tunnelEstablished(); }, kTunnelMs));
        QVERIFY(testsupport::waitUntil([&] { return _lab.internetAnswers(); }, kAtOnceMs));
        QVERIFY(!_lab.guardTableExists());
    }

    void unblockFromATerminal()
    {
        tripTheKillSwitch();
        _app.kill();
        _app.waitForFinished();
        QVERIFY(!_lab.internetAnswers());
        QByteArray printed;
        QCOMPARE(
            _lab.inClient({QStringLiteral("env"),
                           QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + _lab.value("guard-bus"),
                           program("kelvane"), QStringLiteral("--unblock")},
                          &printed),
            0);
        QVERIFY2(printed.contains("no longer blocked"), printed.constData());
        QVERIFY(_lab.internetAnswers());
        QVERIFY(!_lab.guardTableExists());

        // Started again, the app has nothing to say about a block.
        QVERIFY(_lab.command("gateway-start"));
        QVERIFY(startApp());
        QVERIFY(_inspector->waitForText(QStringLiteral("Not Protected"), kStartMs));
        QTest::qWait(1000);
        QVERIFY(!_inspector->texts().value_or(QStringList()).contains(kBlockedNotice));
    }

    // A gateway that dies without a word: only the host's own watch of the tunnel notices.
    void aDeadGatewayIsNoticedWithin30sAndBlocked()
    {
        connectTunnel();
        QVERIFY(_lab.command("gateway-kill"));
        const bool lost =
            _inspector->waitForText(QStringLiteral("Connection Lost"), kDeadGatewayMs);
        if (!lost) {
            QFile log(_dir.filePath(QStringLiteral("vpn.log")));
            if (log.open(QIODevice::ReadOnly))
                qWarning().noquote() << "VPN log:" << log.readAll().right(3000);
        }
        QVERIFY(lost);
        expectTheBlock();
        if (_lab.networkManager()) {
            // NetworkManager's plugin keeps saying goodbye to a vanished gateway for minutes and
            // takes no new connection meanwhile: the way out is to disconnect.
            QVERIFY(_inspector->clickText(QStringLiteral("Disconnect")));
            QVERIFY(testsupport::waitUntil([&] { return _lab.internetAnswers(); }, kAtOnceMs));
            QVERIFY(!_lab.guardTableExists());
            QVERIFY(_lab.command("gateway-start"));
            return;
        }
        reconnectToTheRestartedGateway();
    }

    void cleanupTestCase()
    {
        stop(_app);
        stop(_backend);
    }

private:
    void connectTunnel()
    {
        QVERIFY(_inspector->waitForText(QStringLiteral("Connect"), kStartMs));
        QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(_inspector->waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));
        QVERIFY(testsupport::waitUntil([&] { return _lab.tunnelEstablished(); }, kTunnelMs));
    }

    // The gateway comes back. The automatic reconnect that began while it was gone either
    // reaches it (its retransmissions) or runs out its 30 s and offers to try again; either way
    // the tunnel comes up and traffic flows.
    void reconnectToTheRestartedGateway()
    {
        QVERIFY(_lab.command("gateway-start"));
        bool offered = false;
        QVERIFY(testsupport::waitUntil(
            [&] {
                offered = _inspector->texts()
                              .value_or(QStringList())
                              .contains(QStringLiteral("Try Reconnecting"));
                return offered || _lab.tunnelEstablished();
            },
            kReconnectMs));
        if (offered)
            QVERIFY(_inspector->clickText(QStringLiteral("Try Reconnecting")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(testsupport::waitUntil([&] { return _lab.tunnelEstablished(); }, kTunnelMs));
        QVERIFY(testsupport::waitUntil([&] { return _lab.internetAnswers(); }, kAtOnceMs));
    }

    // The gateway goes (with a goodbye, which the client's charon reports at once).
    void tripTheKillSwitch()
    {
        QVERIFY(_lab.command("gateway-stop"));
        QVERIFY(_inspector->waitForText(QStringLiteral("Connection Lost"), kTunnelMs));
        expectTheBlock();
    }

    // The block follows the drop at once. A failed ping alone does not show it: while the old
    // tunnel is taken down, packets can still be caught by its policies and lost.
    void expectTheBlock()
    {
        QVERIFY(testsupport::waitUntil([&] { return _lab.guardTableExists(); }, kAtOnceMs));
        QVERIFY(!_lab.internetAnswers());
    }

    bool startApp()
    {
        QDir().mkpath(_dir.filePath(QStringLiteral("documents")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_API_KEY"), _apiKey);
        environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), _origin);
        environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), _dir.filePath("documents"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.filePath("config"));
        environment.insert(QStringLiteral("KELVANE_VPN_LOG"), _dir.filePath("vpn.log"));
        if (_lab.networkManager()) {
            environment.insert(QStringLiteral("KELVANE_VPN_FACILITY"),
                               QStringLiteral("networkmanager"));
        } else {
            environment.insert(QStringLiteral("KELVANE_VPN_FACILITY"),
                               QStringLiteral("strongswan"));
            environment.insert(QStringLiteral("KELVANE_VICI_SOCKET"), _lab.value("client-vici"));
        }
        environment.insert(QStringLiteral("KELVANE_VPN_CA_CERTIFICATES"), _lab.value("ca"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _keyring.busAddress());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), _lab.value("guard-bus"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("KELVANE_QUIT_AFTER_MS"));
        _app.setProcessEnvironment(environment);
        const QString socket = _dir.filePath(QStringLiteral("inspector.sock"));
        QFile::remove(socket);
        QStringList command = _lab.appLauncher();
        command << program("kelvane") << QStringLiteral("--inspector") << socket;
        _app.start(command.takeFirst(), command);
        _inspector = std::make_unique<InspectorClient>();
        return testsupport::waitUntil(
                   [&]() {
                       return _inspector->connectTo(socket, 200) ||
                           _app.state() == QProcess::NotRunning;
                   },
                   kStartMs) &&
            _inspector->isConnected();
    }

    const QString _apiKey = e2e::randomKey();
    QTemporaryDir _dir;
    Lab _lab;
    testsupport::SecretServiceSession _keyring;
    QProcess _backend;
    QString _origin;
    QProcess _app;
    std::unique_ptr<InspectorClient> _inspector;
};

// One lab per facility, each serving its cases in order.
class OverVici : public LeakGuardEndToEnd
{
    Q_OBJECT
public:
    OverVici() : LeakGuardEndToEnd(false) { }
};

class OnNetworkManager : public LeakGuardEndToEnd
{
    Q_OBJECT
public:
    OnNetworkManager() : LeakGuardEndToEnd(true) { }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Two parts, each from a fresh lab and app, so that CTest runs them side by side.
    return testsupport::execOnBothFacilities<OverVici, OnNetworkManager>(
        argc, argv, {QStringLiteral("aKilledAppLeavesTheBlockAndTheNextStartOffersAWayOut")});
}

#include "test_leak_guard_e2e.moc"
