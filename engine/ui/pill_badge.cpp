/*
 * Paints a pill-shaped background and an optional dot beneath the text, which QLabel draws itself.
 * The contents margins tie the two together: refreshMargins() reserves the padding and the dot's
 * column, the label's size and text position follow from that, and paintEvent() puts the dot into
 * the reserved space. Text colour goes through refreshTextColour(), which falls back to the pill's
 * colour.
 */
#include "engine/ui/pill_badge.h"

#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QEvent>
#include <QPainter>

namespace engine::ui {
namespace {
constexpr int kDefaultTextSize = 12;
constexpr int kPillBadgePadH = 10;
constexpr int kPadV = 4;
constexpr int kDot = 8;
constexpr int kDotGap = 6;
constexpr int kGlow = 4;
constexpr qreal kPillBadgeTintOpacity = 0.15;
constexpr qreal kOutlineOpacity = 0.5;
constexpr qreal kGlowOpacity = 0.35;
} // namespace

PillBadge::PillBadge(const QString &text, const QColor &colour, QWidget *parent)
    : QLabel(parent), _colour(colour.isValid() ? colour : palette::kAccent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setAlignment(Qt::AlignCenter);
    setFont(textFont(kDefaultTextSize, QFont::Bold));
    // Fixed both ways, so a layout keeps the pill at its size hint instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshMargins();
    refreshTextColour();
}

void PillBadge::setColor(const QColor &colour)
{
    if (colour == _colour)
        return;
    _colour = colour;
    // This changes the text only while no separate text colour is set.
    refreshTextColour();
    update();
}

void PillBadge::setTextColor(const QColor &colour)
{
    if (colour == _textColour)
        return;
    _textColour = colour;
    refreshTextColour();
}

void PillBadge::setDot(bool shown, const QColor &colour, bool glow)
{
    if (shown == _dot && colour == _dotColour && glow == _glow)
        return;
    _dot = shown;
    _dotColour = colour;
    _glow = glow;
    refreshMargins();
    update();
}

void PillBadge::setTextSize(int pixelSize)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    setFont(f);
}

void PillBadge::refreshMargins()
{
    // With a dot the text starts at 10 + 8 + 6 = 24, without one at 10.
    const int left = kPillBadgePadH + (_dot ? kDot + kDotGap : 0);
    setContentsMargins(left, kPadV, kPillBadgePadH, kPadV);
}

void PillBadge::refreshTextColour()
{
    // Qualified because the member setTextColor() hides the free function of that name inside this
    // class.
    engine::ui::setTextColor(this, _textColour.isValid() ? _textColour : _colour);
}

bool PillBadge::event(QEvent *event)
{
    // The base class goes first, so the margins set below are the ones that remain.
    const bool handled = QLabel::event(event);
    // Polishing under a style sheet resets a label's contents margins; the pill's room for its
    // padding and dot is its own.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        refreshMargins();
    return handled;
}

void PillBadge::paintEvent(QPaintEvent *event)
{
    {
        // The enclosing block ends this painter before QLabel::paintEvent() starts painting on the
        // same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so the 1 px outline isn't cut at the widget's edge. A pill 22 high
        // gives 21 here and a radius of 10.5, fully round ends.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = r.height() / 2;
        p.setPen(QPen(palette::withOpacity(_colour, kOutlineOpacity), 1));
        p.setBrush(palette::withOpacity(_colour, kPillBadgeTintOpacity));
        p.drawRoundedRect(r, radius, radius);
        if (_dot) {
            const QColor dot = _dotColour.isValid() ? _dotColour : _colour;
            // The centre is at x = 14, so the dot spans 10 to 18 and its halo, with radius 6,
            // spans 8 to 20, still clear of the text at 24.
            const QPointF centre(kPillBadgePadH + kDot / 2.0, r.center().y());
            p.setPen(Qt::NoPen);
            if (_glow) {
                p.setBrush(palette::withOpacity(dot, kGlowOpacity));
                p.drawEllipse(centre, kDot / 2.0 + kGlow / 2.0, kDot / 2.0 + kGlow / 2.0);
            }
            p.setBrush(dot);
            p.drawEllipse(centre, kDot / 2.0, kDot / 2.0);
        }
    }
    QLabel::paintEvent(event);
}

} // namespace engine::ui
