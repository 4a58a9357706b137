/*
 * Draws a rounded panel and, when it is clickable, turns mouse and keyboard input into one
 * clicked() signal. The event handlers only record pressed and hovered flags and ask for a
 * repaint; paintEvent combines them with the colours, radius and border. A mouse click needs a
 * press that the card accepted and a release inside it, while a key acts on the press alone.
 */
#include "engine/ui/card.h"

#include "engine/ui/palette.h"
#include "engine/ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace engine::ui {
namespace {
// Ink over a clickable card: a faint white wash on hover and a stronger one while pressed.
constexpr qreal kHoverInk = 0.04;
constexpr qreal kPressedInk = 0.10;
} // namespace

Card::Card(QWidget *parent)
    : QFrame(parent),
      _background(palette::kCard),
      _border(palette::kBorder),
      _radius(kCardRadius),
      _borderWidth(kBorderWidth)
{
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
}

void Card::setBackground(const QBrush &brush)
{
    _background = brush;
    update();
}

void Card::setBorderColor(const QColor &colour)
{
    _border = colour;
    update();
}

void Card::setBorderWidth(qreal width)
{
    _borderWidth = width;
    update();
}

void Card::setRadius(int radius)
{
    _radius = radius;
    update();
}

void Card::setClickable(bool clickable)
{
    _clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Only a clickable card can take focus, so Tab passes over plain panels and keyPressEvent has
    // keys to act on only when they mean something.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover, clickable);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = _borderWidth / 2.0;
    // A pen is centred on its path, so the path moves in by half the border width to keep the
    // stroke from being cut off at the edge: 0.5 for a width of 1, 1.5 for 3.
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(r, _radius, _radius);
    p.fillPath(path, _background);
    // Hover is tracked on plain cards too, so clickability is tested here. The pressed ink wins
    // when both flags are set.
    if (_clickable && (_pressed || _hovered))
        p.fillPath(path, palette::withOpacity(palette::kWhite, _pressed ? kPressedInk : kHoverInk));
    p.setPen(QPen(hasFocus() && _clickable ? palette::kAccent : _border, _borderWidth));
    p.drawPath(path);
}

void Card::mousePressEvent(QMouseEvent *event)
{
    if (!_clickable || event->button() != Qt::LeftButton) {
        // The base handler ignores the event, which lets it travel on to the parent widget.
        QFrame::mousePressEvent(event);
        return;
    }
    _pressed = true;
    update();
    event->accept();
}

void Card::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_clickable || !_pressed) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    update();
    event->accept();
    // Dragging off the card before letting go cancels the click. The signal comes last, after the
    // state is reset, so slots see a card that is no longer pressed.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void Card::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (_clickable && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Card::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QFrame::enterEvent(event);
}

void Card::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QFrame::leaveEvent(event);
}

} // namespace engine::ui
