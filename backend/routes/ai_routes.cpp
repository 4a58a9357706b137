/*
 * Answers the AI endpoints of the development backend: a list of the models it knows, and a chat
 * that checks its input in steps and returns at the first failure. A malformed request gets a 400,
 * a model id that findAiModel does not find gets a 404. Nothing is kept between requests, so the
 * conversation so far has to come along as "history".
 */
#include "backend/data/ai_models.h"
#include "backend/json_body.h"
#include "backend/routes/routes.h"

namespace devbackend {

namespace {
// Plays two parts in chat: the model used when the request names none, and the one whose answer is
// null.
constexpr char DefaultModelId[] = "free";

nlohmann::ordered_json modelJson(const AiModelData &model)
{
    return {
        {"id", model.id.toStdString()},
        {"name", model.name.toStdString()},
        {"provider", model.provider.toStdString()},
        {"description", model.description.toStdString()},
        {"badge", model.badge.toStdString()},
        {"isFree", model.isFree},
        {"colorHex", model.colorHex.toStdString()},
    };
}

Reply models(const Request &)
{
    auto list = nlohmann::ordered_json::array();
    for (const AiModelData &model : aiModels())
        list.push_back(modelJson(model));
    return jsonReply(200, nlohmann::ordered_json {{"models", list}});
}

// No model runs here: the answer restates the prompt so the app's chat flow can be tried.
QString developmentAnswer(const QString &prompt, const AiModelData &model, size_t historyLength)
{
    return QStringLiteral("(%1, backend de desenvolvimento) Você escreveu: \"%2\". "
                          "Histórico recebido: %3 mensagem(ns).")
        .arg(model.name, prompt)
        .arg(historyLength);
}

Reply chat(const Request &request)
{
    if (request.header("X-User-Id").trimmed().isEmpty())
        return errorReply(400, QStringLiteral("Missing X-User-Id header"));
    const auto body = parseObject(request.body);
    if (!body)
        return errorReply(400, QStringLiteral("Body must be a JSON object"));
    const auto prompt = stringMember(*body, "prompt");
    // A prompt of spaces alone counts as missing. An accepted one is trimmed before it is
    // restated, so "  oi " comes back as "oi".
    if (!prompt || prompt->trimmed().isEmpty())
        return errorReply(400, QStringLiteral("Missing prompt"));
    // Leaving "model" out selects the default, but a value that cannot be read as text is refused,
    // so a malformed choice is not silently replaced.
    const auto modelId = isMissing(*body, "model")
        ? std::optional<QString>(QLatin1String(DefaultModelId))
        : stringMember(*body, "model");
    if (!modelId)
        return errorReply(400, QStringLiteral("model must be a text"));
    const auto model = findAiModel(*modelId);
    if (!model)
        return errorReply(404, QStringLiteral("Unknown model"));
    size_t historyLength = 0;
    if (!isMissing(*body, "history")) {
        // at() throws on an absent key, so it must stay behind the isMissing check. Only the
        // length counts: a history of two entries gives 2, whatever they contain.
        const auto &history = body->at("history");
        if (!history.is_array())
            return errorReply(400, QStringLiteral("history must be an array"));
        historyLength = history.size();
    }

    // The house model has no hosted counterpart here: an answer without text lets the app's own
    // engine answer, as it does whenever the backend has nothing to say. The hosted models
    // restate the prompt, so the round trip can be seen.
    const nlohmann::ordered_json answer = model->id == QLatin1String(DefaultModelId)
        ? nlohmann::ordered_json(nullptr)
        : nlohmann::ordered_json(
              developmentAnswer(prompt->trimmed(), *model, historyLength).toStdString());
    const QByteArray privacyMode = request.header("X-Privacy-Mode");
    // The privacy header is only echoed, with "standard" in place of an empty value.
    return jsonReply(
        200,
        nlohmann::ordered_json {
            {"response", answer},
            {"modelName", model->name.toStdString()},
            {"model", model->id.toStdString()},
            {"privacyMode",
             privacyMode.isEmpty() ? std::string("standard") : privacyMode.toStdString()},
        });
}
} // namespace

void addAiRoutes(Router &router)
{
    router.add("GET", QStringLiteral("/api/ai/models"), models);
    router.add("POST", QStringLiteral("/api/ai/chat"), chat);
}

} // namespace devbackend
