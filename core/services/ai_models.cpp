/*
 * Turns the backend's JSON answers into the chat's model list and messages. An answer without a
 * usable list or text gives nothing, while a malformed model or label throws.
 */
#include "core/services/ai_models.h"

#include "core/app/text_limits.h"

namespace kelvane {

AiModel AiModel::fromJson(const json &object)
{
    using namespace json_fields;
    AiModel model;
    model.id = readString(object, "id", QStringLiteral("free"));
    model.name = readString(object, "name", QStringLiteral("Kelvane Free"));
    model.provider = readString(object, "provider", QStringLiteral("Kelvane"));
    model.description = readString(object, "description", QString());
    model.badge = readString(object, "badge", QStringLiteral("Gratuito"));
    model.isFree = readBool(object, "isFree", false);
    model.colorHex = readString(object, "colorHex", QStringLiteral("#00d26a"));
    return model;
}

std::optional<QList<AiModel>> AiModel::listFromAnswer(const json &answer)
{
    const json *list = json_fields::find(answer, "models");
    // An empty array passes and gives an empty list, so callers can tell "no models" from "no
    // list".
    if (!list || !list->is_array())
        return std::nullopt;
    QList<AiModel> models;
    for (const json &element : *list) {
        // One bad element throws and drops the models already read; no partial list is returned.
        json_fields::requireObject(element, QStringLiteral("a model"));
        models << fromJson(element);
    }
    return models;
}

std::optional<ChatMessage> ChatMessage::fromAnswer(const json &answer)
{
    // Tried in this order; the first that is present and not null is the answer.
    static constexpr const char *kAnswerKeys[] = {"response", "reply", "text"};
    std::optional<QString> text;
    for (const char *key : kAnswerKeys) {
        if (const json *value = json_fields::find(answer, key)) {
            text = jsonToText(*value).trimmed();
            // Stops at the first key found even if its text is blank: {"response": "", "reply":
            // "Hi"} gives no message.
            break;
        }
    }
    if (!text || text->isEmpty())
        return std::nullopt;
    // The mark's 2 characters count towards the limit: 9000 characters become at most 7998 plus
    // the mark.
    if (text->size() > kMaxAnswerChars)
        text = text_limits::cutToChars(*text, kMaxAnswerChars - kCutMark.size()) + kCutMark;
    return ChatMessage {*text, false, false, std::nullopt,
                        json_fields::readOptionalString(answer, "modelName")};
}

} // namespace kelvane
