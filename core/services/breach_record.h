#pragma once

#include "core/services/json_fields.h"

#include <QString>
#include <QStringList>

namespace kelvane {

// The result of one credential breach check, kept in the Shield's monitored list.
struct BreachRecord
{
    // The longest identifier kept: an e-mail address has at most 254 characters, a CPF 14
    // formatted. Longer ones, typed or stored, are cut.
    static constexpr qsizetype kMaxIdentifierChars = 254;

    QString identifier; // as typed, trimmed
    QString checkedAt; // local ISO 8601 date and time of the check
    qint64 breachesFound = 0;
    bool isSafe = true;
    QStringList recommendations;

    // {"identifier","checkedAt","breachesFound","isSafe","recommendations"}, in this order.
    json toJson() const;
    // Absent or null keys take their defaults ("checkedAt": now); a value of another JSON type
    // raises engine::TypeError. The identifier is cut to kMaxIdentifierChars. `isSafe` is taken as
    // stored, never recomputed.
    static BreachRecord fromJson(const json &object);
    // The record of a breach-check answer for `identifier` checked now: "breachesFound" (default
    // 0) and "recommendations" only; any "isSafe" of the answer is ignored, safety follows from
    // the count. A value of another JSON type raises engine::TypeError.
    static BreachRecord fromAnswer(const QString &identifier, const json &answer);

    bool operator==(const BreachRecord &) const = default;
};

} // namespace kelvane
