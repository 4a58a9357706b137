// Notices through the freedesktop notification service, against a stand-in service on a
// private session bus: what the call carries, markup kept out of bodies, one notice replacing
// the last, and a desktop without the service.
#include "host/desktop_notifier.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/test_environment.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using host::DesktopNotification;
using host::FreedesktopNotifier;

namespace {

// Answers like a desktop's notification daemon and keeps every notice.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    QStringList capabilities;
    QList<Notice> notices;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &,
                const QVariantMap &hints, int expireTimeout)
    {
        notices.append({appName, replacesId, appIcon, summary, body, hints, expireTimeout});
        return kFirstId + uint(notices.size()) - 1;
    }

public:
    static constexpr uint kFirstId = 41;
};

} // namespace

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private:
    // Puts the stand-in on the bus under the service's name, on a connection of its own.
    bool serve(NotificationService &service)
    {
        _serverBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(_bus.address(), QStringLiteral("notification-service")));
        return _serverBus->registerService(FreedesktopNotifier::kService) &&
            _serverBus->registerObject(FreedesktopNotifier::kPath, &service,
                                       QDBusConnection::ExportAllSlots);
    }

    void stopServing()
    {
        if (!_serverBus)
            return;
        _serverBus->unregisterObject(FreedesktopNotifier::kPath);
        _serverBus->unregisterService(FreedesktopNotifier::kService);
        _serverBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    }

    testsupport::PrivateSessionBus _bus; // before anything asks for the session bus
    std::unique_ptr<QDBusConnection> _serverBus;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_bus.isRunning(), qPrintable(_bus.error())); }
    void cleanup() { stopServing(); }

    void noticesReachTheService_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("expectedBody");
        const QString body = QStringLiteral("Erro de conexão: <b>gw</b> & more");
        QTest::newRow("service reads markup")
            << true << QStringLiteral("Erro de conexão: &lt;b&gt;gw&lt;/b&gt; &amp; more");
        QTest::newRow("plain service") << false << body;
    }

    void noticesReachTheService()
    {
        QFETCH(bool, markup);
        QFETCH(QString, expectedBody);
        NotificationService service;
        if (markup)
            service.capabilities << QStringLiteral("body") << QStringLiteral("body-markup");
        QVERIFY(serve(service));
        FreedesktopNotifier notifier;
        QSignalSpy checked(&notifier, &FreedesktopNotifier::serviceChecked);
        QVERIFY(checked.wait());
        QVERIFY(notifier.serviceAvailable());

        notifier.notify({QStringLiteral("Could not connect to the VPN"),
                         QStringLiteral("Erro de conexão: <b>gw</b> & more"), false});
        QVERIFY(testsupport::waitUntil([&] { return service.notices.size() == 1; }));
        const NotificationService::Notice &first = service.notices.front();
        QCOMPARE(first.appName, QStringLiteral("Kelvane VPN"));
        QCOMPARE(first.appIcon, QStringLiteral("kelvane"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("Could not connect to the VPN"));
        QCOMPARE(first.body, expectedBody);
        QCOMPARE(first.hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("kelvane"));
        QCOMPARE(first.expireTimeout, -1);

        // The next notice takes the place of the last one the service showed.
        QVERIFY(testsupport::waitUntil(
            [&] { return notifier.lastNotificationId() == NotificationService::kFirstId; }));
        notifier.notify({QStringLiteral("VPN connection lost"), QStringLiteral("again"), true});
        QVERIFY(testsupport::waitUntil([&] { return service.notices.size() == 2; }));
        QCOMPARE(service.notices.at(1).replacesId, NotificationService::kFirstId);
        QCOMPARE(service.notices.at(1).hints.value(QStringLiteral("urgency")).toInt(), 2);
    }

    // A desktop without the service: the notifier knows, and a notice without a tray icon to
    // fall back on is dropped quietly.
    void withoutTheService()
    {
        FreedesktopNotifier notifier;
        QSignalSpy checked(&notifier, &FreedesktopNotifier::serviceChecked);
        QVERIFY(checked.wait());
        QVERIFY(!notifier.serviceAvailable());
        notifier.notify({QStringLiteral("title"), QStringLiteral("body"), false});
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
