// Connecting and disconnecting from the home page of the real program against the development
// backend, operated through the inspector like a person would.
#include "tests/e2e/app_process.h"

#include <QTest>

using e2e::AppProcess;
using e2e::kStartMs;
using e2e::kTunnelMs;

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
};

QTEST_MAIN(TestAppEndToEnd)
#include "test_app_e2e.moc"
