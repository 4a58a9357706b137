#pragma once

#include <QString>

class QCommandLineParser;
class QCoreApplication;

namespace host {

struct CommandLineOptions
{
    // --inspector PATH: where the end-to-end inspector listens; empty when not asked for.
    QString inspectorPath;
};

// --help, --version and --inspector PATH.
void configureCommandLine(QCommandLineParser &parser);

// Answers --help and --version and ends the program when either is asked for; returns otherwise.
// Runs before the window system is touched, so both work without a display. Other mistakes on
// the command line are left for the full parse.
void answerInformationalOptions(int &argc, char **argv);
CommandLineOptions commandLineOptions(const QCommandLineParser &parser);

// Ends the program after KELVANE_QUIT_AFTER_MS milliseconds when that is set (for smoke tests
// of the real program).
void scheduleSelfQuit(QCoreApplication &app);

} // namespace host
