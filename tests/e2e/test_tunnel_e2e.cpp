// A real IKEv2 tunnel, end to end, through each real system VPN facility: the lab's two network
// namespaces with a gateway charon, the development backend provisioning it, and the kelvane
// program in the client namespace as an ordinary user (nobody) with the facility on `auto`, its
// password in a real Secret Service, operated through its inspector. One lab per facility
// serves all its cases: strongSwan's charon over VICI, and a desktop's NetworkManager with its
// strongSwan plugin on a private system bus. Needs root; skips only when network namespaces
// cannot be made.
#include "engine/inspector/inspector_client.h"
#include "host/platform/keychain/secret_service_keychain.h"
#include "host/platform/sim_vpn_store.h"
#include "host/platform/strongswan/charon_control.h"
#include "tests/e2e/app_process.h"
#include "tests/e2e/tunnel_lab.h"
#include "tests/support/test_environment.h"
#include "vici/vici_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

using e2e::program;
using e2e::stop;
using engine::inspector::InspectorClient;
namespace charon = host::platform::charon;

namespace {

constexpr int kLabMs = testsupport::TunnelLab::kLabMs;
constexpr int kStartMs = 20000;
constexpr int kTunnelMs = 20000;
// A refused password is known within about 2 s (the gateway's own delay); the message must come
// then, not when the app gives up on the attempt after 30 s.
constexpr int kRefusalMs = 15000;
// A dead gateway must reach the user within 30 s.
constexpr int kDeadGatewayMs = 30000;
constexpr vici::Milliseconds kViciWait {3000};
constexpr int kFileBytes = 1 << 20;

// The ordinary user the app runs as, as a desktop user would: no root, no groups but its own.
const QString kUser = QStringLiteral("65534");
const QStringList kAsUser {QStringLiteral("setpriv"), QStringLiteral("--reuid=") + kUser,
                           QStringLiteral("--regid=") + kUser, QStringLiteral("--clear-groups")};
const QString kRefused = QStringLiteral("The VPN server refused the user name or password");

// The helper mode of this program: run as the app's user, it reads the tunnel password the app
// keeps in the Secret Service (through the reference in the app's VPN profile) and prints it as
// hex, so the test can look for it in the files NetworkManager writes.
const char *const kPasswordHelper = "--print-tunnel-password";

int printTunnelPassword(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const host::platform::SimVpnState state =
        host::platform::SimVpnStore(QString::fromLocal8Bit(argv[2])).read();
    if (!state.profile || !state.profile->protocol)
        return 2;
    host::platform::SecretServiceKeychain keychain;
    const std::optional<QByteArray> password =
        keychain.resolvePersistentReference(state.profile->protocol->passwordReference);
    if (!password || password->isEmpty())
        return 3;
    std::fputs(password->toHex().constData(), stdout);
    return 0;
}

QString run(const QStringList &command, int *exitCode = nullptr,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(command.first(), command.mid(1));
    const bool done = process.waitForFinished(kStartMs);
    if (exitCode)
        *exitCode = done && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lab script in its serving mode, over VICI or on a NetworkManager desktop.
class Lab : public testsupport::TunnelLab
{
public:
    explicit Lab(bool networkManager) : TunnelLab(networkManager) { }

    bool start(QString *problem) { return TunnelLab::start({}, problem); }

    std::string socket(const char *key) const { return value(key).toStdString(); }

    // What runs the app in the client namespace as the ordinary user.
    QStringList appLauncher() const
    {
        if (networkManager())
            return desktopLauncher() + kAsUser;
        // No system bus at all: `auto` must find charon's socket, whatever runs on the machine.
        return clientLauncher() + kAsUser +
            QStringList {QStringLiteral("env"),
                         QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=unix:path=") + value("dir") +
                             QStringLiteral("/no-system-bus")};
    }

    // The IPv4 addresses of the client namespace inside the gateway's pool (the tunnel's).
    QStringList tunnelAddresses() const
    {
        const QString shown = run({QStringLiteral("ip"), QStringLiteral("-n"), value("client-ns"),
                                   QStringLiteral("-4"), QStringLiteral("-o"),
                                   QStringLiteral("addr"), QStringLiteral("show")});
        static const QRegularExpression inet(QStringLiteral(" inet ([0-9.]+)/"));
        const auto pool = QHostAddress::parseSubnet(QStringLiteral("10.10.0.0/24"));
        QStringList addresses;
        for (auto it = inet.globalMatch(shown); it.hasNext();) {
            const QString address = it.next().captured(1);
            if (QHostAddress(address).isInSubnet(pool) && !addresses.contains(address))
                addresses << address;
        }
        return addresses;
    }

    bool pingsThroughTheTunnel() const
    {
        int code = -1;
        run(clientLauncher() +
                QStringList {QStringLiteral("ping"), QStringLiteral("-c1"), QStringLiteral("-W3"),
                             value("gateway-inner")},
            &code);
        return code == 0;
    }

    // What names the tunnel the client holds now: NetworkManager's active connection, or
    // charon's IKE SA; empty when there is none. A new connect gives a new name.
    QString tunnelIdentity() const
    {
        if (networkManager()) {
            const QString active = run(
                desktopLauncher() +
                QStringList {QStringLiteral("nmcli"), QStringLiteral("-t"), QStringLiteral("-f"),
                             QStringLiteral("UUID,TYPE"), QStringLiteral("connection"),
                             QStringLiteral("show"), QStringLiteral("--active")});
            for (const QString &line : active.split(QLatin1Char('\n')))
                if (line.endsWith(QLatin1String(":vpn")))
                    return line.section(QLatin1Char(':'), 0, 0);
            return {};
        }
        vici::Connection connection = vici::Connection::open(socket("client-vici"), kViciWait);
        for (const vici::Section &event :
             connection.streamedCommand("list-sas", {}, "list-sa", kViciWait))
            for (const auto &entry : event.entries())
                if (entry.kind == vici::Section::Entry::Kind::Section)
                    return QString::fromStdString(entry.section.front().text("uniqueid"));
        return {};
    }
};

// IKE SAs and shared keys a daemon holds.
int saCount(const std::string &socket)
{
    vici::Connection connection = vici::Connection::open(socket, kViciWait);
    return int(connection.streamedCommand("list-sas", {}, "list-sa", kViciWait).size());
}

int sharedKeyCount(const std::string &socket)
{
    vici::Connection connection = vici::Connection::open(socket, kViciWait);
    const vici::Section answer = connection.command("get-shared", {}, kViciWait);
    const auto *keys = answer.list("keys");
    return keys ? int(keys->size()) : 0;
}

// A desktop session's Secret Service for the app's user: a private session bus and an unlocked
// GNOME Keyring, both running as that user (a session bus lets in its own user only).
class UserSecretService
{
public:
    bool start(const QString &dir, QString *problem)
    {
        _bus.start(kAsUser.first(),
                   kAsUser.mid(1) +
                       QStringList {QStringLiteral("dbus-daemon"), QStringLiteral("--session"),
                                    QStringLiteral("--nofork"),
                                    QStringLiteral("--address=unix:path=") + dir +
                                        QStringLiteral("/session-bus"),
                                    QStringLiteral("--print-address=1")});
        testsupport::waitUntil(
            [&]() {
                _address += QString::fromUtf8(_bus.readAllStandardOutput());
                return _address.contains(QLatin1Char('\n')) || _bus.state() == QProcess::NotRunning;
            },
            kStartMs);
        _address = _address.trimmed();
        if (_address.isEmpty()) {
            *problem = QStringLiteral("the session bus did not start");
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
        environment.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        _keyring.setProcessEnvironment(environment);
        _keyring.start(kAsUser.first(),
                       kAsUser.mid(1) +
                           QStringList {QStringLiteral("gnome-keyring-daemon"),
                                        QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                        QStringLiteral("--components=secrets")});
        _keyring.waitForStarted(kStartMs);
        _keyring.write("test-keyring");
        _keyring.closeWriteChannel();
        QString printed;
        testsupport::waitUntil(
            [&]() {
                printed += QString::fromUtf8(_keyring.readAllStandardOutput());
                return printed.contains(QLatin1String("GNOME_KEYRING_CONTROL")) ||
                    _keyring.state() == QProcess::NotRunning;
            },
            kStartMs);
        if (!printed.contains(QLatin1String("GNOME_KEYRING_CONTROL"))) {
            *problem = QStringLiteral("gnome-keyring did not start: ") +
                QString::fromUtf8(_keyring.readAllStandardError()).left(200);
            return false;
        }
        return true;
    }

    ~UserSecretService()
    {
        stop(_keyring);
        stop(_bus);
    }

    const QString &address() const { return _address; }

private:
    QProcess _bus;
    QProcess _keyring;
    QString _address;
};

} // namespace

// The cases, in order, on one lab: each starts where the one before left the app.
class TunnelEndToEnd : public QObject
{
    Q_OBJECT

public:
    explicit TunnelEndToEnd(bool networkManager) : _lab(networkManager) { }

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
        // Everything of the app's belongs to its user.
        for (const char *sub : {"documents", "config", "home"})
            QVERIFY(QDir().mkpath(_dir.filePath(QLatin1String(sub))));
        QCOMPARE(QProcess::execute(
                     QStringLiteral("chown"),
                     {QStringLiteral("-R"), kUser + QLatin1Char(':') + kUser, _dir.path()}),
                 0);
        QVERIFY2(_secrets.start(_dir.path(), &problem), qPrintable(problem));
        QVERIFY(startBackend(_backend, _origin, false));
        QVERIFY(startBackend(_wrongBackend, _wrongOrigin, true));
    }

    void connectsThroughARealTunnel()
    {
        QVERIFY(startApp(_origin));
        QVERIFY(shows(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
        QVERIFY(shows(QStringLiteral("Protected"), kTunnelMs));
        // Shown once the session is kept, which the restart below relies on.
        QVERIFY(shows(QStringLiteral("Conectado a "), kTunnelMs, true));
        QVERIFY(vpnLog().contains(_lab.networkManager() ? "VPN facility: networkmanager"
                                                        : "VPN facility: strongswan"));

        // The address the gateway assigned is on the client side, and the app shows it.
        const QStringList addresses = _lab.tunnelAddresses();
        QCOMPARE(addresses.size(), 1);
        QVERIFY(!_lab.tunnelIdentity().isEmpty());
        QVERIFY(shows(addresses.constFirst(), kStartMs));

        // Traffic to the gateway's inner address crosses the tunnel: nothing else routes there.
        QVERIFY(_lab.pingsThroughTheTunnel());
    }

    void thePasswordIsInNoFileNetworkManagerWrites()
    {
        if (!_lab.networkManager())
            QSKIP("charon holds the password in memory only; NetworkManager keeps files");
        int code = -1;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _secrets.address());
        const QByteArray password = QByteArray::fromHex(
            run(kAsUser +
                    QStringList {QCoreApplication::applicationFilePath(),
                                 QLatin1String(kPasswordHelper),
                                 _dir.filePath(QStringLiteral("config/kelvane"))},
                &code, environment)
                .toLatin1());
        QCOMPARE(code, 0);
        QVERIFY(password.size() >= 8);
        // NetworkManager's /etc, /var/lib and /run of the lab's desktop, while the tunnel is up.
        int files = 0;
        QDirIterator it(_lab.value("nm-files"), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            QVERIFY2(!file.read(kFileBytes).contains(password), qPrintable(file.fileName()));
        }
        QVERIFY(files > 0);
    }

    void aRestartKeepsTheTunnelWithoutANewConnect()
    {
        const QString address = _lab.tunnelAddresses().value(0);
        const QString tunnel = _lab.tunnelIdentity();
        stop(_app);
        QCOMPARE(_lab.tunnelIdentity(), tunnel); // the tunnel outlives the program
        QVERIFY(startApp(_origin));
        QVERIFY(shows(QStringLiteral("Protected"), kStartMs));
        QVERIFY(shows(address, kStartMs));
        QCOMPARE(_lab.tunnelIdentity(), tunnel);
        QVERIFY(_lab.pingsThroughTheTunnel());
    }

    void disconnectRemovesTheTunnel()
    {
        QVERIFY(_inspector->clickText(QStringLiteral("Disconnect")));
        QVERIFY(shows(QStringLiteral("Not Protected"), kTunnelMs));
        QVERIFY(testsupport::waitUntil(
            [&]() { return _lab.tunnelIdentity().isEmpty() && _lab.tunnelAddresses().isEmpty(); },
            kTunnelMs));
        // Nor does the gateway keep the app's credential or a half of the tunnel.
        const std::string gateway = _lab.socket("gateway-vici");
        QVERIFY(testsupport::waitUntil(
            [&]() { return saCount(gateway) == 0 && sharedKeyCount(gateway) == 0; }, kTunnelMs));
        if (!_lab.networkManager())
            QCOMPARE(sharedKeyCount(_lab.socket("client-vici")), 0);
    }

    void aWrongPasswordIsToldAtOnce()
    {
        stop(_app);
        QVERIFY(startApp(_wrongOrigin));
        QVERIFY(shows(QStringLiteral("Not Protected"), kStartMs));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
        QVERIFY(shows(kRefused, kRefusalMs, true));
        qInfo() << "the refusal was shown after" << clock.elapsed() << "ms";
        QVERIFY(shows(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(_lab.tunnelIdentity().isEmpty());
        QVERIFY(_lab.tunnelAddresses().isEmpty());
        if (!_lab.networkManager())
            QCOMPARE(sharedKeyCount(_lab.socket("client-vici")), 0);
    }

    void aStoppedGatewayTripsTheKillSwitchAndTheReconnectWorksOnceItIsBack()
    {
        if (_lab.networkManager())
            QSKIP("NetworkManager's plugin keeps a gateway that left for minutes (it retries and "
                  "takes no new connection meanwhile); the killed gateway below covers the drop");
        stop(_app);
        QVERIFY(startApp(_origin));
        QVERIFY(shows(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
        QVERIFY(shows(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(_lab.command("gateway-stop"));
        QVERIFY(shows(QStringLiteral("Connection Lost"), kTunnelMs));
        // The automatic reconnect finds no gateway to issue credentials for.
        QVERIFY(shows(QStringLiteral("Try Reconnecting"), kTunnelMs));
        QVERIFY(_lab.tunnelIdentity().isEmpty());

        QVERIFY(_lab.command("gateway-start"));
        QVERIFY(_inspector->clickText(QStringLiteral("Try Reconnecting")));
        QVERIFY(shows(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(
            testsupport::waitUntil([&]() { return !_lab.tunnelIdentity().isEmpty(); }, kTunnelMs));
    }

    // Last: the daemon on the client side may keep saying goodbye to the dead gateway for
    // minutes.
    void aKilledGatewayTripsTheKillSwitchWithinHalfAMinute()
    {
        stop(_app);
        QVERIFY(startApp(_origin));
        if (!_inspector->waitForText(QStringLiteral("Protected"), kStartMs / 4)) {
            QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
            QVERIFY(shows(QStringLiteral("Protected"), kTunnelMs));
        }
        // Watched also when this run found the tunnel up rather than made it.
        stop(_app);
        QVERIFY(startApp(_origin));
        QVERIFY(shows(QStringLiteral("Protected"), kStartMs));
        QElapsedTimer clock;
        clock.start();
        // Killed outright, as by a power cut: nothing reaches the client, neither NetworkManager
        // nor charon says anything in time; only the app's own watch notices.
        QVERIFY(_lab.command("gateway-kill"));
        QVERIFY(shows(QStringLiteral("Connection Lost"), kDeadGatewayMs));
        qInfo() << "the drop was shown after" << clock.elapsed() << "ms";
        // The automatic reconnect finds no gateway to issue credentials for, and nothing shows
        // the dead tunnel as protection meanwhile.
        QVERIFY(shows(QStringLiteral("Try Reconnecting"), kTunnelMs));
        QVERIFY(shows(QStringLiteral("Not Protected"), kStartMs));
        if (_lab.networkManager())
            QVERIFY(_lab.tunnelIdentity().isEmpty());
    }

    void cleanupTestCase()
    {
        stop(_app);
        stop(_backend);
        stop(_wrongBackend);
        // Nothing the app printed carries a tunnel password.
        QVERIFY(!_printed.contains("ikev2_password"));
    }

private:
    // Waits for a text; when it does not come, says what the window and the VPN log show.
    bool shows(const QString &text, int timeoutMs, bool prefix = false)
    {
        if (_inspector->waitForText(text, timeoutMs, prefix))
            return true;
        qWarning().noquote()
            << "waited for" << text
            << "; shown:" << _inspector->texts().value_or(QStringList()).join(QLatin1String(" | "))
            << "\nVPN log:" << vpnLog().right(3000);
        return false;
    }

    bool startBackend(QProcess &backend, QString &origin, bool wrongPasswords)
    {
        QStringList arguments {QStringLiteral("--gateway-vici"), _lab.value("gateway-vici"),
                               QStringLiteral("--gateway-address"), _lab.value("gateway")};
        if (wrongPasswords)
            arguments << QStringLiteral("--issue-wrong-passwords");
        origin = e2e::startBackend(backend, _apiKey, arguments, _lab.clientLauncher());
        return !origin.isEmpty();
    }

    bool startApp(const QString &origin)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_API_KEY"), _apiKey);
        environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), origin);
        environment.insert(QStringLiteral("HOME"), _dir.filePath("home"));
        environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), _dir.filePath("documents"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.filePath("config"));
        environment.insert(QStringLiteral("KELVANE_VPN_LOG"), _dir.filePath("vpn.log"));
        environment.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("auto"));
        environment.insert(QStringLiteral("KELVANE_VICI_SOCKET"),
                           _lab.networkManager() ? _lab.value("dir") + QStringLiteral("/no-vici")
                                                 : _lab.value("client-vici"));
        environment.insert(QStringLiteral("KELVANE_VPN_CA_CERTIFICATES"), _lab.value("ca"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _secrets.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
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
                       _printed += _app.readAllStandardError();
                       return _inspector->connectTo(socket, 200) ||
                           _app.state() == QProcess::NotRunning;
                   },
                   kStartMs) &&
            _inspector->isConnected();
    }

    QByteArray vpnLog() const
    {
        QFile log(_dir.filePath(QStringLiteral("vpn.log")));
        return log.open(QIODevice::ReadOnly) ? log.read(kFileBytes) : QByteArray();
    }

    const QString _apiKey = e2e::randomKey();
    QTemporaryDir _dir;
    Lab _lab;
    UserSecretService _secrets;
    QProcess _backend;
    QProcess _wrongBackend;
    QString _origin;
    QString _wrongOrigin;
    QProcess _app;
    QByteArray _printed;
    std::unique_ptr<InspectorClient> _inspector;
};

// One suite per facility, each with its own lab; the names tell them apart in the output.
class TunnelOverVici : public TunnelEndToEnd
{
    Q_OBJECT
public:
    TunnelOverVici() : TunnelEndToEnd(false) { }
};

class TunnelOverNetworkManager : public TunnelEndToEnd
{
    Q_OBJECT
public:
    TunnelOverNetworkManager() : TunnelEndToEnd(true) { }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kPasswordHelper) == 0)
        return printTunnelPassword(argc, argv);
    QCoreApplication app(argc, argv);
    return testsupport::execOnBothFacilities<TunnelOverVici, TunnelOverNetworkManager>(argc, argv);
}

#include "test_tunnel_e2e.moc"
