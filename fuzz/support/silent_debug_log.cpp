// The debug console for fuzz targets: millions of runs print millions of lines, which would
// only slow the fuzzer and, without an event loop to drain the rate-limited console, pile up
// in memory. Every line is still escaped as the real console does, so that code is fuzzed too.
#include "engine/debug_log.h"

#include <vector>

namespace engine::log {
namespace {
std::vector<Capture *> &captures()
{
    static std::vector<Capture *> all;
    return all;
}
} // namespace

void print(const QString &line)
{
    const QString text = escapeControls(line);
    for (Capture *capture : captures())
        capture->_lines << text;
}

void line(const QString &marker, const QString &tag, const QString &message)
{
    print(marker + QStringLiteral(" [") + tag + QStringLiteral("] ") + message);
}

Capture::Capture()
{
    captures().push_back(this);
}

Capture::~Capture()
{
    std::erase(captures(), this);
}

bool Capture::contains(const QString &text) const
{
    return count(text) > 0;
}

int Capture::count(const QString &text) const
{
    int n = 0;
    for (const auto &l : _lines)
        n += l.contains(text) ? 1 : 0;
    return n;
}

} // namespace engine::log
