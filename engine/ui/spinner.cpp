/*
 * Draws a busy indicator as a round-ended arc that makes one turn a second. The animation in
 * SpinnerRotation stores each new angle and asks its owner to repaint; the owner's paint event
 * then reads the angle back and passes it to paintSpinnerArc. Spinner ties the rotation to its
 * show and hide events, so another owner of a SpinnerRotation has to call setRunning itself.
 */
#include "engine/ui/spinner.h"

#include "engine/ui/palette.h"

#include <QPainter>

namespace engine::ui {
namespace {
constexpr int kRevolutionMs = 1000;
constexpr int kArcSpanDegrees = 270;
// At the default diameter of 24 this gives 2.88 px; below about 17 px the constructor's minimum of
// 2 px takes over.
constexpr qreal kLineWidthRatio = 0.12;
} // namespace

SpinnerRotation::SpinnerRotation(QWidget *owner) : QObject(owner)
{
    _animation.setStartValue(0.0);
    _animation.setEndValue(360.0);
    _animation.setDuration(kRevolutionMs);
    _animation.setLoopCount(-1);
    // Capturing the raw `owner` works because it is also this object's parent, so the rotation
    // goes when the owner does.
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this, owner](const QVariant &v) {
        _angle = v.toReal();
        owner->update();
    });
}

void SpinnerRotation::setRunning(bool running)
{
    if (running && _animation.state() != QAbstractAnimation::Running)
        _animation.start();
    else if (!running)
        _animation.stop();
}

bool SpinnerRotation::isRunning() const
{
    return _animation.state() == QAbstractAnimation::Running;
}

void paintSpinnerArc(QPainter &painter, const QRectF &box, qreal angle, const QColor &colour,
                     qreal lineWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so without this inset half the line width would fall outside
    // `box`.
    const qreal inset = lineWidth / 2;
    // Qt counts angles anticlockwise in sixteenths of a degree; turn clockwise.
    painter.drawArc(box.adjusted(inset, inset, -inset, -inset), int(-angle * 16),
                    kArcSpanDegrees * 16);
    painter.restore();
}

Spinner::Spinner(QWidget *parent, int diameter)
    : QWidget(parent),
      _rotation(this),
      _colour(palette::kAccent),
      _diameter(diameter),
      _lineWidth(qMax(2.0, diameter * kLineWidthRatio))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::setColor(const QColor &colour)
{
    _colour = colour;
    update();
}

void Spinner::setDiameter(int diameter)
{
    _diameter = diameter;
    updateGeometry();
    update();
}

void Spinner::setLineWidth(qreal width)
{
    _lineWidth = width;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // In a widget smaller than the diameter the arc shrinks to the shorter side instead of being
    // clipped.
    const int d = qMin(_diameter, qMin(width(), height()));
    const QRectF box((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    paintSpinnerArc(p, box, _rotation.angle(), _colour, _lineWidth);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _rotation.setRunning(true);
}

void Spinner::hideEvent(QHideEvent *event)
{
    _rotation.setRunning(false);
    QWidget::hideEvent(event);
}

} // namespace engine::ui
