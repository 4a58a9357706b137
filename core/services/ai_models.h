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
    // The models of a models answer, in its order; nothing when "models" is absent or not an
    // array. Raises engine::TypeError when a model is not a valid object.
    static std::optional<QList<AiModel>> listFromAnswer(const json &answer);

    bool operator==(const AiModel &) const = default;
};

// One message of a conversation. The conversation itself belongs to the chat screen.
struct ChatMessage
{
    // The longest message a user sends: what one types or pastes beyond it is cut.
    static constexpr qsizetype kMaxPromptChars = 4000;
    // The longest answer shown; a longer one is cut and ends in kCutMark.
    static constexpr qsizetype kMaxAnswerChars = 8000;
    static inline const QString kCutMark = QStringLiteral(" …");

    QString text; // may hold "**" emphasis markers and line breaks
    bool isUser = false;
    bool isAlert = false;
    std::optional<QStringList> quickReplies;
    std::optional<QString> modelLabel;

    // The backend's answer to a chat request: the first of "response", "reply", "text" that is
    // present and not null, as trimmed text cut to kMaxAnswerChars, labelled with "modelName".
    // Nothing when that text is
    // missing or empty; a "modelName" that is not text raises engine::TypeError.
    static std::optional<ChatMessage> fromAnswer(const json &answer);

    bool operator==(const ChatMessage &) const = default;
};

} // namespace kelvane
