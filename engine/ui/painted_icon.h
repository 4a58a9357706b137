#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <functional>

namespace engine::ui {

// An icon made of pixmaps that are drawn only when first asked for. It answers every request as
// an icon holding all of them would (QIcon::addPixmap): the smallest pixmap at least as large
// as asked, else the largest, scaled down to the size asked for, and the style's version of it
// for a state other than the normal one. A window that is never shown at twice the pixel density,
// or a platform that never shows a window icon, never pays for those pixmaps.
struct PaintedIconSize
{
    int side = 0; // device pixels
    qreal devicePixelRatio = 1.0;
};

// `paint` draws the pixmap of one of `sizes`, `side` × `side` device pixels at its ratio.
QIcon paintedIcon(QList<PaintedIconSize> sizes,
                  std::function<QPixmap(const PaintedIconSize &size)> paint);

} // namespace engine::ui
