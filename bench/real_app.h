#pragma once

#include "bench/process_usage.h"
#include "engine/inspector/inspector_client.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <chrono>

// The programs users run, started from the benchmarks: the kelvane program (host, core and the
// simulated system VPN, offscreen) in a private home, and the minimal Qt Widgets program it is
// compared with. Both are measured from outside through /proc, so everything they load and do
// counts.
namespace kelvane::bench {

// The app's private files (documents, configuration with the simulated system's state, VPN
// log) under `home`, the simulated facility named explicitly, offscreen, and a backend origin
// where nothing answers (the discard port), so nothing the app shows waits for the network.
QProcessEnvironment appEnvironment(const QString &home);

// One running program; stopped when this ends.
class ChildProgram
{
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;
    ~ChildProgram();

    // Starts the kelvane program with its inspector; true once the inspector answers.
    bool startApp(const QProcessEnvironment &environment, const QString &inspectorSocket);
    // Starts the minimal Qt Widgets program (its window shown and idle); true once it runs.
    bool startMinimal(const QProcessEnvironment &environment);

    qint64 pid() const { return _process.processId(); }
    bool running() const { return _process.state() == QProcess::Running; }
    engine::inspector::InspectorClient &inspector() { return _inspector; }
    // Measures the program while this process waits in its event loop for `duration`.
    UsageSpan measure(std::chrono::milliseconds duration) const;

private:
    QProcess _process;
    engine::inspector::InspectorClient _inspector;
};

} // namespace kelvane::bench
