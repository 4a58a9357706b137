/*
 * Shows one child at a time and blends from the old one to the new. setWidget takes a picture of
 * the outgoing child, swaps the real widgets at once, and lets the animation lower the picture's
 * opacity until it is hidden. The new child is therefore live from the start of the fade, and the
 * old one need not survive it.
 */
#include "engine/ui/cross_fade.h"

#include "engine/ui/motion.h"

#include <QPainter>
#include <QStackedLayout>

namespace engine::ui {

// The old content as a picture, painted over the new one at a falling opacity.
class CrossFade::Snapshot : public QWidget
{
public:
    explicit Snapshot(QWidget *parent) : QWidget(parent)
    {
        // Lets clicks reach the new content while the picture still covers it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void start(const QPixmap &picture)
    {
        _picture = picture;
        _opacity = 1.0;
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }
    void setOpacity(qreal opacity)
    {
        _opacity = opacity;
        update();
    }
    void finish()
    {
        hide();
        // Frees the picture's memory between fades.
        _picture = QPixmap();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(_opacity);
        p.drawPixmap(0, 0, _picture);
    }

private:
    QPixmap _picture;
    qreal _opacity = 1.0;
};

CrossFade::CrossFade(QWidget *parent)
    : QWidget(parent), _layout(new QStackedLayout(this)), _snapshot(new Snapshot(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { _snapshot->setOpacity(v.toReal()); });
    connect(&_fade, &QVariantAnimation::finished, this, [this]() {
        _snapshot->finish();
        Q_EMIT finished();
    });
}

void CrossFade::setWidget(QWidget *child)
{
    if (child == _child)
        return;
    QWidget *old = _child;
    // There is nothing to blend from on the first call, and nothing to see while hidden or without
    // a size.
    const bool animate = old && isVisible() && !size().isEmpty();
    // The picture must be taken before the old widget is hidden and removed.
    if (animate)
        _snapshot->start(old->grab());
    if (old) {
        _layout->removeWidget(old);
        old->hide();
        old->deleteLater(); // it may be the sender of what caused the swap
    }
    _child = child;
    if (child) {
        _layout->addWidget(child);
        _layout->setCurrentWidget(child);
        child->show();
    }
    // A newly added child lands above its siblings, so the picture has to be lifted over it again.
    _snapshot->raise();
    // Stopping a fade midway does not emit its finished signal, so an interrupted swap reports
    // nothing and only the latest one does.
    _fade.stop();
    if (!animate) {
        _snapshot->finish();
        Q_EMIT finished();
        return;
    }
    _fade.setDuration(motion::realMs(motion::kCrossFade));
    _fade.setStartValue(1.0);
    _fade.setEndValue(0.0);
    _fade.start();
}

} // namespace engine::ui
