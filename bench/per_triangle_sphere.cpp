/*
 * Draws the textured globe by giving each visible mesh triangle its own affine map, clip path and
 * image draw. All vertices are projected once up front, so triangles that share a vertex reuse its
 * screen point and depth test. triangleTransform() then links each triangle's place in the image
 * to its place on the screen, and the painter's state is saved and restored around every triangle.
 */
#include "bench/per_triangle_sphere.h"

#include "core/servers/globe_mesh.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <vector>

namespace kelvane::bench {

namespace {

// Slightly below zero, so a triangle whose corners lie just past depth zero is still drawn.
constexpr double kMinimumDepth = -0.03;

// The affine map taking the texture triangle (s0, s1, s2) onto the screen triangle (d0, d1, d2).
bool triangleTransform(const QPointF s[3], const QPointF d[3], QTransform &out)
{
    const QPointF sa = s[1] - s[0], sb = s[2] - s[0];
    const QPointF da = d[1] - d[0], db = d[2] - d[0];
    // Twice the signed area of the texture triangle. At zero its corners lie on one line and no
    // map exists, so the caller skips it.
    const double det = sa.x() * sb.y() - sa.y() * sb.x();
    if (det == 0)
        return false;
    // M * sa = da and M * sb = db, with M = [[m11, m21], [m12, m22]] in QTransform's layout.
    const double m11 = (da.x() * sb.y() - db.x() * sa.y()) / det;
    const double m21 = (db.x() * sa.x() - da.x() * sb.x()) / det;
    const double m12 = (da.y() * sb.y() - db.y() * sa.y()) / det;
    const double m22 = (db.y() * sa.x() - da.y() * sb.x()) / det;
    // The shift makes s[0] land exactly on d[0]. For s = (0,0), (10,0), (0,10) and d = (5,5),
    // (25,5), (5,25), det is 100, the scales are 2 and the shift is (5,5).
    const double dx = d[0].x() - (m11 * s[0].x() + m21 * s[0].y());
    const double dy = d[0].y() - (m12 * s[0].x() + m22 * s[0].y());
    out = QTransform(m11, m12, m21, m22, dx, dy);
    return true;
}

} // namespace

int drawSpherePerTriangle(QPainter &painter, const QImage &image, QPointF center, double radius,
                          const GlobeView &view)
{
    const std::vector<MeshVertex> &vertices = sphereMeshVertices();
    const std::vector<UnitSpherePoint> &points = sphereMeshUnitPoints();
    std::vector<QPointF> screen(vertices.size());
    std::vector<bool> visible(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const GlobeProjection p = view.project(center, points[i], radius);
        screen[i] = p.point;
        visible[i] = p.depth >= kMinimumDepth;
    }

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform base = painter.transform();
    int drawn = 0;
    for (const MeshTriangle &triangle : sphereMeshTriangles()) {
        if (!visible[triangle[0]] || !visible[triangle[1]] || !visible[triangle[2]])
            continue;
        QPointF source[3], target[3];
        for (int k = 0; k < 3; ++k) {
            const MeshVertex &v = vertices[triangle[k]];
            source[k] = QPointF(v.u * image.width(), v.v * image.height());
            target[k] = screen[triangle[k]];
        }
        QTransform map;
        if (!triangleTransform(source, target, map))
            continue;

        painter.save();
        painter.setTransform(base);
        QPainterPath clip;
        clip.addPolygon(QPolygonF({target[0], target[1], target[2]}));
        clip.closeSubpath();
        // The clip is in screen coordinates, so it must be set under the base transform, before
        // the texture map is applied. Intersecting keeps the caller's own clip in force.
        painter.setClipPath(clip, Qt::IntersectClip);
        // QTransform products apply the left factor first: texture to screen, then the caller's
        // transform.
        painter.setTransform(map * base);
        const QRectF sourceRect = QPolygonF({source[0], source[1], source[2]}).boundingRect();
        painter.drawImage(sourceRect, image, sourceRect);
        painter.restore();
        ++drawn;
    }
    painter.restore();
    return drawn;
}

} // namespace kelvane::bench
