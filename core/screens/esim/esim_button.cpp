#include "core/screens/esim/esim_button.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"

#include <QPainter>
#include <QPushButton>

namespace kelvane {

namespace {
constexpr int kEsimButtonIconSize = 18;
constexpr int kIconGap = 6; // the style's own gap is too tight for filled glyphs
constexpr qreal kRenderRatio = 2.0; // sharp on high-density screens, scaled down elsewhere
} // namespace

QPushButton *makeEsimButton(const QString &label, const QString &iconName,
                            const QString &objectName)
{
    // The icon is drawn on a wider transparent canvas, so the label keeps its distance.
    QPixmap canvas(QSize(kEsimButtonIconSize + kIconGap, kEsimButtonIconSize) * kRenderRatio);
    canvas.setDevicePixelRatio(kRenderRatio);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.drawPixmap(0, 0,
                     engine::ui::iconPixmap(iconName, engine::ui::palette::kWhite,
                                            kEsimButtonIconSize, kRenderRatio));
    }
    auto *button = new QPushButton(QIcon(canvas), label);
    button->setObjectName(objectName);
    button->setIconSize(QSize(kEsimButtonIconSize + kIconGap, kEsimButtonIconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace kelvane
