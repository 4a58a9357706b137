// The settings page inside the real app: its groups and rows, the language switch and its
// confirmation, the app-wide switches shared with the connection controller, the page-local
// switches, and the pages and dialogs its rows open.
#include "core/app/app_settings.h"
#include "core/app/kelvane_app.h"
#include "core/screens/account/account_screen.h"
#include "core/screens/info/help_support_screen.h"
#include "core/screens/info/privacy_policy_screen.h"
#include "core/screens/info/terms_of_service_screen.h"
#include "core/screens/main_navigation_screen.h"
#include "core/screens/navigation_bar.h"
#include "core/screens/settings/language_selector.h"
#include "core/screens/settings/settings_screen.h"
#include "core/screens/settings/settings_section.h"
#include "core/screens/settings/settings_tile.h"
#include "core/screens/settings/split_tunneling_dialog.h"
#include "core/screens/shield/security_scanner_screen.h"
#include "engine/time.h"
#include "engine/ui/modal.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/switch.h"
#include "tests/core/vpn/connection_rig.h"
#include "tests/support/await.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

using namespace kelvane;
using vpntest::ConnectionRig;

namespace {

// Carries out pending deleteLater() calls at once. Without it a widget that has been replaced
// could still be found by name in the steps that follow, as no event loop runs between them.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole app at the window's size with the Settings tab open.
struct App
{
    // With settingsOpen false the app stays on the tab it starts with; the tests that connect use
    // this and open Settings once the tunnel is up.
    explicit App(bool settingsOpen = true)
    {
        app.resize(440, 840);
        app.show();
        if (settingsOpen)
            openSettings();
    }

    // The flush belongs to the click: a page left behind is gone before the next look-up, so
    // pointers into it must not be used afterwards.
    void clickTab(int index)
    {
        QTest::mouseClick(app.navigationScreen()->navigationBar()->button(index), Qt::LeftButton);
        flushDeletes();
    }
    void openSettings() { clickTab(MainNavigationScreen::SettingsTab); }
    void leaveAndReturn()
    {
        clickTab(MainNavigationScreen::HomeTab);
        openSettings();
    }

    // Null when another tab's page is current. find() and the helpers built on it use the result
    // directly, so Settings must be open before they are called.
    SettingsScreen *page() const
    {
        return qobject_cast<SettingsScreen *>(app.navigationScreen()->currentPage());
    }
    // Looks the widget up afresh on each call, because a language change rebuilds the page and
    // would leave a stored pointer dangling. A miss is logged with its name and returned as null,
    // so the log says which widget was absent.
    template<typename T = QWidget>
    T *find(const char *name) const
    {
        T *found = page()->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no %s on the settings page", name);
        return found;
    }
    void click(const char *name)
    {
        QTest::mouseClick(find(name), Qt::LeftButton, {}, QPoint(8, 8));
    }
    bool switchOn(const char *name) const { return find<engine::ui::Switch>(name)->isChecked(); }
    QString tileSubtitle(const char *name) const { return find<SettingsTile>(name)->subtitle(); }

    QStringList sectionTitles() const
    {
        QStringList titles;
        for (SettingsSection *section : page()->sections())
            titles << section->title();
        return titles;
    }

    // Clicks the language row as a user would, then reaches the selector through the modal the
    // page reports. Null means that no dialog opened or that it holds something else, so callers
    // check the result first.
    LanguageSelector *openSelector()
    {
        click("languageTile");
        engine::ui::Modal *modal = page()->languageSelector();
        return modal ? qobject_cast<LanguageSelector *>(modal->content()) : nullptr;
    }
    // Goes through the dialog, unlike the tests that call KelvaneApp::setLocale(), so the
    // confirmation is covered too. The code picks the option by name, "ja" giving
    // languageOption_ja, and the flush clears out whatever the change replaced.
    void chooseLanguage(const QString &code)
    {
        LanguageSelector *selector = openSelector();
        QVERIFY(selector);
        QWidget *option = selector->findChild<QWidget *>(QStringLiteral("languageOption_") + code);
        QVERIFY(option);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, 8));
        flushDeletes();
    }
    // Connects through the shell's controller (from the home tab) and gives the controller.
    ConnectionController &connect()
    {
        ConnectionController &c = *app.navigationScreen()->controller();
        // The call is a toggle, so the tunnel must be down on entry: a second call would take it
        // down again. await() holds the test until the attempt has finished.
        testsupport::await(c._toggleConnection());
        return c;
    }
    engine::ui::SnackBarQueue *snackBars() { return engine::ui::SnackBarQueue::of(&app); }
    // Messages wait their turn: the shown one comes first, then the queue. A test that causes a
    // second message searches this list, as the first may still be on screen.
    QStringList snackBarTexts()
    {
        QStringList texts {snackBars()->currentMessage()};
        return texts + snackBars()->queuedMessages();
    }

    KelvaneApp app;
};

// Time ten times faster rather than a hundred for tests that connect: the loopback backend's
// answer must arrive within the health check's time-out also on a busy machine.
void connectingSpeed()
{
    engine::time::setSpeed(10);
}

} // namespace

class TestSettingsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Both values are app-wide and outlive an App, so
    // switches turned off by one test would otherwise still be off in the next.
    void init()
    {
        killSwitchEnabled() = true;
        dnsShieldEnabled() = true;
    }

    void groupsAndRowsInEnglish()
    {
        // Wherever both are used, the rig is declared before the app, so it is destroyed last and
        // its backend outlasts the app that talks to it.
        ConnectionRig rig;
        App a;
        QVERIFY(a.page());
        QCOMPARE(a.find<QLabel>("settingsTitle")->text(), QStringLiteral("Settings"));
        // Not all of these follow the language: CONTA, and some row titles below, are fixed
        // Portuguese texts even on an English page.
        QCOMPARE(a.sectionTitles(),
                 QStringList({QStringLiteral("CONNECTION"), QStringLiteral("CONTA"),
                              QStringLiteral("NOTIFICATIONS"), QStringLiteral("ABOUT")}));
        // The connection group's rows, in order, by their titles.
        QStringList titles;
        // findChildren() returns the labels in child order, so the comparison checks the order of
        // the rows as well as their wording. Searching from the section keeps other groups' titles
        // out.
        for (QLabel *title :
             a.find("connectionSection")->findChildren<QLabel *>(QStringLiteral("tileTitle")))
            titles << title->text();
        QCOMPARE(titles,
                 QStringList({QStringLiteral("Protocol"), QStringLiteral("Kill Switch"),
                              QStringLiteral("DNS Shield (Anti-Malware & Phishing)"),
                              QStringLiteral("Split Tunneling"),
                              QStringLiteral("Diagnóstico de Rede & Integridade"),
                              QStringLiteral("Auto-Connect"), QStringLiteral("Language")}));
        QCOMPARE(a.find("protocolTile")->findChild<QLabel *>(QStringLiteral("tileValue"))->text(),
                 QStringLiteral("Kelvane Protocol"));
        QCOMPARE(a.tileSubtitle("languageTile"), QStringLiteral("English"));
        QCOMPARE(a.find<SettingsTile>("accountTile")->title(), QStringLiteral("Minha Conta"));
        QCOMPARE(a.tileSubtitle("appVersionTile"), QStringLiteral("1.0.1 (8)"));
        QCOMPARE(a.tileSubtitle("termsTile"), QString());
        // The first two show the shared values set in init(); the last two are the page's own
        // starting values, off for auto-connect and on for notifications.
        QVERIFY(a.switchOn("killSwitchSwitch"));
        QVERIFY(a.switchOn("dnsShieldSwitch"));
        QVERIFY(!a.switchOn("autoConnectSwitch"));
        QVERIFY(a.switchOn("pushNotificationsSwitch"));
    }

    // Japanese titles have no capitals; the fixed texts stay as they are in every language.
    void japaneseRebuildsThePageAtOnce()
    {
        ConnectionRig rig;
        App a;
        // A QPointer turns null by itself when its widget is deleted, so the check below holds
        // whether the old row was deleted at once or only hidden until its deletion.
        QPointer<QWidget> before = a.find("languageTile");
        KelvaneApp::setLocale(a.page(), QStringLiteral("ja"));
        QVERIFY(before.isNull() || !before->isVisible());
        QCOMPARE(a.find<QLabel>("settingsTitle")->text(), QStringLiteral("設定"));
        QCOMPARE(a.sectionTitles(),
                 QStringList({QStringLiteral("接続"), QStringLiteral("CONTA"),
                              QStringLiteral("通知"), QStringLiteral("について")}));
        QCOMPARE(a.tileSubtitle("languageTile"), QStringLiteral("Japanese"));
        QCOMPARE(a.tileSubtitle("appVersionTile"), QStringLiteral("1.0.1 (8)"));
        QCOMPARE(a.find<SettingsTile>("splitTunnelingTile")->title(),
                 QStringLiteral("Split Tunneling"));

        // Back in German: "Über" in capitals.
        KelvaneApp::setLocale(a.page(), QStringLiteral("de"));
        QCOMPARE(a.sectionTitles().last(), QStringLiteral("ÜBER"));
        // A language without texts is refused and changes nothing.
        KelvaneApp::setLocale(a.page(), QStringLiteral("ko"));
        QCOMPARE(a.app.locale(), QStringLiteral("de"));
        QCOMPARE(a.sectionTitles().first(), QStringLiteral("VERBINDUNG"));
    }

    void selectorMarksTheCurrentLanguage()
    {
        ConnectionRig rig;
        App a;
        LanguageSelector *selector = a.openSelector();
        QVERIFY(selector);
        QCOMPARE(selector->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Select Language"));
        QStringList names;
        for (LanguageOption *option : selector->options()) {
            names << option->entry().name;
            QCOMPARE(option->isCurrent(), option->entry().code == QStringLiteral("en"));
        }
        QCOMPARE(names,
                 QStringList({QStringLiteral("English"), QStringLiteral("Portuguese"),
                              QStringLiteral("Spanish"), QStringLiteral("French"),
                              QStringLiteral("German"), QStringLiteral("Italian"),
                              QStringLiteral("Japanese"), QStringLiteral("Chinese")}));
        QCOMPARE(selector->options().first()->entry().flag, QStringLiteral("🇺🇸"));
        QVERIFY(selector->list()->height() <= LanguageSelector::kMaxListHeight);
        // Eight rows do not fit in 400 pixels: the list scrolls.
        QVERIFY(selector->list()->widget()->sizeHint().height() > selector->list()->height());

        // Closing is not choosing: the locale stays en and no confirmation appears. The page must
        // also forget the modal at once, as nothing flushes deletions here.
        QTest::mouseClick(
            selector->findChild<QToolButton *>(QStringLiteral("closeLanguageSelectorButton")),
            Qt::LeftButton);
        QVERIFY(!a.page()->languageSelector());
        QCOMPARE(a.app.locale(), QStringLiteral("en"));
        QVERIFY(!a.snackBars()->isShowing());
    }

    // The confirmation speaks the language that was in effect when the dialog opened.
    void confirmationSpeaksThePreviousLanguage()
    {
        ConnectionRig rig;
        App a;
        // Three choices follow one another: en to pt confirms in English, pt to ja in Portuguese,
        // and ja to ja in Japanese. In each message the name of the new language stays in English.
        a.chooseLanguage(QStringLiteral("pt"));
        QCOMPARE(a.app.locale(), QStringLiteral("pt"));
        QVERIFY(!a.page()->languageSelector());
        QCOMPARE(a.snackBars()->currentMessage(), QStringLiteral("Language changed to Portuguese"));
        QCOMPARE(a.snackBars()->currentColor(), QColor(engine::ui::palette::kAccent));
        QCOMPARE(a.tileSubtitle("languageTile"), QStringLiteral("Portuguese"));

        a.chooseLanguage(QStringLiteral("ja"));
        QVERIFY(a.snackBarTexts().contains(QStringLiteral("Idioma alterado para Japanese")));
        // Choosing the current language again still confirms, in that language.
        a.chooseLanguage(QStringLiteral("ja"));
        QCOMPARE(a.app.locale(), QStringLiteral("ja"));
        QVERIFY(a.snackBarTexts().contains(QStringLiteral("言語をJapaneseに変更しました")));
    }

    // Leaving the tab discards the page: its own switches start over, the language stays.
    void tabReentryResetsLocalSwitchesButKeepsTheLanguage()
    {
        ConnectionRig rig;
        App a;
        // Each click turns a switch away from its starting value, one from off to on and the other
        // from on to off, so both a lost change and a reset can be seen later.
        a.click("autoConnectSwitch");
        a.click("pushNotificationsSwitch");
        QVERIFY(a.page()->autoConnect());
        QVERIFY(!a.page()->pushNotifications());
        a.chooseLanguage(QStringLiteral("pt"));
        // The rebuild for the new language keeps what was switched on this visit.
        QVERIFY(a.switchOn("autoConnectSwitch"));
        QVERIFY(!a.switchOn("pushNotificationsSwitch"));

        // The new page has to take up the app's locale but not the earlier switch positions, so
        // the page's state and the drawn switches are both checked.
        a.leaveAndReturn();
        QVERIFY(!a.page()->autoConnect());
        QVERIFY(a.page()->pushNotifications());
        QVERIFY(!a.switchOn("autoConnectSwitch"));
        QVERIFY(a.switchOn("pushNotificationsSwitch"));
        QCOMPARE(a.tileSubtitle("languageTile"), QStringLiteral("Portuguese"));
        QCOMPARE(a.sectionTitles().first(), QStringLiteral("CONEXÃO"));
        LanguageSelector *selector = a.openSelector();
        QVERIFY(selector);
        for (LanguageOption *option : selector->options())
            QCOMPARE(option->isCurrent(), option->entry().name == QStringLiteral("Portuguese"));
    }

    // The switch and the controller read one value: turned off here, a drop is not covered
    // by the kill switch; set elsewhere, the switch follows, also after re-entering the tab.
    void killSwitchTileAndControllerShareTheValue()
    {
        // The drop comes a second (of real time) after the tunnel is up: time to turn the switch.
        ConnectionRig rig("{\"dropAfterMs\":10000}");
        connectingSpeed();
        App a(false);
        ConnectionController &c = a.connect();
        QVERIFY(c.isConnected());

        a.openSettings();
        // This must happen before the drop, which is the moment when the kill switch would act.
        // The click changes the shared value, and nothing is handed to the controller directly.
        a.click("killSwitchSwitch");
        QVERIFY(!killSwitchEnabled().value());
        a.click("dnsShieldSwitch");
        QVERIFY(!dnsShieldEnabled().value());
        QVERIFY(rig.waitFor([&] { return !c.isConnected(); }));
        // Leaves time for a late reaction: 100 ms of real waiting is a second of engine time at
        // speed 10, in which a triggered kill switch could still show.
        QTest::qWait(100);
        QVERIFY(!c.killSwitchTriggered());
        // The one request is the first connect; a second would mean that the app had tried to
        // reconnect after the drop.
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 1);

        // Set from outside with no click, so the open page must be watching the value to move its
        // switch.
        killSwitchEnabled() = true;
        QVERIFY(a.switchOn("killSwitchSwitch"));
        a.leaveAndReturn();
        QVERIFY(a.switchOn("killSwitchSwitch"));
        // Still off although init() set it on, which shows that the new page reads the shared
        // value instead of a default.
        QVERIFY(!a.switchOn("dnsShieldSwitch"));
    }

    void rowsOpenTheirPages_data()
    {
        QTest::addColumn<QByteArray>("tile");
        QTest::addColumn<QByteArray>("pageClass");
        // Taking the class name from the meta-object ties each row to the real type, so renaming a
        // class cannot leave a stale text here.
        QTest::newRow("diagnostics")
            << QByteArray("diagnosticsTile")
            << QByteArray(SecurityScannerScreen::staticMetaObject.className());
        QTest::newRow("account") << QByteArray("accountTile")
                                 << QByteArray(AccountScreen::staticMetaObject.className());
        QTest::newRow("terms") << QByteArray("termsTile")
                               << QByteArray(TermsOfServiceScreen::staticMetaObject.className());
        QTest::newRow("privacy") << QByteArray("privacyTile")
                                 << QByteArray(PrivacyPolicyScreen::staticMetaObject.className());
        QTest::newRow("help") << QByteArray("helpTile")
                              << QByteArray(HelpSupportScreen::staticMetaObject.className());
    }

    void rowsOpenTheirPages()
    {
        QFETCH(QByteArray, tile);
        QFETCH(QByteArray, pageClass);
        ConnectionRig rig;
        App a;
        engine::ui::PageStack *stack = a.app.pageStack();
        a.click(tile.constData());
        QCOMPARE(stack->depth(), 1);
        QCOMPARE(QByteArray(stack->currentPage()->metaObject()->className()), pageClass);
        QVERIFY(stack->pop());
        flushDeletes();
        QVERIFY(a.page()); // back on the settings page
    }

    // The diagnostic opens as disconnected with latency 15, whatever the tunnel is doing.
    void diagnosticsOpensDisconnectedWhileConnected()
    {
        ConnectionRig rig;
        connectingSpeed();
        App a(false);
        ConnectionController &c = a.connect();
        QVERIFY(c.isConnected());
        a.openSettings();
        a.click("diagnosticsTile");
        auto *scanner = qobject_cast<SecurityScannerScreen *>(a.app.pageStack()->currentPage());
        QVERIFY(scanner);
        QVERIFY(!scanner->isConnected());
        QCOMPARE(scanner->clientIp(), std::nullopt);
        QCOMPARE(scanner->ping(), 15);
        a.app.pageStack()->pop();
        flushDeletes();
        // A second toggle takes the tunnel down, and waiting for it lets the disconnect finish
        // while the app and the rig still exist.
        testsupport::await(c._toggleConnection());
    }

    void versionRowDoesNothing()
    {
        ConnectionRig rig;
        App a;
        a.click("appVersionTile");
        // A row can open either a page on the stack or a dialog over the app, so both are ruled
        // out.
        QCOMPARE(a.app.pageStack()->depth(), 0);
        QVERIFY(!engine::ui::Modal::of(a.find("appVersionTile")));
    }

    void splitTunnelingDialogOnlyInforms()
    {
        ConnectionRig rig;
        App a;
        a.click("splitTunnelingTile");
        engine::ui::Modal *modal = a.page()->splitTunnelingDialog();
        QVERIFY(modal);
        QWidget *content = modal->content();
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Split Tunneling"));
        // The text is fixed Portuguese although the app runs in English, and so is the button's
        // label.
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("O Split Tunneling permite que aplicativos específicos usem a "
                                "conexão direta sem passar pela VPN.\n\nPor padrão de segurança "
                                "máxima, todo o tráfego do sistema é protegido pelo Kelvane "
                                "Protocol."));
        auto *ok = content->findChild<QPushButton *>(QStringLiteral("splitTunnelingOkButton"));
        QCOMPARE(ok->text(), QStringLiteral("Entendido"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!a.page()->splitTunnelingDialog());
    }

    // Shown outside an app the page speaks English.
    void outsideAnAppThePageIsEnglish()
    {
        // With no parent there is no app to ask for a locale, so the page must supply English by
        // itself instead of failing. No rig is needed, since nothing connects.
        SettingsScreen page;
        QCOMPARE(page.localizations().languageCode(), QStringLiteral("en"));
        QCOMPARE(page.currentLanguageEntry().name, QStringLiteral("English"));
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
