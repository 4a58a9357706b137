#pragma once

#include <QString>
#include <QStringList>

// core's debug console: rate-limited so long bursts do not flood the terminal, and order-keeping
// (a delayed line never overtakes an earlier one).
namespace engine::log {

// Queues one line for the console. Control characters in it are escaped (see escapeControls),
// so every call stays one line whatever outside text it carries.
void print(const QString &line);

// Outside text made fit for a one-line log entry: line feed, carriage return and tab become
// \n, \r and \t, every other control character (and the Unicode line and paragraph
// separators) \xHH or \uHHHH. A message can then neither start a line of its own nor drive
// the terminal it is shown on.
QString escapeControls(const QString &text);

// marker, blank, tag in square brackets, blank, message: "🔵 [VPN] STEP 1: Initialization".
void line(const QString &marker, const QString &tag, const QString &message);

// Markers of the log convention.
inline const QString kProgress = QStringLiteral("🔵");
inline const QString kSuccess = QStringLiteral("🟢");
inline const QString kSkipped = QStringLiteral("🟡");
inline const QString kFailure = QStringLiteral("🔴");
inline const QString kStage = QStringLiteral("🟣");
inline const QString kFallback = QStringLiteral("ℹ️");

// Collects every line printed while it exists (at the moment it is printed, before the rate
// limit), so tests can read the log. Captures nest.
class Capture
{
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    const QStringList &lines() const { return _lines; }
    bool contains(const QString &text) const; // any line containing `text`
    int count(const QString &text) const; // lines containing `text`
    void clear() { _lines.clear(); }

private:
    friend void print(const QString &line);
    QStringList _lines;
};

} // namespace engine::log
