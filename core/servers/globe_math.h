#pragma once

#include <QPointF>
#include <QSizeF>

namespace kelvane {

// A point on the screen and how far it faces the viewer: 1 at the centre of the visible face,
// 0 on the rim, negative on the far side.
struct GlobeProjection
{
    QPointF point;
    double depth = 0.0;
};

// Where the globe sits inside a rectangle of the given size; shared by painting and hit tests.
struct GlobeLayout
{
    QPointF center;
    double radius = 0.0;

    static GlobeLayout forSize(QSizeF size);
};

// A point of the unit sphere before the view turns it: z faces the viewer at longitude 0.
struct UnitSpherePoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static UnitSpherePoint fromDegrees(double latitude, double longitude);
};

// The two view angles with their sines and cosines worked out once, so that projecting many
// points (the mesh, every frame) costs no trigonometry per point.
class GlobeView
{
public:
    GlobeView(double rotation, double tilt);

    GlobeProjection project(QPointF center, const UnitSpherePoint &p, double radius) const
    {
        const double x1 = p.x * _cosRotation + p.z * _sinRotation;
        const double z1 = -p.x * _sinRotation + p.z * _cosRotation;
        const double y2 = p.y * _cosTilt - z1 * _sinTilt;
        const double depth = p.y * _sinTilt + z1 * _cosTilt;
        // Screen y grows downwards; there is no perspective.
        return {QPointF(center.x() + x1 * radius, center.y() - y2 * radius), depth};
    }

    double rotation() const { return _rotation; }
    double tilt() const { return _tilt; }
    double sinTilt() const { return _sinTilt; }
    double cosTilt() const { return _cosTilt; }

private:
    double _rotation;
    double _tilt;
    double _sinRotation;
    double _cosRotation;
    double _sinTilt;
    double _cosTilt;
};

// The orthographic projection of the globe.
class GlobeMath
{
public:
    GlobeMath() = delete;

    // Latitude and longitude in degrees; rotation turns the globe about its vertical axis and
    // tilt about the screen's horizontal axis (both in radians).
    static GlobeProjection project(QPointF center, double latitude, double longitude,
                                   double rotation, double tilt, double radius);
};

} // namespace kelvane
