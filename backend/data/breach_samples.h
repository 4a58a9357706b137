#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace devbackend {

struct BreachExposure
{
    QString name;
    QString date; // yyyy-MM-dd
    QStringList dataClasses;
};

// Exposures of a known sample identity (e-mail in any letter case, or a CPF with or without
// punctuation); nothing for an identity not in the sample list.
std::optional<QList<BreachExposure>> sampleExposures(const QString &identifier);

// Advice sent with every answer that reports exposures.
QStringList exposureRecommendations();
QStringList safeRecommendations();

} // namespace devbackend
