/*
 * Lists the chat's models and answers prompts through the backend, with built-in substitutes for
 * when that does not work out. In both calls a usable answer returns from inside the try block; a
 * refused status, an answer that yields no result or an exception leads on to the line after it,
 * which gives the built-in list or the local engine's answer. Only the exception is logged.
 * generateResponse first trims and limits the prompt, then gets the user id, which the chat
 * request needs.
 */
#include "core/services/private_ai_service.h"

#include "core/app/backend_client.h"
#include "core/app/identities.h"
#include "core/app/text_limits.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <optional>

namespace kelvane {
namespace {

const QString kPrivateAiServiceTag = QStringLiteral("Private AI");
const QString kModelsFallbackLine =
    QStringLiteral("Falha ao listar modelos remotos, usando lista embarcada: ");
const QString kChatFallbackLine =
    QStringLiteral("Falha na chamada da API remota, usando motor local: ");
const QString kEmptyPromptAnswer = QStringLiteral("Por favor, digite sua dúvida ou mensagem.");
constexpr qsizetype kHistoryLength = 6;

// Fills AiModel by position, so the order here has to follow the order of its fields.
AiModel model(const char *id, const char *name, const char *provider, QString description,
              QString badge, bool isFree, const char *color)
{
    return {QString::fromUtf8(id),     QString::fromUtf8(name), QString::fromUtf8(provider),
            std::move(description),    std::move(badge),        isFree,
            QString::fromLatin1(color)};
}

QList<AiModel> buildDefaultModels()
{
    return {
        model("free", "Kelvane Free", "Kelvane",
              QStringLiteral("Rápido, gratuito e com zero registros garantidos."),
              QStringLiteral("Gratuito"), true, "#00d26a"),
        model("deepseek/deepseek-chat", "DeepSeek V3", "DeepSeek",
              QStringLiteral("Velocidade extrema, excelente em lógica e custo ultra-baixo."),
              QStringLiteral("Econômico"), false, "#1e88e5"),
        model(
            "google/gemini-2.5-flash", "Gemini 2.5 Flash", "Google",
            QStringLiteral("Nova geração do Gemini: multimodal rápido, contextualização massiva."),
            QStringLiteral("Mais Recente"), false, "#4285f4"),
        model("google/gemini-2.5-pro", "Gemini 2.5 Pro", "Google",
              QStringLiteral(
                  "O modelo mais inteligente e avançado do Google para tarefas complexas."),
              QStringLiteral("Google Top"), false, "#ea4335"),
        model("openai/gpt-4o-mini", "ChatGPT 4o-mini", "OpenAI",
              QStringLiteral("O modelo de entrada da OpenAI, rápido e versátil."),
              QStringLiteral("Equilibrado"), false, "#10a37f"),
        model("openai/gpt-4o", "ChatGPT 4o", "OpenAI",
              QStringLiteral("O modelo de referência da OpenAI com raciocínio amplo."),
              QStringLiteral("Popular"), false, "#00a67e"),
        model("openai/o3-mini", "OpenAI o3-mini", "OpenAI",
              QStringLiteral(
                  "Nova família de raciocínio passo-a-passo avançado para lógica e exatas."),
              QStringLiteral("Nova Geração"), false, "#059669"),
        // The identifier and the display name differ on purpose; both are used as written.
        model(
            "anthropic/claude-sonnet-4.5", "Claude 3.7 Sonnet", "Anthropic",
            QStringLiteral("O modelo mais recente e poderoso da Anthropic com escrita impecável."),
            QStringLiteral("Mais Recente"), false, "#d97706"),
        model("deepseek/deepseek-r1", "DeepSeek R1", "DeepSeek",
              QStringLiteral("Modelo de raciocínio profundo passo-a-passo (Chain-of-Thought)."),
              QStringLiteral("Raciocínio"), false, "#3949ab"),
        model("moonshotai/kimi-k1.5", "Kimi K1.5", "Moonshot",
              QStringLiteral("Capacidade incrível de síntese de documentos e contexto longo."),
              QStringLiteral("Pesquisa"), false, "#8e24aa"),
        model("x-ai/grok-2", "xAI Grok 2", "xAI",
              QStringLiteral("A IA de Taviro: direta, sem filtros e conectada."),
              QStringLiteral("Direto"), false, "#ffffff"),
    };
}

BackendRequest chatRequest(const QList<ChatMessage> &conversation, const QString &modelId,
                           const QString &prompt, const QString &userId)
{
    // The start of the conversation (the welcome message first), not its end.
    json history = json::array();
    // mid stops at the end of a shorter list, and an empty conversation sends an empty array. With
    // nine messages, the first to sixth are sent and the newest travels in "prompt" alone; with
    // four, the newest is in both.
    for (const ChatMessage &message : conversation.mid(0, kHistoryLength)) {
        // The JSON library expects UTF-8, which toStdString produces. The prompt was cut to its
        // limit by the caller; the history texts go as they are.
        history.push_back({{"role", message.isUser ? "user" : "assistant"},
                           {"content", message.text.toStdString()}});
    }
    json body {{"prompt", prompt.toStdString()},
               {"model", modelId.toStdString()},
               {"userId", userId.toStdString()},
               {"history", std::move(history)}};
    // The user id goes twice: inside the body and beside it in the request.
    return {Endpoint::AiChat, std::move(body), userId, kPrivateAiServiceTag};
}

} // namespace

QString KelvanePrivateAIService::_cachedAiUserId;

const QList<AiModel> &KelvanePrivateAIService::defaultModels()
{
    // Built on the first call and shared by later ones; getAvailableModels hands out a copy.
    static const QList<AiModel> models = buildDefaultModels();
    return models;
}

QCoro::Task<QList<AiModel>> KelvanePrivateAIService::getAvailableModels()
{
    try {
        // Named, not a temporary: g++ 12 mishandles non-trivial temporaries around co_await.
        const BackendRequest request {Endpoint::AiModels, std::nullopt, {}, kPrivateAiServiceTag};
        const HttpResponse response = co_await BackendClient::send(request);
        if (response.ok()) {
            // An empty optional is no error here: control leaves the try block and reaches the
            // built-in list, without a log line.
            if (auto models = AiModel::listFromAnswer(BackendClient::decodeObject(response.body)))
                co_return std::move(*models);
        }
    } catch (const std::exception &e) {
        engine::log::line(engine::log::kFallback, kPrivateAiServiceTag,
                          kModelsFallbackLine + engine::describeError(e));
    }
    co_return defaultModels();
}

// The parameters are taken by value because the coroutine suspends: references to a caller's
// temporaries could dangle by the time it resumes.
QCoro::Task<ChatMessage> KelvanePrivateAIService::generateResponse(QList<ChatMessage> conversation,
                                                                   QString modelId, QString prompt)
{
    // Trimmed twice: leading spaces must not use up the limit, and a cut that falls just after a
    // space leaves that space at the end.
    const QString trimmed =
        text_limits::cutToChars(prompt.trimmed(), ChatMessage::kMaxPromptChars).trimmed();
    // Answered before the user id is fetched, so a blank prompt sends no chat request.
    if (trimmed.isEmpty())
        co_return ChatMessage {kEmptyPromptAnswer, false, false, std::nullopt, std::nullopt};

    // Awaited outside the try block, so an exception from here would reach the caller instead of
    // leading to the local engine; this call relies on getUserId not raising.
    const QString userId = co_await getUserId();
    try {
        // Named, not a temporary: g++ 12 mishandles non-trivial temporaries around co_await.
        const BackendRequest request = chatRequest(conversation, modelId, trimmed, userId);
        const HttpResponse response = co_await BackendClient::send(request);
        if (response.ok()) {
            if (auto answer = ChatMessage::fromAnswer(BackendClient::decodeObject(response.body)))
                co_return std::move(*answer);
        }
    } catch (const std::exception &e) {
        engine::log::line(engine::log::kFallback, kPrivateAiServiceTag,
                          kChatFallbackLine + engine::describeError(e));
    }
    // Uses only the trimmed prompt; the chosen model and the conversation have no influence, and
    // the answer carries the local engine's label.
    co_return _processWithSecurityEngine(trimmed);
}

QCoro::Task<QString> KelvanePrivateAIService::getUserId()
{
    co_return co_await identities::loadOrCreate(_cachedAiUserId, identities::Kind::AiUserId);
}

} // namespace kelvane
