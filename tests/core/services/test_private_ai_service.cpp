/*
 * Pins down how the AI service talks to its server and what it does when the server fails. Each
 * test prepares a route on the fake backend, makes one or more calls on the service and then
 * inspects the result, the recorded requests, the captured log or the stored user id file.
 * Failures come in two kinds: some fall back to built-in content silently, others do so with one
 * log line, and the data tables record which is which. The user id lives both in a static cache
 * and in a document, so the cache is cleared before each test to keep ids from leaking between
 * them.
 */
#include "core/services/private_ai_service.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::TestEnvironment;
using AI = KelvanePrivateAIService;

namespace {

const QString kChatPath = QStringLiteral("/api/ai/chat");
const QString kModelsPath = QStringLiteral("/api/ai/models");
// The text is matched as it stands, emoji and trailing space included, so rewording the service's
// message makes the tests that expect a log line fail.
const QString kChatLine =
    QStringLiteral("ℹ️ [Private AI] Falha na chamada da API remota, usando motor local: ");
const QString kModelsLine =
    QStringLiteral("ℹ️ [Private AI] Falha ao listar modelos remotos, usando lista embarcada: ");
// Headers the HTTP stack adds by itself; everything else the app set.
const QList<QByteArray> kTransportHeaders {
    "host", "content-length", "connection", "accept-encoding", "accept-language", "user-agent"};

// The first flag is isUser, the second isAlert. The service turns isUser into the history role, so
// this one is sent as "user" and assistantMessage() as "assistant".
ChatMessage userMessage(const QString &text)
{
    return {text, true, false, std::nullopt, std::nullopt};
}

ChatMessage assistantMessage(const QString &text)
{
    return {text, false, false, std::nullopt, std::nullopt};
}

} // namespace

class TestPrivateAiService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Declared after env and reset before it in cleanup(), so the environment is still there while
    // the backend is torn down.
    std::unique_ptr<FakeBackend> backend;

    // Sets the chat route, replacing an earlier setting; answerKeys() relies on that when it
    // switches from the 503 of localGreeting() to its own row. With silent set, no response ever
    // comes and the call runs into its time-out, whatever status and body say.
    void answerChat(int status, const QByteArray &body, bool silent = false)
    {
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.neverAnswer = silent;
        backend->setRoute("POST", kChatPath, response);
    }
    // The prompt is passed twice, as the last message of the conversation and as the prompt
    // argument, so it also turns up at the end of the history.
    ChatMessage ask(const QString &prompt)
    {
        return await(AI::generateResponse(
            {assistantMessage(QStringLiteral("Bem-vindo")), userMessage(prompt)},
            QStringLiteral("openai/gpt-4o"), prompt));
    }
    // The local engine's greeting, taken from a prompt without keywords.
    QString localGreeting()
    {
        // Leaves the 503 route in place and one request on record, so a caller has to set its own
        // route afterwards.
        answerChat(503, {});
        return ask(QStringLiteral("olá")).text;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        backend = std::make_unique<FakeBackend>();
        backend->installAsBackend();
        // The cache is static and would otherwise carry the id of the previous test into this one,
        // hiding whether the document is read or written.
        AI::_cachedAiUserId.clear();
    }
    void cleanup()
    {
        backend.reset();
        env.reset();
    }

    void answerKeys_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // empty: the local engine answered
        QTest::addColumn<QString>("label"); // empty: none
        QTest::addColumn<bool>("logged");

        // With all three keys present, "response" wins over "reply" and "text".
        QTest::newRow("response first")
            << 200 << QByteArray(R"({"response":"a","reply":"b","text":"c"})") << "a"
            << "" << false;
        QTest::newRow("reply trimmed, with model name")
            << 200 << QByteArray(R"({"reply":"  ok  ","modelName":"DeepSeek V3"})") << "ok"
            << "DeepSeek V3" << false;
        // A null counts as absent, so the search goes on to the next key and finds "x".
        QTest::newRow("null response, text")
            << 200 << QByteArray(R"({"response":null,"text":"x"})") << "x"
            << "" << false;
        // The answer text may be a number: 42 is turned into the string "42" instead of being
        // rejected.
        QTest::newRow("number as text") << 200 << QByteArray(R"({"text":42})") << "42"
                                        << "" << false;
        QTest::newRow("null model name")
            << 200 << QByteArray(R"({"response":"ok","modelName":null})") << "ok"
            << "" << false;
        // A blank string, unlike a null, ends the search: "later" under "reply" is not used, and
        // the local engine answers.
        QTest::newRow("blank response: local, silent")
            << 200 << QByteArray(R"({"response":"   ","reply":"later"})") << ""
            << "" << false;
        QTest::newRow("all null: local, silent")
            << 200 << QByteArray(R"({"response":null,"reply":null,"text":null})") << ""
            << "" << false;
        QTest::newRow("no answer key: local, silent")
            << 200 << QByteArray(R"({"answer":"x"})") << ""
            << "" << false;
        QTest::newRow("500: local, silent") << 500 << QByteArray(R"({"response":"x"})") << ""
                                            << "" << false;
        // The model name is held to a stricter rule than the text: a number there discards the
        // whole answer, although "response" is fine.
        QTest::newRow("model name a number: local, logged")
            << 200 << QByteArray(R"({"response":"ok","modelName":7})") << ""
            << "" << true;
        QTest::newRow("not JSON: local, logged") << 200 << QByteArray("ok") << ""
                                                 << "" << true;
        // Valid JSON, but without an object at the top there are no keys to look up, so it is
        // treated like a parse failure.
        QTest::newRow("array: local, logged") << 200 << QByteArray(R"(["ok"])") << ""
                                              << "" << true;
        // The empty body is the sign for a route that never answers, so a reply that arrives with
        // an empty body cannot be expressed in this table.
        QTest::newRow("time-out: local, logged") << 200 << QByteArray() << ""
                                                 << "" << true;
    }

    void answerKeys()
    {
        // Has to come before answerChat(), which replaces its route, and before the log capture,
        // so that only the call under test is counted.
        const QString greeting = localGreeting();
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, label);
        answerChat(status, body, body.isEmpty());
        engine::log::Capture log;

        // "olá" contains no keyword, so isAlert stays false in the rows where the local engine
        // answers as well.
        const ChatMessage answer = ask(QStringLiteral("olá"));

        QVERIFY(!answer.isUser);
        QVERIFY(!answer.isAlert);
        if (text.isEmpty()) {
            QCOMPARE(answer.text, greeting);
            // The local answer carries this label even though ask() requested openai/gpt-4o.
            QCOMPARE(answer.modelLabel, std::optional<QString>(QStringLiteral("Kelvane Free")));
        } else {
            QCOMPARE(answer.text, text);
            // Quick replies come with local answers only; a remote answer has none.
            QCOMPARE(answer.quickReplies, std::nullopt);
            QCOMPARE(answer.modelLabel,
                     label.isEmpty() ? std::nullopt : std::optional<QString>(label));
        }
        QFETCH(bool, logged);
        QCOMPARE(log.count(kChatLine), logged ? 1 : 0);
    }

    void requestBodyAndHistory()
    {
        answerChat(200, R"({"response":"ok"})");
        // Ten messages: the welcome, then m1 to m9 with odd numbers from the user and even ones
        // from the assistant. The last one, m9, is the prompt.
        QList<ChatMessage> conversation {assistantMessage(QStringLiteral("Bem-vindo"))};
        for (int i = 1; i < 10; ++i) {
            const QString text = QStringLiteral("m%1").arg(i);
            conversation << (i % 2 ? userMessage(text) : assistantMessage(text));
        }
        QCOMPARE(conversation.size(), 10);

        // The blanks and the newline around m9 must be gone in the request, which expects
        // "prompt":"m9".
        await(AI::generateResponse(conversation, QStringLiteral("deepseek/deepseek-r1"),
                                   QStringLiteral("  m9 \n")));

        const auto requests = backend->requestsTo(kChatPath);
        QCOMPARE(requests.size(), 1);
        // Read after the call, because the id is created while the request is being built; before
        // it the cache is empty.
        const QString userId = AI::_cachedAiUserId;
        // Compared byte for byte, so the order of the keys counts as well as their values. The
        // history holds six entries, the welcome and m1 to m5.
        QByteArray expected(R"({"prompt":"m9","model":"deepseek/deepseek-r1","userId":"ID",)"
                            R"("history":[{"role":"assistant","content":"Bem-vindo"},)"
                            R"({"role":"user","content":"m1"},{"role":"assistant","content":"m2"},)"
                            R"({"role":"user","content":"m3"},{"role":"assistant","content":"m4"},)"
                            R"({"role":"user","content":"m5"}]})");
        // The id differs from run to run, so the quoted placeholder is replaced by the quoted real
        // id. QByteArray::replace changes the array in place, hence expected is not const.
        QCOMPARE(requests[0].body, expected.replace("\"ID\"", '"' + userId.toUtf8() + '"'));
    }

    void shortConversationEndsWithThePrompt()
    {
        answerChat(200, R"({"response":"ok"})");
        ask(QStringLiteral("Oi"));
        const json body = parseJson(backend->requestsTo(kChatPath).at(0).body);
        // Both messages from ask() fit, so nothing is cut and the prompt is the second and last
        // entry.
        QCOMPARE(body["history"].size(), size_t(2));
        QCOMPARE(body["history"][1]["content"].get<std::string>(), std::string("Oi"));
        QCOMPARE(body["history"][1]["role"].get<std::string>(), std::string("user"));
    }

    void exactlyThreeHeaders()
    {
        answerChat(200, R"({"response":"ok"})");
        ask(QStringLiteral("Oi"));
        const auto request = backend->requestsTo(kChatPath).at(0);
        // Names are lowercased because header names are case-insensitive. Comparing the whole map
        // fails on an extra header just as on a missing one.
        QMap<QByteArray, QByteArray> appHeaders;
        for (const auto &[name, value] : request.headers) {
            if (!kTransportHeaders.contains(name.toLower()))
                appHeaders.insert(name.toLower(), value);
        }
        const QByteArray userId = AI::_cachedAiUserId.toUtf8();
        QCOMPARE(appHeaders,
                 (QMap<QByteArray, QByteArray> {{"content-type", "application/json"},
                                                {"x-privacy-mode", "zero-logging-ephemeral"},
                                                {"x-user-id", userId}}));
        // The id travels twice, in a header and in the body, and both must be the same.
        QCOMPARE(parseJson(request.body)["userId"].get<std::string>(), userId.toStdString());
    }

    void emptyPromptSendsNothing_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   \n\t ";
    }
    void emptyPromptSendsNothing()
    {
        QFETCH(QString, prompt);
        answerChat(200, R"({"response":"ok"})");
        const ChatMessage answer = ask(prompt);
        // The hint has no model label and no quick replies, which sets it apart from an answer of
        // the local engine.
        QCOMPARE(answer,
                 (ChatMessage {QStringLiteral("Por favor, digite sua dúvida ou mensagem."), false,
                               false, std::nullopt, std::nullopt}));
        QCOMPARE(backend->requests().size(), 0);
        // The check for an empty prompt comes before the user id is fetched, so not even the id
        // file is created.
        QVERIFY(!env->hasDocument(QStringLiteral("kelvane_ai_user_id.txt")));
    }

    void userIdIsMadeOnceAndKept()
    {
        const QString id = await(AI::getUserId());
        // "usr_", 13 digits, "_" and a six-digit number without a leading zero, so from 100000 to
        // 999999.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^usr_\\d{13}_[1-9]\\d{5}$")).match(id).hasMatch(),
            qPrintable(id));
        QCOMPARE(env->readDocument(QStringLiteral("kelvane_ai_user_id.txt")), id.toUtf8());
        // Once cached, the id is not read from the document again, so the changed file has no
        // effect until the cache is cleared.
        env->writeDocument(QStringLiteral("kelvane_ai_user_id.txt"), "other");
        QCOMPARE(await(AI::getUserId()), id);
        // A new process reads the stored one, trimmed.
        AI::_cachedAiUserId.clear();
        env->writeDocument(QStringLiteral("kelvane_ai_user_id.txt"),
                           " usr_1700000000000_123456 \n");
        QCOMPARE(await(AI::getUserId()), QStringLiteral("usr_1700000000000_123456"));
    }

    void userIdFallsBackWithoutDocuments()
    {
        // Without a documents folder an id is still produced, and the second call returns the same
        // one, so it is kept in memory even when it cannot be stored.
        servicetest::makeDocumentsUnavailable(*env);
        const QString id = await(AI::getUserId());
        QVERIFY2(
            QRegularExpression(QStringLiteral("^usr_\\d{13}_[1-9]\\d{5}$")).match(id).hasMatch(),
            qPrintable(id));
        QCOMPARE(await(AI::getUserId()), id);
    }

    // A stored id that would carry a header of its own is not used: the request carries a fresh
    // id, and the backend sees no header the app did not set.
    void storedIdWithLineBreaksInjectsNoHeader()
    {
        // The value begins like a valid id, and trimming would not help because the line break
        // sits in the middle. The stored text has to be checked as a whole.
        env->writeDocument(QStringLiteral("kelvane_ai_user_id.txt"),
                           "usr_1700000000000_123456\r\nX-Injected: yes");
        answerChat(200, R"({"response":"ok"})");
        QCOMPARE(ask(QStringLiteral("Oi")).text, QStringLiteral("ok"));
        const auto request = backend->requestsTo(kChatPath).at(0);
        QVERIFY(request.header("X-Injected").isEmpty());
        const QByteArray sent = request.header("X-User-Id");
        QVERIFY2(QRegularExpression(QStringLiteral("^usr_\\d{13}_[1-9]\\d{5}$"))
                     .match(QString::fromLatin1(sent))
                     .hasMatch(),
                 sent.constData());
        // The fresh id also overwrites the rejected one on disk, so the next start reads a usable
        // value.
        QCOMPARE(env->readDocument(QStringLiteral("kelvane_ai_user_id.txt")), sent);
    }

    void models_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids"); // null: the built-in list
        QTest::addColumn<bool>("logged");
        // An empty list from the server is a valid answer and must not bring in the built-in one.
        // Since an empty ids column already means built in, a list holding one empty string marks
        // this case.
        QTest::newRow("empty list")
            << 200 << QByteArray(R"({"models":[]})") << QStringList {""} << false;
        QTest::newRow("server order") << 200 << QByteArray(R"({"models":[{"id":"b"},{"id":"a"}]})")
                                      << QStringList {"b", "a"} << false;
        // A wrong type for "models" itself is silent, while a wrong type inside the array, as in
        // the rows further down, is logged.
        QTest::newRow("not an array: built in, silent")
            << 200 << QByteArray(R"({"models":"x"})") << QStringList() << false;
        QTest::newRow("no key: built in, silent")
            << 200 << QByteArray("{}") << QStringList() << false;
        QTest::newRow("500: built in, silent")
            << 500 << QByteArray(R"({"models":[]})") << QStringList() << false;
        QTest::newRow("element not an object: logged")
            << 200 << QByteArray(R"({"models":[5]})") << QStringList() << true;
        // One bad field rejects the whole list: model "a" is not kept, and the built-in list is
        // returned.
        QTest::newRow("wrong field type: logged")
            << 200 << QByteArray(R"({"models":[{"id":"a","isFree":"yes"}]})") << QStringList()
            << true;
        QTest::newRow("not JSON: logged") << 200 << QByteArray("[") << QStringList() << true;
        QTest::newRow("time-out: logged") << 200 << QByteArray() << QStringList() << true;
    }

    void models()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        FakeResponse response;
        response.status = status;
        response.body = body;
        // As in the chat table, an empty body means that the server never answers.
        response.neverAnswer = body.isEmpty();
        backend->setRoute("GET", kModelsPath, response);
        engine::log::Capture log;

        const QList<AiModel> models = await(AI::getAvailableModels());

        if (ids.isEmpty()) {
            QCOMPARE(models, AI::defaultModels());
        } else {
            QStringList got;
            for (const AiModel &model : models)
                got << model.id;
            // Turns the marker back into the empty list it stands for, so got must be empty too.
            if (ids == QStringList {""})
                ids.clear();
            QCOMPARE(got, ids);
        }
        QFETCH(bool, logged);
        QCOMPARE(log.count(kModelsLine), logged ? 1 : 0);
        // The request is on record even in the time-out row, so the header checks hold for every
        // row. This GET has no body and must not declare a content type.
        const auto request = backend->requestsTo(kModelsPath).at(0);
        QVERIFY(!request.hasHeader("X-API-Key"));
        QVERIFY(!request.hasHeader("Content-Type"));
    }

    void modelDefaults()
    {
        const AiModel model = AiModel::fromJson(parseJson("{}"));
        // Missing keys take these defaults. isFree defaults to false even though the id defaults
        // to "free"; the built-in "free" entry sets it to true explicitly.
        QCOMPARE(model,
                 (AiModel {"free", "Kelvane Free", "Kelvane", "", "Gratuito", false, "#00d26a"}));
        const AiModel partial =
            AiModel::fromJson(parseJson(R"({"id":"x","isFree":true,"extra":1})"));
        QCOMPARE(partial.name, QStringLiteral("Kelvane Free"));
        QCOMPARE(partial.colorHex, QStringLiteral("#00d26a"));
        QVERIFY(partial.isFree);
        // Missing and mistyped keys differ: the first gets a default, the second throws. Unknown
        // keys such as "extra" above are ignored.
        QVERIFY_THROWS_EXCEPTION(engine::TypeError, AiModel::fromJson(parseJson(R"({"name":5})")));
    }

    void builtInModels()
    {
        // Spelled out in full because models() compares its fallback with defaultModels() itself
        // and would not notice a change there. Order and every field count, and "free" is the only
        // entry with isFree set.
        const QList<AiModel> expected {
            {"free", "Kelvane Free", "Kelvane", "Rápido, gratuito e com zero registros garantidos.",
             "Gratuito", true, "#00d26a"},
            {"deepseek/deepseek-chat", "DeepSeek V3", "DeepSeek",
             "Velocidade extrema, excelente em lógica e custo ultra-baixo.", "Econômico", false,
             "#1e88e5"},
            {"google/gemini-2.5-flash", "Gemini 2.5 Flash", "Google",
             "Nova geração do Gemini: multimodal rápido, contextualização massiva.", "Mais Recente",
             false, "#4285f4"},
            {"google/gemini-2.5-pro", "Gemini 2.5 Pro", "Google",
             "O modelo mais inteligente e avançado do Google para tarefas complexas.", "Google Top",
             false, "#ea4335"},
            {"openai/gpt-4o-mini", "ChatGPT 4o-mini", "OpenAI",
             "O modelo de entrada da OpenAI, rápido e versátil.", "Equilibrado", false, "#10a37f"},
            {"openai/gpt-4o", "ChatGPT 4o", "OpenAI",
             "O modelo de referência da OpenAI com raciocínio amplo.", "Popular", false, "#00a67e"},
            {"openai/o3-mini", "OpenAI o3-mini", "OpenAI",
             "Nova família de raciocínio passo-a-passo avançado para lógica e exatas.",
             "Nova Geração", false, "#059669"},
            {"anthropic/claude-sonnet-4.5", "Claude 3.7 Sonnet", "Anthropic",
             "O modelo mais recente e poderoso da Anthropic com escrita impecável.", "Mais Recente",
             false, "#d97706"},
            {"deepseek/deepseek-r1", "DeepSeek R1", "DeepSeek",
             "Modelo de raciocínio profundo passo-a-passo (Chain-of-Thought).", "Raciocínio", false,
             "#3949ab"},
            {"moonshotai/kimi-k1.5", "Kimi K1.5", "Moonshot",
             "Capacidade incrível de síntese de documentos e contexto longo.", "Pesquisa", false,
             "#8e24aa"},
            {"x-ai/grok-2", "xAI Grok 2", "xAI", "A IA de Taviro: direta, sem filtros e conectada.",
             "Direto", false, "#ffffff"},
        };
        QCOMPARE(AI::defaultModels(), expected);
    }
};

// Only a QCoreApplication is created, which provides the event loop without a display.
QTEST_GUILESS_MAIN(TestPrivateAiService)
#include "test_private_ai_service.moc"
