#pragma once

#include "engine/platform/desktop_status.h"
#include "host/tray_icons.h"

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace host {

class DesktopChannel;

// The tray icon and its menu, following the connection core reports: the icon shows protected,
// connecting or not protected; the menu names the selected location and offers Connect or
// Disconnect (carried to core, which runs them like the home button), Show window and Quit.
class Tray : public QObject
{
    Q_OBJECT
public:
    // Puts the icon in the desktop's tray at once.
    explicit Tray(DesktopChannel &channel, QObject *parent = nullptr);
    ~Tray() override;

    QSystemTrayIcon *systemTrayIcon() const { return _icon; }
    QMenu *menu() const { return _menu; }
    QAction *locationAction() const { return _location; }
    QAction *connectionAction() const { return _connection; }
    QAction *showAction() const { return _show; }
    QAction *quitAction() const { return _quit; }
    TrayIconKind iconKind() const { return _kind; }

Q_SIGNALS:
    void showWindowRequested();
    void quitRequested();

private:
    void refresh();
    void onConnectionAction();

    DesktopChannel &_channel;
    QMenu *_menu;
    QSystemTrayIcon *_icon;
    QAction *_location;
    QAction *_connection;
    QAction *_show;
    QAction *_quit;
    TrayIconKind _kind = TrayIconKind::NotProtected;
};

} // namespace host
