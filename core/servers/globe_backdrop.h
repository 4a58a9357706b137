#pragma once

#include "core/servers/globe_math.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace kelvane {

// The parts of the globe that do not turn: the halo, the plain ocean disc, and the shading,
// highlight and rim laid over the sphere. They depend only on the layout, so they are drawn
// once per layout and pixel ratio into images, and every frame only composites them.
//
// Given the opaque colour of the page below, the halo is composed on it once into opaque images
// (RGB32): the halo and the disc layer are then copied row by row instead of blended, and
// fillAroundHalo() covers the rest, so nothing needs to be painted under the globe first.
class GlobeBackdrop
{
public:
    // The backdrop for a layout, kept for the next frames of the same layout (per thread).
    static std::shared_ptr<const GlobeBackdrop> forLayout(const GlobeLayout &layout,
                                                          qreal devicePixelRatio,
                                                          std::optional<QColor> background = {});

    // A background that is not opaque is ignored: the backdrop then blends with what is below.
    GlobeBackdrop(const GlobeLayout &layout, qreal devicePixelRatio,
                  std::optional<QColor> background = {});

    // Whether the halo and the disc layer are opaque (composed on the page's background).
    bool isOpaque() const { return _background.has_value(); }
    // The background over the device rectangle `area` except the halo's area (opaque only).
    void fillAroundHalo(QPainter &painter, const QRect &area) const;
    void drawHalo(QPainter &painter) const;
    // The halo except over discArea(), for a disc layer that carries the halo within it.
    void drawHaloAroundDisc(QPainter &painter) const;
    // The halo over discArea(), premultiplied (RGB32 when opaque), in device pixels.
    const QImage &haloUnderDisc() const { return _haloUnderDisc; }
    void drawOcean(QPainter &painter) const;
    void drawShadingAndRim(QPainter &painter) const;

    // The device-pixel area that the sphere layer covers (the disc with a margin for the rim).
    QRect discArea() const { return _discArea; }
    qreal devicePixelRatio() const { return _ratio; }
    const GlobeLayout &layout() const { return _layout; }

    // Per row of the disc area: pixels in [coveredStart, coveredEnd) touch the disc, and those
    // in [insideStart, insideEnd) lie wholly inside it.
    struct RowCoverage
    {
        int coveredStart = 0;
        int insideStart = 0;
        int insideEnd = 0;
        int coveredEnd = 0;
    };
    const RowCoverage &rowCoverage(int row) const { return _rows[size_t(row)]; }
    // The disc's anti-aliased coverage (0 to 255) along a row of the disc area.
    const uchar *coverageLine(int row) const { return _discCoverage.constScanLine(row); }
    // Shading, highlight and rim over discArea(), premultiplied, in device pixels.
    const QImage &overlay() const { return _overlay; }
    // Draws a layer covering discArea() at its place.
    void drawDiscLayer(QPainter &painter, const QImage &layer) const;

private:
    void drawAt(QPainter &painter, const QImage &image, QPoint deviceOrigin) const;

    GlobeLayout _layout;
    qreal _ratio;
    std::optional<QColor> _background;
    QRect _haloArea;
    QRect _discArea;
    QImage _halo;
    QImage _haloUnderDisc;
    QImage _ocean;
    QImage _overlay;
    QImage _discCoverage; // 8-bit alpha of the anti-aliased disc over discArea()
    std::vector<RowCoverage> _rows;
};

} // namespace kelvane
