/*
 * Shows notices through the desktop's notification service, or through the tray icon while that
 * service is not known to work. The constructor asks the service for its capabilities once; a good
 * answer sets `_available` and `_markup`, which notify() goes by. Notices sent before that answer
 * go to the tray. A failed Notify clears `_available` and shows the same notice by tray.
 */
#include "host/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace host {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Kelvane VPN");
const QString kAppIcon = QStringLiteral("kelvane");
const QString kDesktopEntry = QStringLiteral("kelvane");
// Urgency levels of the notification service.
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;
// Let the desktop choose how long a notice stays.
constexpr int kDefaultExpiry = -1;
// Used only for the tray's message: 10 seconds. The service gets kDefaultExpiry instead.
constexpr int kTrayMessageMs = 10000;

// A session bus the desktop announced. Without one, asking for the bus could make the D-Bus
// library start a bus of its own that outlives the program.
bool sessionBusAnnounced()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The second sign of a bus is its socket in the runtime directory: with XDG_RUNTIME_DIR at
    // /run/user/1000, that is /run/user/1000/bus.
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(FreedesktopNotifier::kService, FreedesktopNotifier::kPath,
                                          kInterface, method);
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QSystemTrayIcon *fallback, QObject *parent)
    : QObject(parent), _fallback(fallback)
{
    // The order matters: sessionBus() connects on first use, so it must not be evaluated unless a
    // bus was announced.
    if (!sessionBusAnnounced() || !QDBusConnection::sessionBus().isConnected()) {
        // Queued, because nobody can have connected to the signal while the constructor is still
        // running.
        QMetaObject::invokeMethod(this, &FreedesktopNotifier::serviceChecked, Qt::QueuedConnection);
        return;
    }
    // Asked once, without waiting: also starts a service that is only activated on demand.
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        // On an error `_available` is left alone, but serviceChecked is emitted all the same: it
        // says the question is settled, not that the service exists.
        const QDBusPendingReply<QStringList> reply = *w;
        if (!reply.isError()) {
            _available = true;
            _markup = reply.value().contains(QStringLiteral("body-markup"));
        }
        w->deleteLater();
        Q_EMIT serviceChecked();
    });
}

void FreedesktopNotifier::notify(const DesktopNotification &notification)
{
    if (!_available)
        return notifyByTray(notification);
    QDBusMessage message = call(QStringLiteral("Notify"));
    QVariantMap hints;
    // The urgency constants are `uchar` so that the variant travels as a D-Bus byte; an int would
    // be sent as another type.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(notification.urgent ? kCriticalUrgency : kNormalUrgency));
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    // A service with markup would read angle brackets and ampersands in the text as formatting, so
    // they are escaped. Without markup the escapes themselves would be shown, so the text goes out
    // as it is.
    const QString body = _markup ? notification.body.toHtmlEscaped() : notification.body;
    // The arguments are positional. `_lastId` is the id from the latest reply and asks the service
    // to replace that notice instead of adding another.
    message << kAppName << _lastId << kAppIcon << notification.title << body << QStringList()
            << hints << kDefaultExpiry;
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    // The reply comes after notify() has returned, so the notice is captured by value for the
    // fallback.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher *w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    // The service went away: the tray still can tell.
                    _available = false;
                    // Nothing sets `_available` again after this, so later notices go straight to
                    // the tray.
                    notifyByTray(notification);
                    return;
                }
                _lastId = reply.value();
            });
}

void FreedesktopNotifier::notifyByTray(const DesktopNotification &notification)
{
    // Without a visible tray icon the notice is dropped silently.
    if (!_fallback || !_fallback->isVisible())
        return;
    _fallback->showMessage(notification.title, notification.body,
                           notification.urgent ? QSystemTrayIcon::Warning
                                               : QSystemTrayIcon::Information,
                           kTrayMessageMs);
}

} // namespace host
