#include "core/servers/globe_sphere.h"

#include "core/servers/globe_backdrop.h"
#include "core/servers/globe_mesh.h"
#include "core/servers/triangle_rasterizer.h"

#include <QPainter>
#include <optional>
#include <vector>

namespace kelvane {

namespace {

// Slightly hidden triangles still pass so the rim shows no notches; the disc's edge trims them.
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
            // Texture points depend only on the texture's size.
            const std::vector<MeshVertex> &vertices = sphereMeshVertices();
            texCoords.resize(2 * vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i) {
                texCoords[2 * i] = float(vertices[i].u * image->width());
                texCoords[2 * i + 1] = float(vertices[i].v * image->height());
            }
        }
        return *prepared;
    }
};

} // namespace

int drawTexturedSphere(QPainter &painter, const GlobeBackdrop &backdrop,
                       const std::shared_ptr<const QImage> &image, const GlobeView &view)
{
    if (!image || image->isNull())
        return 0;
    thread_local SphereScratch scratch;
    const RasterTexture &texture = scratch.texture(image);

    // Project into the layer's device pixels.
    const QRect area = backdrop.discArea();
    const qreal ratio = backdrop.devicePixelRatio();
    const QPointF center = backdrop.layout().center * ratio - QPointF(area.topLeft());
    const double radius = backdrop.layout().radius * ratio;

    const std::vector<UnitSpherePoint> &points = sphereMeshUnitPoints();
    const size_t count = points.size();
    scratch.positions.resize(2 * count);
    scratch.visible.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const GlobeProjection p = view.project(center, points[i], radius);
        scratch.positions[2 * i] = float(p.point.x());
        scratch.positions[2 * i + 1] = float(p.point.y());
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
    scratch.layer.setDevicePixelRatio(1);
    scratch.layer.fill(Qt::transparent);
    TriangleRasterizer::draw(scratch.layer, texture,
                             {scratch.positions, scratch.texCoords, scratch.indices});
    backdrop.clipToDisc(scratch.layer);
    scratch.layer.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(area.topLeft()) / ratio, scratch.layer);
    return int(scratch.indices.size() / 3);
}

} // namespace kelvane
