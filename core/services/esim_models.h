#pragma once

#include "core/services/json_fields.h"

#include <QString>
#include <QStringList>

namespace kelvane {

// One mobile data plan of the catalog.
struct EsimPlan
{
    QString id;
    QString countryCode;
    QString region; // the store's filter: "Brasil", "EUA", "Europa" or "Global"
    QString countryName;
    QString flagEmoji;
    qint64 dataGb = 0;
    qint64 validityDays = 0;
    double priceBrl = 0;
    double priceUsd = 0; // carried, not shown
    QString networkType;
    QString carrier;
    QString recommendedVpnServerId;
    bool isPopular = false;
    QStringList features;

    // Absent or null keys take their defaults; another JSON type raises engine::TypeError
    // ("hotspotAllowed" is checked that way and then dropped).
    static EsimPlan fromJson(const json &object);
    // The plans of a plans answer; empty when it names none ("plans" absent or null). Raises
    // engine::TypeError when "plans" is not an array or a plan is not a valid object.
    static QList<EsimPlan> listFromAnswer(const json &answer);

    bool operator==(const EsimPlan &) const = default;
};

// One issued eSIM profile.
struct ActiveEsimProfile
{
    QString orderId;
    QString iccid;
    QString planId;
    QString countryCode;
    QString countryName;
    QString flagEmoji;
    QString carrier;
    QString networkType;
    qint64 totalDataMb = 0;
    qint64 usedDataMb = 0;
    qint64 remainingDataMb = 0;
    qint64 validityDays = 0;
    QString status; // "ACTIVE_READY" when ready to install
    QString smdpAddress;
    QString matchingId;
    QString lpaString; // the GSMA activation code
    QString appleUniversalLink; // the vendor's set-up link carrying the activation code
    QString recommendedVpnServerId;
    QString purchasedAt; // local ISO 8601
    QString expiresAt; // local ISO 8601

    // 0 when nothing is allotted, else used / total clamped to 0..1.
    double usageProgress() const;
    // Whole gigabytes, halves away from zero: 5120 MB gives "5 GB".
    QString totalGbFormatted() const;
    // One decimal, halves away from zero: 5000 MB gives "4.9 GB".
    QString remainingGbFormatted() const;

    // Keys spelled and ordered as the fields.
    json toJson() const;
    // Absent or null keys take their defaults (dates from the clock, addresses from the
    // settings); another JSON type raises engine::TypeError.
    static ActiveEsimProfile fromJson(const json &object);
    // The stored profile list: an array of profile objects. Raises engine::TypeError otherwise.
    static QList<ActiveEsimProfile> listFromStored(const json &stored);

    bool operator==(const ActiveEsimProfile &) const = default;
};

// The two eSIM settings of kelvane.conf.
namespace esim_settings {
// Host name of the SM-DP+ server ("smdpAddress").
QString smdpAddress();
// The vendor's set-up link, taking the activation code in "carddata" ("esimSetupLink").
QString setupLink();
// "LPA:1$" + SM-DP+ address + "$" + matching id.
QString activationCode(const QString &matchingId);
} // namespace esim_settings

} // namespace kelvane
