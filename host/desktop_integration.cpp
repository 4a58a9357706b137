/*
 * Ties the window, the tray and the notifier to the connection status. The short constructor asks
 * the desktop about a tray, and the other one wires everything up. Close events of the window pass
 * through eventFilter(), which hides it instead while keepsRunningInTray() holds. Status and
 * failure signals become notices only while the window is out of sight.
 */
#include "host/desktop_integration.h"

#include "host/desktop_channel.h"
#include "host/desktop_notifier.h"
#include "host/tray.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QWidget>

namespace host {
namespace {

using engine::platform::DesktopConnectionState;
using engine::platform::DesktopStatus;

const QString kStillRunningTitle = QStringLiteral("Kelvane VPN is still running");
const QString kStillRunningBody = QStringLiteral(
    "Your VPN connection stays on. Use the tray icon to open the window or to quit.");
const QString kDropTitle = QStringLiteral("VPN connection lost");
const QString kDropBody =
    QStringLiteral("The tunnel to %1 dropped. The kill switch is reconnecting.");
const QString kFailureTitle = QStringLiteral("Could not connect to the VPN");

} // namespace

// The null notifier makes the other constructor create a FreedesktopNotifier.
DesktopIntegration::DesktopIntegration(QWidget &window, DesktopChannel &channel)
    : DesktopIntegration(window, channel, {QSystemTrayIcon::isSystemTrayAvailable(), nullptr})
{
}

DesktopIntegration::DesktopIntegration(QWidget &window, DesktopChannel &channel, Options options)
    : _window(window), _channel(channel), _notifier(std::move(options.notifier))
{
    if (options.systemTray) {
        // Created before the notifier, which borrows the tray's icon as its fallback. Without a
        // tray `_tray` stays null and the window closes normally. The tray is a child of this
        // object, which therefore deletes it.
        _tray = new Tray(channel, this);
        connect(_tray, &Tray::showWindowRequested, this, &DesktopIntegration::showWindow);
        // Queued, so the quit is handled from the event loop after the tray's signal has returned.
        connect(_tray, &Tray::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    if (!_notifier)
        _notifier =
            std::make_unique<FreedesktopNotifier>(_tray ? _tray->systemTrayIcon() : nullptr);
    connect(&channel, &DesktopChannel::statusChanged, this, &DesktopIntegration::onStatusChanged);
    connect(&channel, &DesktopChannel::connectionFailed, this,
            &DesktopIntegration::onConnectionFailed);
    window.installEventFilter(this);
}

DesktopIntegration::~DesktopIntegration() = default;

bool DesktopIntegration::isWindowHidden() const
{
    return !_window.isVisible() || _window.isMinimized();
}

void DesktopIntegration::showWindow()
{
    // Clears only the minimised bit, so a maximised window comes back maximised.
    _window.setWindowState(_window.windowState() & ~Qt::WindowMinimized);
    _window.show();
    _window.raise();
    _window.activateWindow();
}

bool DesktopIntegration::keepsRunningInTray() const
{
    // Reads the status when asked, so the answer follows the connection: each state but
    // Disconnected counts, KillSwitch included.
    return _tray && _channel.status().state != DesktopConnectionState::Disconnected;
}

bool DesktopIntegration::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &_window || event->type() != QEvent::Close || !keepsRunningInTray())
        return QObject::eventFilter(watched, event);
    // The tunnel outlives the window: keep the app, and with it the kill switch, in the tray.
    event->ignore();
    _window.hide();
    if (!_toldAboutTray) {
        // The hint is shown once in this object's lifetime; later closes hide the window silently.
        _toldAboutTray = true;
        _notifier->notify({kStillRunningTitle, kStillRunningBody, false});
    }
    // Keeps the event from the window, whose own handler could accept the close after all.
    return true;
}

void DesktopIntegration::onStatusChanged(const DesktopStatus &status, const DesktopStatus &previous)
{
    // Only entering KillSwitch counts. An update from KillSwitch to KillSwitch, say with another
    // city, gives no second notice.
    const bool tripped = status.state == DesktopConnectionState::KillSwitch &&
        previous.state != DesktopConnectionState::KillSwitch;
    if (!tripped || !isWindowHidden())
        return; // the window shows the overlay itself
    // The city may be empty; the country then fills the %1 of the text.
    const QString place = status.city.isEmpty() ? status.country : status.city;
    _notifier->notify({kDropTitle, kDropBody.arg(place), true});
}

void DesktopIntegration::onConnectionFailed(const QString &message)
{
    if (isWindowHidden())
        _notifier->notify({kFailureTitle, message, false});
}

} // namespace host
