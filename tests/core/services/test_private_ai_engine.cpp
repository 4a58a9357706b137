/*
 * Checks the answers the AI service composes by itself when the chat endpoint gives no usable one:
 * a diagnostic text for prompts containing a security keyword, a general greeting for the rest.
 * Every prompt goes through the public generateResponse call, and the fake backend is set up to
 * fail so that control reaches the local engine. The expected texts and quick replies are
 * constants compared whole, so a change of wording, spacing or order in the service has to be
 * repeated here. The user id cache is static and outlives a test, which is why it is reset along
 * with the backend.
 */
#include "core/services/private_ai_service.h"
#include "engine/debug_log.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QTest>
#include <memory>

using namespace kelvane;
using testsupport::await;
using testsupport::FakeBackend;
using testsupport::TestEnvironment;
using AI = KelvanePrivateAIService;

namespace {

// Has to equal the path the service posts to, because the prepared responses are attached to it.
const QString kChatPath = QStringLiteral("/api/ai/chat");

// The two local answers, written out whole.
const QString kDiagnostic = QStringLiteral(
    "🛡️ **Diagnóstico de Segurança do Dispositivo & Android:**\n"
    "\n"
    "Se você suspeita de modificações no sistema, apps espiões rodando em segundo plano ou "
    "bloqueios em ajustes, siga este protocolo de verificação:\n"
    "\n"
    "1\uFE0F\u20E3 **Verificação de Certificação Oficial (Google Play Protect):**\n"
    "• Abra a **Google Play Store** > Toque na sua foto no topo > **Play Protect** > Toque no "
    "ícone de engrenagem.\n"
    "• Role até o final: deve constar *\"Dispositivo certificado\"*. Se constar *\"Não "
    "certificado\"*, a ROM do aparelho foi alterada por terceiros.\n"
    "\n"
    "2\uFE0F\u20E3 **Detecção de Apps Espiões / Administradores Ocultos:**\n"
    "• Acesse **Configurações do Android > Segurança > Apps do administrador do dispositivo** "
    "(ou *Acesso especial de apps*).\n"
    "• Desative qualquer aplicativo desconhecido que tenha permissão de administração.\n"
    "\n"
    "3\uFE0F\u20E3 **Auditoria de Permissões de Acessibilidade (Usado por Malwares):**\n"
    "• Vá em **Configurações > Acessibilidade**.\n"
    "• Verifique se há algum serviço ativado em *\"Apps instalados\"*. Cavalos de troia "
    "bancários usam a acessibilidade para controlar toques e ajustes em segundo plano. Desative "
    "imediatamente o que não reconhecer.\n"
    "\n"
    "4\uFE0F\u20E3 **Teste no Modo de Segurança (Safe Mode):**\n"
    "• Segure o botão Liga/Desliga, pressione e segure a opção \"Desligar\" na tela até surgir "
    "**\"Reiniciar em Modo de Segurança\"**.\n"
    "• No Modo de Segurança, todos os apps de terceiros são congelados. Se o aparelho voltar a "
    "funcionar normalmente, o problema é um app malicioso instalado.\n"
    "\n"
    "5\uFE0F\u20E3 **Como a Kelvane VPN te protege:**\n"
    "• Ao ligar a **Kelvane VPN**, qualquer tentativa de malware ou app em segundo plano de "
    "enviar dados para servidores externos é **criptografada e barrada pelo DNS Shield**, "
    "neutralizando a espionagem.");

// Expected when no keyword matches. The blank lines between the paragraphs take part in the
// comparison too.
const QString kGeneral = QStringLiteral(
    "Olá! Sou a **Kelvane Private AI**, sua inteligência artificial completa, livre e 100% "
    "confidencial.\n"
    "\n"
    "🔒 **Privacidade Total:** Todas as mensagens são deletadas automaticamente após você "
    "fechar o chat. Nada fica salvo em registros ou servidores.\n"
    "\n"
    "Você pode me perguntar o que quiser com total liberdade:\n"
    "• Criar ideias, planejar projetos ou redigir textos e e-mails\n"
    "• Tirar dúvidas gerais, resolver cálculos ou programar\n"
    "• Dicas de segurança, proteção de dados e privacidade online\n"
    "\n"
    "Como posso te ajudar agora?");

const QStringList kDiagnosticReplies {QStringLiteral("Como verificar vazamento de IP?"),
                                      QStringLiteral("O que é o DNS Shield?"),
                                      QStringLiteral("Auditar permissões de privacidade")};
// U+FE0F is an invisible variation selector asking for the emoji form of the sign before it.
// Spelled as an escape, it cannot get lost unnoticed in an edit.
const QStringList kGeneralReplies {QStringLiteral("💡 Criar ideias de negócios"),
                                   QStringLiteral("✍\uFE0F Escrever um texto ou e-mail"),
                                   QStringLiteral("🛡\uFE0F Dicas de privacidade online")};

} // namespace

class TestPrivateAiEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeBackend> backend;

    // Asks with a one-message conversation. The answer is local only because the route fails: with
    // a 200 and a valid body set, the same call would return the remote text.
    ChatMessage localAnswer(const QString &prompt)
    {
        const ChatMessage user {prompt, true, false, std::nullopt, std::nullopt};
        return await(AI::generateResponse({user}, QStringLiteral("free"), prompt));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each row of keywords_data(), so
    // rows share no environment, backend or cached id.
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        backend = std::make_unique<FakeBackend>();
        backend->installAsBackend();
        // A 500 hands every prompt to the local engine without a log line.
        backend->setJson("POST", kChatPath, R"({"response":"remote"})", 500);
        AI::_cachedAiUserId.clear();
    }
    void cleanup()
    {
        // Reverse order of init(): the environment outlives the backend that was created after it.
        backend.reset();
        env.reset();
    }

    void keywords_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("alert");
        QTest::newRow("vírus with accent") << "Meu celular tem vírus?" << true;
        QTest::newRow("virus without accent") << "virus" << true;
        QTest::newRow("capital accented letters") << "VÍRUS NO PC" << true;
        QTest::newRow("Google in capitals") << "O GOOGLE me avisou" << true;
        // Keywords match inside longer words as well: "reajustes" contains "ajustes", and that is
        // enough to raise the alert.
        QTest::newRow("substring of a longer word") << "reajustes do plano" << true;
        QTest::newRow("espião capitalised") << "Tem um Espião aqui" << true;
        QTest::newRow("espiao plain") << "app espiao" << true;
        QTest::newRow("segundo plano") << "roda em segundo plano" << true;
        QTest::newRow("fábrica") << "Restaurar de FÁBRICA" << true;
        QTest::newRow("stalkerware") << "StalkerWare" << true;
        QTest::newRow("bloqueia") << "ele bloqueia tudo" << true;
        QTest::newRow("malware") << "MalWare?" << true;
        QTest::newRow("falso") << "alarme falso" << true;
        QTest::newRow("greeting") << "olá" << false;
        // Two spaces between the words break the match, while "roda em segundo plano" above
        // matches. Whitespace is not collapsed before the search.
        QTest::newRow("split keyword") << "segundo  plano" << false;
        // Case is folded but accents are not: "FÁBRICA" matches and "fabrica" does not. "virus"
        // and "espiao" match without accents only because those spellings are accepted in their
        // own right.
        QTest::newRow("fabrica without accent") << "fabrica" << false;
    }

    void keywords()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, alert);
        const ChatMessage answer = localAnswer(prompt);
        QCOMPARE(answer.isAlert, alert);
        // The alert flag and the text have to change together, so one column decides the flag, the
        // text and the quick replies.
        QCOMPARE(answer.text, alert ? kDiagnostic : kGeneral);
        QCOMPARE(answer.quickReplies,
                 std::optional<QStringList>(alert ? kDiagnosticReplies : kGeneralReplies));
        QCOMPARE(answer.modelLabel, std::optional<QString>(QStringLiteral("Kelvane Free")));
        QVERIFY(!answer.isUser);
    }

    void diagnosticShape()
    {
        const QString text = localAnswer(QStringLiteral("malware")).text;
        // Six separators split seven paragraphs: the title, the introduction and five numbered
        // steps. QString::count also counts overlapping matches, so one newline too many would
        // give 7.
        QCOMPARE(text.count(QStringLiteral("\n\n")), 6); // seven paragraphs
        for (QChar digit : {u'1', u'2', u'3', u'4', u'5'}) {
            // A keycap emoji is three code points: the digit, the variation selector U+FE0F and
            // the enclosing keycap U+20E3. Requiring a blank line before it and " **" after it
            // ties each one to the start of a step heading.
            const QString keycap = QString(digit) + QChar(0xFE0F) + QChar(0x20E3);
            QVERIFY2(text.contains(QStringLiteral("\n\n") + keycap + QStringLiteral(" **")),
                     qPrintable(keycap));
        }
    }

    void failedCallsAnswerLocallyToo()
    {
        backend->setJson("POST", kChatPath, "{", 200); // not JSON: logged
        // Must exist before the call, since it is there to catch the line logged while the answer
        // is being made. Unlike the 500 from init(), a 200 with a broken body leaves exactly one
        // such line.
        engine::log::Capture log;
        const ChatMessage answer = localAnswer(QStringLiteral("google"));
        QCOMPARE(answer.text, kDiagnostic);
        QCOMPARE(log.count(QStringLiteral(
                     "ℹ️ [Private AI] Falha na chamada da API remota, usando motor local: ")),
                 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPrivateAiEngine)
#include "test_private_ai_engine.moc"
