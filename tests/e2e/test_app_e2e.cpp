// The whole app as a user meets it: the kelvane program (host, core, simulated system VPN)
// against kelvane-devbackend, operated through the inspector like a person would.
#include "tests/e2e/app_process.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QTest>
#include <nlohmann/json.hpp>

using e2e::AppProcess;
using e2e::kStartMs;
using e2e::kTunnelMs;

namespace {

nlohmann::json readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

bool systemTunnelUp(const AppProcess &a)
{
    const nlohmann::json stored = readJson(a.systemVpnFile());
    return stored.is_object() &&
        stored.value("tunnel", nlohmann::json::object()).value("up", false);
}

} // namespace

class TestAppEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectAndDisconnectFromTheHomePage()
    {
        AppProcess a;
        QVERIFY2(a.backendReady(), "the development backend did not start");
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));

        QVERIFY(a.inspector.clickText(QStringLiteral("Connect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));

        QVERIFY(a.inspector.clickText(QStringLiteral("Disconnect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kTunnelMs));

        // Nothing the app printed carries the API key.
        a.stopApp();
        const QByteArray printed = a.appOutput();
        QVERIFY(!printed.isEmpty());
        QVERIFY(!printed.contains(a.apiKey.toLatin1()));
    }

    // Quit while connected and start again: the system kept the tunnel, so the home page shows
    // it with the saved server, address and time, without fetching or starting a second one;
    // and Disconnect then really ends it.
    void restartWhileConnectedShowsTheRunningTunnel()
    {
        AppProcess a;
        QVERIFY2(a.backendReady(), "the development backend did not start");
        const QString sessionPath = a.documentPath(QStringLiteral("kelvane_active_session.json"));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));
        QVERIFY(a.inspector.clickText(QStringLiteral("Connect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));
        QVERIFY(QFile::exists(sessionPath));
        a.stopApp(); // the program ends; the tunnel does not
        QVERIFY(systemTunnelUp(a));
        const nlohmann::json session = readJson(sessionPath);
        QVERIFY(session.is_object());
        const QString address = QString::fromStdString(session.value("assignedIp", ""));
        QVERIFY(address.startsWith(QStringLiteral("10.10.")));

        QVERIFY(a.startApp());
        QVERIFY(a.inspector.waitForText(QStringLiteral("Protected"), kStartMs));
        QVERIFY(a.inspector.waitForText(address, kStartMs));
        const QStringList texts = a.inspector.texts().value_or(QStringList());
        QVERIFY2(texts.contains(QStringLiteral("Disconnect")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(QStringLiteral("--:--:--")), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(QStringLiteral("Not Protected")));

        // One tunnel was ever asked for.
        QFile log(a.vpnLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count("connectIkev2 start"), 1);

        QVERIFY(a.inspector.clickText(QStringLiteral("Disconnect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kTunnelMs));
        QVERIFY(testsupport::waitUntil([&] { return !systemTunnelUp(a); }, kTunnelMs));
        QVERIFY(!QFile::exists(sessionPath));
    }
};

QTEST_MAIN(TestAppEndToEnd)
#include "test_app_e2e.moc"
