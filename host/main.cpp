#include "engine/engine_view.h"
#include "engine/first_frame.h"
#include "engine/inspector/inspector.h"
#include "engine/ui/font_warmup.h"
#include "host/app_delegate.h"
#include "host/command_line.h"
#include "host/desktop_integration.h"
#include "host/leak_guard/dbus_leak_guard_client.h"
#include "host/leak_guard/leak_guard_integration.h"
#include "host/leak_guard/unblock_command.h"
#include "host/main_window.h"
#include "host/platform/facility_settings.h"
#include "host/platform/system_facilities.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    host::answerInformationalOptions(argc, argv);
    if (const std::optional<int> exitCode = host::answerUnblock(argc, argv))
        return *exitCode;
    // Fonts are set up beside the toolkit's and core's loading; core's screens wait for it.
    engine::ui::startFontWarmup();
    QApplication app(argc, argv);
    const engine::ui::FontWarmupApplication fontWarmup;
    host::AppDelegate::install(app);

    QCommandLineParser parser;
    host::configureCommandLine(parser);
    parser.process(app); // reports mistakes on the command line and exits
    const host::CommandLineOptions options = host::commandLineOptions(parser);

    // One app per user and home: a second start brings the running window forward and ends.
    host::SingleInstance instance;
    if (const std::optional<int> exitCode = host::claimOrHandOver(instance))
        return *exitCode;

    host::MainWindow window;
    window.engineView()->setInspectorPath(options.inspectorPath);
    if (!window.startCore()) {
        std::fprintf(stderr, "kelvane: %s\n", qPrintable(window.engineView()->errorString()));
        return 1;
    }
    engine::exitAfterFirstFrame(&window); // start-up measurement, when asked for
    window.show();
    // The tray, closing to it while connected, and notices while the window is out of sight.
    host::DesktopIntegration desktop(window, window.desktopChannel());
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &desktop,
                     &host::DesktopIntegration::showWindow);
    // Off unless asked for: end-to-end tests and the screenshot tour drive the app through it.
    engine::inspector::Inspector inspector(&window);
    if (!options.inspectorPath.isEmpty()) {
        QString error;
        if (!inspector.start(options.inspectorPath, &error)) {
            std::fprintf(stderr, "kelvane: inspector: %s\n", qPrintable(error));
            return 1;
        }
    }
    // Traffic outside the tunnel is blocked while the kill switch holds (real facilities only).
    std::unique_ptr<host::LeakGuardIntegration> leakGuard;
    if (host::platform::FacilitySettings::fromConfiguration().facility !=
        host::platform::FacilitySettings::Facility::Simulator)
        leakGuard = std::make_unique<host::LeakGuardIntegration>(
            window, window.desktopChannel(), std::make_unique<host::DBusLeakGuardClient>(),
            host::LeakGuardIntegration::systemPlanSource(), &host::platform::sharedVpnManager());
    host::scheduleSelfQuit(app);
    return app.exec();
}
