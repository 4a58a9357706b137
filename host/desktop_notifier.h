#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace host {

struct DesktopNotification
{
    QString title;
    QString body; // plain text; never read as markup
    bool urgent = false;
};

// Shows a notification on the desktop.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const DesktopNotification &notification) = 0;
};

// Through the freedesktop notification service on the session bus; where the desktop has no
// such service, through the tray icon's balloon message (when there is a tray icon). Each new
// notice replaces the previous one, so a flapping tunnel does not pile them up.
class FreedesktopNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
public:
    inline static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    explicit FreedesktopNotifier(QSystemTrayIcon *fallback = nullptr, QObject *parent = nullptr);
    void notify(const DesktopNotification &notification) override;

    // Whether the service answered; until it does, notices go to the tray.
    bool serviceAvailable() const { return _available; }
    // The service's id of the last notice shown, which the next one replaces; 0 before any.
    uint lastNotificationId() const { return _lastId; }

Q_SIGNALS:
    void serviceChecked();

private:
    void notifyByTray(const DesktopNotification &notification);

    QPointer<QSystemTrayIcon> _fallback;
    bool _available = false;
    bool _markup = false; // the service reads bodies as markup: escape them
    uint _lastId = 0;
};

} // namespace host
