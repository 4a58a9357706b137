/*
 * Describes an eSIM plan as a plain record and declares the ways to list all plans or find one by
 * id.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace devbackend {

struct EsimPlanData
{
    QString id;
    QString countryCode;
    QString region;
    QString countryName;
    QString flagEmoji;
    // Whole gigabytes; issueProfile multiplies by 1024, so 5 becomes 5120 MB.
    int dataGb;
    int validityDays;
    double priceBrl;
    double priceUsd;
    QString networkType;
    QString carrier;
    bool hotspotAllowed;
    QString recommendedVpnServerId;
    bool isPopular;
    QStringList features;
};

// The plans on sale, in display order.
const std::vector<EsimPlanData> &esimPlans();
std::optional<EsimPlanData> findEsimPlan(const QString &id);

} // namespace devbackend
