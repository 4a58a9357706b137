#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace kelvane {

// Local date-time in extended ISO 8601 without a zone: milliseconds always, microseconds only
// when not zero (the clock here has millisecond resolution, so they never appear).
QString isoLocal(const QDateTime &time);

// Reads that form back (any number of fraction digits); nothing when it does not parse.
std::optional<QDateTime> parseIsoLocal(const QString &text);

} // namespace kelvane
