/*
 * Defines the command line and reads it in two passes. answerInformationalOptions() probes the raw
 * arguments first and ends the process when help or version is asked for; commandLineOptions()
 * later reads a parser the caller has already run. Sharing configureCommandLine() keeps both
 * passes agreed on the options. The timed quit is separate and driven by the environment.
 */
#include "host/command_line.h"

#include "host/app_delegate.h"
#include "host/platform/facility_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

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
    // Answered before the window starts (host/leak_guard/unblock_command.h); listed here.
    parser.addOption({QStringLiteral("unblock"),
                      QStringLiteral("Lift the block of traffic outside the VPN tunnel that the "
                                     "Kill Switch left when Kelvane ended, and exit.")});
}

void answerInformationalOptions(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser probe;
    configureCommandLine(probe);
    probe.parse(arguments); // errors wait for the full parse
    // optionNames() reports names as they were typed, so each alias is listed: `-h` gives "h"
    // while `--help` gives "help".
    static const QStringList kInformational {QStringLiteral("h"),    QStringLiteral("?"),
                                             QStringLiteral("help"), QStringLiteral("help-all"),
                                             QStringLiteral("v"),    QStringLiteral("version")};
    const QStringList found = probe.optionNames();
    if (std::none_of(found.begin(), found.end(),
                     [](const QString &name) { return kInformational.contains(name); }))
        return;
    // A plain application object: enough for the answer, and needs no display.
    QCoreApplication app(argc, argv);
    // Must come before process(), which prints the application's name and version for `--version`.
    AppDelegate::describe();
    QCommandLineParser parser;
    configureCommandLine(parser);
    parser.process(app); // prints the answer and exits
}

CommandLineOptions commandLineOptions(const QCommandLineParser &parser)
{
    // value() gives an empty string when the option is absent. The parser must have gone through
    // configureCommandLine() and parsing first.
    return {parser.value(kInspectorOption)};
}

void scheduleSelfQuit(QCoreApplication &app)
{
    bool ok = false;
    // `ok` is false when the variable is unset or not a whole number. 1500 quits after 1.5
    // seconds, 0 as soon as the event loop runs, and a negative number is ignored.
    const int ms = qEnvironmentVariableIntValue(kQuitAfterVariable, &ok);
    if (ok && ms >= 0)
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
}

} // namespace host
