/*
 * Turns the channel's current status into the tray icon, its tooltip and its menu, and turns
 * clicks into requests or signals. The constructor builds the menu once, wires it up and paints
 * the first state before the icon appears; after that, a status change reads the whole status
 * again instead of tracking differences. A click on the connection entry sends a request to the
 * channel and leaves the menu alone, so the text changes when the channel reports a new status.
 * Showing the window and quitting go out as signals, left to whoever owns the tray.
 */
#include "host/tray.h"

#include "host/desktop_channel.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace host {
namespace {

using engine::platform::DesktopAction;
using engine::platform::DesktopConnectionState;
using engine::platform::DesktopStatus;

const QString kProduct = QStringLiteral("Kelvane VPN");

// The menu entry for the connection: what a click does, or what is under way.
struct ConnectionEntry
{
    QString text;
    bool enabled;
};

// The enabled states here must match those onConnectionAction acts on. KillSwitch shares the entry
// of Connected, so the user can still give up a connection that was lost.
ConnectionEntry connectionEntryFor(DesktopConnectionState state)
{
    switch (state) {
    case DesktopConnectionState::Disconnected:
        return {QStringLiteral("Connect"), true};
    case DesktopConnectionState::Connecting:
        return {QStringLiteral("Connecting…"), false};
    case DesktopConnectionState::Connected:
    case DesktopConnectionState::KillSwitch:
        break;
    case DesktopConnectionState::Disconnecting:
        return {QStringLiteral("Disconnecting…"), false};
    }
    return {QStringLiteral("Disconnect"), true};
}

QString stateText(DesktopConnectionState state)
{
    switch (state) {
    case DesktopConnectionState::Connected:
        return QStringLiteral("Protected");
    case DesktopConnectionState::Connecting:
        return QStringLiteral("Connecting");
    case DesktopConnectionState::Disconnecting:
        return QStringLiteral("Disconnecting");
    case DesktopConnectionState::KillSwitch:
        return QStringLiteral("Connection lost, reconnecting");
    case DesktopConnectionState::Disconnected:
        break;
    }
    return QStringLiteral("Not Protected");
}

QString locationText(const DesktopStatus &status)
{
    // "Oslo" and "Norway" give "Oslo, Norway". With one part empty the other stands alone without
    // a comma, and with both empty the result is empty, which refresh takes as the sign to hide
    // the entry.
    if (status.city.isEmpty())
        return status.country;
    if (status.country.isEmpty())
        return status.city;
    return status.city + QStringLiteral(", ") + status.country;
}

} // namespace

Tray::Tray(DesktopChannel &channel, QObject *parent)
    : QObject(parent),
      _channel(channel),
      _menu(new QMenu),
      _icon(new QSystemTrayIcon(this)),
      _location(_menu->addAction(QString())),
      _connection(_menu->addAction(QString())),
      _show(_menu->addAction(QStringLiteral("Show window"))),
      _quit(nullptr)
{
    _menu->setObjectName(QStringLiteral("trayMenu"));
    _location->setObjectName(QStringLiteral("trayLocation"));
    _location->setEnabled(false); // information, not a command
    _connection->setObjectName(QStringLiteral("trayConnection"));
    _show->setObjectName(QStringLiteral("trayShowWindow"));
    // The separator goes in front of the connection entry, which gives: location, line,
    // connection, show window, line, quit. Quit is added last because actions append in the order
    // of the calls.
    _menu->insertSeparator(_connection);
    _menu->addSeparator();
    _quit = _menu->addAction(QStringLiteral("Quit"));
    _quit->setObjectName(QStringLiteral("trayQuit"));

    connect(_connection, &QAction::triggered, this, &Tray::onConnectionAction);
    connect(_show, &QAction::triggered, this, &Tray::showWindowRequested);
    connect(_quit, &QAction::triggered, this, &Tray::quitRequested);
    connect(_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // Other reasons are ignored, among them Context, the request for the context menu.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    Q_EMIT showWindowRequested();
            });
    connect(&_channel, &DesktopChannel::statusChanged, this, &Tray::refresh);

    // The tray icon does not take ownership of the menu, hence the delete in the destructor.
    _icon->setContextMenu(_menu);
    // Sets an image and texts before show(), so the icon does not appear blank while waiting for
    // the first statusChanged.
    refresh();
    _icon->show();
}

Tray::~Tray()
{
    // The menu has no parent: a tray menu must not be a child of a window that may hide.
    delete _menu;
}

void Tray::refresh()
{
    const DesktopStatus &status = _channel.status();
    const ConnectionEntry entry = connectionEntryFor(status.state);
    _connection->setText(entry.text);
    _connection->setEnabled(entry.enabled);
    const QString location = locationText(status);
    _location->setText(location);
    _location->setVisible(!location.isEmpty());
    _kind = trayIconKindFor(status.state);
    _icon->setIcon(trayIcon(_kind));
    QString tip = kProduct + QStringLiteral(": ") + stateText(status.state);
    if (!location.isEmpty())
        tip += QStringLiteral("\n") + location;
    _icon->setToolTip(tip);
}

void Tray::onConnectionAction()
{
    // Reads the state at the moment of the click, since it may have moved on since the menu was
    // drawn. While connecting or disconnecting, nothing is sent.
    const DesktopConnectionState state = _channel.status().state;
    if (state == DesktopConnectionState::Disconnected)
        _channel.request(DesktopAction::Connect);
    else if (state == DesktopConnectionState::Connected ||
             state == DesktopConnectionState::KillSwitch)
        _channel.request(DesktopAction::Disconnect);
}

} // namespace host
