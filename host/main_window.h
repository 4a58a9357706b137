#pragma once

#include "host/desktop_channel.h"

#include <QMainWindow>
#include <QSize>

namespace engine {
class EngineView;
}

namespace host {

// The one window: the engine's view with core inside it, and the host's plug-ins registered on
// its channel connection before core starts.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QSize kInitialSize {440, 840};
    static constexpr QSize kMinimumSize {390, 700};

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    engine::EngineView *engineView() const { return _engine; }
    // The desktop channels: what the tray and notifications learn from core.
    DesktopChannel &desktopChannel() { return _desktopChannel; }

    // Loads core into the view; false (see engineView()->errorString()) when it cannot start.
    bool startCore();

private:
    engine::EngineView *_engine;
    // A member, not a child: it unregisters from the channel connection before the engine view
    // (a child) takes that connection away.
    DesktopChannel _desktopChannel;
};

} // namespace host
