#pragma once

class QApplication;

namespace host {

// The application's answers to the platform.
class AppDelegate
{
public:
    // Closing the main window ends the program.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    // Applies the answers and the program's name and version to `app`.
    static void install(QApplication &app);
};

} // namespace host
