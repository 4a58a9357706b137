/*
 * Paints a pill-shaped button whose fill and text colours swap with its state. QAbstractButton
 * supplies the checking, pressing and keyboard handling; this code supplies only the size and the
 * look.
 */
#include "engine/ui/chip.h"

#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QFontMetrics>
#include <QPainter>

namespace engine::ui {
namespace {
constexpr int kChipTextSize = 13;
constexpr int kChipPadH = 14;
constexpr int kHeight = 34;
constexpr qreal kTintOpacity = 0.12;
} // namespace

Chip::Chip(const QString &text, QWidget *parent)
    : QAbstractButton(parent), _colour(palette::kAccent)
{
    setText(text);
    setFont(textFont(kChipTextSize, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setColor(const QColor &colour)
{
    _colour = colour;
    update();
}

QSize Chip::sizeHint() const
{
    const QFontMetrics fm(font());
    // The width follows the text: 40 pixels of text give 40 + 2 * 14 = 68.
    return {fm.horizontalAdvance(text()) + 2 * kChipPadH, kHeight};
}

void Chip::paintEvent(QPaintEvent *)
{
    using namespace palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline whole. At a height of 34 the rectangle is
    // 33 high and the radius 16.5, which makes the ends half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    const bool on = isChecked() || isDown();
    QColor fill = on ? _colour : withOpacity(_colour, kTintOpacity);
    QColor ink = on ? kWhite : _colour;
    // Overrides the colours chosen above, so a disabled chip looks the same checked or unchecked.
    if (!isEnabled()) {
        fill = withOpacity(kGrey, kTintOpacity);
        ink = kGrey;
    }
    p.setPen(QPen(hasFocus() ? kLightBlue : (isEnabled() ? _colour : kGrey), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace engine::ui
