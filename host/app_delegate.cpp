/*
 * Gives Qt the program's names, version and quit policy; describe() uses only static setters, so
 * it also works without a QApplication.
 */
#include "host/app_delegate.h"

#include <QApplication>

namespace host {

void AppDelegate::describe()
{
    QCoreApplication::setApplicationName(QStringLiteral("kelvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));
}

void AppDelegate::install(QApplication &app)
{
    describe();
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvane VPN"));
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

} // namespace host
