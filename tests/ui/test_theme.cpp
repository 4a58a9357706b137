/*
 * Checks how the themed widgets look and behave by driving real instances: tests send synthetic
 * mouse and key events, then compare signal counts, widget state and the colours of pixels in
 * rendered images. The theme is applied once to the application before the first test, and the
 * colour and font checks rest on it. Most widgets are built inside their own test, but the
 * palette, style sheet, application font and text language are process-wide. The font test
 * therefore sets its own starting language in each row and depends on the order of its rows.
 */
#include "engine/ui/big_button.h"
#include "engine/ui/card.h"
#include "engine/ui/chip.h"
#include "engine/ui/elided_label.h"
#include "engine/ui/palette.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/spinner.h"
#include "engine/ui/switch.h"
#include "engine/ui/text.h"
#include "engine/ui/theme.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace engine::ui;
using testsupport::waitUntil;

namespace {
// Renders the widget into an image through grab(), which works on a widget that was never shown.
// The point is in image pixels, so it matches widget coordinates only at a device pixel ratio of
// 1.
QColor pixelAt(QWidget &w, QPoint p)
{
    return w.grab().toImage().pixelColor(p);
}
} // namespace

// Qt Test runs each private slot as a test, in declaration order. A slot ending in _data is not a
// test itself: it supplies the rows for the slot of the same name, which runs once per row.
class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }

    void paletteUsesTheAppColours()
    {
        const QPalette p = QApplication::palette();
        QCOMPARE(p.color(QPalette::Window), QColor(0x0A, 0x16, 0x28));
        QCOMPARE(p.color(QPalette::Base), QColor(0x1A, 0x29, 0x42));
        QCOMPARE(p.color(QPalette::Highlight), QColor(0x3B, 0x82, 0xF6));
        // The match is case-sensitive, so the style sheet has to spell this colour in lower case.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("#2a3f5f")));
        QVERIFY(QApplication::font().families().contains(kTextFontFamily));
    }

    void cardPaintsItsColoursAndBorder()
    {
        Card card;
        card.resize(120, 80);
        const QImage img = card.grab().toImage();
        QCOMPARE(img.pixelColor(60, 40), palette::kCard);
        // The middle of the top row, well away from the rounded corners, so only the border can be
        // there.
        QCOMPARE(img.pixelColor(60, 0), palette::kBorder);
        // Rounded: the very corner shows what lies behind the card.
        QCOMPARE(img.pixelColor(0, 0), QApplication::palette().color(QPalette::Window));

        card.setBackground(palette::kIndigo);
        QCOMPARE(pixelAt(card, {60, 40}), palette::kIndigo);
    }

    void clickableCardEmitsOnClickAndKeys()
    {
        Card card;
        card.resize(100, 60);
        QSignalSpy clicked(&card, &Card::clicked);
        QTest::mouseClick(&card, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0); // plain cards are not buttons
        card.setClickable(true);
        QTest::mouseClick(&card, Qt::LeftButton);
        QTest::keyClick(&card, Qt::Key_Return);
        QTest::keyClick(&card, Qt::Key_Space);
        // The spy keeps counting: none from the plain card, then one each for the click, Return
        // and Space.
        QCOMPARE(clicked.count(), 3);
        // A press that ends outside the card is a cancelled tap.
        QTest::mousePress(&card, Qt::LeftButton, {}, {10, 10});
        // The card is only 100 wide, so x = 500 lies outside it. The count must stay at 3.
        QTest::mouseRelease(&card, Qt::LeftButton, {}, {500, 10});
        QCOMPARE(clicked.count(), 3);
    }

    void switchTogglesBySignalAndKeyboard()
    {
        Switch sw;
        sw.setObjectName(QStringLiteral("killSwitch"));
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QSignalSpy toggled(&sw, &Switch::toggled);
        QVERIFY(!sw.isChecked());
        QTest::mouseClick(&sw, Qt::LeftButton);
        QVERIFY(sw.isChecked());
        QTest::keyClick(&sw, Qt::Key_Space);
        QVERIFY(!sw.isChecked());
        QTest::keyClick(&sw, Qt::Key_Return);
        QVERIFY(sw.isChecked());
        // Mouse on, Space off, Return on: three changes, and each signal carries the new state.
        QCOMPARE(toggled.count(), 3);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        // A bit test rather than equality, so wider policies that include tab focus, such as
        // Qt::StrongFocus, pass too.
        QVERIFY(sw.focusPolicy() & Qt::TabFocus);

        // The last toggle may still be moving the knob; the position and track colour are compared
        // only once the animation has ended.
        QVERIFY(waitUntil([&] { return !sw.isAnimating(); }));
        QCOMPARE(sw.knobPosition(), 1.0);
        // On: the track is accent coloured.
        QCOMPARE(pixelAt(sw, {sw.width() / 4, sw.height() / 2}), palette::kAccent);
    }

    void switchSetProgrammaticallyWhileHiddenSnaps()
    {
        Switch sw;
        QSignalSpy toggled(&sw, &Switch::toggled);
        sw.setChecked(true);
        QCOMPARE(toggled.count(), 1);
        // No event loop runs in this test, so the knob has to reach its end position within
        // setChecked() itself.
        QVERIFY(!sw.isAnimating());
        QCOMPARE(sw.knobPosition(), 1.0);
    }

    void disabledSwitchIgnoresInput()
    {
        Switch sw;
        sw.setEnabled(false);
        QTest::mouseClick(&sw, Qt::LeftButton);
        QVERIFY(!sw.isChecked());
    }

    void spinnerRunsOnlyWhileShown()
    {
        QWidget host;
        // The host owns the spinner and deletes it at the end of the test.
        auto *spinner = new Spinner(&host);
        QVERIFY(!spinner->isSpinning());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(spinner->isSpinning());
        spinner->hide();
        QVERIFY(!spinner->isSpinning());
        spinner->show();
        QVERIFY(spinner->isSpinning());
        // Hiding the parent hides the child without a hide() call on the spinner itself, so this
        // covers a different path from the one above.
        host.hide();
        QVERIFY(!spinner->isSpinning());
    }

    void bigButtonColoursFollowVariantAndState_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("fill");
        // The variant travels as an int, since that is the column's type, and is cast back to the
        // enum in the test.
        QTest::newRow("primary") << int(BigButton::Variant::Primary) << true << palette::kAccent;
        QTest::newRow("green") << int(BigButton::Variant::Green) << true << palette::kGreen;
        QTest::newRow("red") << int(BigButton::Variant::Red) << true << palette::kRed;
        QTest::newRow("grey") << int(BigButton::Variant::Grey) << true << palette::kDarkGrey;
        // Same variant as the "green" row but disabled: the grey fill shows that the state
        // overrides the variant.
        QTest::newRow("green disabled")
            << int(BigButton::Variant::Green) << false << palette::kDarkGrey;
    }
    void bigButtonColoursFollowVariantAndState()
    {
        QFETCH(int, variant);
        QFETCH(bool, enabled);
        QFETCH(QColor, fill);
        BigButton button(QStringLiteral("Connect"), BigButton::Variant(variant));
        button.setEnabled(enabled);
        button.resize(300, BigButton::kHeight);
        QCOMPARE(button.fillColor(), fill);
        // Checks the colour actually painted, not just the one fillColor() reports.
        QCOMPARE(pixelAt(button, {10, BigButton::kHeight / 2}), fill);
    }

    void busyBigButtonIsDisabledAndSpinsOnlyWhenShown()
    {
        QWidget host;
        auto *button = new BigButton(QStringLiteral("Connect"), BigButton::Variant::Green, &host);
        QSignalSpy clicked(button, &BigButton::clicked);
        button->setBusy(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->isSpinning()); // not shown yet
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(button->isSpinning());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        button->setBusy(false);
        QVERIFY(!button->isSpinning());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // Made busy again so that the last check covers hiding the host while the button is busy.
        button->setBusy(true);
        host.hide();
        QVERIFY(!button->isSpinning());
    }

    void pillShowsPlainTextInItsColour()
    {
        PillBadge pill(QStringLiteral("<b>NOVO</b>"), palette::kGreen);
        QCOMPARE(pill.textFormat(), Qt::PlainText);
        QCOMPARE(pill.palette().color(QPalette::WindowText), palette::kGreen);
        pill.setTextColor(palette::kRed);
        QCOMPARE(pill.palette().color(QPalette::WindowText), palette::kRed);
        // Measured after the colour change and just before the dot is added, so the dot alone
        // accounts for any extra width.
        const int plainWidth = pill.sizeHint().width();
        pill.setDot(true, palette::kGrey, true);
        QVERIFY(pill.sizeHint().width() > plainWidth); // room for the dot
    }

    void chipChecksWhenCheckable()
    {
        Chip chip(QStringLiteral("Europe"));
        QTest::mouseClick(&chip, Qt::LeftButton);
        QVERIFY(!chip.isChecked());
        chip.setCheckable(true);
        QTest::mouseClick(&chip, Qt::LeftButton);
        QVERIFY(chip.isChecked());
        // A top-level widget that was never sized has Qt's large default size; the hint gives the
        // chip its natural size before a pixel near its top edge is sampled.
        chip.resize(chip.sizeHint());
        QCOMPARE(pixelAt(chip, {chip.width() / 2, 3}), palette::kAccent);
    }

    void labelsArePlainText()
    {
        std::unique_ptr<QLabel> label(makeLabel(QStringLiteral("<i>x</i>"), text::kCaption));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->font().pixelSize(), text::kCaption.pixelSize);
        QCOMPARE(label->palette().color(QPalette::WindowText), palette::kGrey);
    }

    // Han characters come from the CJK face of the interface language, for the labels made
    // before a language change too: Chinese in its Simplified design, Japanese in its own.
    void hanCharactersUseTheFaceOfTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("family");
        // Keep this row first: the drawing check in the test runs for it alone and needs a process
        // in which no other CJK face has been laid out.
        QTest::newRow("Chinese") << QStringLiteral("zh") << kChineseFontFamily;
        QTest::newRow("Japanese") << QStringLiteral("ja") << kJapaneseFontFamily;
        QTest::newRow("Portuguese") << QStringLiteral("pt") << kJapaneseFontFamily;
    }

    void hanCharactersUseTheFaceOfTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, family);
        if (!QFontDatabase::hasFamily(kChineseFontFamily) ||
            !QFontDatabase::hasFamily(kJapaneseFontFamily))
            QSKIP("the Noto CJK fonts are not installed (scripts/install-deps installs them)");
        // Start from a language whose face differs from the expected one, so that the switch is a
        // real change. For "ja" and "pt" that is "zh"; starting "pt" from "ja" would expect the
        // same Japanese face to be both present and absent.
        const QString other =
            language == QLatin1String("zh") ? QStringLiteral("ja") : QStringLiteral("zh");
        setTextLanguage(other);
        std::unique_ptr<QLabel> made(makeLabel(QStringLiteral("简体中文"), text::kBody));
        setTextLanguage(language);
        QCOMPARE(textLanguage(), language);
        // A label made before the change carries the language's face from then on.
        QCOMPARE(made->font().families().count(family), 1);
        // Counting, rather than asking whether the list contains the face, also catches a new face
        // added twice or an old one left behind.
        QCOMPARE(made->font().families().count(cjkFontFamily(other)), 0);

        // The face that actually draws the characters, as laid out. Qt 6.4 keeps the font
        // engine of the first CJK face it laid out for the same first family, so what is drawn
        // is checked once, for the first face laid out in this process (as at start, where the
        // language is set before the first page): Chinese, the row that runs first.
        if (QTest::currentDataTag() != QByteArray("Chinese"))
            return;
        std::unique_ptr<QLabel> label(makeLabel(QStringLiteral("简体中文"), text::kBody));
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        // glyphRuns() reads laid-out lines, so a line must be created between beginLayout() and
        // endLayout().
        layout.createLine();
        layout.endLayout();
        QStringList drawnWith;
        for (const QGlyphRun &run : layout.glyphRuns())
            drawnWith << run.rawFont().familyName();
        // Each glyph run has one font. Exactly one entry means all the characters were drawn
        // together with the expected face; a run from a fallback font would add another entry.
        QCOMPARE(drawnWith, QStringList {family});
        QCOMPARE(textFont(14).families().count(family), 1);
        setTextLanguage(QStringLiteral("en"));
    }

    // At its own size hint an elided label shows its whole text, whatever fraction of a pixel
    // the text's width ends in; narrower, it cuts with an ellipsis.
    void elidedLabelFitsItsHint()
    {
        for (const QString &text : {QStringLiteral("Escritorio_Kelvane"), QStringLiteral("Casa_5G"),
                                    QStringLiteral("Wi-Fi do Café Central")}) {
            ElidedLabel label(text);
            // The style changes the font and with it the text's width, so it has to be set before
            // the size hint is read.
            setTextStyle(&label, {13, QFont::Medium, palette::kWhite});
            label.resize(label.sizeHint());
            // Qt holds back the resize event of a hidden widget until it is shown, so the label is
            // shown before its text is checked.
            label.show();
            QCOMPARE(label.text(), text);
            label.resize(label.sizeHint().width() / 2, label.height());
            // The ellipsis is the single character U+2026, not three dots. text() gives the
            // shortened form, while fullText() must still return the original.
            QVERIFY(label.text().endsWith(QChar(0x2026)));
            QCOMPARE(label.fullText(), text);
        }
    }
};

// Creates the QApplication before the tests run, so qApp is valid in initTestCase().
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
