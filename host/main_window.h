#pragma once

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

    // Loads core into the view; false (see engineView()->errorString()) when it cannot start.
    bool startCore();

private:
    engine::EngineView *_engine;
};

} // namespace host
