#include "host/main_window.h"

#include "engine/channels/vpn_channels.h"
#include "engine/engine_view.h"
#include "host/generated_plugin_registrant.h"
#include "host/mac_vpn_service.h"
#include "host/tray_icons.h"

#include <QGuiApplication>
#include <QScreen>

namespace host {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), _engine(new engine::EngineView(this))
{
    setCentralWidget(_engine);
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);
    setWindowTitle(QStringLiteral("Kelvane VPN"));
    setWindowIcon(applicationIcon());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // Plug-ins before core: core subscribes to the VPN state as soon as it starts, so both VPN
    // channels must exist by then.
    RegisterGeneratedPlugins(_engine->registry());
    MacVpnService::shared().registerWith(
        _engine->registry().registrarForPlugin(engine::vpn_channels::kVpnPluginKey));
    _desktopChannel.registerWith(
        _engine->registry().registrarForPlugin(engine::vpn_channels::kDesktopPluginKey));
}

MainWindow::~MainWindow()
{
    // The channel connection ends with the window; the service must not send on it afterwards.
    MacVpnService::shared().onCancel({});
}

bool MainWindow::startCore()
{
    return _engine->loadCore();
}

} // namespace host
