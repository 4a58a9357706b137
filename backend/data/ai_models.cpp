/*
 * Holds the fixed catalog of chat models and looks entries up by id. The list is built on the
 * first call and lives until the program ends, so references to it stay valid. The lookup walks
 * that same list, which means a model added there can be found without further changes. Display
 * texts are in Portuguese, as the app shows them.
 */
#include "backend/data/ai_models.h"

namespace devbackend {

const std::vector<AiModelData> &aiModels()
{
    // Entries are filled by position: id, name, provider, description, badge, isFree, colorHex.
    // Six of the seven are strings, so two swapped values still compile and only show up as wrong
    // data. The order of the entries is the order callers see. Just the first entry has isFree
    // set.
    static const std::vector<AiModelData> models {
        {QStringLiteral("free"), QStringLiteral("Kelvane Free"), QStringLiteral("Kelvane"),
         QStringLiteral("Rápido, gratuito e com zero registros garantidos."),
         QStringLiteral("Gratuito"), true, QStringLiteral("#00d26a")},
        {QStringLiteral("deepseek/deepseek-chat"), QStringLiteral("DeepSeek V3"),
         QStringLiteral("DeepSeek"),
         QStringLiteral("Velocidade extrema, excelente em lógica e custo ultra-baixo."),
         QStringLiteral("Econômico"), false, QStringLiteral("#1e88e5")},
        {QStringLiteral("google/gemini-2.5-flash"), QStringLiteral("Gemini 2.5 Flash"),
         QStringLiteral("Google"),
         QStringLiteral("Nova geração do Gemini: multimodal rápido, contextualização massiva."),
         QStringLiteral("Mais Recente"), false, QStringLiteral("#4285f4")},
        {QStringLiteral("google/gemini-2.5-pro"), QStringLiteral("Gemini 2.5 Pro"),
         QStringLiteral("Google"),
         QStringLiteral("O modelo mais inteligente e avançado do Google para tarefas complexas."),
         QStringLiteral("Google Top"), false, QStringLiteral("#ea4335")},
        {QStringLiteral("openai/gpt-4o-mini"), QStringLiteral("ChatGPT 4o-mini"),
         QStringLiteral("OpenAI"),
         QStringLiteral("O modelo de entrada da OpenAI, rápido e versátil."),
         QStringLiteral("Equilibrado"), false, QStringLiteral("#10a37f")},
        {QStringLiteral("openai/gpt-4o"), QStringLiteral("ChatGPT 4o"), QStringLiteral("OpenAI"),
         QStringLiteral("O modelo de referência da OpenAI com raciocínio amplo."),
         QStringLiteral("Popular"), false, QStringLiteral("#00a67e")},
        {QStringLiteral("openai/o3-mini"), QStringLiteral("OpenAI o3-mini"),
         QStringLiteral("OpenAI"),
         QStringLiteral("Nova família de raciocínio passo-a-passo avançado para lógica e exatas."),
         QStringLiteral("Nova Geração"), false, QStringLiteral("#059669")},
        {QStringLiteral("anthropic/claude-sonnet-4.5"), QStringLiteral("Claude 3.7 Sonnet"),
         QStringLiteral("Anthropic"),
         QStringLiteral("O modelo mais recente e poderoso da Anthropic com escrita impecável."),
         QStringLiteral("Mais Recente"), false, QStringLiteral("#d97706")},
        {QStringLiteral("deepseek/deepseek-r1"), QStringLiteral("DeepSeek R1"),
         QStringLiteral("DeepSeek"),
         QStringLiteral("Modelo de raciocínio profundo passo-a-passo (Chain-of-Thought)."),
         QStringLiteral("Raciocínio"), false, QStringLiteral("#3949ab")},
        {QStringLiteral("moonshotai/kimi-k1.5"), QStringLiteral("Kimi K1.5"),
         QStringLiteral("Moonshot"),
         QStringLiteral("Capacidade incrível de síntese de documentos e contexto longo."),
         QStringLiteral("Pesquisa"), false, QStringLiteral("#8e24aa")},
        {QStringLiteral("x-ai/grok-2"), QStringLiteral("xAI Grok 2"), QStringLiteral("xAI"),
         QStringLiteral("A IA de Taviro: direta, sem filtros e conectada."),
         QStringLiteral("Direto"), false, QStringLiteral("#ffffff")},
    };
    return models;
}

// Compares the whole id, including letter case and the provider prefix: "openai/gpt-4o" does not
// match "openai/gpt-4o-mini", and "gpt-4o" alone matches nothing. The result is a copy, so
// changing it leaves the catalog as it was. An empty or unknown id gives no value, which callers
// must check before use.
std::optional<AiModelData> findAiModel(const QString &id)
{
    for (const AiModelData &model : aiModels()) {
        if (model.id == id)
            return model;
    }
    return std::nullopt;
}

} // namespace devbackend
