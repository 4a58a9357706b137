// The Private AI chat page: its fresh state, which sends it takes and which it ignores, the
// message rows, the model list arriving in the background, the model selector, clearing, and a
// new conversation on every visit of the tab.
#include "core/screens/main_navigation_screen.h"
#include "core/screens/navigation_bar.h"
#include "core/screens/private_ai/chat_bubble.h"
#include "core/screens/private_ai/chat_content.h"
#include "core/screens/private_ai/chat_footer.h"
#include "core/screens/private_ai/chat_header.h"
#include "core/screens/private_ai/chat_input_bar.h"
#include "core/screens/private_ai/message_list.h"
#include "core/screens/private_ai/message_row.h"
#include "core/screens/private_ai/model_chip.h"
#include "core/screens/private_ai/model_selector_sheet.h"
#include "core/screens/private_ai/private_ai_screen.h"
#include "core/screens/private_ai/quick_reply_chip.h"
#include "core/services/private_ai_service.h"
#include "engine/ui/chip.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/modal.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/theme.h"
#include "tests/core/vpn/connection_rig.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace kelvane;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::waitUntil;
namespace palette = engine::ui::palette;

namespace {

// Both paths are used to script answers. The chat path also filters the recorded requests, so a
// test reads back exactly the route it scripted.
const QString kChatPath = QStringLiteral("/api/ai/chat");
const QString kModelsPath = QStringLiteral("/api/ai/models");
// The order counts: the welcome row's chips are compared with this list as a whole, and
// chipsSendTheirTextUnchanged() pairs the chip at index 1 with the entry at index 1. The emoji
// belong to the text that is sent.
const QStringList kWelcomeReplies {QStringLiteral("💡 Criar ideias de negócios"),
                                   QStringLiteral("✍️ Escrever um e-mail profissional"),
                                   QStringLiteral("🛡️ Dicas de segurança e privacidade")};

// Qt holds back the deletions asked for with deleteLater() until control returns to the event
// loop, and a plain processEvents() does not normally run them. Delivering them here makes
// discarded pages and rows really go, so a QPointer turns null and a row count is final.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keeps the order of the chips, so one comparison checks their number, order and wording together.
QStringList texts(const QList<QuickReplyChip *> &chips)
{
    QStringList list;
    for (const QuickReplyChip *chip : chips)
        list << chip->text();
    return list;
}

// Uses at(), which throws when the field is absent, so a request without a prompt cannot pass for
// one with an empty prompt.
QString promptOf(const testsupport::RecordedRequest &request)
{
    return QString::fromStdString(parseJson(request.body).at("prompt").get<std::string>());
}

// Builds one entry of the model list: modelJson("free", "Casa", true) gives
// {"id":"free","name":"Casa","isFree":true,"colorHex":"#123456"}. The id and name go in without
// JSON escaping, so they must hold no quotes or backslashes, and only Latin-1 text. The three
// values are filled in by a single arg() call, so a percent sign in one is not taken for a place
// marker.
QByteArray modelJson(const char *id, const char *name, bool isFree = false)
{
    return QStringLiteral(R"({"id":"%1","name":"%2","isFree":%3,"colorHex":"#123456"})")
        .arg(QLatin1String(id), QLatin1String(name),
             isFree ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// A chat page against a scripted backend, with time running 10 times faster: fast enough for the
// waits, slow enough that the request time-outs (0.8 s and 3.5 s) hold on a loaded machine.
struct ChatFixture
{
    // Only the backend is put in place here; the page waits for open(). A test can therefore
    // script its routes between the two, before the page asks for its model list.
    ChatFixture() { backend.installAsBackend(); }

    // The page, shown, once the model list has been answered.
    PrivateAIScreen &open()
    {
        // A second call would destroy the previous page, so the returned reference holds only
        // until the next open() or the end of the fixture.
        screen = std::make_unique<PrivateAIScreen>();
        screen->resize(440, 760);
        screen->show();
        // QVERIFY leaves the enclosing function with a bare return, which does not compile in one
        // that returns a reference. Inside the lambda it compiles, but a failure only ends the
        // lambda: it is recorded and open() still returns the page.
        [&] {
            QVERIFY(waitUntil([&] { return screen->modelsLoaded(); }));
        }();
        return *screen;
    }
    // Script the chat to fail after a while, so that the page waits, then answers locally.
    void holdAnswers()
    {
        FakeResponse late;
        // The failure matters as much as the delay: blankAndBusySendsAreIgnored() expects the
        // local engine's answer at the end, and a successful reply would put the backend's text
        // there instead.
        late.status = 503;
        late.delay = std::chrono::milliseconds(5000);
        backend.setRoute("POST", kChatPath, late);
    }
    // Replaces the whole content without any key press, so line breaks in the text are never taken
    // for Return. Like the helpers below it uses the page directly, so open() must have run.
    void type(const QString &text) { screen->inputBar()->field()->setPlainText(text); }
    QString field() const { return screen->inputBar()->field()->toPlainText(); }
    void clickSend() { QTest::mouseClick(screen->inputBar()->sendButton(), Qt::LeftButton); }
    void pressReturn() { QTest::keyClick(screen->inputBar()->field(), Qt::Key_Return); }
    // Sending raises the typing flag before the click or key press returns, so calling this right
    // after a send really waits for the answer. On an idle page it returns true at once and proves
    // nothing. False means the wait ran out.
    bool waitForAnswer()
    {
        return waitUntil([this] { return !screen->isTyping(); });
    }
    // Asks the list afresh each time. Sending and clearing change the rows, so a list taken
    // earlier may be out of date.
    QList<MessageRow *> rows() const { return screen->messageList()->rows(); }
    // Searches the page and everything below it, open dialogs included, and gives null when there
    // is no such button. clearWhileWaiting() uses that null to tell that a dialog has gone.
    QPushButton *button(const char *name) const
    {
        return screen->findChild<QPushButton *>(QLatin1String(name));
    }

    // The order of these three members is the order of their life: members are destroyed in
    // reverse, so the page goes first, while the backend and the environment it runs on still
    // exist.
    testsupport::TestEnvironment env {10.0};
    FakeBackend backend;
    std::unique_ptr<PrivateAIScreen> screen;
};

} // namespace

// QtTest runs the private slots as tests: initTestCase() once, init() before every test and every
// data row, and a function ending in _data to fill the table of its namesake. Each test builds its
// own fixture or rig, so pages and scripted routes do not carry over from one to the next.
class TestPrivateAiScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The app's look, so that sizes are those of the running app.
    void initTestCase() { engine::ui::applyTheme(*qApp); }
    // The cached id is static and outlives the fixtures. Without this, a test could start with the
    // id an earlier one left behind, and its result would depend on the order of the run.
    void init() { KelvanePrivateAIService::_cachedAiUserId.clear(); }

    // Nothing is sent here. The test pins the state the others start from: one message, the free
    // model selected, the built-in model list and no waiting indicator.
    void freshScreenShowsOnlyTheWelcome()
    {
        ChatFixture f;
        PrivateAIScreen &screen = f.open();
        QCOMPARE(screen.messages().size(), 1);
        const ChatMessage &welcome = screen.messages().first();
        QCOMPARE(welcome, private_ai::welcomeMessage());
        QVERIFY(!welcome.isUser);
        QVERIFY(!welcome.isAlert);
        QCOMPARE(welcome.modelLabel, std::optional<QString>(QStringLiteral("Kelvane Free")));
        // Written out in full, because the comparison with welcomeMessage() above would hold
        // whatever wording that function returned.
        QCOMPARE(welcome.text,
                 QStringLiteral(
                     "Olá! Sou a **Kelvane Private AI**, sua inteligência artificial completa, "
                     "livre e 100% privada.\n\n🤖 **Escolha o seu modelo favorito:** você pode "
                     "usar o modelo **Gratuito** ilimitadamente ou alternar entre **ChatGPT 4o**, "
                     "**Claude 3.5 Sonnet**, **DeepSeek V3 / R1**, **Gemini 2.0 Flash**, **Grok "
                     "2** e **Kimi**.\n\n🔒 **Garantia de Privacidade Total:** Todas as mensagens "
                     "são deletadas automaticamente após você fechar o chat. Nada fica salvo."));

        const QList<MessageRow *> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(texts(rows.first()->quickReplyChips()), kWelcomeReplies);
        auto *text = rows.first()->findChild<ChatText *>(QStringLiteral("messageText"));
        QCOMPARE(text->toPlainText(), welcome.text); // the asterisks stay as typed
        auto *label = rows.first()->findChild<QLabel *>(QStringLiteral("messageModelLabel"));
        QCOMPARE(label->text(), QStringLiteral("⚡ Kelvane Free"));
        QVERIFY(label->font().italic());

        // The selected model shows in three places that must agree: the page's own state, the chip
        // in the top bar and the placeholder of the input field.
        QCOMPARE(screen.selectedModel().name, QStringLiteral("Kelvane Free"));
        QCOMPARE(screen.topBar()->modelChip()->text(), QStringLiteral("Kelvane Free"));
        QCOMPARE(screen.topBar()->modelChip()->iconName(), QStringLiteral("bolt"));
        QCOMPARE(screen.models(), KelvanePrivateAIService::defaultModels());
        QCOMPARE(screen.inputBar()->field()->placeholderText(),
                 QStringLiteral("Pergunte qualquer coisa ao Kelvane Free..."));
        // isHidden() tells whether the indicator itself was hidden. isVisible() would also be
        // false when a parent is not on screen, and so would say less.
        QVERIFY(screen.typingIndicator()->isHidden());
        QCOMPARE(screen.topBar()->clearButton()->toolTip(), QStringLiteral("Limpar Conversa"));

        // findChildren() lists the chips in the order of the child tree, so this checks their
        // sequence too. chipsSendTheirTextUnchanged() relies on it when it clicks the chip at
        // index 3.
        QStringList starters;
        for (const auto *chip : screen.starterChips()->findChildren<engine::ui::Chip *>())
            starters << chip->text();
        QCOMPARE(starters,
                 QStringList({QStringLiteral("💡 Ideias de projetos e negócios"),
                              QStringLiteral("✍️ Escrever um texto ou e-mail"),
                              QStringLiteral("🔍 Tirar uma dúvida rápida"),
                              QStringLiteral("🛡️ Como proteger minha privacidade?")}));
    }

    // Follows one exchange from key press to answer. The page should report exactly two changes:
    // the first adds the question and raises the typing flag, the second adds the answer and
    // lowers it.
    void sendShowsTheQuestionThenTheAnswer()
    {
        ChatFixture f;
        // The blanks around the answer must be trimmed, and the modelName must become the label of
        // the answer, although the model selected on the page is Kelvane Free.
        f.backend.setJson("POST", kChatPath,
                          R"({"response":"  Resposta remota ","modelName":"DeepSeek V3"})");
        PrivateAIScreen &screen = f.open();
        // Set up after open(), so that nothing reported while the page was opening enters the
        // counts below.
        QSignalSpy changes(&screen, &PrivateAIScreen::stateChanged);
        f.type(QStringLiteral("  Como proteger meu Wi-Fi?  "));
        f.pressReturn();

        // The question and the waiting flag arrive in one change; the field is emptied.
        QCOMPARE(changes.size(), 1);
        // Two messages: the welcome and the question. The checks up to the wait run before the
        // event loop does, so they see the page before any answer can arrive.
        QCOMPARE(screen.messages().size(), 2);
        QCOMPARE(screen.messages().last().text, QStringLiteral("Como proteger meu Wi-Fi?"));
        QVERIFY(screen.messages().last().isUser);
        QVERIFY(screen.isTyping());
        QVERIFY(!screen.typingIndicator()->isHidden());
        QCOMPARE(screen.typingIndicator()->text(), QStringLiteral("Consultando Kelvane Free..."));
        QCOMPARE(f.field(), QString());

        QVERIFY(f.waitForAnswer());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(screen.messages().size(), 3);
        QCOMPARE(screen.messages().last().text, QStringLiteral("Resposta remota"));
        QCOMPARE(screen.messages().last().modelLabel,
                 std::optional<QString>(QStringLiteral("DeepSeek V3")));
        QVERIFY(screen.typingIndicator()->isHidden());
        QCOMPARE(f.rows().size(), 3);

        // The request carried the trimmed prompt, the selected model and the welcome first.
        const auto requests = f.backend.requestsTo(kChatPath);
        QCOMPARE(requests.size(), 1);
        const json body = parseJson(requests.first().body);
        QCOMPARE(body.at("prompt").get<std::string>(), std::string("Como proteger meu Wi-Fi?"));
        QCOMPARE(body.at("model").get<std::string>(), std::string("free"));
        // Two entries although only the welcome came before the question: the question counts as
        // history as well, besides travelling as the prompt.
        QCOMPARE(body.at("history").size(), size_t(2));
        QCOMPARE(body.at("history").at(0).at("role").get<std::string>(), std::string("assistant"));

        // The list glides to its end.
        QScrollBar *bar = screen.messageList()->scrollArea()->verticalScrollBar();
        // While the list glides, the scroll bar's value still trails its maximum, so the position
        // can be compared only once the movement has ended.
        QVERIFY(waitUntil([&] { return !screen.messageList()->isGliding(); }));
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The field grows with its lines up to four and scrolls beyond; Shift+Return is a new line.
    void inputFieldGrowsToFourLines()
    {
        ChatFixture f;
        PrivateAIScreen &screen = f.open();
        ChatInputField *field = screen.inputBar()->field();
        // The new height is read only after pending events have run, since layout changes are
        // applied through the event loop; read at once, it could still be the height for the
        // previous text.
        auto heightFor = [&](const QString &text) {
            f.type(text);
            QCoreApplication::processEvents();
            return field->height();
        };
        const int one = heightFor(QStringLiteral("a"));
        QCOMPARE(field->visibleLines(), 1);
        // The line shows whole: nothing to scroll.
        QCOMPARE(field->verticalScrollBar()->maximum(), 0);
        const int two = heightFor(QStringLiteral("a\nb"));
        QCOMPARE(field->visibleLines(), 2);
        // The height added by one more line, used as the unit below. If one line gave 40 pixels
        // and two gave 60, the unit would be 20, four lines would have to give 100, and six lines
        // would stay at 100 and scroll.
        const int line = two - one;
        // An added line lower than the font's line spacing would cut its text.
        QVERIFY(line >= field->fontMetrics().lineSpacing());
        const int four = heightFor(QStringLiteral("1\n2\n3\n4"));
        QCOMPARE(field->verticalScrollBar()->maximum(), 0);
        QCOMPARE(four - one, 3 * line);
        QCOMPARE(heightFor(QStringLiteral("1\n2\n3\n4\n5\n6")), four);
        QVERIFY(field->verticalScrollBar()->maximum() > 0);
        // Emptying the field must shrink it back to a single line, as happens after each send.
        QCOMPARE(heightFor(QString()), one);

        f.type(QStringLiteral("linha"));
        // setPlainText() leaves the cursor at the start. Without this move the line break would
        // land before the word instead of after it.
        field->moveCursor(QTextCursor::End);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(f.field(), QStringLiteral("linha\n"));
        // Still only the welcome: Shift+Return added a line and sent nothing.
        QCOMPARE(screen.messages().size(), 1);
    }

    // Two reasons to refuse a send, one after the other: a text of nothing but blanks, then a page
    // still waiting for its answer. In both cases the messages stay as they are and so does the
    // text in the field.
    void blankAndBusySendsAreIgnored()
    {
        ChatFixture f;
        f.holdAnswers();
        PrivateAIScreen &screen = f.open();
        QSignalSpy changes(&screen, &PrivateAIScreen::stateChanged);

        f.type(QStringLiteral("   \n  "));
        f.clickSend();
        f.pressReturn();
        QCOMPARE(screen.messages().size(), 1);
        QCOMPARE(f.field(), QStringLiteral("   \n  "));
        // A refused send must not even report a change, as that would mean the page had touched
        // its state.
        QCOMPARE(changes.size(), 0);

        // This send is accepted and leaves the page busy; holdAnswers() keeps it so for the
        // attempts that follow.
        f.type(QStringLiteral("primeira"));
        f.clickSend();
        QVERIFY(screen.isTyping());
        QCOMPARE(screen.messages().size(), 2);

        f.type(QStringLiteral("oi"));
        f.clickSend();
        f.pressReturn();
        // A quick reply is bound by the same rule as the button and the Return key: while an
        // answer is awaited it adds nothing.
        QTest::mouseClick(f.rows().first()->quickReplyChips().first(), Qt::LeftButton);
        QCOMPARE(screen.messages().size(), 2);
        // The refused text stays in the field, so the user can send it once the answer is there.
        QCOMPARE(f.field(), QStringLiteral("oi"));
        // The request reaches the backend through the event loop, some time after the click, so
        // its arrival has to be waited for.
        QVERIFY(waitUntil([&] { return f.backend.requestCount(kChatPath) == 1; }));

        // The backend fails at last and the local engine answers; sending works again.
        QVERIFY(f.waitForAnswer());
        // The welcome, "primeira" and the local answer.
        QCOMPARE(screen.messages().size(), 3);
        QCOMPARE(screen.messages().last().modelLabel,
                 std::optional<QString>(QStringLiteral("Kelvane Free")));
        // Counted again after the answer: the refused sends were not put aside and sent once the
        // page was free.
        QCOMPARE(f.backend.requestCount(kChatPath), 1);
    }

    void chipsSendTheirTextUnchanged()
    {
        ChatFixture f;
        f.backend.setJson("POST", kChatPath, R"({"response":"ok"})");
        PrivateAIScreen &screen = f.open();

        QTest::mouseClick(f.rows().first()->quickReplyChips().at(1), Qt::LeftButton);
        QCOMPARE(screen.messages().last().text, kWelcomeReplies.at(1));
        QVERIFY(screen.messages().last().isUser);
        // Needed before the next click: while the page is busy, the starter chip would be ignored.
        QVERIFY(f.waitForAnswer());

        const QList<engine::ui::Chip *> starters =
            screen.starterChips()->findChildren<engine::ui::Chip *>();
        QTest::mouseClick(starters.at(3), Qt::LeftButton);
        QCOMPARE(screen.messages().last().text,
                 QStringLiteral("🛡️ Como proteger minha privacidade?"));
        QVERIFY(f.waitForAnswer());

        // The messages on the page were checked above. Here the prompts show that the same text,
        // emoji included, left for the backend.
        const auto requests = f.backend.requestsTo(kChatPath);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(promptOf(requests.at(0)), kWelcomeReplies.at(1));
        QCOMPARE(promptOf(requests.at(1)),
                 QStringLiteral("🛡️ Como proteger minha privacidade?"));
    }

    // With the backend failing, a question about a virus gets the local diagnostic in the
    // alert style; the welcome and the question keep theirs.
    void alertAnswerHasTheShieldAvatarAndRedBorder()
    {
        ChatFixture f;
        // Fails without a delay, unlike holdAnswers(), as nothing has to happen while this page
        // waits.
        f.backend.setJson("POST", kChatPath, "{}", 503);
        f.open();
        f.type(QStringLiteral("Meu celular está com vírus?"));
        f.clickSend();
        QVERIFY(f.waitForAnswer());

        const QList<MessageRow *> rows = f.rows();
        QCOMPARE(rows.size(), 3);
        MessageRow *alert = rows.at(2);
        QVERIFY(alert->message().isAlert);
        QVERIFY(alert->message().text.startsWith(
            QStringLiteral("🛡️ **Diagnóstico de Segurança")));
        QCOMPARE(alert->avatar()->iconName(), QStringLiteral("shield"));
        QCOMPARE(alert->avatar()->circleColor(), palette::kRed);
        QCOMPARE(alert->bubble()->borderColor(), palette::withOpacity(palette::kRed, 0.4));
        QCOMPARE(alert->bubble()->tail(), ChatBubble::Tail::TopLeft);
        QCOMPARE(texts(alert->quickReplyChips()),
                 QStringList({QStringLiteral("Como verificar vazamento de IP?"),
                              QStringLiteral("O que é o DNS Shield?"),
                              QStringLiteral("Auditar permissões de privacidade")}));
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("messageModelLabel"))->text(),
                 QStringLiteral("⚡ Kelvane Free"));
        // The long answer wraps inside the row instead of widening it, keycaps as one symbol.
        QVERIFY(waitUntil([&] { return !f.screen->messageList()->isGliding(); }));
        QVERIFY(alert->bubble()->geometry().right() < alert->width());
        // More than ten text lines high: the answer was really broken into lines, not cut off at
        // the row's edge.
        QVERIFY(alert->bubble()->height() > 10 * alert->fontMetrics().height());
        const QString shown = alert->findChild<ChatText *>()->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("1\u20E3 **Verificação de Certificação Oficial")));
        // A keycap is three UTF-16 units: the digit, the selector U+FE0F and the frame U+20E3. The
        // shown text leaves out the middle one, so "1" with its frame takes two units instead of
        // three. Five keycaps make the shown text five units shorter, while the message itself
        // stays unchanged.
        QCOMPARE(shown.size(), alert->message().text.size() - 5); // less the five selectors

        MessageRow *welcome = rows.at(0);
        QCOMPARE(welcome->avatar()->iconName(), QStringLiteral("auto_awesome"));
        QCOMPARE(welcome->avatar()->circleColor(), palette::kAccent);
        QCOMPARE(welcome->bubble()->borderColor(), palette::kBorder);

        MessageRow *question = rows.at(1);
        QCOMPARE(question->avatar()->iconName(), QStringLiteral("person"));
        QCOMPARE(question->bubble()->fillColor(), palette::kAccent);
        QCOMPARE(question->bubble()->tail(), ChatBubble::Tail::TopRight);
        QVERIFY(question->quickReplyChips().isEmpty());
        QVERIFY(!question->findChild<QLabel *>(QStringLiteral("messageModelLabel")));
        // The user's bubble ends next to its avatar at the right; an answer's starts next to its
        // avatar at the left.
        QCOMPARE(question->avatar()->geometry().right(), question->width() - 1);
        QVERIFY(question->avatar()->geometry().left() - question->bubble()->geometry().right() <
                12);
        QCOMPARE(welcome->avatar()->geometry().left(), 0);
        QVERIFY(welcome->bubble()->geometry().left() - welcome->avatar()->geometry().right() < 12);
    }

    // The list arrives after the page opened; a choice made meanwhile survives when the new
    // list has its id.
    void modelListArrival_data()
    {
        // Each row gives the backend's answer, the name of the selected model once the answer has
        // been handled, and the number of models then on offer.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("selectedName");
        QTest::addColumn<int>("modelCount");

        // The id matches the built-in model but the name does not. Only so can the test tell that
        // the selection took over the new record instead of keeping the old one.
        const QByteArray twoModels = "{\"models\":[" + modelJson("free", "Casa", true) + "," +
            modelJson("openai/gpt-4o", "GPT remoto") + "]}";
        // The free model stands second on purpose: falling back to the first entry gives
        // "Primeiro", whereas falling back to the free model would give "Casa".
        const QByteArray withoutGpt = "{\"models\":[" + modelJson("x/first", "Primeiro") + "," +
            modelJson("free", "Casa", true) + "]}";
        QTest::newRow("id kept, new record") << twoModels << "GPT remoto" << 2;
        QTest::newRow("id gone: first of the new list") << withoutGpt << "Primeiro" << 2;
        QTest::newRow("empty list: models and choice kept")
            << QByteArray(R"({"models":[]})") << "ChatGPT 4o" << 11;
        QTest::newRow("unreadable list: built-in models")
            << QByteArray(R"({"models":"x"})") << "ChatGPT 4o" << 11;
    }

    // Chooses "ChatGPT 4o" while the list is still on its way, then checks the outcome. With the
    // first data row the id openai/gpt-4o is found again and the name becomes "GPT remoto"; with
    // the second it is missing and "Primeiro" takes over; with the last two the choice and all 11
    // built-in models stay.
    void modelListArrival()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, selectedName);
        QFETCH(int, modelCount);
        ChatFixture f;
        FakeResponse delayed;
        delayed.body = answer;
        delayed.delay = std::chrono::milliseconds(500);
        f.backend.setRoute("GET", kModelsPath, delayed);

        // Built by hand, because open() would wait for the list and leave no time for an earlier
        // choice. Declared after the fixture, the page is also destroyed before the backend.
        auto screen = std::make_unique<PrivateAIScreen>();
        const AiModel gpt = KelvanePrivateAIService::defaultModels().at(5);
        // Guards the index above: if the built-in list were reordered, the test would stop here
        // and not at a puzzling name further down.
        QCOMPARE(gpt.id, QStringLiteral("openai/gpt-4o"));
        screen->selectModel(gpt);
        // Proves that the choice came before the list; otherwise the rows of the table would test
        // nothing.
        QVERIFY(!screen->modelsLoaded());
        QVERIFY(waitUntil([&] { return screen->modelsLoaded(); }));

        QCOMPARE(screen->selectedModel().name, selectedName);
        QCOMPARE(screen->models().size(), modelCount);
        QCOMPARE(screen->topBar()->modelChip()->text(), selectedName);
        QCOMPARE(screen->inputBar()->field()->placeholderText(),
                 QStringLiteral("Pergunte qualquer coisa ao ") + selectedName +
                     QStringLiteral("..."));
    }

    // Opens the sheet twice: first to check every row and pick the second model, then to see that
    // the mark has moved with the choice.
    void modelSelectorShowsAndPicks()
    {
        ChatFixture f;
        PrivateAIScreen &screen = f.open();
        QTest::mouseClick(screen.topBar()->modelChip(), Qt::LeftButton);
        auto *sheet = screen.findChild<ModelSelectorSheet *>();
        QVERIFY(sheet);
        auto *modal = engine::ui::Modal::of(sheet);
        QCOMPARE(modal->kind(), engine::ui::Modal::Kind::BottomSheet);

        const QList<ModelRow *> rows = sheet->rows();
        QCOMPARE(rows.size(), 11);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const AiModel &model = KelvanePrivateAIService::defaultModels().at(i);
            QCOMPARE(rows[i]->model(), model);
            QCOMPARE(rows[i]->isSelected(), i == 0);
            // The check mark exists only in the selected row; in the others it is absent, not
            // merely hidden.
            QCOMPARE(rows[i]->findChild<QWidget *>(QStringLiteral("selectedCheck")) != nullptr,
                     i == 0);
            QCOMPARE(rows[i]->findChild<QLabel *>(QStringLiteral("modelBadge"))->text(),
                     model.badge);
        }
        QCOMPARE(rows[0]->borderColor(), QColor(0x00, 0xd2, 0x6a));
        QCOMPARE(rows[0]->borderWidth(), 1.5);
        QCOMPARE(rows[1]->borderColor(), palette::kBorder);
        // "Gratuito" stands at the right of the free model only (besides its badge).
        auto gratuito = [](const ModelRow *row) {
            int count = 0;
            // The comparison counts as 1 or 0, so this adds up the labels that read exactly
            // "Gratuito".
            for (const QLabel *label : row->findChildren<QLabel *>())
                count += label->text() == QStringLiteral("Gratuito");
            return count;
        };
        // Two for the free model: its badge and the label at the right. The paid model in the next
        // row has neither.
        QCOMPARE(gratuito(rows[0]), 2);
        QCOMPARE(gratuito(rows[1]), 0);

        QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(modal->isClosing());
        // The choice takes effect with the click, while the sheet is still closing; the page does
        // not wait for the end of the animation.
        QCOMPARE(screen.selectedModel().id, QStringLiteral("deepseek/deepseek-chat"));
        ModelChip *chip = screen.topBar()->modelChip();
        QCOMPARE(chip->text(), QStringLiteral("DeepSeek V3"));
        QCOMPARE(chip->iconName(), QStringLiteral("auto_awesome"));
        QCOMPARE(chip->color(), QColor(0x1e, 0x88, 0xe5));
        // The old sheet must be gone before the next one opens, or findChild() could return the
        // closing sheet with its old marks.
        QVERIFY(waitUntil([&] { return !screen.findChild<ModelSelectorSheet *>(); }));

        // Opened again, the sheet marks the new choice.
        QTest::mouseClick(chip, Qt::LeftButton);
        sheet = screen.findChild<ModelSelectorSheet *>();
        QVERIFY(sheet->rows().at(1)->isSelected());
        QVERIFY(!sheet->rows().at(0)->isSelected());
    }

    // Whatever row the user picks, the chat asks that model: the request's "model" is the
    // picked row's id.
    void thePickedModelIsTheOneAsked_data()
    {
        // One data row per built-in model, tagged with its id so that a failure names the model.
        // The index is converted to int because QtTest requires the value's type to match that of
        // the column.
        QTest::addColumn<int>("row");
        const auto &models = KelvanePrivateAIService::defaultModels();
        for (qsizetype i = 0; i < models.size(); ++i)
            QTest::addRow("%s", qPrintable(models.at(i).id)) << int(i);
    }

    void thePickedModelIsTheOneAsked()
    {
        QFETCH(int, row);
        ChatFixture f;
        f.backend.setJson("POST", kChatPath, R"({"response":"ok"})");
        PrivateAIScreen &screen = f.open();
        QTest::mouseClick(screen.topBar()->modelChip(), Qt::LeftButton);
        auto *sheet = screen.findChild<ModelSelectorSheet *>();
        QVERIFY(sheet);
        ModelRow *picked = sheet->rows().at(row);
        // A copy, since the row belongs to the sheet and is gone by the time the request is
        // checked.
        const AiModel model = picked->model();
        QTest::mouseClick(picked, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(waitUntil([&] { return !screen.findChild<ModelSelectorSheet *>(); }));

        f.type(QStringLiteral("Olá"));
        f.clickSend();
        QVERIFY(f.waitForAnswer());
        const auto requests = f.backend.requestsTo(kChatPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(
            QString::fromStdString(parseJson(requests.first().body).at("model").get<std::string>()),
            model.id);
    }

    // Names and badges from the backend may be of any length: they are cut, never widening the
    // bar or the sheet beyond the window.
    void longNamesStayInside()
    {
        ChatFixture f;
        // The one argument fills all three places marked %1, so name, badge and description are
        // each 300 characters long.
        const QString longName(300, QLatin1Char('N'));
        const QByteArray list = QStringLiteral(R"({"models":[{"id":"x/long","name":"%1",)"
                                               R"("badge":"%1","description":"%1"}]})")
                                    .arg(longName)
                                    .toUtf8();
        f.backend.setJson("GET", kModelsPath, list);
        PrivateAIScreen &screen = f.open();
        // The free model is not in this list, so its only entry becomes the selection. The name is
        // kept whole in the model; only its display is cut.
        QCOMPARE(screen.selectedModel().name, longName);
        QCoreApplication::processEvents();
        ChatTopBar *bar = screen.topBar();
        // Chip, clear button and right edge must follow one another without overlap. A chip as
        // wide as its full name would push the button out of the window.
        QVERIFY(bar->modelChip()->geometry().right() < bar->clearButton()->geometry().left());
        QVERIFY(bar->clearButton()->geometry().right() < bar->width());

        QTest::mouseClick(bar->modelChip(), Qt::LeftButton);
        auto *sheet = screen.findChild<ModelSelectorSheet *>();
        QVERIFY(sheet);
        // Before its first layout a row may have no width, and the comparison below would then
        // hold without proving anything.
        QVERIFY(waitUntil([&] { return sheet->rows().first()->width() > 0; }));
        QCoreApplication::processEvents();
        QVERIFY(sheet->rows().first()->width() <= screen.width());
    }

    void parseColor_data()
    {
        // The expected colours are written as 0xAARRGGBB. Where the text cannot be read as a
        // colour, the result is the opaque blue 0xFF3B82F6.
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("argb");
        QTest::newRow("six digits: opaque") << "#10a37f" << 0xFF10A37Fu;
        QTest::newRow("capitals") << "#FFFFFF" << 0xFFFFFFFFu;
        QTest::newRow("without #") << "00d26a" << 0xFF00D26Au;
        QTest::newRow("every # removed") << "#1e#88e5#" << 0xFF1E88E5u;
        QTest::newRow("eight digits keep their alpha") << "#80ff0000" << 0x80FF0000u;
        // The short cases come out as if FF were put before the digits and the whole read as one
        // number: "10a37f" gives FF10A37F, "fff" gives FFFFF, which is 0x000FFFFF with alpha 0,
        // and the empty text gives just FF, which is 0x000000FF.
        QTest::newRow("three digits") << "#fff" << 0x000FFFFFu;
        QTest::newRow("empty") << "" << 0x000000FFu;
        QTest::newRow("not hexadecimal") << "#zz0000" << 0xFF3B82F6u;
        QTest::newRow("a name") << "red" << 0xFF3B82F6u;
        // A sign, blanks and a 0x prefix are things general number parsing often accepts. These
        // rows require that only hexadecimal digits count, once every # has been removed.
        QTest::newRow("a sign") << "-10a37f" << 0xFF3B82F6u;
        QTest::newRow("blanks") << "# 10a37f" << 0xFF3B82F6u;
        QTest::newRow("0x prefix") << "0x10a37f" << 0xFF3B82F6u;
        // Fifteen digits do not fit into 32 bits; the result is the fallback colour, not a part of
        // the number.
        QTest::newRow("too long") << "#123456789abcdef" << 0xFF3B82F6u;
    }

    void parseColor()
    {
        QFETCH(QString, text);
        QFETCH(uint, argb);
        // rgba() packs all four channels into one number, so a wrong alpha fails the test as well
        // as a wrong colour.
        QCOMPARE(PrivateAIScreen::_parseColor(text).rgba(), argb);
    }

    // Clearing while an answer is awaited: the welcome comes back in one change with the
    // snack bar, the choice of model stays, and the answer lands after the new welcome.
    void clearWhileWaiting()
    {
        ChatFixture f;
        f.holdAnswers();
        PrivateAIScreen &screen = f.open();
        // A model other than the default; otherwise a choice kept by clearing would look the same
        // as one that was reset.
        screen.selectModel(KelvanePrivateAIService::defaultModels().at(1));
        f.type(QStringLiteral("olá"));
        f.clickSend();
        QVERIFY(screen.isTyping());

        QTest::mouseClick(screen.topBar()->clearButton(), Qt::LeftButton);
        auto *title = screen.findChild<QLabel *>(QStringLiteral("dialogTitle"));
        QCOMPARE(title->text(), QStringLiteral("Limpar Conversa"));
        auto *icon = screen.findChild<engine::ui::IconLabel *>(QStringLiteral("dialogTitleIcon"));
        QCOMPARE(icon->iconName(), QStringLiteral("delete"));
        QCOMPARE(icon->iconColor(), palette::kRed);
        QCOMPARE(f.button("cancelButton")->text(), QStringLiteral("Cancelar"));
        QTest::mouseClick(f.button("cancelButton"), Qt::LeftButton);
        // Cancelling leaves the welcome and the question in place.
        QCOMPARE(screen.messages().size(), 2);
        // The cancelled dialog has to be gone first, or the lookups for the second one could find
        // its buttons.
        QVERIFY(waitUntil([&] { return !f.button("cancelButton"); }));

        // Started only now, so that it counts what confirming does and nothing from the send or
        // the cancelled dialog.
        QSignalSpy changes(&screen, &PrivateAIScreen::stateChanged);
        QTest::mouseClick(screen.topBar()->clearButton(), Qt::LeftButton);
        QCOMPARE(f.button("confirmButton")->text(), QStringLiteral("Apagar Agora"));
        QTest::mouseClick(f.button("confirmButton"), Qt::LeftButton);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(screen.messages(), QList<ChatMessage> {private_ai::welcomeMessage()});
        // The rows of the cleared messages may still await deletion; afterwards only the welcome's
        // row may be left.
        flushDeletes();
        QCOMPARE(f.rows().size(), 1);
        auto *snackBars = engine::ui::SnackBarQueue::of(&screen);
        QCOMPARE(snackBars->currentMessage(), QStringLiteral("Conversa apagada com sucesso!"));
        QCOMPARE(snackBars->currentColor(), palette::kAccent);
        QCOMPARE(screen.selectedModel().name, QStringLiteral("DeepSeek V3"));
        // Clearing does not call off the request: the page goes on waiting and still takes the
        // answer.
        QVERIFY(screen.isTyping());

        QVERIFY(f.waitForAnswer());
        // The new welcome and the late answer. The question it belongs to went with the old
        // conversation.
        QCOMPARE(screen.messages().size(), 2);
        QCOMPARE(screen.messages().first(), private_ai::welcomeMessage());
        QVERIFY(!screen.messages().last().isUser);
        QCOMPARE(f.rows().size(), 2);
    }

    // Each visit of the tab is a new page: the old conversation, choice and any late answer
    // are gone with the old one.
    void leavingTheTabStartsAfresh()
    {
        vpntest::ConnectionRig rig;
        rig.backend.setJson("POST", kChatPath, R"({"response":"tarde demais"})");
        MainNavigationScreen shell;
        shell.resize(440, 840);
        shell.show();
        // Flushes deletions after each click, so the page that was left is destroyed before the
        // next check runs.
        auto clickTab = [&](int tab) {
            QTest::mouseClick(shell.navigationBar()->button(tab), Qt::LeftButton);
            flushDeletes();
        };
        clickTab(MainNavigationScreen::PrivateAiTab);
        // A QPointer turns null when its object is destroyed, so the test can ask about the page
        // after leaving it.
        QPointer<PrivateAIScreen> first = qobject_cast<PrivateAIScreen *>(shell.currentPage());
        QVERIFY(first);
        first->selectModel(KelvanePrivateAIService::defaultModels().at(4));
        first->inputBar()->field()->setPlainText(QStringLiteral("Uma pergunta"));
        QTest::mouseClick(first->inputBar()->sendButton(), Qt::LeftButton);
        QVERIFY(first->isTyping());

        clickTab(MainNavigationScreen::HomeTab);
        // Null means that the page was destroyed and not just hidden, and with it the
        // conversation.
        QVERIFY(first.isNull());
        // The answer comes back after the page is gone.
        QVERIFY(rig.waitFor([&] { return rig.coreLog.contains(QStringLiteral("/api/ai/chat")); }));
        // Gives anything still queued for the old page its turn now, so that trouble from the late
        // answer shows up here and not in a later test.
        QCoreApplication::processEvents();

        clickTab(MainNavigationScreen::PrivateAiTab);
        auto *fresh = qobject_cast<PrivateAIScreen *>(shell.currentPage());
        QVERIFY(fresh);
        QCOMPARE(fresh->messages(), QList<ChatMessage> {private_ai::welcomeMessage()});
        // The model picked on the first visit is forgotten too; the choice lives in the page and
        // not in the shell.
        QCOMPARE(fresh->selectedModel().name, QStringLiteral("Kelvane Free"));
        QVERIFY(!fresh->isTyping());
        QCOMPARE(fresh->inputBar()->text(), QString());
    }

    // The clear dialog's snack bar floats above the tab bar, not over it.
    void snackBarStaysAboveTheTabBar()
    {
        vpntest::ConnectionRig rig;
        MainNavigationScreen shell;
        shell.resize(440, 840);
        shell.show();
        QTest::mouseClick(shell.navigationBar()->button(MainNavigationScreen::PrivateAiTab),
                          Qt::LeftButton);
        flushDeletes();
        auto *page = qobject_cast<PrivateAIScreen *>(shell.currentPage());
        QTest::mouseClick(page->topBar()->clearButton(), Qt::LeftButton);
        // Searched from the shell, so the button is found wherever in the window the dialog was
        // placed.
        QTest::mouseClick(shell.findChild<QPushButton *>(QStringLiteral("confirmButton")),
                          Qt::LeftButton);
        auto *bar = engine::ui::SnackBarQueue::of(&shell)->currentBar();
        QVERIFY(bar);
        // The two rectangles can be compared directly only if both are in the shell's coordinates.
        // The y axis points down, so a smaller bottom means that the snack bar ends above the tab
        // bar.
        QVERIFY(bar->geometry().bottom() < shell.navigationBar()->geometry().top());
    }
};

// Provides main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPrivateAiScreen)
#include "test_private_ai_screen.moc"
