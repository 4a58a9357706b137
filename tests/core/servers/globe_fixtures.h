#pragma once

// Fixtures shared by the globe suites: a globe area the size of the window's, servers placed at
// will, and look-ups in the last frame's marker records.

#include "core/servers/globe_painter.h"

#include <QPainter>
#include <QTest>

namespace globetest {

using kelvane::GlobeMarker;
using kelvane::GlobePainter;
using kelvane::VpnServer;

inline const QSizeF kSize(440, 600);
inline const QPointF kCenter(220, 300);
inline constexpr double kRadius = 0.82 * 220;

inline VpnServer server(const QString &id, double latitude, double longitude)
{
    return VpnServer(id, QStringLiteral("Country ") + id, "City", "", 10, latitude, longitude);
}

// Paints at the globe's logical size; the image has `ratio` device pixels per logical pixel.
inline QImage render(GlobePainter &painter, Qt::GlobalColor background = Qt::black, qreal ratio = 1)
{
    QImage image((kSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter p(&image);
    painter.paint(p, kSize);
    return image;
}

inline const GlobeMarker &markerFor(const GlobePainter &painter, const QString &id)
{
    for (const GlobeMarker &marker : painter.lastFrame().markers) {
        if (marker.server.id() == id)
            return marker;
    }
    qFatal("no marker for %s", qPrintable(id));
}

inline int indexOf(const GlobePainter &painter, const QString &id)
{
    const auto &markers = painter.lastFrame().markers;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].server.id() == id)
            return int(i);
    }
    return -1;
}

} // namespace globetest
