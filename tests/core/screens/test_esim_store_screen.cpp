// The eSIM store page: the region filter, prices and usage bars, the purchase sheet and its one
// purchase at a time, the success dialog, the profile actions, and the page inside the shell
// (built afresh per visit, the recommended-server shortcut).
#include "core/screens/esim/esim_format.h"
#include "core/screens/esim/esim_plan_card.h"
#include "core/screens/esim/esim_plans_tab.h"
#include "core/screens/esim/esim_profile_card.h"
#include "core/screens/esim/esim_profiles_tab.h"
#include "core/screens/esim/esim_purchase_sheet.h"
#include "core/screens/esim/esim_store_screen.h"
#include "core/screens/home/home_screen.h"
#include "core/screens/main_navigation_screen.h"
#include "core/screens/navigation_bar.h"
#include "core/services/esim_catalog.h"
#include "core/services/esim_service.h"
#include "engine/inspector/widget_tree.h"
#include "engine/platform/clipboard.h"
#include "engine/ui/big_button.h"
#include "engine/ui/chip.h"
#include "engine/ui/modal.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/tab_view.h"
#include "tests/core/vpn/connection_rig.h"
#include "tests/support/await.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace kelvane;
using namespace std::chrono_literals;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::waitUntil;
namespace palette = engine::ui::palette;

namespace {

const QString kPlansPath = QStringLiteral("/api/esim/plans");
const QString kPurchasePath = QStringLiteral("/api/esim/purchase");
// Twice as fast as real time: animations end quickly, while the 4 s and 6 s request limits stay
// far above what a loaded machine needs to answer on the loopback.
constexpr double kTimeSpeed = 2.0;
// Holding the purchase answer back gives a test time to look at the busy sheet, dismiss it or
// destroy the page while the request is still open.
constexpr engine::time::Millis kLateAnswer = 500ms;
// The whole connection stack is slower to answer than the page alone: a tenth of the rig's usual
// speed keeps its 30 s limit well above what a loaded machine needs.
constexpr double kRigTimeSpeed = 10.0;

// deleteLater() takes effect only when an event loop runs. Sending the DeferredDelete events by
// hand, with no particular receiver, destroys discarded pages at once, so a QPointer to one reads
// null straight after.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The order of the cards is kept, so comparing the result with an expected list checks the order
// of the plans as well as their presence.
QStringList idsOf(const QList<EsimPlanCard *> &cards)
{
    QStringList ids;
    for (const EsimPlanCard *card : cards)
        ids << card->plan().id;
    return ids;
}

// Catalog rows by their position, 1 to 10.
QStringList catalogIds(int first, int last)
{
    // Positions count from 1 while the list counts from 0: catalogIds(8, 9) reads indexes 7 and 8.
    // `last` must not exceed the catalog's size, since at() does no clamping.
    QStringList ids;
    for (int i = first; i <= last; ++i)
        ids << builtInEsimCatalog().at(i - 1).id;
    return ids;
}

// Parsing an empty object first gives every field that is not set here the parser's own default.
// Tests therefore read values such as lpaString back from the profile instead of spelling them
// out.
ActiveEsimProfile profileWith(const QString &orderId, qint64 total, qint64 used)
{
    ActiveEsimProfile p = ActiveEsimProfile::fromJson(json::object());
    p.orderId = orderId;
    p.iccid = QStringLiteral("8955010000000000009");
    p.countryName = QStringLiteral("Europa Unificada 35 Países (5 GB)");
    p.flagEmoji = QStringLiteral("🇪🇺");
    p.totalDataMb = total;
    p.usedDataMb = used;
    // The difference is not clamped: 1024 MB allotted and 4096 MB used leave -3072 MB, which is
    // how the over-used row gets a negative remainder.
    p.remainingDataMb = total - used;
    return p;
}

// What `root` and its shown descendants display, as the inspector reads it.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisible() is also false when an ancestor is hidden, so the text on the tab out of view
        // is left out even though its widgets still exist.
        if (!w->isVisible())
            continue;
        if (auto text = engine::inspector::shownText(w))
            texts << *text;
    }
    return texts;
}

// One store page at the window's size against a scripted backend; the clipboard is recorded.
struct Store
{
    // The order matters: the backend is installed and the service's shared state is cleared first,
    // then the script sets its routes, and only then is the page built. Its first request for
    // plans therefore already meets the scripted answers.
    explicit Store(const std::function<void(FakeBackend &)> &script = {})
    {
        backend.installAsBackend();
        KelvaneEsimService::resetForTesting();
        // The flag is read on each write, so a test can let some copies succeed and make later
        // ones throw. A failed write records nothing in `clipboard`.
        engine::platform::setClipboardWriterForTesting([this](const QString &t) {
            if (clipboardFails)
                throw engine::PlatformException(QStringLiteral("CLIPBOARD"),
                                                QStringLiteral("busy"));
            clipboard << t;
        });
        if (script)
            script(backend);
        // The shell's part is played by a callback that only records the server ids, so a shortcut
        // press can be checked without a connection stack.
        screen = std::make_unique<EsimStoreScreen>(
            QStringLiteral("usr_test"), [this](const QString &id) { connectRequests << id; });
        screen->resize(440, 840);
        screen->show();
    }
    // The page goes first, while the backend and the clipboard writer it may use still exist. The
    // writer captures `this` and must be removed before the fixture is gone. The service's state
    // is static and would otherwise reach the next test. If a test has already destroyed the page,
    // the reset does nothing.
    ~Store()
    {
        screen.reset();
        engine::platform::setClipboardWriterForTesting({});
        KelvaneEsimService::resetForTesting();
    }

    bool loaded()
    {
        // On a timeout this returns false rather than failing, so callers wrap it in QVERIFY and
        // the failure is reported at their own line.
        return waitUntil([this] { return !screen->isLoading(); });
    }
    bool settled()
    {
        // Checks on which tab is visible belong after the slide, because a tab change is not over
        // until then.
        return waitUntil([this] { return !screen->tabView()->isSliding(); });
    }
    // A null button is recorded as a failure, but QVERIFY returns only from this helper, so the
    // calling test goes on to its next line.
    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QAbstractButton *chip(const QString &region)
    {
        // Chips are found by object name, which ends in the region's label exactly as shown,
        // accents and case included.
        return screen->findChild<QAbstractButton *>(QStringLiteral("regionChip_") + region);
    }
    // Presses the card's own button, as a user would, for the plan at a catalog position counted
    // from 1. The card is matched by plan id and not by its place in the list, so the helper also
    // works on a filtered page. It returns null when the plan is not listed or no sheet opened,
    // which callers must check.
    EsimPurchaseSheet *openSheet(int catalogRow)
    {
        const QList<EsimPlanCard *> cards = screen->plansTab()->cards();
        const auto card = std::find_if(cards.begin(), cards.end(), [&](EsimPlanCard *c) {
            return c->plan().id == builtInEsimCatalog().at(catalogRow - 1).id;
        });
        if (card == cards.end())
            return nullptr;
        QTest::mouseClick((*card)->activateButton(), Qt::LeftButton);
        auto *sheet = screen->purchaseSheet();
        return sheet ? qobject_cast<EsimPurchaseSheet *>(sheet->content()) : nullptr;
    }
    engine::ui::SnackBarQueue *snacks() { return engine::ui::SnackBarQueue::of(screen.get()); }

    // Members are built in this order and destroyed in reverse, so the environment and its time
    // speed are in place before the backend and outlast it.
    testsupport::TestEnvironment env {kTimeSpeed};
    FakeBackend backend;
    std::unique_ptr<EsimStoreScreen> screen;
    QStringList clipboard;
    bool clipboardFails = false;
    QStringList connectRequests;
};

// With the default 503 and an empty object the backend issues no eSIM. The tests that use this
// still expect a profile, so it has to come from the service's own fallback.
void answerPurchaseLate(FakeBackend &backend, int status = 503)
{
    FakeResponse late;
    late.status = status;
    late.body = "{}";
    late.delay = kLateAnswer;
    backend.setRoute("POST", kPurchasePath, late);
}

} // namespace

// Tests of the page alone each build their own Store and those of the shell their own
// ConnectionRig, and both kinds reset the eSIM service, so no test relies on another having run. A
// slot ending in _data supplies the rows for the slot of the same name, which runs once per row.
class TestEsimStoreScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void priceText_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("catalog price") << 19.9 << QStringLiteral("R$ 19,90");
        QTest::newRow("three integer digits") << 159.9 << QStringLiteral("R$ 159,90");
        QTest::newRow("no thousands separator") << 1234.5 << QStringLiteral("R$ 1234,50");
        QTest::newRow("million") << 1000000.0 << QStringLiteral("R$ 1000000,00");
        QTest::newRow("whole") << 20.0 << QStringLiteral("R$ 20,00");
        QTest::newRow("zero") << 0.0 << QStringLiteral("R$ 0,00");
        // 0.125 has an exact binary form and is a true tie: rounding half to even would give 0,12,
        // so this row fixes the direction as up.
        QTest::newRow("half up (exact in binary)") << 0.125 << QStringLiteral("R$ 0,13");
        // The double nearest to 2.675 lies slightly below it, so rounding the stored value would
        // give 2,67. The expected 2,68 requires rounding the number as it is written in decimal.
        QTest::newRow("half up as written") << 2.675 << QStringLiteral("R$ 2,68");
        QTest::newRow("below half") << 0.994 << QStringLiteral("R$ 0,99");
        // The cents 99.5 round to 100, which must become one more in the whole part and not three
        // digits after the comma.
        QTest::newRow("carry into the whole part") << 9.995 << QStringLiteral("R$ 10,00");
        QTest::newRow("carry adds a digit") << 999.999 << QStringLiteral("R$ 1000,00");
        // The magnitude is rounded and the sign put back: 1.005 becomes 1,01, so the result is
        // -1,01 and not -1,00.
        QTest::newRow("negative half away from zero") << -1.005 << QStringLiteral("R$ -1,01");
        // The sign is dropped once the rounded amount is zero, so no "-0,00" is shown.
        QTest::newRow("tiny negative rounds to zero") << -0.001 << QStringLiteral("R$ 0,00");
        // Amounts that are not finite have no digits to print and get a fixed placeholder instead.
        QTest::newRow("not a number") << qQNaN() << QStringLiteral("R$ --,--");
        QTest::newRow("infinite") << qInf() << QStringLiteral("R$ --,--");
    }

    void priceText()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QCOMPARE(esim_format::priceBrl(amount), shown);
    }

    // The bar shows the share left, clamped to 5 %..100 %; the card draws what the rule gives.
    void usageBarClamp_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<double>("share");
        QTest::newRow("unused") << qint64(5120) << qint64(0) << 1.0;
        QTest::newRow("half used") << qint64(5120) << qint64(2560) << 0.5;
        // 40 of 1000 MB are left, a share of 0.04, which the floor raises to 0.05. The next row
        // leaves 0.06, just above the floor, and must come through unchanged.
        QTest::newRow("96 % used shows 5 %") << qint64(1000) << qint64(960) << 0.05;
        QTest::newRow("94 % used shows 6 %") << qint64(1000) << qint64(940) << 0.06;
        QTest::newRow("all used shows 5 %") << qint64(1024) << qint64(1024) << 0.05;
        // 1024 - 4096 leaves -3072 MB, a share of -3, so the floor also has to catch negative
        // values.
        QTest::newRow("over-used shows 5 %") << qint64(1024) << qint64(4096) << 0.05;
        // With a total of zero the share cannot be computed by division. The rule answers with a
        // full bar, not the 5 % floor.
        QTest::newRow("nothing allotted is full") << qint64(0) << qint64(0) << 1.0;
        QTest::newRow("negative allotment is full") << qint64(-5) << qint64(3) << 1.0;
        // 1124 of 1024 MB would be left, a share of about 1.1, which the upper limit cuts to 1.
        QTest::newRow("negative use is full") << qint64(1024) << qint64(-100) << 1.0;
    }

    void usageBarClamp()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(double, share);
        const ActiveEsimProfile profile = profileWith(QStringLiteral("ord_1"), total, used);
        // Shares such as 0.06 come from floating-point arithmetic and may differ in the last
        // digits, hence the fuzzy comparison. It compares relative to the values and is unsuited
        // to zero, which the 5 % floor keeps out of these rows.
        QVERIFY(qFuzzyCompare(esim_format::remainingShare(profile), share));
        EsimProfileCard card(profile);
        QVERIFY(qFuzzyCompare(card.usageBar()->fraction(), share));
    }

    void regionFilterOverTheBuiltInCatalog_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("Brasil") << QStringLiteral("Brasil") << catalogIds(1, 4);
        QTest::newRow("EUA") << QStringLiteral("EUA") << catalogIds(5, 7);
        QTest::newRow("Europa") << QStringLiteral("Europa") << catalogIds(8, 9);
        QTest::newRow("Global") << QStringLiteral("Global") << catalogIds(10, 10);
        QTest::newRow("Todos") << QStringLiteral("Todos") << catalogIds(1, 10);
    }

    // The backend has no plans (404), so the built-in catalog is listed; tapping a chip selects
    // it alone and shows exactly that region's plans, in catalog order.
    void regionFilterOverTheBuiltInCatalog()
    {
        QFETCH(QString, region);
        QFETCH(QStringList, ids);
        Store s;
        QVERIFY(s.loaded());
        QCOMPARE(s.screen->selectedRegion(), QStringLiteral("Todos"));
        QCOMPARE(idsOf(s.screen->plansTab()->cards()), catalogIds(1, 10));

        s.click(s.chip(region));
        QCOMPARE(s.screen->selectedRegion(), region);
        QCOMPARE(idsOf(s.screen->plansTab()->cards()), ids);
        // Each chip is checked, not just the one tapped, so a chip that stayed selected from
        // before would fail here.
        for (engine::ui::Chip *chip : s.screen->plansTab()->chips())
            QCOMPARE(chip->isChecked(), chip->text() == region);
        // Tapping the selected chip again keeps it selected.
        s.click(s.chip(region));
        QVERIFY(s.chip(region)->isChecked());
        QCOMPARE(idsOf(s.screen->plansTab()->cards()), ids);
    }

    // Regions match exactly: a region outside the chips, or spelled in another case, is listed
    // only under "Todos"; no message stands in for an empty list.
    void backendRegionsMatchExactly()
    {
        Store s([](FakeBackend &b) {
            b.setJson("GET", kPlansPath,
                      R"({"plans":[{"id":"asia","region":"Ásia"},{"id":"eu","region":"Europa"},)"
                      R"({"id":"lower","region":"europa"}]})");
        });
        QVERIFY(s.loaded());
        // The backend's three plans replace the built-in catalog instead of being added to it, and
        // they keep the order of the answer.
        QCOMPARE(idsOf(s.screen->plansTab()->cards()), (QStringList {"asia", "eu", "lower"}));
        s.click(s.chip(QStringLiteral("Europa")));
        QCOMPARE(idsOf(s.screen->plansTab()->cards()), QStringList {"eu"});
        s.click(s.chip(QStringLiteral("Brasil")));
        QVERIFY(s.screen->plansTab()->cards().isEmpty());
        // An empty region must not be mistaken for a page that is still loading.
        QVERIFY(!s.screen->plansTab()->isShowingSpinner());
    }

    void cardAndSheetShowThePlan()
    {
        Store s;
        QVERIFY(s.loaded());
        const QList<EsimPlanCard *> cards = s.screen->plansTab()->cards();
        EsimPlanCard *popular = cards.at(2); // Brasil 5 GB, popular
        QStringList texts = visibleTexts(popular);
        // The list is searched for whole entries, not for parts of them, so each string must be
        // the full text of one widget.
        for (const char *expected :
             {"🇧🇷", "Brasil 5G (5 GB • 30 Dias)", "MAIS VENDIDO",
              "Vivo / Claro Brasil • 5G / 4G LTE", "5 GB Dados", "30 Dias", "Hotspot",
              "Pré-pago sem mensalidade", "R$ 59,90", "Ativar eSIM"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(popular->borderColor(), palette::kAccent);
        // The highlight is tested against an ordinary card and not against a fixed width, so the
        // widths can change as long as the popular plan's stays larger.
        QVERIFY(popular->borderWidth() > cards.at(0)->borderWidth());
        QVERIFY(!visibleTexts(cards.at(0)).contains(QStringLiteral("MAIS VENDIDO")));

        EsimPurchaseSheet *sheet = s.openSheet(10);
        QVERIFY(sheet);
        QVERIFY(waitUntil([&] { return sheet->isVisible(); }));
        texts = visibleTexts(sheet);
        for (const char *expected :
             {"🌍", "Passe Global 120+ Países (5 GB)", "5 GB • Validade de 30 dias • 5G / 4G Global",
              "Cobertura em mais de 120 países em 5 continentes",
              "Ideal para roteiros multi-países e conexões longas",
              "Proteção DNS Shield + VPN inclusa", "Total (Ativação Imediata)", "R$ 159,90",
              "Comprar e Emitir eSIM Agora"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(texts.contains(QStringLiteral(
            "Combo Viagem Blindada Incluso: Use seus dados 5G com o túnel Kelvane para acessar "
            "Nubank, Itaú e gov.br de qualquer lugar sem bloqueios.")));
    }

    // While the purchase runs the button spins, reads "Emitindo…" and takes no second press;
    // then the page shows the new profile first on tab 1 with the success dialog on top.
    void purchaseIsBusyThenLandsOnTheNewProfile()
    {
        Store s([](FakeBackend &b) {
            FakeResponse late;
            late.body = R"({"esim":{"orderId":"ord_new","iccid":"89550100001",)"
                        R"("countryName":"Europa 10","totalDataMb":10240,)"
                        R"("lpaString":"LPA:1$smdp.test$KV-1-5G"}})";
            late.delay = kLateAnswer;
            b.setRoute("POST", kPurchasePath, late);
        });
        // The list belongs to the service, not the page. It must be filled after the Store is
        // built, because the constructor clears it. The old order is there to show that the new
        // one goes in front of it.
        KelvaneEsimService::myEsimsNotifier() =
            QList<ActiveEsimProfile> {profileWith(QStringLiteral("ord_old"), 1024, 0)};
        QVERIFY(s.loaded());
        EsimPurchaseSheet *sheet = s.openSheet(9);
        QVERIFY(sheet);
        QVERIFY(waitUntil([&] { return sheet->isVisible(); }));

        engine::ui::BigButton *buy = sheet->purchaseButton();
        s.click(buy);
        // The busy state is checked with no wait after the click: it must be set before control
        // returns, or a quick second press could start another purchase.
        QVERIFY(s.screen->isPurchasing());
        QVERIFY(buy->isBusy() && !buy->isEnabled());
        QCOMPARE(buy->text(), QStringLiteral("Emitindo Perfil eSIM 5G..."));
        buy->click(); // disabled: nothing happens
        QVERIFY(waitUntil([&] { return s.backend.requestCount(kPurchasePath) == 1; }));

        QVERIFY(waitUntil([&] { return !s.screen->isPurchasing(); }));
        // The body is compared byte for byte, so the order of the keys counts too. Row 9 of the
        // catalog supplies the plan id.
        QCOMPARE(s.backend.requestsTo(kPurchasePath).at(0).body,
                 QByteArray(R"({"userId":"usr_test","planId":"esim_eu_10gb_30d"})"));
        QVERIFY(s.settled());
        QCOMPARE(s.screen->currentTab(), int(EsimStoreScreen::MyEsimsTab));
        QVERIFY(s.screen->profilesTab()->isVisible() && !s.screen->plansTab()->isVisible());
        const QList<EsimProfileCard *> cards = s.screen->profilesTab()->cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->profile().orderId, QStringLiteral("ord_new"));
        QCOMPARE(cards.at(1)->profile().orderId, QStringLiteral("ord_old"));
        // The sheet may still be playing its closing animation at this point or be gone already,
        // and either is accepted.
        QVERIFY(!s.screen->purchaseSheet() || s.screen->purchaseSheet()->isClosing());

        engine::ui::Modal *dialog = s.screen->successDialog();
        QVERIFY(dialog && !dialog->isClosing());
        // Once the sheet is gone, the pointer check below tells whether anything else still covers
        // the dialog's button.
        QVERIFY(waitUntil([&] { return !s.screen->purchaseSheet(); }));
        auto *install = dialog->findChild<QPushButton *>(QStringLiteral("dialogInstallButton"));
        QVERIFY(engine::inspector::receivesPointerAtCentre(install));
        const QStringList texts = visibleTexts(dialog);
        QVERIFY(texts.contains(QStringLiteral("eSIM 5G Emitido!")));
        // The size comes from totalDataMb: 10240 / 1024 gives 10 GB.
        QVERIFY(texts.contains(
            QStringLiteral("Seu plano Europa 10 (10 GB) está pronto para instalação.")));
        QVERIFY(texts.contains(QStringLiteral("ICCID: 89550100001")));
        QVERIFY(texts.contains(QStringLiteral("Código LPA: LPA:1$smdp.test$KV-1-5G")));
    }

    // Dismissing the sheet does not cancel the purchase: when it ends the page shows tab 1 with
    // the profile and the success dialog, as if the sheet had stayed. A sheet opened meanwhile
    // shows the running purchase and takes no second one.
    void dismissedSheetStillLandsOnTheProfile()
    {
        Store s([](FakeBackend &b) { answerPurchaseLate(b); });
        QVERIFY(s.loaded());
        EsimPurchaseSheet *sheet = s.openSheet(1);
        QVERIFY(sheet);
        s.click(sheet->purchaseButton());
        s.screen->purchaseSheet()->close(); // a tap on the scrim
        QVERIFY(waitUntil([&] { return !s.screen->purchaseSheet(); }));

        // This has to happen while the late answer is still outstanding. The second sheet is for
        // another plan, row 5, yet its button must be busy, because the running purchase belongs
        // to the page and not to one sheet.
        EsimPurchaseSheet *again = s.openSheet(5);
        QVERIFY(again);
        QVERIFY(again->purchaseButton()->isBusy());
        again->purchaseButton()->click();
        s.screen->purchaseSheet()->close();

        QVERIFY(waitUntil([&] { return !s.screen->isPurchasing(); }));
        // The press on the second sheet must not have sent anything, so the backend has seen one
        // request in all.
        QCOMPARE(s.backend.requestCount(kPurchasePath), 1);
        QCOMPARE(s.screen->currentTab(), int(EsimStoreScreen::MyEsimsTab));
        const QList<EsimProfileCard *> cards = s.screen->profilesTab()->cards();
        QCOMPARE(cards.size(), 1);
        // The profile is for row 1, the plan that was bought, and not for row 5, whose sheet was
        // opened last.
        QCOMPARE(cards.at(0)->profile().planId, QStringLiteral("esim_br_1gb_7d"));
        QVERIFY(cards.at(0)->profile().lpaString.contains(QStringLiteral("$KV-")));
        QVERIFY(s.screen->successDialog());
    }

    // A page that goes away during the purchase leaves the profile with the service and shows
    // nothing more.
    void purchaseOutlivesThePage()
    {
        Store s([](FakeBackend &b) { answerPurchaseLate(b); });
        QVERIFY(s.loaded());
        EsimPurchaseSheet *content = s.openSheet(8);
        QVERIFY(content);
        s.click(content->purchaseButton());
        // The pointer is taken before the page is destroyed, so that the last check can show that
        // the sheet went with it.
        QPointer<engine::ui::Modal> sheet = s.screen->purchaseSheet();
        // The request is still open here. Whatever runs when it ends must not touch the page or
        // its widgets, which no longer exist.
        s.screen.reset();
        QVERIFY(
            waitUntil([&] { return !KelvaneEsimService::myEsimsNotifier().value().isEmpty(); }));
        QCOMPARE(KelvaneEsimService::myEsimsNotifier().value().at(0).planId,
                 QStringLiteral("esim_eu_5gb_30d"));
        // There is no further wait, so the saved document must exist by the time the list is seen
        // to hold the profile.
        QVERIFY(s.env.hasDocument(KelvaneEsimService::kProfilesFile));
        QVERIFY(sheet.isNull());
    }

    void profileActionsTellTheUser()
    {
        Store s;
        // 5120 - 120 leaves 5000 MB, and 5000 / 1024 is 4.88, shown as "4.9 GB". The whole 5120 MB
        // shows as "5 GB" without a decimal.
        const ActiveEsimProfile profile = profileWith(QStringLiteral("ord_a"), 5120, 120);
        KelvaneEsimService::myEsimsNotifier() = QList<ActiveEsimProfile> {profile};
        QVERIFY(s.loaded());
        s.click(s.screen->tabView()->tabButton(EsimStoreScreen::MyEsimsTab));
        QVERIFY(s.settled());
        EsimProfileCard *card = s.screen->profilesTab()->cards().at(0);
        const QStringList texts = visibleTexts(card);
        for (const QString &expected :
             {QStringLiteral("ICCID: 8955010000000000009"), QStringLiteral("ATIVO 5G"),
              QStringLiteral("Dados Restantes: 4.9 GB de 5 GB"), QStringLiteral("30 dias")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));

        s.click(card->findChild<QPushButton *>(QStringLiteral("copyLpaButton")));
        QCOMPARE(s.clipboard, QStringList {profile.lpaString});
        QCOMPARE(s.snacks()->currentMessage(),
                 QStringLiteral("Código LPA copiado para a área de transferência!"));
        QCOMPARE(s.snacks()->currentColor(), palette::kGreen);
        // Without clearing, the wait after the next press could be met by this message instead of
        // the new one.
        s.snacks()->clear();

        s.click(card->findChild<QPushButton *>(QStringLiteral("installProfileButton")));
        QVERIFY(waitUntil([&] { return s.snacks()->isShowing(); }));
        QCOMPARE(s.snacks()->currentMessage(),
                 QStringLiteral("Código LPA copiado! Adicione em Ajustes > Celular."));
        QCOMPARE(s.snacks()->currentColor(), palette::kAccent);
        // Installing copies the code too: one entry is from the copy button and one from this
        // press.
        QCOMPARE(s.clipboard.size(), 2);
        s.snacks()->clear();

        // Both clipboard attempts fail: nothing was copied, so nothing is said.
        s.clipboardFails = true;
        s.click(card->findChild<QPushButton *>(QStringLiteral("installProfileButton")));
        // There is no event to wait for when nothing should happen, so a fixed pause gives an
        // unwanted message time to appear.
        QTest::qWait(50);
        QVERIFY(!s.snacks()->isShowing());

        s.click(card->findChild<QAbstractButton *>(QStringLiteral("recommendedVpnButton")));
        QCOMPARE(s.connectRequests, QStringList {QStringLiteral("1")});
    }

    void successDialogInstallsOrCloses()
    {
        Store s;
        QVERIFY(s.loaded());
        const ActiveEsimProfile profile = profileWith(QStringLiteral("ord_b"), 1024, 0);
        // The dialog is opened directly, which leaves the purchase out of this test and fixes the
        // profile it shows.
        s.screen->_showInstallSuccessDialog(profile);
        engine::ui::Modal *dialog = s.screen->successDialog();
        s.click(dialog->findChild<QPushButton *>(QStringLiteral("laterButton")));
        QVERIFY(dialog->isClosing());
        QVERIFY(s.clipboard.isEmpty());

        s.screen->_showInstallSuccessDialog(profile);
        // The dialog is fetched again because the first one is closing, and the old pointer must
        // not be used for the second.
        dialog = s.screen->successDialog();
        s.click(dialog->findChild<QPushButton *>(QStringLiteral("dialogInstallButton")));
        QVERIFY(dialog->isClosing());
        QVERIFY(waitUntil([&] { return s.snacks()->isShowing(); }));
        QCOMPARE(s.snacks()->currentMessage(),
                 QStringLiteral("Código LPA copiado! Vá em Ajustes > Celular > Adicionar eSIM."));
        QCOMPARE(s.snacks()->currentColor(), palette::kGreen);
        // A single entry shows that the install button copied once and that "later" added nothing.
        QCOMPARE(s.clipboard, QStringList {profile.lpaString});
    }

    void emptyListLeadsBackToThePlans()
    {
        Store s;
        QVERIFY(s.loaded());
        s.click(s.screen->tabView()->tabButton(EsimStoreScreen::MyEsimsTab));
        QVERIFY(s.settled());
        QVERIFY(s.screen->profilesTab()->isShowingEmptyState());
        const QStringList texts = visibleTexts(s.screen.get());
        QVERIFY(texts.contains(QStringLiteral("Nenhum eSIM ativo no momento")));
        QVERIFY(!texts.contains(QStringLiteral("Ativar eSIM"))); // tab 0 is out of view
        s.click(s.screen->findChild<QPushButton *>(QStringLiteral("showPlansButton")));
        QVERIFY(s.settled());
        QCOMPARE(s.screen->currentTab(), int(EsimStoreScreen::PlansTab));
        QVERIFY(s.screen->plansTab()->isVisible() && !s.screen->profilesTab()->isVisible());
    }

    // Leaving the tab discards the page; coming back shows the spinner again, then the plans,
    // with the filter at "Todos" and tab 0.
    void leavingAndReturningStartsAfresh()
    {
        vpntest::ConnectionRig rig;
        // This must follow the rig, which starts at its own, much faster speed.
        engine::time::setSpeed(kRigTimeSpeed);
        KelvaneEsimService::resetForTesting();
        MainNavigationScreen shell;
        shell.resize(440, 840);
        shell.show();
        // Goes through the navigation bar as a user does, then clears discarded pages. The cast
        // gives null if the tab does not show a store page, so callers check the result.
        auto visitEsim = [&] {
            QTest::mouseClick(shell.navigationBar()->button(MainNavigationScreen::EsimTab),
                              Qt::LeftButton);
            flushDeletes();
            return qobject_cast<EsimStoreScreen *>(shell.currentPage());
        };
        QPointer<EsimStoreScreen> first = visitEsim();
        QVERIFY(first);
        QVERIFY(first->plansTab()->isShowingSpinner());
        QVERIFY(waitUntil([&] { return !first->isLoading(); }));
        // Both the filter and the tab are moved off their starting values, so the checks on the
        // second visit can tell a new page from one that was kept.
        first->selectRegion(QStringLiteral("EUA"));
        first->tabView()->setCurrentIndex(EsimStoreScreen::MyEsimsTab, false);

        QTest::mouseClick(shell.navigationBar()->button(MainNavigationScreen::HomeTab),
                          Qt::LeftButton);
        flushDeletes();
        QVERIFY(first.isNull());
        EsimStoreScreen *again = visitEsim();
        QVERIFY(again);
        QVERIFY(again->isLoading() && again->plansTab()->isShowingSpinner());
        QCOMPARE(again->selectedRegion(), QStringLiteral("Todos"));
        QCOMPARE(again->currentTab(), int(EsimStoreScreen::PlansTab));
        QVERIFY(waitUntil([&] { return !again->isLoading(); }));
        QVERIFY(!again->plansTab()->isShowingSpinner());
        QCOMPARE(again->plansTab()->cards().size(), builtInEsimCatalog().size());
        // One request per visit: the plans are fetched again for the new page and not reused from
        // the first.
        QCOMPARE(rig.backend.requestCount(kPlansPath), 2);
    }

    void recommendedServerConnectsFromTheHomeTab_data()
    {
        QTest::addColumn<bool>("connectedElsewhere");
        QTest::newRow("idle") << false;
        QTest::newRow("connected to another server") << true;
    }

    // The profile's shortcut leaves the eSIM tab for the home tab and connects to server "1",
    // or, when connected elsewhere, reconnects there.
    void recommendedServerConnectsFromTheHomeTab()
    {
        QFETCH(bool, connectedElsewhere);
        vpntest::ConnectionRig rig;
        engine::time::setSpeed(kRigTimeSpeed);
        KelvaneEsimService::resetForTesting();
        MainNavigationScreen shell;
        shell.resize(440, 840);
        shell.show();
        ConnectionController &c = *shell.controller();
        if (connectedElsewhere) {
            // Connecting to another server first makes the shortcut take its reconnect path. The
            // await lets that connection finish before the page is used.
            c._onServerSelected(availableServers().at(4));
            testsupport::await(c._toggleConnection());
            QVERIFY(c.isConnected());
        }
        ActiveEsimProfile profile = profileWith(QStringLiteral("ord_vpn"), 1024, 0);
        // Index 7 is catalog row 8, a Europa plan. Its recommended server is the one expected as
        // "1" below.
        profile.recommendedVpnServerId = builtInEsimCatalog().at(7).recommendedVpnServerId;
        KelvaneEsimService::myEsimsNotifier() = QList<ActiveEsimProfile> {profile};

        shell.selectTab(MainNavigationScreen::EsimTab);
        flushDeletes();
        auto *page = qobject_cast<EsimStoreScreen *>(shell.currentPage());
        QVERIFY(page);
        page->tabView()->setCurrentIndex(EsimStoreScreen::MyEsimsTab, false);
        QTest::mouseClick(page->profilesTab()->cards().at(0)->findChild<QAbstractButton *>(
                              QStringLiteral("recommendedVpnButton")),
                          Qt::LeftButton);
        // The shortcut has left the eSIM tab, which discards the store page, so `page` must not be
        // used from here on.
        flushDeletes();

        QVERIFY(qobject_cast<HomeScreen *>(shell.currentPage()));
        QCOMPARE(shell.navigationBar()->currentIndex(), int(MainNavigationScreen::HomeTab));
        QCOMPARE(c.selectedServer().id(), QStringLiteral("1"));
        QVERIFY(c.isConnecting());
        // Both conditions are needed: the connection must be up and the change of server over
        // before the requests are counted.
        QVERIFY(rig.waitFor([&] { return c.isConnected() && !c.isConnecting(); }));
        const auto connects = rig.backend.requestsTo(QStringLiteral("/api/connect"));
        // When connected elsewhere, the set-up has already sent one connect request and the
        // shortcut sends the second. From idle there is only the shortcut's own, and in both cases
        // the last one must name server "1".
        QCOMPARE(connects.size(), connectedElsewhere ? 2 : 1);
        QVERIFY(connects.last().body.contains(R"("serverId":"1")"));
    }
};

// Widgets need a full QApplication, which this macro creates before running the slots. The class
// is declared in a source file, so its generated moc code has to be included below it.
QTEST_MAIN(TestEsimStoreScreen)
#include "test_esim_store_screen.moc"
