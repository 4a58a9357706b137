#include "host/app_delegate.h"

#include <QApplication>

namespace host {

void AppDelegate::install(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("kelvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvane VPN"));
    QApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // Lets the desktop match the window to the installed entry (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvane"));
}

} // namespace host
