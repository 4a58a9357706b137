/*
 * Writes log lines to stderr at a limited rate. A printed line is escaped, copied to the live
 * captures and queued; draining writes until the budget of the current window is spent, then a
 * timer resumes it. The queue, budget and capture list live in one shared Printer.
 */
#include "engine/debug_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <vector>

namespace engine::log {
namespace {

// At most this many characters a second reach the console; the rest wait their turn.
constexpr qsizetype kBudgetPerSecond = 12 * 1024;
constexpr int kRefillMs = 1000;

struct Printer
{
    std::deque<QString> queue;
    qsizetype used = 0;
    QElapsedTimer window;
    bool drainScheduled = false;
    std::vector<Capture *> captures;

    void drain()
    {
        if (!window.isValid() || window.elapsed() >= kRefillMs) {
            window.start();
            used = 0;
        }
        // The budget is checked before each line, so a line is never split: with 12000 bytes used,
        // a 500-byte line still goes out, and at 12500 the next one waits.
        while (!queue.empty() && used < kBudgetPerSecond) {
            const QByteArray bytes = queue.front().toUtf8() + '\n';
            queue.pop_front();
            used += bytes.size();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        }
        std::fflush(stderr);
        if (!queue.empty() && !drainScheduled && QCoreApplication::instance()) {
            drainScheduled = true;
            // Waits for the rest of the window: 300 ms in, that is 700 ms.
            const int wait = std::max<qint64>(1, kRefillMs - window.elapsed());
            QTimer::singleShot(wait, QCoreApplication::instance(), [this]() {
                // Cleared first, so that drain() can schedule another round if lines remain.
                drainScheduled = false;
                drain();
            });
        }
    }
};

Printer &printer()
{
    static Printer p;
    return p;
}

} // namespace

void print(const QString &rawText)
{
    const QString text = escapeControls(rawText);
    Printer &p = printer();
    for (Capture *capture : p.captures)
        capture->_lines << text;
    p.queue.push_back(text);
    // While a drain is pending the line just queues, which keeps the order.
    if (!p.drainScheduled)
        p.drain();
}

void line(const QString &marker, const QString &tag, const QString &message)
{
    print(marker + QStringLiteral(" [") + tag + QStringLiteral("] ") + message);
}

Capture::Capture()
{
    printer().captures.push_back(this);
}

Capture::~Capture()
{
    std::erase(printer().captures, this);
}

bool Capture::contains(const QString &text) const
{
    return count(text) > 0;
}

int Capture::count(const QString &text) const
{
    int n = 0;
    // Counts matching lines, not occurrences: a line holding the text twice adds one.
    for (const auto &l : _lines)
        n += l.contains(text) ? 1 : 0;
    return n;
}

} // namespace engine::log
