#pragma once

#include <QByteArray>

// Every JSON text the app reads (backend answers, stored files, the simulator's files) is checked
// here before it is parsed: the parser itself copes with any depth, but printing, copying and
// comparing a value recurse once per level, so a hostile answer nested a hundred thousand deep
// would exhaust the stack. No legitimate record nests more than a handful of levels.
namespace engine::json_nesting {

inline constexpr int kMaxDepth = 32;

// True when no array or object in `text` is nested deeper than `maxDepth` levels (the top-level
// value is level 1). Brackets inside strings do not count. Says nothing about whether `text` is
// valid JSON; the parser decides that.
bool within(const char *data, qsizetype size, int maxDepth = kMaxDepth);
inline bool within(const QByteArray &text, int maxDepth = kMaxDepth)
{
    return within(text.constData(), text.size(), maxDepth);
}

} // namespace engine::json_nesting
