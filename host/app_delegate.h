#pragma once

class QApplication;

namespace host {

// The application's answers to the platform.
class AppDelegate
{
public:
    // Closing the main window ends the program.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    // The program's name and version, for the command line's answers and the platform.
    static void describe();

    // Applies the answers and the program's name and version to `app`.
    static void install(QApplication &app);
};

} // namespace host
