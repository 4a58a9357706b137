#include "core/servers/triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kelvane {

namespace {

// Vertex positions snap to 1/256 pixel; edge tests are then exact integer arithmetic, which is
// what makes shared edges watertight.
constexpr int kSubpixelBits = 8;
constexpr int64_t kSubpixelOne = int64_t(1) << kSubpixelBits;
constexpr int64_t kPixelCentre = kSubpixelOne / 2;
// Texture coordinates step along a span in 16.16 fixed point; bilinear weights use 8 bits.
constexpr int kUvFractionBits = 16;
constexpr double kUvOne = double(1 << kUvFractionBits);
constexpr int kWeightShift = kUvFractionBits - 8;
// Bounds that keep every product and fixed-point value of the inner loops in range; triangles
// beyond them (or with non-finite coordinates) are skipped.
constexpr double kMaxPosition = 1 << 20;
constexpr double kMaxTexCoord = 1 << 14;
constexpr int kMaxTextureSide = 1 << 14;

// Linear interpolation of two premultiplied pixels, t in 0..255 (weight of b), two channels
// per multiply.
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t t)
{
    const uint32_t s = 256 - t;
    const uint32_t rb = ((((a & 0xff00ff) * s) + ((b & 0xff00ff) * t)) >> 8) & 0xff00ff;
    const uint32_t ag = ((((a >> 8) & 0xff00ff) * s) + (((b >> 8) & 0xff00ff) * t)) & 0xff00ff00;
    return rb | ag;
}

// x * a / 255 per channel, rounded.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint32_t ag = ((x >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return rb | ag;
}

inline void blendSourceOver(uint32_t &dst, uint32_t src)
{
    const uint32_t alpha = src >> 24;
    if (alpha == 255)
        dst = src;
    else if (alpha != 0)
        dst = src + byteMul(dst, 255 - alpha);
}

struct Vertex
{
    int64_t x; // subpixels
    int64_t y;
    double u; // texture pixels
    double v;
};

// E(p) = (b.x - a.x)(p.y - a.y) - (b.y - a.y)(p.x - a.x): positive inside a triangle whose
// area, computed the same way, is positive.
struct Edge
{
    int64_t stepX; // change of E per pixel to the right
    int64_t stepY; // change of E per pixel down
    int64_t value; // E at the first pixel centre of the current row, minus the fill-rule bias

    Edge(const Vertex &a, const Vertex &b, int64_t originX, int64_t originY)
    {
        const int64_t dx = b.x - a.x;
        const int64_t dy = b.y - a.y;
        // Left edges (inside lies to their right) and top edges (horizontal, inside below)
        // own the centres lying exactly on them; the others do not.
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        stepX = -dy * kSubpixelOne;
        stepY = dx * kSubpixelOne;
        value = dx * (originY - a.y) - dy * (originX - a.x) - (topLeft ? 0 : 1);
    }
};

struct Sampler
{
    const uchar *bits;
    qsizetype stride;
    int32_t maxU; // largest framed coordinate, 16.16
    int32_t maxV;

    uint32_t sample(int32_t u, int32_t v) const
    {
        u = std::clamp(u, 0, maxU);
        v = std::clamp(v, 0, maxV);
        const auto *top =
            reinterpret_cast<const uint32_t *>(bits + (v >> kUvFractionBits) * stride);
        const auto *bottom =
            reinterpret_cast<const uint32_t *>(reinterpret_cast<const uchar *>(top) + stride);
        const int x = u >> kUvFractionBits;
        const uint32_t fx = (u >> kWeightShift) & 0xff;
        const uint32_t fy = (v >> kWeightShift) & 0xff;
        return lerpPixel(lerpPixel(top[x], top[x + 1], fx), lerpPixel(bottom[x], bottom[x + 1], fx),
                         fy);
    }
};

void drawTriangle(QImage &target, const Sampler &sampler, Vertex a, Vertex b, Vertex c)
{
    int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }

    // Pixels whose centres can lie inside, clipped to the target.
    const int64_t minX = std::min({a.x, b.x, c.x});
    const int64_t maxX = std::max({a.x, b.x, c.x});
    const int64_t minY = std::min({a.y, b.y, c.y});
    const int64_t maxY = std::max({a.y, b.y, c.y});
    const int left =
        int(std::max<int64_t>(0, (minX - kPixelCentre + kSubpixelOne - 1) >> kSubpixelBits));
    const int right =
        int(std::min<int64_t>(target.width() - 1, (maxX - kPixelCentre) >> kSubpixelBits));
    const int top =
        int(std::max<int64_t>(0, (minY - kPixelCentre + kSubpixelOne - 1) >> kSubpixelBits));
    const int bottom =
        int(std::min<int64_t>(target.height() - 1, (maxY - kPixelCentre) >> kSubpixelBits));
    if (left > right || top > bottom)
        return;

    const int64_t originX = left * kSubpixelOne + kPixelCentre;
    const int64_t originY = top * kSubpixelOne + kPixelCentre;
    Edge e0(b, c, originX, originY);
    Edge e1(c, a, originX, originY);
    Edge e2(a, b, originX, originY);

    // The affine map from screen to texture, solved once per triangle.
    const double scale = 1.0 / double(kSubpixelOne);
    const double bx = double(b.x - a.x) * scale, by = double(b.y - a.y) * scale;
    const double cx = double(c.x - a.x) * scale, cy = double(c.y - a.y) * scale;
    const double inverseArea = 1.0 / (bx * cy - by * cx);
    const double dudx = ((b.u - a.u) * cy - (c.u - a.u) * by) * inverseArea;
    const double dudy = ((c.u - a.u) * bx - (b.u - a.u) * cx) * inverseArea;
    const double dvdx = ((b.v - a.v) * cy - (c.v - a.v) * by) * inverseArea;
    const double dvdy = ((c.v - a.v) * bx - (b.v - a.v) * cx) * inverseArea;
    // Texture coordinates at the first pixel centre, shifted so that texel centres sit on whole
    // numbers and by one for the copied frame.
    const double ox = double(originX - a.x) * scale, oy = double(originY - a.y) * scale;
    const double u0 = a.u + dudx * ox + dudy * oy + 0.5;
    const double v0 = a.v + dvdx * ox + dvdy * oy + 0.5;
    const auto uStep = int32_t(std::lrint(dudx * kUvOne));
    const auto vStep = int32_t(std::lrint(dvdx * kUvOne));

    uchar *rows = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        int64_t w0 = e0.value, w1 = e1.value, w2 = e2.value;
        e0.value += e0.stepY;
        e1.value += e1.stepY;
        e2.value += e2.stepY;

        int x = left;
        while (x <= right && (w0 | w1 | w2) < 0) {
            w0 += e0.stepX;
            w1 += e1.stepX;
            w2 += e2.stepX;
            ++x;
        }
        if (x > right)
            continue;
        const int spanStart = x;
        while (x <= right && (w0 | w1 | w2) >= 0) {
            w0 += e0.stepX;
            w1 += e1.stepX;
            w2 += e2.stepX;
            ++x;
        }

        const double rowY = y - top;
        const double columnX = spanStart - left;
        auto u = int32_t(std::lrint((u0 + dudy * rowY + dudx * columnX) * kUvOne));
        auto v = int32_t(std::lrint((v0 + dvdy * rowY + dvdx * columnX) * kUvOne));
        auto *pixel = reinterpret_cast<uint32_t *>(rows + y * stride) + spanStart;
        for (int n = x - spanStart; n > 0; --n, ++pixel, u += uStep, v += vStep)
            blendSourceOver(*pixel, sampler.sample(u, v));
    }
}

} // namespace

RasterTexture::RasterTexture(const QImage &image)
{
    if (image.isNull())
        return;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    _width = source.width();
    _height = source.height();
    _framed = QImage(_width + 2, _height + 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < _height + 2; ++y) {
        const auto *from = reinterpret_cast<const uint32_t *>(
            source.constScanLine(std::clamp(y - 1, 0, _height - 1)));
        auto *to = reinterpret_cast<uint32_t *>(_framed.scanLine(y));
        to[0] = from[0];
        std::copy(from, from + _width, to + 1);
        to[_width + 1] = from[_width - 1];
    }
}

void TriangleRasterizer::draw(QImage &target, const RasterTexture &texture,
                              const TriangleBatch &batch)
{
    Q_ASSERT(target.format() == QImage::Format_ARGB32_Premultiplied);
    if (texture.isNull() || target.isNull() || texture.width() > kMaxTextureSide ||
        texture.height() > kMaxTextureSide)
        return;

    const Sampler sampler {texture._framed.constBits(), texture._framed.bytesPerLine(),
                           int32_t(texture.width()) << kUvFractionBits,
                           int32_t(texture.height()) << kUvFractionBits};
    const auto vertexCount =
        qsizetype(std::min(batch.positions.size(), batch.texCoords.size()) / 2);
    const auto usable = [&](quint16 index) {
        if (index >= vertexCount)
            return false;
        // Written so that not-a-number fails too.
        return std::abs(batch.positions[2 * index]) < kMaxPosition &&
            std::abs(batch.positions[2 * index + 1]) < kMaxPosition &&
            std::abs(batch.texCoords[2 * index]) < kMaxTexCoord &&
            std::abs(batch.texCoords[2 * index + 1]) < kMaxTexCoord;
    };
    const auto vertex = [&](quint16 index) {
        return Vertex {std::lrint(double(batch.positions[2 * index]) * kSubpixelOne),
                       std::lrint(double(batch.positions[2 * index + 1]) * kSubpixelOne),
                       batch.texCoords[2 * index], batch.texCoords[2 * index + 1]};
    };
    for (size_t i = 0; i + 2 < batch.indices.size(); i += 3) {
        const quint16 a = batch.indices[i], b = batch.indices[i + 1], c = batch.indices[i + 2];
        if (!usable(a) || !usable(b) || !usable(c))
            continue;
        drawTriangle(target, sampler, vertex(a), vertex(b), vertex(c));
    }
}

} // namespace kelvane
