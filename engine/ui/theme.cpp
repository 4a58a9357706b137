/*
 * Gives Qt's stock controls their dark look and installs it on the application. The shared colour
 * constants reach the controls by two routes, as QPalette roles and as text that cssColor writes
 * into the style sheet, so a change of colour role usually has to be made in both. applyTheme puts
 * the parts together in order: style, palette, font, sheet, then keyboard and accessibility
 * support.
 */
#include "engine/ui/theme.h"

#include "engine/ui/accessibility.h"
#include "engine/ui/keyboard.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QApplication>
#include <QStyleFactory>

namespace engine::ui {
namespace {

// The sheet sets font weights but no sizes, so controls without a font of their own take their
// text size from here.
constexpr int kThemeDefaultTextSize = 14;

} // namespace

QString cssColor(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // Alpha is written on the 0 to 255 scale, the same one the sheet's own rgba() values use: half
    // transparent is 128, not 0.5.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QPalette darkPalette()
{
    using namespace palette;
    QPalette p;
    p.setColor(QPalette::Window, kBackground);
    p.setColor(QPalette::WindowText, kWhite);
    p.setColor(QPalette::Base, kCard);
    p.setColor(QPalette::AlternateBase, kBackground);
    p.setColor(QPalette::Text, kWhite);
    p.setColor(QPalette::PlaceholderText, kGrey);
    p.setColor(QPalette::Button, kCard);
    p.setColor(QPalette::ButtonText, kWhite);
    p.setColor(QPalette::BrightText, kWhite);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, kWhite);
    p.setColor(QPalette::Link, kAccent);
    p.setColor(QPalette::LinkVisited, kLightBlue);
    p.setColor(QPalette::ToolTipBase, kCard);
    p.setColor(QPalette::ToolTipText, kWhite);
    // The bevel roles share the border colour, so edges that a style shades from them come out
    // flat.
    p.setColor(QPalette::Light, kBorder);
    p.setColor(QPalette::Midlight, kBorder);
    p.setColor(QPalette::Mid, kBorder);
    p.setColor(QPalette::Dark, kBackground);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // setColor without a group writes all groups, so this override for disabled text has to come
    // after the general colours or it would be lost.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kGrey);
    return p;
}

QString styleSheet()
{
    using namespace palette;
    // Between rules of equal weight the later one wins, so order matters: `:pressed` follows
    // `:hover` because a pressed tool button is usually hovered too, and `:flat` follows
    // `:disabled` so that a disabled flat button stays transparent.
    const QString sheet = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit {
    background: %1; color: %4; border: %7px solid %2; border-radius: %8px;
    padding: 10px 12px; selection-background-color: %3; selection-color: %4;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border-color: %3; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %5; }
QScrollArea, QAbstractScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 6px; margin: 2px; }
QScrollBar::handle { background: %2; border-radius: 2px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QToolTip { background: %1; color: %4; border: 1px solid %2; border-radius: 6px; padding: 6px; }
QPushButton {
    background: %3; color: %4; border: none; border-radius: %8px; padding: 10px 18px;
    font-weight: 600;
}
QPushButton:hover { background: %6; }
QPushButton:disabled { background: %9; color: %5; }
QPushButton:flat { background: transparent; color: %5; font-weight: 500; }
QPushButton:flat:hover { color: %4; }
QPushButton:focus { outline: none; }
QToolButton { background: transparent; border: none; border-radius: 20px; padding: 0; }
QToolButton:hover, QToolButton:focus { background: rgba(255, 255, 255, 20); }
QToolButton:pressed { background: rgba(255, 255, 255, 40); }
)");
    // The first call fills %1 to %6 together; each later one fills the lowest marker left, so %7
    // is the border width, %8 the radius and %9 the dark grey. `%7px solid %2` thus starts with
    // `1px solid`. A new marker needs its argument in the matching place.
    return sheet
        .arg(cssColor(kCard), cssColor(kBorder), cssColor(kAccent), cssColor(kWhite),
             cssColor(kGrey), cssColor(kLightBlue))
        .arg(kBorderWidth)
        .arg(kFieldRadius)
        .arg(cssColor(kDarkGrey));
}

void applyTheme(QApplication &app)
{
    // create() returns null when the style is not available, and the application then keeps the
    // style it has. setStyle takes ownership of the object.
    if (auto *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Set after the style, so that these colours stand and not the style's standard palette.
    QApplication::setPalette(darkPalette());
    // textFont picks the CJK face for the language set at this moment; a later setTextLanguage
    // swaps it in the application font.
    app.setFont(textFont(kThemeDefaultTextSize));
    app.setStyleSheet(styleSheet());
    installKeyboardSupport(app);
    installAccessibility(app);
}

} // namespace engine::ui
