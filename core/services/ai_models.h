#pragma once

#include "core/services/json_fields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvane {

// One hosted language model the chat can use.
struct AiModel
{
    QString id; // sent as "model" in the chat request
    QString name;
    QString provider;
    QString description;
    QString badge;
    bool isFree = false;
    QString colorHex; // "#" and six hex digits

    // Absent or null keys take their defaults; another JSON type raises engine::TypeError.
    static AiModel fromJson(const json &object);

    bool operator==(const AiModel &) const = default;
};

// One message of a conversation. The conversation itself belongs to the chat screen.
struct ChatMessage
{
    QString text; // may hold "**" emphasis markers and line breaks
    bool isUser = false;
    bool isAlert = false;
    std::optional<QStringList> quickReplies;
    std::optional<QString> modelLabel;

    bool operator==(const ChatMessage &) const = default;
};

} // namespace kelvane
