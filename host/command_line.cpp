#include "host/command_line.h"

#include "host/platform/facility_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

namespace host {
namespace {
const QString kInspectorOption = QStringLiteral("inspector");
const char *const kQuitAfterVariable = "KELVANE_QUIT_AFTER_MS";
} // namespace

void configureCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Kelvane VPN\n\n") +
                                     platform::FacilitySettings::helpText());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {kInspectorOption,
         QStringLiteral("Serve the end-to-end test inspector on the Unix socket <path>."),
         QStringLiteral("path")});
}

CommandLineOptions commandLineOptions(const QCommandLineParser &parser)
{
    return {parser.value(kInspectorOption)};
}

void scheduleSelfQuit(QCoreApplication &app)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(kQuitAfterVariable, &ok);
    if (ok && ms >= 0)
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
}

} // namespace host
