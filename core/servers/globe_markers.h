#pragma once

#include "core/servers/globe_math.h"
#include "core/servers/vpn_server.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;

namespace kelvane {

// One server's marker in one frame, with what was decided about drawing it.
struct GlobeMarker
{
    VpnServer server;
    QPointF offset; // projected point
    double z = 0.0; // projected depth; negative on the far side
    bool emphasized = false; // selected or focused: drawn after all the others

    bool back = false;
    bool selected = false;
    bool focused = false;
    double dotRadius = 0.0;
    QColor colour; // marker colour (opaque)
    int dotAlpha = 255; // the dot's alpha
    bool glow = false; // blurred halo, ring and label belong to front markers only
    bool ring = false;
    bool focusRing = false;
    bool strongLabel = false;
    bool labelDrawn = false;
    QRectF labelBox; // as placed (not grown); empty when no label was drawn
};

// Projects every server and orders the records for drawing: ordinary markers before emphasized
// ones, and within each group the farthest first, so nearer markers cover farther ones.
std::vector<GlobeMarker> layoutGlobeMarkers(const QList<VpnServer> &servers,
                                            const VpnServer &selectedServer,
                                            const std::optional<VpnServer> &focusedServer,
                                            const GlobeLayout &layout, double rotation,
                                            double tilt);

// Where the servers' markers can draw on `device` at any angles: the disc grown all round by the
// largest marker (glow and focus ring) and to the right by the widest label. Empty without
// servers.
QRectF globeMarkersReach(const QList<VpnServer> &servers, const GlobeLayout &layout,
                         const QPaintDevice *device);

// Whether two label boxes overlap; boxes that only touch do not.
bool labelBoxesOverlap(const QRectF &a, const QRectF &b);

// Draws the records in order: glow, dot, rings and a label that avoids the labels already
// placed (selected and focused labels are drawn regardless). Fills in the drawing decisions.
void drawGlobeMarkers(QPainter &painter, std::vector<GlobeMarker> &markers);

} // namespace kelvane
