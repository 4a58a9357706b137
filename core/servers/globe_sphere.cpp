#include "core/servers/globe_sphere.h"

#include "core/servers/globe_mesh.h"
#include "core/servers/triangle_rasterizer.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <optional>
#include <vector>

namespace kelvane {

namespace {

// Slightly hidden triangles still pass so the rim shows no notches; the clip trims them.
constexpr double kMinimumDepth = -0.03;

struct SphereScratch
{
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<quint16> indices;
    std::vector<bool> visible;
    QImage layer;

    std::weak_ptr<const QImage> preparedFrom;
    std::optional<RasterTexture> prepared;

    const RasterTexture &texture(const std::shared_ptr<const QImage> &image)
    {
        // weak_ptr::lock() is null once the image is gone, so a new image at a reused address
        // is never mistaken for the old one.
        if (!prepared || preparedFrom.lock() != image) {
            prepared.emplace(*image);
            preparedFrom = image;
        }
        return *prepared;
    }
};

} // namespace

int drawTexturedSphere(QPainter &painter, const std::shared_ptr<const QImage> &image,
                       QPointF center, double radius, const GlobeView &view)
{
    if (!image || image->isNull() || !(radius > 0))
        return 0;
    thread_local SphereScratch scratch;
    const RasterTexture &texture = scratch.texture(image);

    // The layer covers the disc's bounding box in device pixels.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect area(QPoint(int(std::floor((center.x() - radius) * ratio)),
                            int(std::floor((center.y() - radius) * ratio))),
                     QPoint(int(std::ceil((center.x() + radius) * ratio)),
                            int(std::ceil((center.y() + radius) * ratio))));
    const QPointF deviceCenter = center * ratio - QPointF(area.topLeft());
    const double deviceRadius = radius * ratio;

    const std::vector<UnitSpherePoint> &points = sphereMeshUnitPoints();
    const std::vector<MeshVertex> &vertices = sphereMeshVertices();
    const size_t count = points.size();
    scratch.positions.resize(2 * count);
    scratch.texCoords.resize(2 * count);
    scratch.visible.resize(count);
    const double textureWidth = texture.width(), textureHeight = texture.height();
    for (size_t i = 0; i < count; ++i) {
        const GlobeProjection p = view.project(deviceCenter, points[i], deviceRadius);
        scratch.positions[2 * i] = float(p.point.x());
        scratch.positions[2 * i + 1] = float(p.point.y());
        scratch.texCoords[2 * i] = float(vertices[i].u * textureWidth);
        scratch.texCoords[2 * i + 1] = float(vertices[i].v * textureHeight);
        scratch.visible[i] = p.depth >= kMinimumDepth;
    }

    scratch.indices.clear();
    for (const MeshTriangle &triangle : sphereMeshTriangles()) {
        if (scratch.visible[triangle[0]] && scratch.visible[triangle[1]] &&
            scratch.visible[triangle[2]])
            scratch.indices.insert(scratch.indices.end(), triangle.begin(), triangle.end());
    }
    if (scratch.indices.empty())
        return 0;

    if (scratch.layer.size() != area.size())
        scratch.layer = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.layer.fill(Qt::transparent);
    TriangleRasterizer::draw(scratch.layer, texture,
                             {scratch.positions, scratch.texCoords, scratch.indices});
    scratch.layer.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(area.topLeft()) / ratio, scratch.layer);
    return int(scratch.indices.size() / 3);
}

} // namespace kelvane
