/*
 * Animates and paints a two-state toggle. Clicks, keys and setChecked() all end in the button's
 * toggled signal, which starts a slide; the slide writes the knob position, and painting derives
 * the knob's place, its size and the colours from that one number. The checked state therefore
 * changes at once, while the picture catches up.
 */
#include "engine/ui/switch.h"

#include "engine/ui/motion.h"
#include "engine/ui/palette.h"

#include <QKeyEvent>
#include <QPainter>

namespace engine::ui {
namespace {
constexpr qreal kTrackInset = 2;
constexpr qreal kKnobOffRatio = 0.5; // the knob is smaller while off
constexpr qreal kKnobOnRatio = 0.75;
} // namespace

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &Switch::slideTo);
}

void Switch::slideTo(bool on)
{
    _slide.stop();
    const qreal target = on ? 1.0 : 0.0;
    // Nobody sees a hidden switch slide, so it jumps; a state set before the first show is drawn
    // settled.
    if (!isVisible()) {
        _position = target;
        update();
        return;
    }
    _slide.setDuration(motion::realMs(motion::kQuick));
    // Starting from the drawn position keeps a reversal smooth: switched off at 0.6, the knob runs
    // from 0.6 back to 0.
    _slide.setStartValue(_position);
    _slide.setEndValue(target);
    _slide.start();
}

void Switch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() takes the same path as the mouse, so toggled fires and the slide runs; it does
        // nothing on a disabled switch.
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Switch::paintEvent(QPaintEvent *)
{
    using namespace palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 52 by 32 area is centred, then inset to 48 by 28, which leaves room for the outer half
    // of the 2 px outline.
    const QRectF track = QRectF(0, 0, kWidth, kHeight)
                             .translated((width() - kWidth) / 2.0, (height() - kHeight) / 2.0)
                             .adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
    const qreal radius = track.height() / 2;
    const qreal t = _position;
    const auto mix = [t](const QColor &off, const QColor &on) {
        return QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * float(t),
                                off.greenF() + (on.greenF() - off.greenF()) * float(t),
                                off.blueF() + (on.blueF() - off.blueF()) * float(t));
    };
    QColor fill = mix(kCard, kAccent);
    QColor outline = mix(kGrey, kAccent);
    QColor knob = mix(kGrey, kWhite);
    if (!isEnabled()) {
        fill = withOpacity(fill, 0.4);
        outline = withOpacity(outline, 0.4);
        knob = withOpacity(knob, 0.4);
    }
    p.setPen(QPen(hasFocus() ? kLightBlue : outline, 2));
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);

    // With a track 28 high the knob grows from 14 px when off to 21 px when on, and its centre
    // travels 20 px, from x = 16 to x = 36 in a widget of the hinted size.
    const qreal knobDiameter =
        track.height() * (kKnobOffRatio + (kKnobOnRatio - kKnobOffRatio) * t);
    const qreal left = track.left() + radius;
    const qreal right = track.right() - radius;
    const QPointF centre(left + (right - left) * t, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(knob);
    p.drawEllipse(centre, knobDiameter / 2, knobDiameter / 2);
}

} // namespace engine::ui
