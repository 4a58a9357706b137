/*
 * Paints a round status badge whose look depends on a single flag. setConnected changes the flag
 * and asks for a repaint; paintEvent derives every colour and the icon style from it, so nothing
 * else has to be kept in step.
 */
#include "core/screens/home/status_emblem.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"

#include <QPainter>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr qreal kStatusEmblemRingWidth = 4.0;
constexpr int kShieldSize = 60;
constexpr qreal kDiscOpacity = 0.15;
} // namespace

StatusEmblem::StatusEmblem(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusEmblem"));
    setFixedSize(kDiameter, kDiameter);
}

void StatusEmblem::setConnected(bool connected)
{
    // An unchanged state costs no repaint. The flag starts false, so a first setConnected(false)
    // does nothing.
    if (_connected == connected)
        return;
    _connected = connected;
    update();
}

void StatusEmblem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline, so half the ring would fall outside the widget and be cut
    // off. Moving in by 4 / 2 = 2 on each side leaves a 116-wide ellipse whose ring just reaches
    // the 120 edge.
    const QRectF disc =
        QRectF(rect()).adjusted(kStatusEmblemRingWidth / 2, kStatusEmblemRingWidth / 2,
                                -kStatusEmblemRingWidth / 2, -kStatusEmblemRingWidth / 2);
    p.setBrush(_connected ? palette::withOpacity(palette::kGreen, kDiscOpacity) : palette::kCard);
    p.setPen(QPen(_connected ? palette::kGreen : palette::kBorder, kStatusEmblemRingWidth));
    p.drawEllipse(disc);
    const QPixmap shield = engine::ui::iconPixmap(
        QStringLiteral("shield"), _connected ? palette::kGreen : palette::kAccent, kShieldSize,
        devicePixelRatioF(),
        _connected ? engine::ui::IconStyle::Filled : engine::ui::IconStyle::Outlined);
    // The centre is (60, 60) and half the shield is 30, so the icon's corner lands at (30, 30).
    const QPointF corner = disc.center() - QPointF(kShieldSize, kShieldSize) / 2.0;
    p.drawPixmap(corner, shield);
}

} // namespace kelvane
