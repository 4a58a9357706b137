// The whole app as a user meets it: the kelvane program (host, core, simulated system VPN)
// against kelvane-devbackend, operated through the inspector like a person would.
#include "engine/inspector/inspector_client.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using engine::inspector::InspectorClient;

namespace {

constexpr int kStartMs = 20000;
constexpr int kTunnelMs = 30000;

QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QString randomKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

class App
{
public:
    App()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_API_KEY"), apiKey);
        backend.setProcessEnvironment(environment);
        backend.start(program("kelvane-devbackend"),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("--port"), QStringLiteral("0")});
        static const QRegularExpression listening(QStringLiteral(" listening on (\\S+)"));
        testsupport::waitUntil(
            [&] {
                backendOutput += QString::fromUtf8(backend.readAllStandardOutput());
                const auto match = listening.match(backendOutput);
                if (match.hasMatch())
                    origin = match.captured(1);
                return !origin.isEmpty() || backend.state() == QProcess::NotRunning;
            },
            kStartMs);
        if (origin.isEmpty())
            return;

        environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), origin);
        environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), dir.filePath("documents"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
        environment.insert(QStringLiteral("KELVANE_VPN_LOG"), dir.filePath("vpn.log"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("KELVANE_QUIT_AFTER_MS"));
        app.setProcessEnvironment(environment);
        app.start(program("kelvane"), {QStringLiteral("--inspector"), socketPath()});
        testsupport::waitUntil(
            [&] {
                return inspector.connectTo(socketPath(), 200) ||
                    app.state() == QProcess::NotRunning;
            },
            kStartMs);
    }

    ~App()
    {
        stop(app);
        stop(backend);
    }

    QString socketPath() const { return dir.filePath(QStringLiteral("inspector.sock")); }

    const QString apiKey = randomKey();
    QTemporaryDir dir;
    QProcess backend;
    QString backendOutput;
    QString origin;
    QProcess app;
    InspectorClient inspector;
};

} // namespace

class TestAppEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectAndDisconnectFromTheHomePage()
    {
        App a;
        QVERIFY2(!a.origin.isEmpty(), "the development backend did not start");
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));

        QVERIFY(a.inspector.clickText(QStringLiteral("Connect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));

        QVERIFY(a.inspector.clickText(QStringLiteral("Disconnect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kTunnelMs));

        // Nothing the app printed carries the API key.
        stop(a.app);
        const QByteArray printed = a.app.readAllStandardError() + a.app.readAllStandardOutput();
        QVERIFY(!printed.isEmpty());
        QVERIFY(!printed.contains(a.apiKey.toLatin1()));
    }
};

QTEST_MAIN(TestAppEndToEnd)
#include "test_app_e2e.moc"
