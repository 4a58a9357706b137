/*
 * Cuts text to a bound counted in UTF-16 units or in UTF-8 bytes. Both functions are stateless,
 * return text that already fits unchanged, and otherwise return a prefix that keeps surrogate
 * pairs whole.
 */
#include "core/app/text_limits.h"

#include <algorithm>

namespace kelvane::text_limits {

QString cutToChars(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype end = std::max<qsizetype>(maxChars, 0);
    // With a limit of 2, "a" plus an emoji would end on the emoji's high half, so the end steps
    // back to 1.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    // A UTF-16 unit never takes more than three bytes, so short text needs no counting.
    if (text.size() * 3 <= maxBytes)
        return text;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t code = text.at(end).unicode();
        qsizetype units = 1;
        qsizetype size = code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() &&
            text.at(end + 1).isLowSurrogate()) {
            units = 2;
            size = 4;
        }
        // With a limit of 4, "aé€" stops after 1 + 2 bytes, as the euro sign needs 3 more.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

} // namespace kelvane::text_limits
