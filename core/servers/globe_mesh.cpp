/*
 * Builds the sphere's vertices and their unit-sphere points in one row-by-row loop, so an index
 * names the same point in both lists. The triangles are indices into that order. The accessors
 * share one instance.
 */
#include "core/servers/globe_mesh.h"

namespace kelvane {

namespace {

struct SphereMesh
{
    std::vector<MeshVertex> vertices;
    std::vector<MeshTriangle> triangles;
    std::vector<UnitSpherePoint> unitPoints;

    SphereMesh()
    {
        vertices.reserve(kSphereMeshColumns * kSphereMeshRows);
        unitPoints.reserve(kSphereMeshColumns * kSphereMeshRows);
        for (int row = 0; row < kSphereMeshRows; ++row) {
            for (int column = 0; column < kSphereMeshColumns; ++column) {
                // Dividing by the count minus one lets u and v reach 1: column 96 gives longitude
                // 180 and u 1, row 48 latitude -90 and v 1.
                const MeshVertex vertex {
                    90.0 - row * kSphereMeshStepDegrees, column * kSphereMeshStepDegrees - 180.0,
                    double(column) / (kSphereMeshColumns - 1), double(row) / (kSphereMeshRows - 1)};
                vertices.push_back(vertex);
                unitPoints.push_back(
                    UnitSpherePoint::fromDegrees(vertex.latitude, vertex.longitude));
            }
        }

        constexpr int stride = kSphereMeshColumns;
        triangles.reserve(2 * (kSphereMeshRows - 1) * (kSphereMeshColumns - 1));
        for (int row = 0; row < kSphereMeshRows - 1; ++row) {
            for (int column = 0; column < kSphereMeshColumns - 1; ++column) {
                // Row 0, column 0 gives {0, 1, 97} and {1, 98, 97}, wound the same way. The
                // highest index, 4752, fits in quint16.
                const auto a = quint16(row * stride + column);
                triangles.push_back({a, quint16(a + 1), quint16(a + stride)});
                triangles.push_back({quint16(a + 1), quint16(a + stride + 1), quint16(a + stride)});
            }
        }
    }
};

const SphereMesh &mesh()
{
    // References into this object stay valid until static destruction.
    static const SphereMesh instance;
    return instance;
}

} // namespace

const std::vector<MeshVertex> &sphereMeshVertices()
{
    return mesh().vertices;
}

const std::vector<MeshTriangle> &sphereMeshTriangles()
{
    return mesh().triangles;
}

const std::vector<UnitSpherePoint> &sphereMeshUnitPoints()
{
    return mesh().unitPoints;
}

} // namespace kelvane
