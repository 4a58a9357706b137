// Keyboard use and accessible names of the shared building blocks: Tab walks a screen's
// controls, Space and Return press them, the focus ring marks what Tab reached, and every
// icon-only control can be named for a screen reader.
#include "engine/inspector/commands.h"
#include "engine/ui/app_bar.h"
#include "engine/ui/big_button.h"
#include "engine/ui/card.h"
#include "engine/ui/chip.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/keyboard.h"
#include "engine/ui/switch.h"
#include "engine/ui/tab_view.h"
#include "engine/ui/text.h"
#include "engine/ui/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace engine::ui;
using json = nlohmann::ordered_json;

namespace {

// A small screen made of the building blocks, as a page would put them together.
struct Screen
{
    // The window is held by value and its layout makes it the parent of the widgets below, so they
    // are deleted with the Screen. The pointers only borrow them and must not be deleted or used
    // after it.
    QWidget window;
    AppBar *bar;
    QLineEdit *search;
    Chip *chip;
    Switch *toggle;
    Card *card;
    IconButton *remove;
    QPushButton *plain;
    BigButton *connect;
    TabView *tabs;

    // The order of the addWidget calls is the Tab order that tabWalksEveryControlInOrderAndBack
    // expects, so a control inserted or moved here needs the same change in that list. Each object
    // name is what focusedName() reports and what button() looks up.
    Screen()
    {
        window.resize(400, 700);
        auto *column = new QVBoxLayout(&window);
        bar = new AppBar(QStringLiteral("Shield"));
        column->addWidget(bar);
        search = new QLineEdit;
        search->setObjectName(QStringLiteral("search"));
        search->setPlaceholderText(QStringLiteral("Search servers..."));
        column->addWidget(search);
        chip = new Chip(QStringLiteral("Europa"));
        chip->setObjectName(QStringLiteral("chip"));
        column->addWidget(chip);
        toggle = new Switch;
        toggle->setObjectName(QStringLiteral("toggle"));
        toggle->setAccessibleName(QStringLiteral("Kill Switch"));
        column->addWidget(toggle);
        card = new Card;
        card->setObjectName(QStringLiteral("card"));
        card->setClickable(true);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(makeLabel(QStringLiteral("Kelvane Shield"), text::kTitle));
        cardColumn->addWidget(makeLabel(QStringLiteral("3 ameaças"), text::kSecondary));
        column->addWidget(card);
        // Left without a label or accessible name on purpose:
        // iconButtonsAreNamedInTheirScreensWords expects this to be the one control listed as
        // unnamed until it calls setLabel().
        remove = new IconButton(QStringLiteral("delete_outline"));
        remove->setObjectName(QStringLiteral("remove"));
        column->addWidget(remove);
        plain = new QPushButton(QStringLiteral("Cancel"));
        plain->setObjectName(QStringLiteral("plain"));
        column->addWidget(plain);
        connect = new BigButton(QStringLiteral("Connect"));
        connect->setObjectName(QStringLiteral("connect"));
        column->addWidget(connect);
        tabs = new TabView;
        // The last argument becomes the object name of the tab's button, which is how the tests
        // reach "tabPlans" and "tabMine".
        tabs->addTab(new QLabel(QStringLiteral("plans")), QStringLiteral("Planos"),
                     QStringLiteral("tabPlans"));
        tabs->addTab(new QLabel(QStringLiteral("mine")), QStringLiteral("Meus"),
                     QStringLiteral("tabMine"));
        column->addWidget(tabs, 1);
    }

    // Returns false if the window does not become active in time. Callers check the result before
    // going on, because without an active window no widget holds the application's focus and the
    // key tests would fail for the wrong reason.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Searches the whole tree, so it also finds the back arrow inside the bar and the tab buttons
    // inside the tab view. It gives null for an unknown name and for a widget that is no
    // QAbstractButton, such as the "search" field.
    QAbstractButton *button(const QString &name) const
    {
        return window.findChild<QAbstractButton *>(name);
    }
};

// Gives a readable "(none)" when nothing has focus, so that a failed comparison tells this apart
// from a focused widget without an object name, which gives an empty string.
QString focusedName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// Asks the inspector's "unnamed" command about the tree under root and returns the object names it
// lists. If the caller passes operable, it receives the command's count of controls; it is left
// untouched when the command fails.
QStringList unnamed(QWidget &root, int *operable = nullptr)
{
    const json answer = engine::inspector::runCommand(&root, {{"cmd", "unnamed"}});
    QStringList names;
    // A failure returns a one-entry list and not an empty one, since callers check isEmpty() and
    // would otherwise take a failed command for a screen with every control named.
    if (!answer.value("ok", false))
        return {QStringLiteral("(the command failed)")};
    for (const json &entry : answer["unnamed"])
        names << QString::fromStdString(entry["name"].get<std::string>());
    if (operable)
        *operable = answer["operable"].get<int>();
    return names;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test. QTEST_MAIN has created the application by then, so qApp is
    // valid.
    void initTestCase() { applyTheme(*qApp); }

    void tabWalksEveryControlInOrderAndBack()
    {
        Screen s;
        QVERIFY(s.show());
        const QStringList order {
            QStringLiteral("backButton"), QStringLiteral("search"),  QStringLiteral("chip"),
            QStringLiteral("toggle"),     QStringLiteral("card"),    QStringLiteral("remove"),
            QStringLiteral("plain"),      QStringLiteral("connect"), QStringLiteral("tabPlans"),
            QStringLiteral("tabMine"),
        };
        // The walk starts from a known control. Its name is recorded first, so ten Tabs give
        // eleven entries, the last of them the back button again.
        s.bar->backButton()->setFocus(Qt::OtherFocusReason);
        QStringList reached {focusedName()};
        // Round the whole screen, back to where it started.
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The key goes to the window, which moves focus on from whichever child has it, so the
            // loop need not know the focused widget.
            QTest::keyClick(&s.window, Qt::Key_Tab);
            reached << focusedName();
        }
        QCOMPARE(reached, order + QStringList {order.first()});
        // Shift+Tab walks back the same way.
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            // Focus is on the back button here, so the first step, i = 9, must wrap round to
            // "tabMine", and the tenth, i = 0, must reach the back button again.
            QTest::keyClick(&s.window, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focusedName(), order.at(i));
        }
    }

    // Seven controls with three keys each make 21 rows. The card and the search field are left out
    // because they have tests of their own, and neither is looked up through button().
    void spaceAndReturnPressTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        for (const char *name :
             {"chip", "toggle", "remove", "plain", "connect", "backButton", "tabMine"}) {
            // The key is stored as an int to match the column's type and is turned back into a
            // Qt::Key in the test.
            QTest::addRow("%s Space", name) << QString::fromLatin1(name) << int(Qt::Key_Space);
            QTest::addRow("%s Return", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
            QTest::addRow("%s Enter", name) << QString::fromLatin1(name) << int(Qt::Key_Enter);
        }
    }

    void spaceAndReturnPressTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        Screen s;
        QVERIFY(s.show());
        QAbstractButton *button = s.button(control);
        QVERIFY(button);
        // The back arrow asks its page to go; here nothing holds the page, so it just asks.
        QSignalSpy back(s.bar, &AppBar::backRequested);
        // keyClick sends a press and a release. Expecting exactly one click therefore also catches
        // a control that reacts to both.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
        if (control == QStringLiteral("backButton"))
            QCOMPARE(back.count(), 1);
        // "tabMine" was added second, so pressing it must select index 1.
        if (control == QStringLiteral("tabMine"))
            QCOMPARE(s.tabs->currentIndex(), 1);
        // One press leaves the switch on; a second one would have turned it off again.
        if (control == QStringLiteral("toggle"))
            QVERIFY(s.toggle->isChecked());
    }

    // One press for each key: Return and Space together must give two clicks.
    void returnOnACardPressesIt()
    {
        Screen s;
        QVERIFY(s.show());
        QSignalSpy clicked(s.card, &Card::clicked);
        s.card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.card, Qt::Key_Return);
        QTest::keyClick(s.card, Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
    }

    void keysDoNotPressWhatCannotBePressed()
    {
        Screen s;
        QVERIFY(s.show());
        QSignalSpy connectClicked(s.connect, &QAbstractButton::clicked);
        // Focus comes before setBusy(), because a disabled widget cannot take focus. The key is
        // then sent straight to the button, so the test does not depend on where focus goes once
        // it is disabled.
        s.connect->setFocus(Qt::TabFocusReason);
        s.connect->setBusy(true); // disabled while busy
        QTest::keyClick(s.connect, Qt::Key_Return);
        QCOMPARE(connectClicked.count(), 0);

        // Return typed in a field stays the field's (it submits it), never a button's.
        QSignalSpy plainClicked(s.plain, &QAbstractButton::clicked);
        QSignalSpy submitted(s.search, &QLineEdit::returnPressed);
        s.search->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.search, Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(plainClicked.count(), 0);

        // A modifier makes it another shortcut.
        QSignalSpy chipClicked(s.chip, &QAbstractButton::clicked);
        s.chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.chip, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(chipClicked.count(), 0);
    }

    // The steps build on each other: each one starts from the focus and the ring position that the
    // step before it left, so they cannot be reordered freely.
    void focusRingMarksWhatTheKeyboardReached()
    {
        Screen s;
        QVERIFY(s.show());
        FocusRing *ring = FocusRing::instance();
        s.bar->backButton()->setFocus(Qt::OtherFocusReason);
        QVERIFY(!ring->target()); // focus given by the program, not by the keyboard
        QTest::keyClick(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("search"));
        QVERIFY(!ring->target()); // a field shows focus with its own border

        QTest::keyClick(&s.window, Qt::Key_Tab);
        QCOMPARE(ring->target(), s.chip);
        QVERIFY(ring->isVisible());
        // The checks below compare the ring's geometry with rectangles mapped into this window,
        // which makes sense only while the ring lives in it.
        QCOMPARE(ring->window(), &s.window);
        const QRect chipArea(s.chip->mapTo(&s.window, QPoint(0, 0)), s.chip->size());
        QVERIFY(ring->geometry().contains(chipArea));
        // Shrunk by 8 pixels on each side, the ring must no longer hold the chip. A ring with 8
        // pixels or more of space on all four sides would fail here.
        QVERIFY(!ring->geometry().adjusted(8, 8, -8, -8).contains(chipArea)); // close around it
        // Drawn in the ring colour, above the control.
        const QImage shot = s.window.grab().toImage();
        // The sample point is the middle of the ring's top stroke: half the ring's width across
        // and half the stroke's width down.
        const QPoint edge =
            ring->geometry().topLeft() + QPoint(ring->width() / 2, FocusRing::kWidth / 2);
        QCOMPARE(shot.pixelColor(edge), palette::kLightBlue);
        // It never takes a click meant for the control under it.
        const QPoint centre = chipArea.center();
        // childAt() passes over widgets that are transparent for the mouse. A ring that took
        // clicks would be returned here in place of the chip it lies over.
        QCOMPARE(s.window.childAt(centre), s.chip);

        // It follows the control as the layout moves it.
        s.search->setFixedHeight(s.search->height() + 40);
        // The layout answers the new height through a posted event, so the test waits until the
        // chip has left its old place. The ring is not waited for: it must already be around the
        // chip when the wait ends.
        QVERIFY(QTest::qWaitFor(
            [&] { return s.chip->mapTo(&s.window, QPoint(0, 0)) != chipArea.topLeft(); }));
        const QRect moved(s.chip->mapTo(&s.window, QPoint(0, 0)), s.chip->size());
        QVERIFY(ring->geometry().contains(moved));
        QVERIFY(!ring->geometry().contains(chipArea));

        // A click gives focus without a ring.
        QTest::mouseClick(s.connect, Qt::LeftButton);
        QCOMPARE(focusedName(), QStringLiteral("connect"));
        QVERIFY(!ring->target());
        QVERIFY(!ring->isVisible());
        // The ring leaves a control that goes away, for where the focus went.
        QTest::keyClick(&s.window, Qt::Key_Tab);
        // The first tab follows "connect" in the Tab order, so one Tab from the clicked button
        // lands on it.
        QAbstractButton *tab = s.tabs->tabButton(0);
        QCOMPARE(ring->target(), tab);
        s.tabs->hide();
        QVERIFY(ring->target() != tab);
        // Where Qt moves the focus after the hide is left open: the ring may be hidden, but if it
        // shows, it must be on the widget that now has focus.
        QVERIFY(!ring->isVisible() || ring->target() == QApplication::focusWidget());
    }

    void iconButtonsAreNamedInTheirScreensWords()
    {
        Screen s;
        QVERIFY(s.show());
        int operable = 0;
        // The bare icon button is the one control a screen reader could not name.
        QCOMPARE(unnamed(s.window, &operable), QStringList {QStringLiteral("remove")});
        QCOMPARE(operable, 10); // back arrow, field, chip, switch, card, 3 buttons, 2 tabs

        s.remove->setLabel(QStringLiteral("Remover"));
        // One call to setLabel() must feed both the name a screen reader speaks and the tooltip a
        // mouse user sees.
        QCOMPARE(s.remove->accessibleName(), QStringLiteral("Remover"));
        QCOMPARE(s.remove->toolTip(), QStringLiteral("Remover"));
        QVERIFY(unnamed(s.window).isEmpty());

        QAbstractButton *back = s.bar->backButton();
        // The back arrow has a default name, which is why it was not listed as unnamed above;
        // setBackLabel() replaces it.
        QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
        s.bar->setBackLabel(QStringLiteral("Voltar"));
        QCOMPARE(back->accessibleName(), QStringLiteral("Voltar"));
        QCOMPARE(back->toolTip(), QStringLiteral("Voltar"));

        // Hidden controls are not on the screen, so not in the list.
        auto *hidden = new IconButton(QStringLiteral("close"), {}, &s.window);
        hidden->hide();
        QVERIFY(unnamed(s.window).isEmpty());
    }

    void clickableCardIsAButtonNamedByItsTexts()
    {
        Screen s;
        QVERIFY(s.show());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(s.card);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Button);
        // The name is made from the card's labels in their order, joined with a comma and a space:
        // "Kelvane Shield" and "3 ameaças" become one name.
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Kelvane Shield, 3 ameaças"));
        // A name set explicitly wins over the one built from the labels, also on an interface that
        // was fetched before the change.
        s.card->setAccessibleName(QStringLiteral("Abrir o Shield"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Abrir o Shield"));

        QSignalSpy clicked(s.card, &Card::clicked);
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Assistive tools press through this action and not through key events, so it must give
        // the same clicked signal as a key does.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 1);

        // A plain panel is no button and needs no name.
        Card panel;
        QAccessibleInterface *panelFace = QAccessible::queryAccessibleInterface(&panel);
        QVERIFY(panelFace);
        QVERIFY(panelFace->role() != QAccessible::Button);
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
