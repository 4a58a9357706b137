/*
 * Decodes eSIM plans and issued profiles from JSON, writes profiles back for storage and formats
 * their data amounts for display. Profiles from a purchase answer and from the stored file go
 * through the same fromJson, so both get the same defaults and type checks. Lists decode as a
 * whole: one bad element throws, and the caller chooses the fallback. Default addresses and
 * activation codes come from esim_settings, which asks the app configuration at each call.
 */
#include "core/services/esim_models.h"

#include "core/app/app_config.h"
#include "core/services/iso_date_time.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <algorithm>
#include <cmath>

namespace kelvane {
namespace {

// A double, so that dividing megabytes by it keeps the fraction that fixed() then rounds.
constexpr double kMbPerGb = 1024.0;
// The LL makes the whole product 64-bit: 30 days are 2,592,000,000 ms, more than a 32-bit int can
// hold.
constexpr qint64 kDefaultValidityMs = 30LL * 24 * 3600 * 1000;
const QString kDefaultMatchingId = QStringLiteral("KV-5G-PRO");

// `value` with `decimals` decimals, halves rounded away from zero (std::round does that).
QString fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Rounding happens on the scaled integer: 5000 MB is 4.8828 GB, scaled to 48.828, rounded to
    // 49 and printed as "4.9". The scaled value must fit in qint64; a qint64 count of megabytes
    // divided by 1024 and scaled by 10 does.
    const qint64 scaled = qint64(std::round(value * scale));
    if (decimals == 0)
        return QString::number(scaled);
    // The sign is split off because integer division would lose it for values between -1 and 0:
    // -0.4 scales to -4, and -4 / 10 is 0.
    const qint64 magnitude = scaled < 0 ? -scaled : scaled;
    const qint64 unit = qint64(scale);
    // The remainder is padded with zeros to the full number of decimals; with two decimals 5.05
    // gives 505, split into 5 and "05". Without the padding it would read "5.5".
    return QStringLiteral("%1%2.%3")
        .arg(scaled < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / unit)
        .arg(magnitude % unit, decimals, 10, QLatin1Char('0'));
}

} // namespace

namespace esim_settings {

QString smdpAddress()
{
    return AppConfig::value(QStringLiteral("smdpAddress"), QStringLiteral("smdp.kelvane.com"));
}

QString setupLink()
{
    return AppConfig::value(QStringLiteral("esimSetupLink"),
                            QStringLiteral("https://esimsetup.apple.com/esim_qrcode_provisioning"));
}

QString activationCode(const QString &matchingId)
{
    // The matching id is inserted as it is. "$" separates the parts of the code, so an id
    // containing one would shift them.
    return QStringLiteral("LPA:1$") + smdpAddress() + QLatin1Char('$') + matchingId;
}

} // namespace esim_settings

// An absent id or country name becomes empty text and is accepted, so a plan from here may have no
// id.
EsimPlan EsimPlan::fromJson(const json &object)
{
    using namespace json_fields;
    EsimPlan plan;
    plan.id = readString(object, "id", QString());
    plan.countryCode = readString(object, "countryCode", QStringLiteral("BR"));
    plan.region = readString(object, "region", QStringLiteral("Global"));
    plan.countryName = readString(object, "countryName", QString());
    plan.flagEmoji = readString(object, "flagEmoji", QStringLiteral("🌍"));
    plan.dataGb = readInteger(object, "dataGb", 5);
    plan.validityDays = readInteger(object, "validityDays", 30);
    plan.priceBrl = readReal(object, "priceBrl", 49.9);
    plan.priceUsd = readReal(object, "priceUsd", 9.9);
    plan.networkType = readString(object, "networkType", QStringLiteral("5G / 4G LTE"));
    plan.carrier = readString(object, "carrier", QStringLiteral("Tier-1 Local Network"));
    readBool(object, "hotspotAllowed", true); // checked, not kept
    plan.recommendedVpnServerId = readString(object, "recommendedVpnServerId", QStringLiteral("1"));
    plan.isPopular = readBool(object, "isPopular", false);
    plan.features = readTextList(object, "features");
    return plan;
}

QList<EsimPlan> EsimPlan::listFromAnswer(const json &answer)
{
    QList<EsimPlan> plans;
    const json *list = json_fields::find(answer, "plans");
    // An empty result is not an error: fetchPlans then uses the built-in catalog without logging,
    // whereas the throws below reach its log line first.
    if (!list)
        return plans;
    if (!list->is_array())
        throw engine::TypeError(QStringLiteral("\"plans\" is not an array"));
    for (const json &element : *list) {
        json_fields::requireObject(element, QStringLiteral("a plan"));
        plans << fromJson(element);
    }
    return plans;
}

// A throw here leaves the caller's list untouched: loadLocalEsims assigns only a complete result,
// and otherwise marks the file as damaged.
QList<ActiveEsimProfile> ActiveEsimProfile::listFromStored(const json &stored)
{
    if (!stored.is_array())
        throw engine::TypeError(QStringLiteral("the stored eSIM list is not an array"));
    QList<ActiveEsimProfile> profiles;
    for (const json &element : stored) {
        json_fields::requireObject(element, QStringLiteral("a stored eSIM profile"));
        profiles << fromJson(element);
    }
    return profiles;
}

double ActiveEsimProfile::usageProgress() const
{
    // Guards the division when the total is zero, and keeps a negative total from giving a
    // meaningless ratio.
    if (totalDataMb <= 0)
        return 0.0;
    // Both counts are cast before dividing, since integer division would give 0 until the plan is
    // used up: 120 of 5120 MB is about 0.023. The clamp covers use beyond the total.
    return std::clamp(double(usedDataMb) / double(totalDataMb), 0.0, 1.0);
}

QString ActiveEsimProfile::totalGbFormatted() const
{
    // Totals that are not whole gigabytes lose their fraction: 1536 MB is 1.5 and shows as "2 GB",
    // 511 MB as "0 GB".
    return fixed(double(totalDataMb) / kMbPerGb, 0) + QStringLiteral(" GB");
}

QString ActiveEsimProfile::remainingGbFormatted() const
{
    // Uses the stored remaining amount, not total minus used, so code that changes one of the
    // three counts has to keep the others in step.
    return fixed(double(remainingDataMb) / kMbPerGb, 1) + QStringLiteral(" GB");
}

json ActiveEsimProfile::toJson() const
{
    // The keys must match those in fromJson. A field missing here is lost on saving and comes back
    // as its default on the next load, without an error.
    return json {{"orderId", orderId.toStdString()},
                 {"iccid", iccid.toStdString()},
                 {"planId", planId.toStdString()},
                 {"countryCode", countryCode.toStdString()},
                 {"countryName", countryName.toStdString()},
                 {"flagEmoji", flagEmoji.toStdString()},
                 {"carrier", carrier.toStdString()},
                 {"networkType", networkType.toStdString()},
                 {"totalDataMb", totalDataMb},
                 {"usedDataMb", usedDataMb},
                 {"remainingDataMb", remainingDataMb},
                 {"validityDays", validityDays},
                 {"status", status.toStdString()},
                 {"smdpAddress", smdpAddress.toStdString()},
                 {"matchingId", matchingId.toStdString()},
                 {"lpaString", lpaString.toStdString()},
                 {"appleUniversalLink", appleUniversalLink.toStdString()},
                 {"recommendedVpnServerId", recommendedVpnServerId.toStdString()},
                 {"purchasedAt", purchasedAt.toStdString()},
                 {"expiresAt", expiresAt.toStdString()}};
}

ActiveEsimProfile ActiveEsimProfile::fromJson(const json &object)
{
    using namespace json_fields;
    // The clock is read once, so the default purchase and expiry times are exactly 30 days apart.
    const QDateTime now = engine::time::now();
    // Serves both the lpaString and the link default, so the two carry the same code when both are
    // absent.
    const QString defaultCode = esim_settings::activationCode(kDefaultMatchingId);
    ActiveEsimProfile profile;
    profile.orderId = readString(object, "orderId", QString());
    profile.iccid = readString(object, "iccid", QString());
    profile.planId = readString(object, "planId", QString());
    profile.countryCode = readString(object, "countryCode", QStringLiteral("BR"));
    profile.countryName = readString(object, "countryName", QString());
    profile.flagEmoji = readString(object, "flagEmoji", QStringLiteral("🇧🇷"));
    profile.carrier = readString(object, "carrier", QStringLiteral("Vivo / Claro 5G"));
    profile.networkType = readString(object, "networkType", QStringLiteral("5G / 4G LTE"));
    // The three default amounts agree with each other: 5120 - 120 = 5000 MB.
    profile.totalDataMb = readInteger(object, "totalDataMb", 5120);
    profile.usedDataMb = readInteger(object, "usedDataMb", 120);
    profile.remainingDataMb = readInteger(object, "remainingDataMb", 5000);
    profile.validityDays = readInteger(object, "validityDays", 30);
    profile.status = readString(object, "status", QStringLiteral("ACTIVE_READY"));
    profile.smdpAddress = readString(object, "smdpAddress", esim_settings::smdpAddress());
    profile.matchingId = readString(object, "matchingId", kDefaultMatchingId);
    profile.lpaString = readString(object, "lpaString", defaultCode);
    // The default link carries the code as it is, not percent-encoded.
    profile.appleUniversalLink =
        readString(object, "appleUniversalLink",
                   esim_settings::setupLink() + QStringLiteral("?carddata=") + defaultCode);
    profile.recommendedVpnServerId =
        readString(object, "recommendedVpnServerId", QStringLiteral("1"));
    profile.purchasedAt = readString(object, "purchasedAt", isoLocalDateTime(now));
    profile.expiresAt =
        readString(object, "expiresAt", isoLocalDateTime(now.addMSecs(kDefaultValidityMs)));
    return profile;
}

} // namespace kelvane
