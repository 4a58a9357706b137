#pragma once

#include <QString>

// Cutting text to a field's bound: typed, pasted, stored or received text is cut before it is
// kept or shown, so no field can grow without limit.
namespace kelvane::text_limits {

// `text` cut to at most `maxChars` UTF-16 units, never between the two halves of a character.
QString cutToChars(const QString &text, qsizetype maxChars);

// `text` cut to at most `maxBytes` bytes of UTF-8, at a character boundary.
QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes);

} // namespace kelvane::text_limits
