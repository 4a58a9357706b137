#pragma once

#include <QColor>
#include <QImage>

namespace kelvane {

// A filled circle blurred with a Gaussian, rendered once per colour, radius, blur and pixel
// ratio and kept for the life of the process (markers need only a handful of them).
class GlowSprite
{
public:
    GlowSprite() = delete;

    // The image is centred on the circle's centre; its device pixel ratio is set, so drawing it
    // with its centre at a logical point needs only half its logical size as offset.
    static QImage get(QColor colour, double radius, double sigma, qreal devicePixelRatio);

    // Renders without the cache.
    static QImage render(QColor colour, double radius, double sigma, qreal devicePixelRatio);
};

} // namespace kelvane
