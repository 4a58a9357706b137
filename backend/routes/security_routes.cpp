/*
 * Answers the breach check from sample data. The identifier selects a list of exposures, and the
 * count, the isSafe flag, the details and the choice of recommendations are all derived from that
 * one list, so they cannot disagree.
 */
#include "backend/data/breach_samples.h"
#include "backend/json_body.h"
#include "backend/routes/routes.h"

namespace devbackend {

namespace {
nlohmann::ordered_json textArray(const QStringList &texts)
{
    auto array = nlohmann::ordered_json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

nlohmann::ordered_json exposureArray(const QList<BreachExposure> &exposures)
{
    auto array = nlohmann::ordered_json::array();
    for (const BreachExposure &exposure : exposures) {
        // The braces hold name and value pairs, which the JSON library turns into one object per
        // exposure, with dataClasses as a nested array.
        array.push_back({
            {"name", exposure.name.toStdString()},
            {"date", exposure.date.toStdString()},
            {"dataClasses", textArray(exposure.dataClasses)},
        });
    }
    return array;
}

Reply breachCheck(const Request &request)
{
    const auto body = parseObject(request.body);
    if (!body)
        return errorReply(400, QStringLiteral("Body must be a JSON object"));
    const auto identifier = stringMember(*body, "identifier");
    if (!identifier || identifier->trimmed().isEmpty())
        return errorReply(400, QStringLiteral("Missing identifier"));

    // An identifier without samples is not an error: it becomes an empty list and a 200 reply with
    // breachesFound 0 and isSafe true. With two exposures the reply has breachesFound 2, isSafe
    // false and the exposure recommendations.
    const QList<BreachExposure> exposures =
        sampleExposures(*identifier).value_or(QList<BreachExposure> {});
    const bool safe = exposures.isEmpty();
    return jsonReply(200,
                     nlohmann::ordered_json {
                         {"identifier", identifier->trimmed().toStdString()},
                         {"breachesFound", exposures.size()},
                         {"isSafe", safe},
                         {"breaches", exposureArray(exposures)},
                         {"recommendations",
                          textArray(safe ? safeRecommendations() : exposureRecommendations())},
                     });
}
} // namespace

void addSecurityRoutes(Router &router)
{
    router.add("POST", QStringLiteral("/api/security/breach-check"), breachCheck);
}

} // namespace devbackend
