// The whole app as a user meets it: the kelvane program (host, core, simulated system VPN)
// against kelvane-devbackend, operated through the inspector like a person would.
#include "tests/e2e/app_driver.h"

#include <QFile>
#include <QTest>
#include <nlohmann/json.hpp>

using e2e::App;
using e2e::DevBackend;
using e2e::kStartMs;
using e2e::kTunnelMs;
using e2e::StateDir;

namespace {

nlohmann::json readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

bool systemTunnelUp(const StateDir &state)
{
    const nlohmann::json stored = readJson(state.systemVpnFile());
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
        DevBackend backend;
        QVERIFY2(backend.started(), "the development backend did not start");
        QTemporaryDir dir;
        App a(backend, StateDir(dir.path()));
        QVERIFY2(a.inspector.isConnected(), "the app's inspector did not answer");
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));

        QVERIFY(a.inspector.clickText(QStringLiteral("Connect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Protected"), kTunnelMs));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));

        QVERIFY(a.inspector.clickText(QStringLiteral("Disconnect")));
        QVERIFY(a.inspector.waitForText(QStringLiteral("Not Protected"), kTunnelMs));

        // Nothing the app printed carries the API key.
        e2e::stop(a.process);
        const QByteArray printed =
            a.process.readAllStandardError() + a.process.readAllStandardOutput();
        QVERIFY(!printed.isEmpty());
        QVERIFY(!printed.contains(backend.apiKey.toLatin1()));
    }

    // Quit while connected and start again: the system kept the tunnel, so the home page shows
    // it with the saved server, address and time, without fetching or starting a second one;
    // and Disconnect then really ends it.
    void restartWhileConnectedShowsTheRunningTunnel()
    {
        DevBackend backend;
        QVERIFY2(backend.started(), "the development backend did not start");
        QTemporaryDir dir;
        const StateDir state(dir.path());
        const QString sessionPath =
            state.documents() + QStringLiteral("/kelvane_active_session.json");
        {
            App first(backend, state);
            QVERIFY(first.inspector.waitForText(QStringLiteral("Not Protected"), kStartMs));
            QVERIFY(first.inspector.clickText(QStringLiteral("Connect")));
            QVERIFY(first.inspector.waitForText(QStringLiteral("Conectado a "), kTunnelMs, true));
            QVERIFY(QFile::exists(sessionPath));
        } // the program ends; the tunnel does not
        QVERIFY(systemTunnelUp(state));
        const nlohmann::json session = readJson(sessionPath);
        QVERIFY(session.is_object());
        const QString address = QString::fromStdString(session.value("assignedIp", ""));
        QVERIFY(address.startsWith(QStringLiteral("10.10.")));

        App second(backend, state);
        QVERIFY(second.inspector.waitForText(QStringLiteral("Protected"), kStartMs));
        QVERIFY(second.inspector.waitForText(address, kStartMs));
        const QStringList texts = second.inspector.texts().value_or(QStringList());
        QVERIFY2(texts.contains(QStringLiteral("Disconnect")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(QStringLiteral("--:--:--")), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(QStringLiteral("Not Protected")));

        // One tunnel was ever asked for.
        QFile log(state.vpnLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count("connectIkev2 start"), 1);

        QVERIFY(second.inspector.clickText(QStringLiteral("Disconnect")));
        QVERIFY(second.inspector.waitForText(QStringLiteral("Not Protected"), kTunnelMs));
        QVERIFY(testsupport::waitUntil([&] { return !systemTunnelUp(state); }, kTunnelMs));
        QVERIFY(!QFile::exists(sessionPath));
    }
};

QTEST_MAIN(TestAppEndToEnd)
#include "test_app_e2e.moc"
