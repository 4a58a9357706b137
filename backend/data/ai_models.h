#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace devbackend {

struct AiModelData
{
    QString id;
    QString name;
    QString provider;
    QString description;
    QString badge;
    bool isFree;
    QString colorHex;
};

// The models offered to the chat, the house model first.
const std::vector<AiModelData> &aiModels();
std::optional<AiModelData> findAiModel(const QString &id);

} // namespace devbackend
