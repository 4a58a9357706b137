/*
 * Projects servers onto the globe as markers, paints them with glow, dot, rings and label, and
 * works out how far that painting can reach. layoutGlobeMarkers() fills in position, depth and the
 * selection flags and sorts the markers into painting order; drawGlobeMarkers() then walks them in
 * that order, fills in the remaining display fields and paints. Dots come from the image cache in
 * MarkerBodySprites and label texts from GlobeLabelText. globeMarkersReach() repeats the size sums
 * of the drawing code, so a change to the dot, glow, ring or label geometry has to be made in
 * both.
 */
#include "core/servers/globe_markers.h"

#include "core/servers/globe_label.h"
#include "core/servers/glow_sprite.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace kelvane {

namespace {

constexpr QRgb kSelectedColour = 0xFF3B82F6;
constexpr QRgb kMarkerColour = 0xFFFF5252;

constexpr double kBackDotRadius = 3.0;
constexpr double kEmphasizedDotRadius = 7.0;
constexpr double kDotRadius = 5.0;
constexpr int kBackDotAlpha = 46;

constexpr int kGlowAlpha = 89;
constexpr double kGlowRadiusFactor = 2.0;
constexpr double kGlowSigma = 6.0;
constexpr int kRingAlpha = 153;
constexpr double kRingWidth = 1.0;
constexpr double kFocusRingGap = 6.0;
constexpr int kFocusRingAlpha = 153;
constexpr double kFocusRingWidth = 1.5;

constexpr double kLabelGap = 3.0; // between dot and box
constexpr double kLabelPaddingX = 4.0; // each side of the text
constexpr double kLabelPaddingY = 2.4; // above and below the text
constexpr double kLabelCollisionMargin = 2.0;
constexpr double kLabelCornerRadius = 5.0;
constexpr int kStrongLabelBoxAlpha = 140;
constexpr int kLabelBoxAlpha = 102;

void drawCircle(QPainter &painter, QPointF centre, double radius, const QPen &pen,
                const QBrush &brush)
{
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawEllipse(centre, radius, radius);
}

void drawGlow(QPainter &painter, const GlobeMarker &marker)
{
    QColor colour = marker.colour;
    colour.setAlpha(kGlowAlpha);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage sprite =
        GlowSprite::get(colour, kGlowRadiusFactor * marker.dotRadius, kGlowSigma, ratio);
    const QSizeF logicalSize = sprite.deviceIndependentSize();
    // The device-independent size is the pixel size divided by the sprite's ratio, so half of it
    // centres the glow on the marker in logical coordinates.
    painter.drawImage(marker.offset - QPointF(logicalSize.width() / 2, logicalSize.height() / 2),
                      sprite);
}

// The dot with its ring and focus ring, as the painter would draw them with its centre at a
// given fraction of a device pixel, kept for reuse: the markers move a fraction of a pixel per
// frame, and anti-aliased circles cost far more to rasterise than a small image to copy.
// Fractions are rounded to an eighth of a pixel, a sixteenth at most away from the true place.
class MarkerBodySprites
{
public:
    static constexpr int kPhases = 8;

    // Holds what decides how a sprite looks, apart from pixel ratio and phase. A new member must
    // also go into Key, or bodies that differ would share one image.
    struct Body
    {
        double dotRadius;
        QRgb dot;
        bool ring;
        std::optional<QRgb> focusRing; // its colour
    };

    static void draw(QPainter &painter, QPointF centre, const Body &body)
    {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QTransform &transform = painter.worldTransform();
        // Only where the painter draws straight onto device pixels; otherwise draw directly.
        if (transform.type() > QTransform::TxTranslate) {
            paint(painter, centre, body);
            return;
        }
        // The world transform does not contain the device pixel ratio, so it is applied here to
        // get the true device position.
        const QPointF device = (centre + QPointF(transform.dx(), transform.dy())) * ratio;
        const QPoint whole(int(std::floor(device.x())), int(std::floor(device.y())));
        // Device position 100.3 gives whole 100 and phase 2, drawn as 100.25. Rounding can also
        // give phase 8: 100.97 is drawn as 101.0, one full pixel on, and the margin that get()
        // adds around the body has room for this.
        const int phaseX = int(std::lround((device.x() - whole.x()) * kPhases));
        const int phaseY = int(std::lround((device.y() - whole.y()) * kPhases));
        const QImage &sprite = get(body, ratio, phaseX, phaseY);
        // The sprite is 2 * half wide and its dot sits at half plus the phase, so its top left
        // corner belongs half pixels before the whole position.
        const int half = sprite.width() / 2;
        painter.save();
        // The translation is already part of the computed position and would otherwise be added
        // twice.
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(whole - QPoint(half, half)) / ratio, sprite);
        painter.restore();
    }

private:
    using Key = std::tuple<double, QRgb, bool, QRgb, bool, qreal, int, int>;
    // A few marker kinds at 64 places each; the bound only guards against a changing list.
    static constexpr size_t kMaxSprites = 512;

    // Used both for painting directly and for filling sprites, so a marker looks the same either
    // way.
    static void paint(QPainter &painter, QPointF centre, const Body &body)
    {
        drawCircle(painter, centre, body.dotRadius, Qt::NoPen, QColor::fromRgba(body.dot));
        if (body.ring)
            drawCircle(painter, centre, body.dotRadius,
                       QPen(QColor(255, 255, 255, kRingAlpha), kRingWidth), Qt::NoBrush);
        if (body.focusRing)
            drawCircle(painter, centre, body.dotRadius + kFocusRingGap,
                       QPen(QColor::fromRgba(*body.focusRing), kFocusRingWidth), Qt::NoBrush);
    }

    static const QImage &get(const Body &body, qreal ratio, int phaseX, int phaseY)
    {
        // Painting happens on the GUI thread; the lock only keeps the cache sound elsewhere.
        static QMutex mutex;
        static std::map<Key, QImage> cache;
        QMutexLocker lock(&mutex);
        // The extra flag tells a body without a focus ring from one whose ring colour is 0. The
        // ratio is included because the same body needs another pixel count on another screen.
        const Key key {body.dotRadius,       body.dot, body.ring, body.focusRing.value_or(0),
                       bool(body.focusRing), ratio,    phaseX,    phaseY};
        auto found = cache.find(key);
        if (found != cache.end())
            return found->second;
        // Clearing ends the references handed out by earlier calls. Plain inserts do not, since
        // std::map entries stay where they are.
        if (cache.size() >= kMaxSprites)
            cache.clear();
        // Room for the outermost ring and its anti-aliasing, centred on a pixel corner plus the
        // phase.
        const double reach = (body.focusRing ? body.dotRadius + kFocusRingGap + kFocusRingWidth
                                             : body.dotRadius + kRingWidth) +
            2;
        // A plain dot of radius 5 at ratio 2 reaches 8, so half is 16 and the image 32 by 32. A
        // focused dot of radius 7 at ratio 1.25 reaches 16.5, which rounds up from 20.625 to 21.
        const int half = int(std::ceil(reach * ratio));
        QImage sprite(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        sprite.setDevicePixelRatio(ratio);
        {
            QPainter p(&sprite);
            p.setRenderHint(QPainter::Antialiasing);
            // The sprite already has its pixel ratio, so the centre, worked out in device pixels,
            // is divided back to logical units.
            paint(p,
                  QPointF(half + double(phaseX) / kPhases, half + double(phaseY) / kPhases) / ratio,
                  body);
        }
        return cache.emplace(key, std::move(sprite)).first->second;
    }
};

void drawLabel(QPainter &painter, const GlobeMarker &marker, const GlobeLabelText &label)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, marker.strongLabel ? kStrongLabelBoxAlpha : kLabelBoxAlpha));
    painter.drawRoundedRect(marker.labelBox, kLabelCornerRadius, kLabelCornerRadius);

    // The text starts one padding inside the label box. These sums must match the ones that place
    // the box in drawGlobeMarkers().
    const QPointF lineTopLeft(marker.offset.x() + marker.dotRadius + kLabelGap + kLabelPaddingX,
                              marker.offset.y() - label.height / 2);
    painter.setFont(label.font);
    painter.setPen(Qt::white);
    painter.drawStaticText(lineTopLeft + QPointF(0, label.baselineTop), label.text);
}

} // namespace

// Grows the square around the disc by the farthest a marker at its edge can paint, in logical
// coordinates. The result does not depend on rotation or selection, because the largest marker and
// the widest label are assumed everywhere. No servers, or a radius that is zero, negative or not a
// number, give an empty rectangle.
QRectF globeMarkersReach(const QList<VpnServer> &servers, const GlobeLayout &layout,
                         const QPaintDevice *device)
{
    if (servers.isEmpty() || !(layout.radius > 0))
        return {};
    // Anti-aliasing, and glyphs that reach a little past their advance.
    constexpr double kSlack = 2.0;
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // The emphasized marker is the largest; its glow (the one drawGlow() uses) reaches beyond
    // its focus ring.
    QColor glowColour = QColor::fromRgba(kMarkerColour);
    glowColour.setAlpha(kGlowAlpha);
    const QSizeF glow =
        GlowSprite::get(glowColour, kGlowRadiusFactor * kEmphasizedDotRadius, kGlowSigma, ratio)
            .deviceIndependentSize();
    const double body = std::max({glow.width() / 2, glow.height() / 2,
                                  kEmphasizedDotRadius + kFocusRingGap + kFocusRingWidth});
    double labelWidth = 0, labelHeight = 0;
    for (const VpnServer &server : servers) {
        // Both weights are measured because any server may become emphasized, and the reach should
        // not change when that happens.
        for (const bool strong : {false, true}) {
            const GlobeLabelText &label = GlobeLabelText::get(server.country(), strong, device);
            labelWidth = std::max(labelWidth, label.width);
            labelHeight = std::max(labelHeight, label.height);
        }
    }
    // Labels stand to the right of their dots, so only this side needs their width: a widest label
    // of 60 gives 7 + 3 + 60 + 8 + 2 = 80.
    const double right =
        kEmphasizedDotRadius + kLabelGap + labelWidth + 2 * kLabelPaddingX + kSlack;
    const double vertical = labelHeight / 2 + kLabelPaddingY + kSlack;
    const QRectF disc(layout.center - QPointF(layout.radius, layout.radius),
                      QSizeF(2 * layout.radius, 2 * layout.radius));
    const double around = std::max(body, vertical) + kSlack;
    return disc.adjusted(-around, -around, std::max(around, right), around);
}

// The comparisons are strict, so boxes that merely touch do not overlap: one ending at x = 10 and
// one starting there are apart.
bool labelBoxesOverlap(const QRectF &a, const QRectF &b)
{
    return a.right() > b.left() && b.right() > a.left() && a.bottom() > b.top() &&
        b.bottom() > a.top();
}

std::vector<GlobeMarker> layoutGlobeMarkers(const QList<VpnServer> &servers,
                                            const VpnServer &selectedServer,
                                            const std::optional<VpnServer> &focusedServer,
                                            const GlobeLayout &layout, double rotation, double tilt)
{
    const GlobeView view(rotation, tilt);
    std::vector<GlobeMarker> markers;
    markers.reserve(servers.size());
    for (const VpnServer &server : servers) {
        const GlobeProjection projection = view.project(
            layout.center, UnitSpherePoint::fromDegrees(server.latitude(), server.longitude()),
            layout.radius);
        GlobeMarker marker;
        marker.server = server;
        marker.offset = projection.point;
        marker.z = projection.depth;
        marker.selected = server == selectedServer;
        marker.focused = focusedServer && *focusedServer == server;
        marker.emphasized = marker.selected || marker.focused;
        markers.push_back(std::move(marker));
    }
    // Stable, so equal depths keep list order.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const GlobeMarker &a, const GlobeMarker &b) {
                         // Emphasized markers go last and so are painted on top; within each group
                         // the smaller depth goes first. Depths -0.5, 0.2 and 0.8 with the middle
                         // one emphasized end up as -0.5, 0.8, 0.2.
                         if (a.emphasized != b.emphasized)
                             return !a.emphasized;
                         return a.z < b.z;
                     });
    return markers;
}

// Expects the order made by layoutGlobeMarkers(), which decides both what covers what and which
// label claims its place first. labelDrawn is set here but not cleared, so the markers should be
// freshly laid out for each call.
void drawGlobeMarkers(QPainter &painter, std::vector<GlobeMarker> &markers)
{
    std::vector<QRectF> placedBoxes;

    for (GlobeMarker &marker : markers) {
        marker.back = marker.z < 0;
        // The far side wins over emphasis: a selected marker with negative depth gets the small
        // faint dot, though it keeps the selected colour. Depth 0 counts as the front.
        marker.dotRadius = marker.back ? kBackDotRadius
            : marker.emphasized        ? kEmphasizedDotRadius
                                       : kDotRadius;
        marker.colour = QColor::fromRgba(marker.selected ? kSelectedColour : kMarkerColour);
        marker.dotAlpha = marker.back ? kBackDotAlpha : 255;
        marker.glow = !marker.back;
        marker.ring = !marker.back;
        marker.focusRing = marker.focused && !marker.back;

        if (marker.glow)
            drawGlow(painter, marker);

        QColor dotColour = marker.colour;
        dotColour.setAlpha(marker.dotAlpha);
        QColor ringColour = marker.colour;
        ringColour.setAlpha(kFocusRingAlpha);
        MarkerBodySprites::draw(
            painter, marker.offset,
            {marker.dotRadius, dotColour.rgba(), marker.ring,
             marker.focusRing ? std::optional(ringColour.rgba()) : std::nullopt});
        // Markers on the far side get no label and reserve no room for one.
        if (marker.back)
            continue;

        marker.strongLabel = marker.emphasized;
        // The reference holds only until the next call of get(), so the label is drawn before the
        // loop moves on.
        const GlobeLabelText &label =
            GlobeLabelText::get(marker.server.country(), marker.strongLabel, painter.device());
        const double w = label.width;
        const double h = label.height;
        const double left = marker.offset.x() + marker.dotRadius + kLabelGap;
        const double top = marker.offset.y() - h / 2 - kLabelPaddingY;
        // A marker at (100, 50) with dot radius 5 and a text 60 wide and 11 high gets a box from
        // (108, 42.1), 68 wide and 15.8 high.
        const QRectF box(left, top, w + 2 * kLabelPaddingX, h + 2 * kLabelPaddingY);

        // Only the new box is grown, which asks for a gap of 2 to its neighbours; growing the
        // stored boxes as well would double it.
        const QRectF grown = box.adjusted(-kLabelCollisionMargin, -kLabelCollisionMargin,
                                          kLabelCollisionMargin, kLabelCollisionMargin);
        const bool blocked =
            std::any_of(placedBoxes.begin(), placedBoxes.end(),
                        [&](const QRectF &placed) { return labelBoxesOverlap(grown, placed); });
        // An ordinary label gives way to those already placed, while its dot stays. A strong label
        // is drawn regardless, and as emphasized markers come last, it covers what it meets.
        if (blocked && !marker.strongLabel)
            continue;

        marker.labelDrawn = true;
        marker.labelBox = box;
        drawLabel(painter, marker, label);
        placedBoxes.push_back(box);
    }
}

} // namespace kelvane
