/*
 * Serves the eSIM catalogue and simulates a purchase from it. A purchase turns a plan id into a
 * plan, then hands the plan and the current time to esim::issueProfile, whose result becomes the
 * reply. No order is recorded here, so repeating a request simply issues again.
 */
#include "backend/data/esim_plans.h"
#include "backend/esim_issuer.h"
#include "backend/json_body.h"
#include "backend/routes/routes.h"

#include <QDateTime>

namespace devbackend {

namespace {
nlohmann::ordered_json planJson(const EsimPlanData &plan)
{
    // Starting from array() rather than a default value makes a plan without features send []
    // instead of null.
    auto features = nlohmann::ordered_json::array();
    for (const QString &feature : plan.features)
        features.push_back(feature.toStdString());
    return {
        {"id", plan.id.toStdString()},
        {"countryCode", plan.countryCode.toStdString()},
        {"region", plan.region.toStdString()},
        {"countryName", plan.countryName.toStdString()},
        {"flagEmoji", plan.flagEmoji.toStdString()},
        {"dataGb", plan.dataGb},
        {"validityDays", plan.validityDays},
        {"priceBrl", plan.priceBrl},
        {"priceUsd", plan.priceUsd},
        {"networkType", plan.networkType.toStdString()},
        {"carrier", plan.carrier.toStdString()},
        {"hotspotAllowed", plan.hotspotAllowed},
        {"recommendedVpnServerId", plan.recommendedVpnServerId.toStdString()},
        {"isPopular", plan.isPopular},
        {"features", features},
    };
}

Reply plans(const Request &)
{
    auto list = nlohmann::ordered_json::array();
    for (const EsimPlanData &plan : esimPlans())
        list.push_back(planJson(plan));
    return jsonReply(200, nlohmann::ordered_json {{"plans", list}});
}

Reply purchase(const Request &request)
{
    // The checks run from the body to its members to the lookup, since each one dereferences what
    // the one before has proved present. An empty planId is a 400; a non-empty one that matches no
    // plan is a 404.
    const auto body = parseObject(request.body);
    if (!body)
        return errorReply(400, QStringLiteral("Body must be a JSON object"));
    const auto userId = stringMember(*body, "userId");
    if (!userId || userId->isEmpty())
        return errorReply(400, QStringLiteral("Missing userId"));
    const auto planId = stringMember(*body, "planId");
    if (!planId || planId->isEmpty())
        return errorReply(400, QStringLiteral("Missing planId"));
    const auto plan = findEsimPlan(*planId);
    if (!plan)
        return errorReply(404, QStringLiteral("Unknown plan"));
    // The issue time is read here and passed in, as local time.
    return jsonReply(200,
                     nlohmann::ordered_json {
                         {"esim", esim::issueProfile(*plan, QDateTime::currentDateTime())},
                     });
}
} // namespace

void addEsimRoutes(Router &router)
{
    router.add("GET", QStringLiteral("/api/esim/plans"), plans);
    router.add("POST", QStringLiteral("/api/esim/purchase"), purchase);
}

} // namespace devbackend
