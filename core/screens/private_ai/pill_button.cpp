/*
 * Draws a pill-shaped button and works out its size from a fixed Look, the font and the text. The
 * size hints and paintEvent() share one horizontal arrangement: padding, leading symbol, gap,
 * text, then an optional gap and trailing symbol, and padding. A change to that order or to a gap
 * must be made both in chromeWidth() and in the painting, or the text gets too little or too much
 * room.
 */
#include "core/screens/private_ai/pill_button.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kPillButtonGap = 6;
constexpr int kPillButtonMinTextWidth = 32;
constexpr qreal kTintOpacity = 0.10;
constexpr qreal kPressedTintOpacity = 0.25;
constexpr qreal kOutlineOpacity = 0.5;
} // namespace

PillButton::PillButton(const Look &look, QWidget *parent)
    : QAbstractButton(parent), _look(look), _accent(palette::kAccent), _ink(palette::kWhite)
{
    setFont(engine::ui::textFont(look.textSize, look.weight));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Maximum lets the button shrink below its size hint, down to the minimum hint, but not grow
    // beyond it; the height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Colours don't affect the size, so a repaint is enough and no new layout is asked for.
void PillButton::setAccent(const QColor &accent, const QColor &ink)
{
    _accent = accent;
    _ink = ink;
    update();
}

void PillButton::setLeadingIcon(const QString &name, const QColor &colour)
{
    _leading = name;
    _leadingColour = colour;
    update();
}

void PillButton::setTrailingIcon(const QString &name)
{
    _trailing = name;
    update();
}

// The width of everything but the text. With the model chip's look it is 12 + 18 + 6 + (6 + 22) +
// 6 = 70; with a trailing size of 0 the bracket drops out together with its gap.
int PillButton::chromeWidth() const
{
    const int trailing = _look.trailingSize > 0 ? kPillButtonGap + _look.trailingSize : 0;
    return _look.padLeft + _look.iconSize + kPillButtonGap + trailing + _look.padRight;
}

QSize PillButton::sizeHint() const
{
    // Whole pixels that surely hold the text: rounded down, it would get an ellipsis.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(this->text()))) + 1;
    return {chromeWidth() + text, _look.height};
}

// Leaves 32 pixels for the text, so a chrome of 70 gives a minimum width of 102.
QSize PillButton::minimumSizeHint() const
{
    return {chromeWidth() + kPillButtonMinTextWidth, _look.height};
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    p.setPen(
        QPen(hasFocus() ? palette::kLightBlue : palette::withOpacity(_accent, kOutlineOpacity), 1));
    p.setBrush(palette::withOpacity(_accent, isDown() ? kPressedTintOpacity : kTintOpacity));
    p.drawRoundedRect(pill, radius, radius);

    const qreal dpr = devicePixelRatioF();
    int x = _look.padLeft;
    p.drawPixmap(x, (height() - _look.iconSize) / 2,
                 engine::ui::iconPixmap(_leading, _leadingColour, _look.iconSize, dpr));
    x += _look.iconSize + kPillButtonGap;
    // The right edge moves inwards from the padding. For the model chip at width 200 the text
    // starts at 36 and ends at 194 - 22 - 6 = 166, which gives 130, the same as 200 less the
    // chrome of 70.
    int right = width() - _look.padRight;
    if (_look.trailingSize > 0) {
        right -= _look.trailingSize;
        p.drawPixmap(right, (height() - _look.trailingSize) / 2,
                     engine::ui::iconPixmap(_trailing, _ink, _look.trailingSize, dpr));
        right -= kPillButtonGap;
    }
    const QRect textBox(x, 0, right - x, height());
    p.setPen(_ink);
    p.setFont(font());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

} // namespace kelvane
