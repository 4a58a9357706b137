#pragma once

#include "engine/platform/desktop_status.h"

#include <QObject>
#include <memory>

class QWidget;

namespace host {

class DesktopChannel;
class DesktopNotifier;
class Tray;

// What a desktop expects around the window: with a system tray, the tray icon, and closing the
// window while a connection is up (or being made, or held by the kill switch) only hides it;
// notices of a tunnel drop and of a failed connection while the window is out of sight; and
// bringing the window to the front when asked (the tray, a second start of the program).
// Without a tray, closing the window quits as before.
class DesktopIntegration : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool systemTray = false;
        std::unique_ptr<DesktopNotifier> notifier; // null: the desktop's own
    };

    // The desktop's tray (when it has one) and notification service.
    DesktopIntegration(QWidget &window, DesktopChannel &channel);
    DesktopIntegration(QWidget &window, DesktopChannel &channel, Options options);
    ~DesktopIntegration() override;

    Tray *tray() const { return _tray; }
    // Minimised or not shown.
    bool isWindowHidden() const;
    // Shows, restores and raises the window and gives it the focus.
    void showWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onStatusChanged(const engine::platform::DesktopStatus &status,
                         const engine::platform::DesktopStatus &previous);
    void onConnectionFailed(const QString &message);
    bool keepsRunningInTray() const;

    QWidget &_window;
    DesktopChannel &_channel;
    Tray *_tray = nullptr;
    std::unique_ptr<DesktopNotifier> _notifier;
    bool _toldAboutTray = false;
};

} // namespace host
