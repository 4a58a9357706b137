/*
 * Converts breach check results to and from JSON. A stored record goes through toJson and
 * fromJson, while fromAnswer builds a fresh one stamped with the current time.
 */
#include "core/services/breach_record.h"

#include "core/app/text_limits.h"
#include "core/services/iso_date_time.h"
#include "engine/time.h"

namespace kelvane {

json BreachRecord::toJson() const
{
    json recommendationArray = json::array();
    for (const QString &text : recommendations)
        recommendationArray.push_back(text.toStdString());
    return json {{"identifier", identifier.toStdString()},
                 {"checkedAt", checkedAt.toStdString()},
                 {"breachesFound", breachesFound},
                 {"isSafe", isSafe},
                 {"recommendations", std::move(recommendationArray)}};
}

BreachRecord BreachRecord::fromJson(const json &object)
{
    using namespace json_fields;
    BreachRecord record;
    record.identifier =
        text_limits::cutToChars(readString(object, "identifier", QString()), kMaxIdentifierChars);
    // A stored time is kept as text, without being parsed.
    record.checkedAt =
        readOptionalString(object, "checkedAt").value_or(isoLocalDateTime(engine::time::now()));
    record.breachesFound = readInteger(object, "breachesFound", 0);
    record.isSafe = readBool(object, "isSafe", true);
    record.recommendations = readTextList(object, "recommendations");
    return record;
}

BreachRecord BreachRecord::fromAnswer(const QString &identifier, const json &answer)
{
    // The identifier is taken as passed, without a cut here; checkAndMonitorCredential trims and
    // cuts it before the call.
    const qint64 breaches = json_fields::readInteger(answer, "breachesFound", 0);
    // Only a count of exactly 0 is recorded as safe, so a negative count is not.
    return {identifier, isoLocalDateTime(engine::time::now()), breaches, breaches == 0,
            json_fields::readTextList(answer, "recommendations")};
}

} // namespace kelvane
