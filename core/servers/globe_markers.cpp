#include "core/servers/globe_markers.h"

#include "core/servers/globe_label.h"
#include "core/servers/glow_sprite.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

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
    painter.drawImage(marker.offset - QPointF(logicalSize.width() / 2, logicalSize.height() / 2),
                      sprite);
}

void drawLabel(QPainter &painter, const GlobeMarker &marker, const GlobeLabelText &label)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, marker.strongLabel ? kStrongLabelBoxAlpha : kLabelBoxAlpha));
    painter.drawRoundedRect(marker.labelBox, kLabelCornerRadius, kLabelCornerRadius);

    const QPointF lineTopLeft(marker.offset.x() + marker.dotRadius + kLabelGap + kLabelPaddingX,
                              marker.offset.y() - label.height / 2);
    painter.setFont(label.font);
    painter.setPen(Qt::white);
    painter.drawStaticText(lineTopLeft + QPointF(0, label.baselineTop), label.text);
}

} // namespace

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
                         if (a.emphasized != b.emphasized)
                             return !a.emphasized;
                         return a.z < b.z;
                     });
    return markers;
}

void drawGlobeMarkers(QPainter &painter, std::vector<GlobeMarker> &markers)
{
    std::vector<QRectF> placedBoxes;

    for (GlobeMarker &marker : markers) {
        marker.back = marker.z < 0;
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
        drawCircle(painter, marker.offset, marker.dotRadius, Qt::NoPen, dotColour);

        if (marker.ring)
            drawCircle(painter, marker.offset, marker.dotRadius,
                       QPen(QColor(255, 255, 255, kRingAlpha), kRingWidth), Qt::NoBrush);
        if (marker.focusRing) {
            QColor ringColour = marker.colour;
            ringColour.setAlpha(kFocusRingAlpha);
            drawCircle(painter, marker.offset, marker.dotRadius + kFocusRingGap,
                       QPen(ringColour, kFocusRingWidth), Qt::NoBrush);
        }
        if (marker.back)
            continue;

        marker.strongLabel = marker.emphasized;
        const GlobeLabelText &label =
            GlobeLabelText::get(marker.server.country(), marker.strongLabel, painter.device());
        const double w = label.width;
        const double h = label.height;
        const double left = marker.offset.x() + marker.dotRadius + kLabelGap;
        const double top = marker.offset.y() - h / 2 - kLabelPaddingY;
        const QRectF box(left, top, w + 2 * kLabelPaddingX, h + 2 * kLabelPaddingY);

        const QRectF grown = box.adjusted(-kLabelCollisionMargin, -kLabelCollisionMargin,
                                          kLabelCollisionMargin, kLabelCollisionMargin);
        const bool blocked =
            std::any_of(placedBoxes.begin(), placedBoxes.end(),
                        [&](const QRectF &placed) { return labelBoxesOverlap(grown, placed); });
        if (blocked && !marker.strongLabel)
            continue;

        marker.labelDrawn = true;
        marker.labelBox = box;
        drawLabel(painter, marker, label);
        placedBoxes.push_back(box);
    }
}

} // namespace kelvane
