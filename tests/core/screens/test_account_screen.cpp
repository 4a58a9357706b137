// The account page against a scripted backend: the stored number on opening, digit filtering and
// relabelling on success, failures that send nothing or keep the stored file, a blank field, a
// backend that never answers, and a page closed while its link request runs.
#include "core/app/identities.h"
#include "core/screens/account/account_screen.h"
#include "core/screens/account/whatsapp_link_card.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/time.h"
#include "engine/ui/busy_button.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/spinner.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <memory>

using namespace kelvane;
using namespace std::chrono_literals;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::TestEnvironment;
using testsupport::waitUntil;
namespace palette = engine::ui::palette;

namespace {

const QString kLinkPath = QStringLiteral("/api/link-whatsapp");
const QString kSuccess = QStringLiteral("WhatsApp vinculado com sucesso!");
const QString kFailure = QStringLiteral("Falha ao vincular número. Verifique os dígitos.");

// The window as the app has it: a page stack with something at its root.
struct Window
{
    Window()
    {
        stack.setRoot(new QLabel(QStringLiteral("settings")));
        stack.resize(440, 840);
        stack.show();
    }
    AccountScreen *open()
    {
        auto *page = new AccountScreen;
        stack.push(page);
        return page;
    }
    engine::ui::SnackBarQueue *snackBars() { return engine::ui::SnackBarQueue::of(&stack); }
    engine::ui::PageStack stack;
};

QLineEdit *field(const AccountScreen *page)
{
    return page->whatsappCard()->field();
}

engine::ui::BusyButton *button(const AccountScreen *page)
{
    return page->whatsappCard()->saveButton();
}

// Types `text` and presses the button.
void save(AccountScreen *page, const QString &text)
{
    field(page)->setText(text);
    QTest::mouseClick(button(page), Qt::LeftButton);
}

bool saveEnded(const AccountScreen *page)
{
    return waitUntil([page] { return !page->isSaving(); });
}

} // namespace

class TestAccountScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeBackend> backend;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        backend = std::make_unique<FakeBackend>();
        backend->installAsBackend();
        backend->setJson("POST", kLinkPath, "{\"linked\":true}");
        KelvaneVpnService::resetForTesting();
    }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KelvaneVpnService::resetForTesting();
        backend.reset();
        env.reset();
    }

    // Without a stored number the page asks to save one; the field is the dense phone field.
    void opensEmptyWithoutStoredNumber()
    {
        Window w;
        AccountScreen *page = w.open();
        QCOMPARE(field(page)->text(), QString());
        QCOMPARE(field(page)->placeholderText(),
                 QStringLiteral("DDD + WhatsApp (ex: 21999998888)"));
        QCOMPARE(button(page)->text(), QStringLiteral("Salvar"));
        QVERIFY(!page->linkedPhone().has_value());
    }

    // Separators go, the digits are sent and stored, the button turns to "Atualizar" and the
    // page keeps the number as typed.
    void linkSendsDigitsStoresThemAndRelabels()
    {
        Window w;
        AccountScreen *page = w.open();
        save(page, QStringLiteral("  (21) 99999-8888 "));
        QVERIFY(page->isSaving());
        QVERIFY(!button(page)->isEnabled());
        QVERIFY(button(page)->spinner()->isVisible());
        QCOMPARE(button(page)->text(), QString());

        QVERIFY(saveEnded(page));
        const auto requests = backend->requestsTo(kLinkPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().body,
                 QByteArray("{\"userId\":\"") + KelvaneVpnService::_cachedUserId.toUtf8() +
                     "\",\"phone\":\"21999998888\"}");
        QCOMPARE(env->readDocument(identities::kUserPhoneFile), QByteArray("21999998888"));
        QCOMPARE(page->linkedPhone(), std::optional<QString>(QStringLiteral("(21) 99999-8888")));
        QCOMPARE(button(page)->text(), QStringLiteral("Atualizar"));
        QVERIFY(button(page)->isEnabled());
        QVERIFY(!button(page)->spinner()->isVisible());
        QCOMPARE(w.snackBars()->currentMessage(), kSuccess);
        QCOMPARE(w.snackBars()->currentColor(), palette::kGreen);
    }

    // Fewer than ten digits fail at once: no request, nothing stored, the text stays.
    void tooFewDigitsFailWithoutRequest()
    {
        Window w;
        AccountScreen *page = w.open();
        save(page, QStringLiteral("123-456"));
        QVERIFY(saveEnded(page));
        QCOMPARE(backend->requestCount(kLinkPath), 0);
        QVERIFY(!env->hasDocument(identities::kUserPhoneFile));
        QCOMPARE(w.snackBars()->currentMessage(), kFailure);
        QCOMPARE(w.snackBars()->currentColor(), palette::kRed);
        QCOMPARE(field(page)->text(), QStringLiteral("123-456"));
        QCOMPARE(button(page)->text(), QStringLiteral("Salvar"));
        QVERIFY(!page->linkedPhone().has_value());
    }

    // The stored number shows on opening; a refusal keeps the file, the known number and the
    // typed text.
    void refusalKeepsStoredNumber()
    {
        env->writeDocument(identities::kUserPhoneFile, "11988887777\n");
        backend->setJson("POST", kLinkPath, "{\"error\":\"down\"}", 500);
        Window w;
        AccountScreen *page = w.open();
        QVERIFY(waitUntil([page] { return field(page)->text() == QLatin1String("11988887777"); }));
        QCOMPARE(button(page)->text(), QStringLiteral("Atualizar"));

        save(page, QStringLiteral("21 99999-8888"));
        QVERIFY(saveEnded(page));
        QCOMPARE(backend->requestCount(kLinkPath), 1);
        QCOMPARE(env->readDocument(identities::kUserPhoneFile), QByteArray("11988887777\n"));
        QCOMPARE(page->linkedPhone(), std::optional<QString>(QStringLiteral("11988887777")));
        QCOMPARE(field(page)->text(), QStringLiteral("21 99999-8888"));
        QCOMPARE(button(page)->text(), QStringLiteral("Atualizar"));
        QCOMPARE(w.snackBars()->currentMessage(), kFailure);
    }

    void blankFieldDoesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral(" \t  ");
    }

    void blankFieldDoesNothing()
    {
        QFETCH(QString, text);
        Window w;
        AccountScreen *page = w.open();
        int rebuilds = 0;
        connect(page, &AccountScreen::rebuilt, page, [&rebuilds] { ++rebuilds; });
        save(page, text);
        QTest::keyClick(field(page), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(rebuilds, 0);
        QVERIFY(!page->isSaving());
        QVERIFY(!w.snackBars()->isShowing());
        QCOMPARE(backend->requestCount(kLinkPath), 0);
    }

    // A backend that never answers lets the button spin for 10 s, then the link fails.
    void unansweredLinkTimesOut()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        backend->setRoute("POST", kLinkPath, silent);
        Window w;
        AccountScreen *page = w.open();
        const engine::time::Stopwatch clock;
        QTest::keyClicks(field(page), QStringLiteral("21999998888"));
        QTest::keyClick(field(page), Qt::Key_Return);
        QVERIFY(page->isSaving());
        // Return while it runs starts nothing more.
        QTest::keyClick(field(page), Qt::Key_Return);
        QVERIFY(saveEnded(page));
        QVERIFY2(clock.elapsed() >= 10000ms, qPrintable(QString::number(clock.elapsed().count())));
        QCOMPARE(backend->requestCount(kLinkPath), 1);
        QCOMPARE(w.snackBars()->currentMessage(), kFailure);
        QVERIFY(w.snackBars()->queuedMessages().isEmpty());
        QVERIFY(!env->hasDocument(identities::kUserPhoneFile));
        QVERIFY(button(page)->isEnabled());
    }

    // Closed while the request runs: the link completes underneath, the closed page shows
    // nothing.
    void pageClosedDuringLinkShowsNothing()
    {
        FakeResponse slow;
        slow.body = "{}";
        slow.delay = 2000ms;
        backend->setRoute("POST", kLinkPath, slow);
        Window w;
        QPointer<AccountScreen> page = w.open();
        save(page, QStringLiteral("21999998888"));
        QVERIFY(page->isSaving());
        QVERIFY(w.stack.pop());
        QVERIFY(waitUntil([this] { return env->hasDocument(identities::kUserPhoneFile); }));
        QCoreApplication::processEvents();
        QVERIFY(!w.snackBars()->isShowing());
        QVERIFY(w.snackBars()->queuedMessages().isEmpty());
    }
};

QTEST_MAIN(TestAccountScreen)
#include "test_account_screen.moc"
