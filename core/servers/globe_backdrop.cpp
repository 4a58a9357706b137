/*
 * Paints a globe's unmoving layers into images aligned to whole device pixels and later places
 * those images with a painter. The constructor first fixes two integer device rectangles, one for
 * the halo and one for the disc, and the later steps work relative to them: layerImage() sizes an
 * image, beginLogical() lets the paint helpers use logical coordinates, and drawAt() converts back
 * for the page. The halo must be finished before its middle is copied out, and the images get
 * their pixel ratio only after that. forLayout() keeps the last backdrop built on each thread.
 */
#include "core/servers/globe_backdrop.h"

#include <QPainter>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace kelvane {

namespace {

constexpr QRgb kAccentBlue = 0xFF3B82F6;
constexpr QRgb kOceanColour = 0xFF1A5F96;
constexpr QRgb kShadeColour = 0x552A1A08;

constexpr double kHaloRadiusFactor = 1.35;
constexpr int kHaloAlpha = 64; // 25 %
// The shade and highlight centres are offsets in globe radii from the globe's centre. Negative
// values point left and up, since y grows downwards.
constexpr double kShadeCentreX = -0.38;
constexpr double kShadeCentreY = -0.42;
constexpr double kShadeRadiusFactor = 2.4;
constexpr double kShadeStartStop = 0.55;
constexpr double kHighlightCentreX = -0.45;
constexpr double kHighlightCentreY = -0.5;
constexpr int kHighlightAlpha = 46; // 18 %
constexpr int kRimAlpha = 128; // 50 %
constexpr double kRimWidth = 1.5;
// Room around the disc for the rim's outer half and its anti-aliasing.
constexpr double kDiscMargin = 2.0;

QColor withAlpha(QRgb rgb, int alpha)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlpha(alpha);
    return colour;
}

// Gradients blend their stops channel by channel before premultiplying, so a fade to
// transparent black also darkens on its way out.
QRadialGradient radialGradient(QPointF centre, double radius)
{
    QRadialGradient gradient(centre, radius);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    return gradient;
}

void fillDisc(QPainter &painter, QPointF center, double radius, const QBrush &brush)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(center, radius, radius);
}

void paintHalo(QPainter &painter, QPointF center, double radius)
{
    const double haloRadius = kHaloRadiusFactor * radius;
    QRadialGradient gradient = radialGradient(center, haloRadius);
    // For a globe of radius 100 the halo ends at 135, and at the globe's own edge its alpha has
    // already dropped from 64 to about 17.
    gradient.setColorAt(0, withAlpha(kAccentBlue, kHaloAlpha));
    gradient.setColorAt(1, Qt::transparent);
    fillDisc(painter, center, haloRadius, gradient);
}

// Light from the upper left: the lower right darkens. Beyond the gradient radius the last
// colour holds (pad spread).
void drawShade(QPainter &painter, QPointF center, double radius)
{
    QRadialGradient gradient =
        radialGradient(center + QPointF(kShadeCentreX * radius, kShadeCentreY * radius),
                       kShadeRadiusFactor * radius);
    gradient.setColorAt(0, Qt::transparent);
    // For radius 100 the gradient starts 38 left of and 42 above the centre and stays clear for
    // 132 (0.55 of 240). The disc's far edge lies about 157 away, so the lower right gets only
    // some 23 % of the way to the shade colour.
    gradient.setColorAt(kShadeStartStop, Qt::transparent);
    gradient.setColorAt(1, QColor::fromRgba(kShadeColour));
    fillDisc(painter, center, radius, gradient);
}

void drawHighlight(QPainter &painter, QPointF center, double radius)
{
    QRadialGradient gradient = radialGradient(
        center + QPointF(kHighlightCentreX * radius, kHighlightCentreY * radius), radius);
    gradient.setColorAt(0, withAlpha(0xFFFFFFFF, kHighlightAlpha));
    gradient.setColorAt(1, Qt::transparent);
    fillDisc(painter, center, radius, gradient);
}

void drawRim(QPainter &painter, QPointF center, double radius)
{
    painter.setPen(QPen(withAlpha(kAccentBlue, kRimAlpha), kRimWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(center, radius, radius);
}

// Rounds outwards to whole pixels. QRect's two-point constructor includes both corners, so centre
// 100, radius 52 and ratio 1.25 give columns 60 to 190, which is 131 pixels.
QRect deviceArea(QPointF center, double radius, qreal ratio)
{
    return QRect(QPoint(int(std::floor((center.x() - radius) * ratio)),
                        int(std::floor((center.y() - radius) * ratio))),
                 QPoint(int(std::ceil((center.x() + radius) * ratio)),
                        int(std::ceil((center.y() + radius) * ratio))));
}

// An image over a device area, drawn on in logical coordinates.
QImage layerImage(const QRect &area, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(area.size(), format);
    image.fill(Qt::transparent);
    return image;
}

void beginLogical(QPainter &painter, const QRect &area, qreal ratio)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps a logical position to a pixel of the image: at ratio 1.25 with the area starting at 60,
    // logical 48 lands on 0. The image must still have pixel ratio 1 here, or the painter would
    // apply the scale twice.
    painter.setTransform(QTransform(ratio, 0, 0, ratio, -area.left(), -area.top()));
}

// The parts of `outer` above, below, left and right of `hole` (which lies within it); some may
// be empty.
std::array<QRect, 4> bandsAround(const QRect &outer, const QRect &hole)
{
    // QRect's right() and bottom() are the last pixels inside, hence the steps of one. The upper
    // and lower bands take the full width and the side bands only the hole's height, so no pixel
    // is covered twice, which would show where the drawing is blended.
    return {
        QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), hole.top() - 1)),
        QRect(QPoint(outer.left(), hole.bottom() + 1), QPoint(outer.right(), outer.bottom())),
        QRect(QPoint(outer.left(), hole.top()), QPoint(hole.left() - 1, hole.bottom())),
        QRect(QPoint(hole.right() + 1, hole.top()), QPoint(outer.right(), hole.bottom())),
    };
}

} // namespace

// Members initialise in the order they are declared, so _ratio has to stay ahead of the two areas
// computed from it. The halo area is certain to enclose the disc area once 0.35 times the radius
// reaches 1, at a radius of about 2.9; drawHaloAroundDisc() relies on that.
GlobeBackdrop::GlobeBackdrop(const GlobeLayout &layout, qreal devicePixelRatio,
                             std::optional<QColor> background)
    : _layout(layout),
      _ratio(devicePixelRatio),
      _background(background && background->isValid() && background->alpha() == 255 ? background
                                                                                    : std::nullopt),
      _haloArea(deviceArea(layout.center, kHaloRadiusFactor * layout.radius + 1, _ratio)),
      _discArea(deviceArea(layout.center, layout.radius + kDiscMargin, _ratio))
{
    const QPointF center = layout.center;
    const double radius = layout.radius;

    // Opaque, the halo and what is made from it carry no alpha: Qt copies an image without
    // alpha onto the page instead of blending it (and does so on this thread).
    _halo = layerImage(_haloArea,
                       _background ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (_background)
        _halo.fill(*_background);
    {
        // Each painter lives in its own block, so it has finished with its image before that image
        // is scanned or copied.
        QPainter painter(&_halo);
        beginLogical(painter, _haloArea, _ratio);
        paintHalo(painter, center, radius);
    }

    _ocean = layerImage(_discArea);
    {
        QPainter painter(&_ocean);
        beginLogical(painter, _discArea, _ratio);
        fillDisc(painter, center, radius, QColor::fromRgba(kOceanColour));
    }

    _overlay = layerImage(_discArea);
    {
        QPainter painter(&_overlay);
        beginLogical(painter, _discArea, _ratio);
        // The rim comes last so that the shade and highlight do not tint its inner half.
        drawShade(painter, center, radius);
        drawHighlight(painter, center, radius);
        drawRim(painter, center, radius);
    }

    // Only alpha is stored, so an opaque white disc leaves its anti-aliased coverage: 255 inside,
    // 0 outside and values between along the edge.
    _discCoverage = layerImage(_discArea, QImage::Format_Alpha8);
    {
        QPainter painter(&_discCoverage);
        beginLogical(painter, _discArea, _ratio);
        fillDisc(painter, center, radius, Qt::white);
    }
    _rows.resize(_discArea.height());
    for (int y = 0; y < _discArea.height(); ++y) {
        const uchar *coverage = _discCoverage.constScanLine(y);
        const int width = _discArea.width();
        // Coverage 0 0 90 255 255 90 0 gives coveredStart 2, insideStart 3, insideEnd 5 and
        // coveredEnd 6. In a row the disc misses, all four equal the width, so both ranges are
        // empty. One pair per range is enough because a disc crosses a row in a single run.
        RowCoverage &row = _rows[y];
        row.coveredStart = 0;
        while (row.coveredStart < width && coverage[row.coveredStart] == 0)
            ++row.coveredStart;
        row.coveredEnd = width;
        while (row.coveredEnd > row.coveredStart && coverage[row.coveredEnd - 1] == 0)
            --row.coveredEnd;
        row.insideStart = row.coveredStart;
        while (row.insideStart < row.coveredEnd && coverage[row.insideStart] != 255)
            ++row.insideStart;
        row.insideEnd = row.coveredEnd;
        while (row.insideEnd > row.insideStart && coverage[row.insideEnd - 1] != 255)
            --row.insideEnd;
    }

    // The disc area is shifted into the halo image's own pixels. The copy is taken while the ratio
    // is still 1 and keeps the halo's format.
    _haloUnderDisc = _halo.copy(_discArea.translated(-_haloArea.topLeft()));

    // From here on, drawing one of these images at a point maps each image pixel to one device
    // pixel. The coverage and the halo copy keep ratio 1.
    for (QImage *image : {&_halo, &_ocean, &_overlay})
        image->setDevicePixelRatio(_ratio);
}

std::shared_ptr<const GlobeBackdrop> GlobeBackdrop::forLayout(const GlobeLayout &layout,
                                                              qreal devicePixelRatio,
                                                              std::optional<QColor> background)
{
    // A single entry, so two layouts drawn in turn on one thread replace each other. Shared
    // ownership keeps a replaced backdrop alive for a caller that still holds it.
    thread_local std::shared_ptr<const GlobeBackdrop> last;
    if (!last || last->_layout.center != layout.center || last->_layout.radius != layout.radius ||
        last->_ratio != devicePixelRatio || last->_background != background)
        last = std::make_shared<const GlobeBackdrop>(layout, devicePixelRatio, background);
    return last;
}

void GlobeBackdrop::drawAt(QPainter &painter, const QImage &image, QPoint deviceOrigin) const
{
    // The painter multiplies by the ratio again: device pixel 61 at ratio 1.25 becomes logical
    // 48.8 and lands back on 61. This needs a painter without a scale of its own.
    painter.drawImage(QPointF(deviceOrigin) / _ratio, image);
}

void GlobeBackdrop::fillAroundHalo(QPainter &painter, const QRect &area) const
{
    if (!_background)
        return;
    // Whole device pixels, next to the halo's own: no anti-aliased seam between the two.
    const QRect hole = area.intersected(_haloArea);
    // bandsAround() needs a hole that lies within the area. Without an overlap the whole area is
    // one band, and the other three are null rectangles that the loop skips.
    const std::array<QRect, 4> bands =
        hole.isEmpty() ? std::array<QRect, 4> {area} : bandsAround(area, hole);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect &band : bands) {
        if (!band.isEmpty())
            painter.fillRect(QRectF(QPointF(band.topLeft()) / _ratio, QSizeF(band.size()) / _ratio),
                             *_background);
    }
    painter.restore();
}

void GlobeBackdrop::drawHalo(QPainter &painter) const
{
    drawAt(painter, _halo, _haloArea.topLeft());
}

void GlobeBackdrop::drawHaloAroundDisc(QPainter &painter) const
{
    // Bands above and below the disc area, and beside it (in device pixels of the halo).
    const QRect halo(QPoint(0, 0), _haloArea.size());
    const QRect hole = _discArea.translated(-_haloArea.topLeft());
    for (const QRect &band : bandsAround(halo, hole)) {
        if (band.isEmpty())
            continue;
        // The target is in logical page coordinates and the source in image pixels. Both span the
        // same device pixels, so the band is copied without scaling.
        const QRectF target(QPointF(band.topLeft() + _haloArea.topLeft()) / _ratio,
                            QSizeF(band.size()) / _ratio);
        painter.drawImage(target, _halo, band);
    }
}

void GlobeBackdrop::drawOcean(QPainter &painter) const
{
    drawAt(painter, _ocean, _discArea.topLeft());
}

void GlobeBackdrop::drawShadingAndRim(QPainter &painter) const
{
    drawAt(painter, _overlay, _discArea.topLeft());
}

void GlobeBackdrop::drawDiscLayer(QPainter &painter, const QImage &layer) const
{
    // The layer must also carry this backdrop's pixel ratio, because drawImage() at a point takes
    // the drawn size from it.
    Q_ASSERT(layer.size() == _discArea.size());
    drawAt(painter, layer, _discArea.topLeft());
}

} // namespace kelvane
