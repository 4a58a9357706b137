#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace kelvane {

// A stored date: the local date and time in ISO 8601 extended form without a zone designator,
// with milliseconds ("2025-03-09T14:05:07.250"). Microseconds would follow when non-zero, but
// QDateTime keeps milliseconds only, so they are always zero and never written.
QString isoLocalDateTime(const QDateTime &moment);

// Reads that form back (any number of fraction digits); nothing when it does not parse.
std::optional<QDateTime> parseIsoLocalDateTime(const QString &text);

} // namespace kelvane
