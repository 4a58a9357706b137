// A real IKEv2 tunnel, end to end: the lab's two network namespaces with a gateway and a
// client charon, the development backend provisioning the gateway, and the kelvane program in
// the client namespace using strongSwan and the Secret Service, operated through its
// inspector. Needs root; skips only when network namespaces cannot be made.
#include "engine/inspector/inspector_client.h"
#include "host/platform/strongswan/charon_control.h"
#include "tests/e2e/app_process.h"
#include "tests/support/secret_service_session.h"
#include "tests/support/test_environment.h"
#include "vici/vici_connection.h"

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
namespace charon = host::platform::charon;

namespace {

constexpr int kLabMs = 30000;
constexpr int kStartMs = 20000;
constexpr int kTunnelMs = 20000;
// The app gives up on a connection after 30 s of its own time; the wrong password ends there.
constexpr int kGiveUpMs = 45000;
constexpr vici::Milliseconds kViciWait {3000};

// The lab script in its serving mode: built on start, removed when its input ends.
class Lab
{
public:
    bool start(QString *problem)
    {
        _process.setProgram(QStringLiteral(KELVANE_SOURCE_DIR "/scripts/tunnel-lab"));
        _process.setArguments({QStringLiteral("serve")});
        _process.start();
        QString line;
        testsupport::waitUntil(
            [&]() {
                _output += QString::fromUtf8(_process.readAllStandardOutput());
                return _output.contains(QLatin1Char('\n')) ||
                    _process.state() == QProcess::NotRunning;
            },
            kLabMs);
        line = _output.section(QLatin1Char('\n'), 0, 0);
        if (!line.startsWith(QLatin1String("ready "))) {
            *problem = QString::fromUtf8(_process.readAllStandardError()).trimmed();
            return false;
        }
        for (const QString &pair : line.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            _values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        _output.clear();
        return true;
    }

    ~Lab()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(15000))
            _process.kill();
    }

    QString value(const char *key) const { return _values.value(QLatin1String(key)); }
    std::string socket(const char *key) const { return value(key).toStdString(); }

    bool command(const QByteArray &line)
    {
        _process.write(line + '\n');
        bool answered = testsupport::waitUntil(
            [&]() {
                _output += QString::fromUtf8(_process.readAllStandardOutput());
                return _output.contains(QLatin1Char('\n'));
            },
            kLabMs);
        const bool ok = answered && _output.startsWith(QLatin1String("ok"));
        _output.clear();
        return ok;
    }

    // What runs a program inside the client namespace.
    QStringList clientLauncher() const
    {
        return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                value("client-ns")};
    }

private:
    QProcess _process;
    QString _output;
    QHash<QString, QString> _values;
};

charon::SaState clientSa(const Lab &lab)
{
    vici::Connection connection = vici::Connection::open(lab.socket("client-vici"), kViciWait);
    return charon::listSa(connection);
}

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

} // namespace

class TestTunnelEndToEnd : public QObject
{
    Q_OBJECT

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
        QVERIFY2(_keyring.isRunning(), qPrintable(_keyring.error()));
        QVERIFY(startBackend(_backend, _origin, false));
        QVERIFY(startBackend(_wrongBackend, _wrongOrigin, true));
    }

    void connectsThroughARealTunnel()
    {
        QVERIFY(startApp(_origin));
        QVERIFY(_inspector->waitForText(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Protected"), kTunnelMs));
        // Shown once the session is kept, which the restart below relies on.
        QVERIFY(_inspector->waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));

        const auto sa = clientSa(_lab);
        QVERIFY(sa.established);
        QVERIFY(!sa.virtualIp.isEmpty());
        // The app shows the address the gateway assigned.
        QVERIFY(_inspector->waitForText(sa.virtualIp, kStartMs));

        // Traffic to the gateway's inner address crosses the tunnel: nothing else routes there.
        QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                                   {QStringLiteral("netns"), QStringLiteral("exec"),
                                    _lab.value("client-ns"), QStringLiteral("ping"),
                                    QStringLiteral("-c1"), QStringLiteral("-W3"),
                                    _lab.value("gateway-inner")}),
                 0);
    }

    void aRestartRestoresTheSession()
    {
        const QString address = clientSa(_lab).virtualIp;
        stop(_app);
        QVERIFY(clientSa(_lab).established); // the tunnel outlives the program
        QVERIFY(startApp(_origin));
        QVERIFY(_inspector->waitForText(QStringLiteral("Protected"), kStartMs));
        const bool shown = _inspector->waitForText(address, kStartMs);
        if (!shown)
            qWarning() << "shown:" << _inspector->texts().value_or(QStringList()) << address;
        QVERIFY(shown);
    }

    void aStoppedGatewayTripsTheKillSwitchAndTheReconnectWorksOnceItIsBack()
    {
        QVERIFY(_lab.command("gateway-stop"));
        QVERIFY(_inspector->waitForText(QStringLiteral("Connection Lost"), kTunnelMs));
        // The automatic reconnect finds no gateway to issue credentials for.
        QVERIFY(_inspector->waitForText(QStringLiteral("Try Reconnecting"), kTunnelMs));
        QVERIFY(!clientSa(_lab).exists);

        QVERIFY(_lab.command("gateway-start"));
        QVERIFY(_inspector->clickText(QStringLiteral("Try Reconnecting")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(testsupport::waitUntil([&]() { return clientSa(_lab).established; }, kTunnelMs));
    }

    void disconnectRemovesTheTunnelAndTheSecretFromBothDaemons()
    {
        QVERIFY(_inspector->clickText(QStringLiteral("Disconnect")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Not Protected"), kTunnelMs));
        const std::string client = _lab.socket("client-vici");
        const std::string gateway = _lab.socket("gateway-vici");
        QVERIFY(testsupport::waitUntil(
            [&]() {
                return saCount(client) == 0 && saCount(gateway) == 0 &&
                    sharedKeyCount(client) == 0 && sharedKeyCount(gateway) == 0;
            },
            kTunnelMs));
    }

    void aWrongPasswordEndsTheAttemptWithoutATunnel()
    {
        stop(_app);
        QVERIFY(startApp(_wrongOrigin));
        QVERIFY(_inspector->waitForText(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(_inspector->clickText(QStringLiteral("Connect")));
        QVERIFY(_inspector->waitForText(QStringLiteral("Tempo limite esgotado. Tente novamente."),
                                        kGiveUpMs));
        QVERIFY(_inspector->waitForText(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(!clientSa(_lab).established);
        QCOMPARE(sharedKeyCount(_lab.socket("client-vici")), 0);
        QVERIFY(vpnLog().contains("authentication failed"));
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
        QDir().mkpath(_dir.filePath(QStringLiteral("documents")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_API_KEY"), _apiKey);
        environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), origin);
        environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), _dir.filePath("documents"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.filePath("config"));
        environment.insert(QStringLiteral("KELVANE_VPN_LOG"), _dir.filePath("vpn.log"));
        environment.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("strongswan"));
        environment.insert(QStringLiteral("KELVANE_VICI_SOCKET"), _lab.value("client-vici"));
        environment.insert(QStringLiteral("KELVANE_VPN_CA_CERTIFICATES"), _lab.value("ca"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _keyring.busAddress());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("KELVANE_QUIT_AFTER_MS"));
        _app.setProcessEnvironment(environment);
        const QString socket = _dir.filePath(QStringLiteral("inspector.sock"));
        QFile::remove(socket);
        QStringList command = _lab.clientLauncher();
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
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    const QString _apiKey = e2e::randomKey();
    QTemporaryDir _dir;
    Lab _lab;
    testsupport::SecretServiceSession _keyring;
    QProcess _backend;
    QProcess _wrongBackend;
    QString _origin;
    QString _wrongOrigin;
    QProcess _app;
    QByteArray _printed;
    std::unique_ptr<InspectorClient> _inspector;
};

QTEST_MAIN(TestTunnelEndToEnd)
#include "test_tunnel_e2e.moc"
