// Every text field has its bound: what a user types or pastes, what a stored file holds and what
// the backend answers is cut to it, and what is shown stays cheap to lay out.
#include "core/screens/private_ai/chat_bubble.h"
#include "core/screens/private_ai/chat_input_bar.h"
#include "core/screens/private_ai/message_list.h"
#include "core/screens/private_ai/message_row.h"
#include "core/screens/private_ai/private_ai_screen.h"
#include "core/screens/shield/add_trusted_wifi_dialog.h"
#include "core/screens/shield/credential_monitor.h"
#include "core/screens/shield/security_scanner_screen.h"
#include "core/services/ai_models.h"
#include "core/services/breach_record.h"
#include "core/services/shield_security_service.h"
#include "engine/ui/page_stack.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kelvane;
using testsupport::await;
using testsupport::TestEnvironment;
using testsupport::waitUntil;
using Shield = KelvaneShieldService;

namespace {

// Far above what laying out a page takes, far below the stalls long texts caused.
constexpr qint64 kGenerousLayoutMs = 2000;
// Far beyond the bounds tested here, so a text of this length has to be cut by whichever field,
// file or answer it comes through.
constexpr qsizetype kHugeText = 100000;

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x93\xB6"); // four bytes of UTF-8
const QString kAccented = QString::fromUtf8("\xC3\xA9"); // two bytes

// Takes a widget through a complete first display. The picture from grab is thrown away; what
// matters is the work behind it, which the timed tests measure by calling this between starting
// and reading their timer.
void settle(QWidget &widget)
{
    widget.show();
    QCoreApplication::processEvents();
    widget.grab(); // lays out and paints everything, as a first display does
}

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        Shield::resetForTesting();
    }
    void cleanup()
    {
        // The Shield is reset and pending deletions are carried out while the environment still
        // exists; env goes last because the others may still need it.
        Shield::resetForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.reset();
    }

    // A Wi-Fi name is at most 32 bytes of UTF-8, cut at a character, whether added or stored.
    void wifiNameIsCutToItsBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII") << QString(40, u'a') << QString(32, u'a');
        // Each letter takes two bytes, so 16 of them fill the 32. The four-byte symbols in the
        // next row fill it with 8.
        QTest::newRow("two-byte letters") << kAccented.repeated(20) << kAccented.repeated(16);
        QTest::newRow("four-byte symbols, never split") << kEmoji.repeated(9) << kEmoji.repeated(8);
        // "a" and eight symbols make 1 + 8 * 4 = 33 bytes. Cutting at byte 32 would split the last
        // symbol, so it is dropped whole and 1 + 7 * 4 = 29 bytes remain.
        QTest::newRow("odd byte left over")
            << QStringLiteral("a") + kEmoji.repeated(8) << QStringLiteral("a") + kEmoji.repeated(7);
        QTest::newRow("huge") << QString(kHugeText, u'x') << QString(32, u'x');
        QTest::newRow("at the bound") << QString(32, u'b') << QString(32, u'b');
    }

    // A name can enter in two ways, by being added or by being loaded from the state file, and
    // both must give the same cut.
    void wifiNameIsCutToItsBytes()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        await(Shield::addTrustedWifi(name));
        QCOMPARE(Shield::trustedWifiList().value().last(), expected);

        // Clears the name just added, so that the comparison below can only be met by what comes
        // from the file.
        Shield::resetForTesting();
        // The JSON is put together by hand, which works because none of the names holds a quote, a
        // backslash or a control character that would need escaping.
        const QByteArray stored = "{\"trustedWifiList\":[\"" + name.toUtf8() + "\"]}";
        env->writeDocument(Shield::kStateFile, stored);
        await(Shield::_loadState());
        QCOMPARE(Shield::trustedWifiList().value(), QStringList {expected});
    }

    // An identifier is at most an e-mail address's 254 characters, stored or checked.
    void identifierIsCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("CPF") << 14 << 14;
        QTest::newRow("longest e-mail") << 254 << 254;
        QTest::newRow("one more") << 255 << 254;
        QTest::newRow("huge") << int(kHugeText) << 254;
    }

    // Covers both entrances with one text: a record read from JSON and one returned by a
    // credential check. The letters are ASCII, so characters and bytes are the same number here.
    void identifierIsCut()
    {
        QFETCH(int, length);
        QFETCH(int, expected);
        const QString identifier = QString(length, u'c');
        const json stored = {{"identifier", identifier.toStdString()}};
        QCOMPARE(int(BreachRecord::fromJson(stored).identifier.size()), expected);
        const BreachRecord checked = await(Shield::checkAndMonitorCredential(identifier));
        QCOMPARE(int(checked.identifier.size()), expected);
    }

    void chatAnswerIsCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << 10 << false;
        QTest::newRow("at the bound") << int(ChatMessage::kMaxAnswerChars) << false;
        QTest::newRow("one more") << int(ChatMessage::kMaxAnswerChars) + 1 << true;
        QTest::newRow("huge") << int(kHugeText) << true;
    }

    void chatAnswerIsCut()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        const json answer = {{"response", std::string(size_t(length), 'r')}};
        const auto message = ChatMessage::fromAnswer(answer);
        // fromAnswer may come back without a message, so the result is checked before it is used.
        QVERIFY(message);
        // The cut mark counts towards the bound: an answer one character too long comes out at
        // exactly kMaxAnswerChars, mark included, and not at the bound plus the mark.
        QCOMPARE(message->text.size(), std::min<qsizetype>(length, ChatMessage::kMaxAnswerChars));
        // Works in both directions: a cut answer must end with the mark, and one that fits, even
        // exactly, must not.
        QCOMPARE(message->text.endsWith(ChatMessage::kCutMark), cut);
    }

    // What a field takes in, typed or pasted, stays within its bound.
    void fieldsHoldTheirBound_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("expectedChars");
        QTest::newRow("Wi-Fi name, ASCII") << "wifi" << QString(kHugeText, u'w') << 32;
        // The length is in QString's UTF-16 units, and each of these symbols takes two. The 32
        // bytes hold 8 symbols, which makes 16 units.
        QTest::newRow("Wi-Fi name, symbols") << "wifi" << kEmoji.repeated(20) << 16;
        QTest::newRow("credential") << "credential" << QString(kHugeText, u'c') << 254;
        QTest::newRow("chat") << "chat" << QString(kHugeText, u'm')
                              << int(ChatMessage::kMaxPromptChars);
        QTest::newRow("chat, short") << "chat" << QStringLiteral("oi") << 2;
    }

    void fieldsHoldTheirBound()
    {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(int, expectedChars);
        QString held;
        if (field == QLatin1String("chat")) {
            ChatInputField input;
            // Inserting at the cursor is how a paste arrives, so the field's own limit has to act
            // here; the line edits below are filled through insert in the same way.
            input.insertPlainText(pasted);
            held = input.toPlainText();
        } else if (field == QLatin1String("wifi")) {
            AddTrustedWifiDialog dialog(QString {});
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("wifiNameField"));
            QVERIFY(edit);
            edit->insert(pasted);
            held = edit->text();
            // The name's bound is in bytes, so the character count below would not be enough on
            // its own: 16 units of symbols already use up all 32 bytes.
            QVERIFY(held.toUtf8().size() <= Shield::kMaxWifiNameBytes);
        } else {
            CredentialMonitor monitor;
            auto *edit = monitor.findChild<QLineEdit *>(QStringLiteral("credentialField"));
            QVERIFY(edit);
            edit->insert(pasted);
            held = edit->text();
        }
        QCOMPARE(int(held.size()), expectedChars);
        // What is kept must be the beginning of the paste, unchanged. A field that refused the
        // whole text, or dropped characters from the middle, would fail here or on the length.
        QVERIFY(pasted.startsWith(held));
    }

    // A stored file with huge names and identifiers opens the Shield page without a stall.
    void shieldPageWithHugeStoredTextsOpensQuickly()
    {
        // 20000 letters. The same text serves as a Wi-Fi name and as an identifier, next to an
        // ordinary name that shares the list.
        const QByteArray huge(kHugeText / 5, 'W');
        env->writeDocument(Shield::kStateFile,
                           "{\"trustedWifiList\":[\"" + huge +
                               "\",\"Casa\"],\"monitoredCredentials\":[{\"identifier\":\"" + huge +
                               "\"}]}");
        // Loading is finished before the timer starts, so the time covers building, laying out and
        // painting the page but not reading the file.
        await(Shield::_loadState());
        engine::ui::PageStack stack;
        stack.setRoot(new QLabel(QStringLiteral("shell")));
        stack.resize(440, 840);
        QElapsedTimer timer;
        timer.start();
        stack.push(new SecurityScannerScreen(false, std::nullopt, 15));
        settle(stack);
        // The measured milliseconds are the failure message, so a failing run shows how far over
        // the limit it was.
        QVERIFY2(timer.elapsed() < kGenerousLayoutMs, qPrintable(QString::number(timer.elapsed())));
    }

    // The longest message and answer the chat shows, as one unbroken word: wrapping it must not
    // cost more than the text's length.
    void longestChatTextsLayOutQuickly_data()
    {
        QTest::addColumn<bool>("isUser");
        QTest::addColumn<int>("length");
        QTest::newRow("message") << true << int(ChatMessage::kMaxPromptChars);
        QTest::newRow("answer") << false << int(ChatMessage::kMaxAnswerChars);
    }

    void longestChatTextsLayOutQuickly()
    {
        QFETCH(bool, isUser);
        QFETCH(int, length);
        QWidget window;
        window.resize(440, 760);
        auto *list = new MessageList(&window);
        list->resize(window.size());
        QElapsedTimer timer;
        timer.start();
        // Inside the timed part, because the rows are created here. One time limit covers this,
        // the first display and the second layout at the narrower width.
        list->setMessages({ChatMessage {QString(length, u'z'), isUser, false, {}, {}}});
        settle(window);
        window.resize(390, 700); // a narrower window lays the text out again
        settle(window);
        QVERIFY2(timer.elapsed() < kGenerousLayoutMs, qPrintable(QString::number(timer.elapsed())));
        // Makes sure the message was really there: an empty list would have been quick for the
        // wrong reason.
        QCOMPARE(int(list->rows().size()), 1);
    }

    // A huge paste into the chat is sent cut to the bound and shown without a stall.
    void hugeChatMessageIsSentCut()
    {
        PrivateAIScreen screen;
        screen.resize(440, 760);
        // The empty chat is displayed before the timer starts, so its first layout is not charged
        // to the message.
        settle(screen);
        screen.inputBar()->field()->setPlainText(QString(kHugeText, u'p'));
        QElapsedTimer timer;
        timer.start();
        // Return in the field sends the text, so the timed part runs from the key press until the
        // new row has been painted.
        QTest::keyClick(screen.inputBar()->field(), Qt::Key_Return);
        settle(screen);
        QVERIFY2(timer.elapsed() < kGenerousLayoutMs, qPrintable(QString::number(timer.elapsed())));
        const auto *sent =
            screen.messageList()->findChild<MessageRow *>(QStringLiteral("userMessage"));
        QVERIFY(sent);
        const auto *text = sent->findChild<ChatText *>(QStringLiteral("messageText"));
        QVERIFY(text);
        // Read from the row on display, so the cut is checked at the end of the way from the field
        // through sending to the list.
        QCOMPARE(text->toPlainText().size(), ChatMessage::kMaxPromptChars);
        // Sending also sets an answer going. The test stays until the typing state ends, so that
        // the screen is not destroyed in the middle of it.
        QVERIFY(waitUntil([&] { return !screen.isTyping(); }));
    }
};

QTEST_MAIN(TestLongTexts)
#include "test_long_texts.moc"
