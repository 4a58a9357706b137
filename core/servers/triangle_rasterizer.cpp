#include "core/servers/triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvane {

namespace {

// Vertex positions snap to 1/256 pixel, as on graphics hardware.
constexpr double kSubpixels = 256.0;
// Texture coordinates step along a span in 16.16 fixed point; bilinear weights use 8 bits.
constexpr int kUvFractionBits = 16;
constexpr double kUvOne = double(1 << kUvFractionBits);
constexpr int kWeightShift = kUvFractionBits - 8;
// Edges step down the rows in 16.16 fixed point.
constexpr int kEdgeFractionBits = 16;
constexpr int64_t kEdgeOne = int64_t(1) << kEdgeFractionBits;
// Bounds that keep every fixed-point value of the inner loops in range; triangles beyond them
// (or with non-finite coordinates) are skipped.
constexpr double kMaxPosition = 1 << 20;
constexpr double kMaxTexCoord = 1 << 14;

// Rounds half away from zero, for values well inside the int64 range, without a libm call.
inline int64_t roundToInt(double x)
{
    return int64_t(x < 0 ? x - 0.5 : x + 0.5);
}

// The smallest integer n with n >= x, for |x| well inside the int range, without a libm call.
inline int ceilToInt(double x)
{
    const int truncated = int(x);
    return truncated + (double(truncated) < x ? 1 : 0);
}

// The first pixel whose centre (at n + 0.5) lies at or after the coordinate x.
inline int firstCentreAtOrAfter(double x)
{
    return ceilToInt(x - 0.5);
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

// Linear blend of two premultiplied pixels, t (0 to 255) weighing b; two channels per multiply.
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t t)
{
    const uint32_t s = 256 - t;
    const uint32_t rb = ((((a & 0xff00ff) * s) + ((b & 0xff00ff) * t)) >> 8) & 0xff00ff;
    const uint32_t ag = ((((a >> 8) & 0xff00ff) * s) + (((b >> 8) & 0xff00ff) * t)) & 0xff00ff00;
    return rb | ag;
}

struct Vertex
{
    double x; // target pixels, snapped
    double y;
    double u; // texture pixels
    double v;
    bool usable;
};

#if defined(__SSE2__)
// One pixel's 2×2 texels, weights fx and fy (0 to 255) for the right column and bottom row.
// a·(256 − t) + b·t is worked out as a·256 + (b − a)·t: the true value fits in 16 bits, so the
// wrapping 16-bit arithmetic gives it exactly.
inline uint32_t bilinear(const uint32_t *top, const uint32_t *bottom, uint32_t fx, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(top)), zero);
    const __m128i lower =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bottom)), zero);
    const __m128i wy = _mm_set1_epi16(short(fy));
    const __m128i column = _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(upper, 8), _mm_mullo_epi16(_mm_sub_epi16(lower, upper), wy)),
        8);
    const __m128i wx = _mm_set1_epi16(short(fx));
    const __m128i right = _mm_srli_si128(column, 8);
    const __m128i mixed = _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(column, 8), _mm_mullo_epi16(_mm_sub_epi16(right, column), wx)),
        8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}

// a·256 + (b − a)·t per 16-bit channel, as in bilinear().
inline __m128i lerpChannels(__m128i a, __m128i b, __m128i t)
{
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), t)), 8);
}

// Two pixels at once, the same arithmetic as bilinear() for each: the first pixel's channels in
// the low half of every register, the second's in the high half. Writes both pixels to `out`.
inline void bilinearPair(const uint32_t *top[2], qsizetype texelsPerLine, const uint32_t fx[2],
                         const uint32_t fy[2], uint32_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    const auto texels = [&](qsizetype line) {
        // [left₀ left₁ right₀ right₁]
        return _mm_unpacklo_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(top[0] + line)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(top[1] + line)));
    };
    const __m128i upper = texels(0);
    const __m128i lower = texels(texelsPerLine);
    const auto weights = [](const uint32_t w[2]) {
        return _mm_unpacklo_epi64(_mm_set1_epi16(short(w[0])), _mm_set1_epi16(short(w[1])));
    };
    const __m128i wy = weights(fy);
    const __m128i left =
        lerpChannels(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero), wy);
    const __m128i right =
        lerpChannels(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero), wy);
    const __m128i mixed = lerpChannels(left, right, weights(fx));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(mixed, mixed));
}
#else
inline uint32_t bilinear(const uint32_t *top, const uint32_t *bottom, uint32_t fx, uint32_t fy)
{
    return lerpPixel(lerpPixel(top[0], top[1], fx), lerpPixel(bottom[0], bottom[1], fx), fy);
}
#endif

struct Sampler
{
    const uint32_t *texels; // the framed texture
    int32_t texelsPerLine;
    int32_t maxU; // largest framed coordinate, 16.16
    int32_t maxV;
    bool opaque;

    // u and v within [0, maxU] and [0, maxV].
    bool holds(int64_t u, int64_t v) const { return u >= 0 && v >= 0 && u <= maxU && v <= maxV; }

    const uint32_t *topLeft(int32_t u, int32_t v) const
    {
        return texels + ((v >> kUvFractionBits) * texelsPerLine + (u >> kUvFractionBits));
    }
    static uint32_t weight(int32_t coordinate) { return (coordinate >> kWeightShift) & 0xff; }

    uint32_t sample(int32_t u, int32_t v) const
    {
        const uint32_t *top = topLeft(u, v);
        return bilinear(top, top + texelsPerLine, weight(u), weight(v));
    }

#if defined(__SSE2__)
    // The pixels at (u, v) and one step further, written to out[0] and out[1].
    void samplePair(int32_t u, int32_t v, int32_t uStep, int32_t vStep, uint32_t *out) const
    {
        const uint32_t *top[2] = {topLeft(u, v), topLeft(u + uStep, v + vStep)};
        const uint32_t fx[2] = {weight(u), weight(u + uStep)};
        const uint32_t fy[2] = {weight(v), weight(v + vStep)};
        bilinearPair(top, texelsPerLine, fx, fy, out);
    }
#endif
};

// A span whose texture points all lie within the framed texture.
template<bool Opaque>
void fillSpan(uint32_t *pixel, int count, const Sampler &shared, int32_t u, int32_t v,
              int32_t uStep, int32_t vStep)
{
    // A local copy: the pixels written could alias the shared one's fields as far as the compiler
    // knows, which would make it read them again for every pixel.
    const Sampler sampler = shared;
#if defined(__SSE2__)
    if constexpr (Opaque) {
        // Two pixels at a time (spans are short: a few pixels on average), then the odd one.
        for (; count >= 2; count -= 2, pixel += 2, u += 2 * uStep, v += 2 * vStep)
            sampler.samplePair(u, v, uStep, vStep, pixel);
    }
#endif
    for (; count > 0; --count, ++pixel, u += uStep, v += vStep) {
        if constexpr (Opaque)
            *pixel = sampler.sample(u, v);
        else
            blendSourceOver(*pixel, sampler.sample(u, v));
    }
}

// A span that leaves the texture somewhere: points are clamped to its edges.
template<bool Opaque>
void fillClampedSpan(uint32_t *pixel, int count, const Sampler &sampler, int64_t u, int64_t v,
                     int64_t uStep, int64_t vStep)
{
    for (; count > 0; --count, ++pixel, u += uStep, v += vStep) {
        const auto cu = int32_t(std::clamp<int64_t>(u, 0, sampler.maxU));
        const auto cv = int32_t(std::clamp<int64_t>(v, 0, sampler.maxV));
        if constexpr (Opaque)
            *pixel = sampler.sample(cu, cv);
        else
            blendSourceOver(*pixel, sampler.sample(cu, cv));
    }
}

// An edge walked down the rows from its upper end, in 16.16 fixed point. Both triangles sharing
// an edge start it on the same row with the same value and step it the same way, so they agree
// on every row. The value is kept half a pixel to the left, so that the first pixel whose
// centre lies at or right of the edge is simply the value rounded up.
struct EdgeWalk
{
    int64_t x;
    int64_t slope;

    EdgeWalk(const Vertex &upper, const Vertex &lower, int firstRow)
    {
        const double perRow = (lower.x - upper.x) / (lower.y - upper.y);
        x = roundToInt((upper.x + (firstRow + 0.5 - upper.y) * perRow - 0.5) * kEdgeOne);
        slope = roundToInt(perRow * kEdgeOne);
    }

    int firstPixel() const { return int((x + kEdgeOne - 1) >> kEdgeFractionBits); }
};

struct Target
{
    uchar *bits;
    qsizetype stride;
    int width;
    int height;
};

// Where a triangle's rows stand: texture points at pixel (0, row) and their steps, and the
// long edge (top to bottom) with the short edge on the other side.
struct RowWalk
{
    int64_t u; // 16.16
    int64_t v;
    int64_t uPerRow;
    int64_t vPerRow;
    int64_t uPerPixel;
    int64_t vPerPixel;
    EdgeWalk longEdge;
    EdgeWalk shortEdge;
    bool longEdgeOnTheLeft;
};

// Rows [from, to): opaque textures replace pixels, others blend source-over. Unless the whole
// triangle is known to sample within the texture, each span is checked: texture points move in
// a straight line along a span, so when both ends lie within the framed texture every point
// between does.
template<bool Opaque, bool CheckSpans>
void fillRows(const Target &target, const Sampler &sampler, RowWalk &walk, int from, int to)
{
    EdgeWalk &left = walk.longEdgeOnTheLeft ? walk.longEdge : walk.shortEdge;
    EdgeWalk &right = walk.longEdgeOnTheLeft ? walk.shortEdge : walk.longEdge;
    for (int y = from; y < to; ++y) {
        const int start = std::max(0, left.firstPixel());
        const int end = std::min(target.width, right.firstPixel());
        left.x += left.slope;
        right.x += right.slope;
        const int64_t u = walk.u + int64_t(start) * walk.uPerPixel;
        const int64_t v = walk.v + int64_t(start) * walk.vPerPixel;
        walk.u += walk.uPerRow;
        walk.v += walk.vPerRow;
        if (start >= end)
            continue;
        auto *pixel = reinterpret_cast<uint32_t *>(target.bits + y * target.stride) + start;
        if constexpr (CheckSpans) {
            const int64_t last = end - start - 1;
            if (!sampler.holds(u, v) ||
                !sampler.holds(u + last * walk.uPerPixel, v + last * walk.vPerPixel)) {
                fillClampedSpan<Opaque>(pixel, end - start, sampler, u, v, walk.uPerPixel,
                                        walk.vPerPixel);
                continue;
            }
        }
        fillSpan<Opaque>(pixel, end - start, sampler, int32_t(u), int32_t(v),
                         int32_t(walk.uPerPixel), int32_t(walk.vPerPixel));
    }
}

// Scanline fill. A pixel is drawn when its centre lies inside the triangle; a centre exactly on
// an edge belongs to the triangle when the edge is a left or a top edge. Rows run from the
// first centre at or below the top to the last centre above the bottom; spans from the first
// centre at or right of the left edge to the last centre left of the right edge. Spans of
// neighbouring triangles therefore meet without overlap or gap.
void drawTriangle(const Target &target, const Sampler &sampler, const Vertex *a, const Vertex *b,
                  const Vertex *c)
{
    if (b->y < a->y)
        std::swap(a, b);
    if (c->y < a->y)
        std::swap(a, c);
    if (c->y < b->y)
        std::swap(b, c);
    // a is the top, c the bottom; positive when b lies right of the long edge a–c.
    const double cross = (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
    if (cross == 0)
        return;

    const int firstRow = std::max(0, firstCentreAtOrAfter(a->y));
    const int middleRow = std::clamp(firstCentreAtOrAfter(b->y), firstRow, target.height);
    const int endRow = std::min(target.height, firstCentreAtOrAfter(c->y));
    if (firstRow >= endRow)
        return;

    // The affine map from the target to the texture, solved once per triangle.
    const double inverse = 1.0 / cross;
    const double bx = b->x - a->x, by = b->y - a->y, cx = c->x - a->x, cy = c->y - a->y;
    const double dudx = ((b->u - a->u) * cy - (c->u - a->u) * by) * inverse;
    const double dudy = ((c->u - a->u) * bx - (b->u - a->u) * cx) * inverse;
    const double dvdx = ((b->v - a->v) * cy - (c->v - a->v) * by) * inverse;
    const double dvdy = ((c->v - a->v) * bx - (b->v - a->v) * cx) * inverse;
    // Texel centres sit at half texels and the copied frame shifts everything by one texel; at
    // the centre of pixel (0, firstRow):
    const double rowY = firstRow + 0.5;
    int64_t uRow = roundToInt((a->u + 0.5 + dudx * (0.5 - a->x) + dudy * (rowY - a->y)) * kUvOne);
    int64_t vRow = roundToInt((a->v + 0.5 + dvdx * (0.5 - a->x) + dvdy * (rowY - a->y)) * kUvOne);
    const int64_t uRowStep = roundToInt(dudy * kUvOne), vRowStep = roundToInt(dvdy * kUvOne);
    const int64_t uStep = roundToInt(dudx * kUvOne), vStep = roundToInt(dvdx * kUvOne);

    RowWalk walk {uRow,
                  vRow,
                  uRowStep,
                  vRowStep,
                  uStep,
                  vStep,
                  EdgeWalk(*a, *c, firstRow),
                  EdgeWalk(*a, *b, firstRow),
                  cross > 0};
    // Texture points are a linear function of the pixel, so their extremes over the triangle
    // lie at the corners of the pixels' bounding box. Thin triangles can reach a little beyond
    // their texture points at pixel centres, and texture points may lie outside anyway.
    const int left = std::max(0, firstCentreAtOrAfter(std::min({a->x, b->x, c->x})));
    const int right =
        std::min(target.width - 1, firstCentreAtOrAfter(std::max({a->x, b->x, c->x})));
    const int64_t rows = endRow - 1 - firstRow;
    bool sampledWithin = true;
    for (const int64_t x : {left, right}) {
        for (const int64_t row : {int64_t(0), rows}) {
            sampledWithin = sampledWithin &&
                sampler.holds(uRow + row * uRowStep + x * uStep, vRow + row * vRowStep + x * vStep);
        }
    }
    const auto fill = sampler.opaque
        ? (sampledWithin ? fillRows<true, false> : fillRows<true, true>)
        : (sampledWithin ? fillRows<false, false> : fillRows<false, true>);
    fill(target, sampler, walk, firstRow, middleRow);
    walk.shortEdge = EdgeWalk(*b, *c, middleRow);
    fill(target, sampler, walk, middleRow, endRow);
}

} // namespace

RasterTexture::RasterTexture(const QImage &image)
{
    if (image.isNull())
        return;
    // An RGB32 map (what the JPEG decoder gives) is premultiplied ARGB once its alpha byte is
    // set, which the copy below does; converting it first would copy it once more (on Qt's
    // pooled threads, for a large one).
    const bool rgb32 = image.format() == QImage::Format_RGB32;
    const QImage source =
        rgb32 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint32_t opaqueBits = rgb32 ? 0xff000000 : 0;
    _width = source.width();
    _height = source.height();
    _framed = QImage(_width + 2, _height + 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < _height + 2; ++y) {
        const auto *from = reinterpret_cast<const uint32_t *>(
            source.constScanLine(std::clamp(y - 1, 0, _height - 1)));
        auto *to = reinterpret_cast<uint32_t *>(_framed.scanLine(y));
        std::transform(from, from + _width, to + 1, [=](uint32_t p) { return p | opaqueBits; });
        to[0] = to[1];
        to[_width + 1] = to[_width];
    }
    _opaque = !source.hasAlphaChannel() || [&] {
        for (int y = 0; y < _height; ++y) {
            const auto *line = reinterpret_cast<const uint32_t *>(source.constScanLine(y));
            if (!std::all_of(line, line + _width, [](uint32_t p) { return p >> 24 == 255; }))
                return false;
        }
        return true;
    }();
}

void TriangleRasterizer::draw(QImage &target, const RasterTexture &texture,
                              const TriangleBatch &batch)
{
    Q_ASSERT(target.format() == QImage::Format_ARGB32_Premultiplied);
    if (texture.isNull() || target.isNull() ||
        !acceptsTextureSize(QSize(texture.width(), texture.height())))
        return;

    const Sampler sampler {reinterpret_cast<const uint32_t *>(texture._framed.constBits()),
                           int32_t(texture._framed.bytesPerLine() / qsizetype(sizeof(uint32_t))),
                           int32_t(texture.width()) << kUvFractionBits,
                           int32_t(texture.height()) << kUvFractionBits, texture.isOpaque()};
    const Target pixels {target.bits(), target.bytesPerLine(), target.width(), target.height()};

    // Every vertex is snapped and checked once, however many triangles share it.
    thread_local std::vector<Vertex> vertices;
    const size_t vertexCount = std::min(batch.positions.size(), batch.texCoords.size()) / 2;
    vertices.resize(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const double x = batch.positions[2 * i], y = batch.positions[2 * i + 1];
        const double u = batch.texCoords[2 * i], v = batch.texCoords[2 * i + 1];
        // Written so that not-a-number fails too.
        const bool usable = std::abs(x) < kMaxPosition && std::abs(y) < kMaxPosition &&
            std::abs(u) < kMaxTexCoord && std::abs(v) < kMaxTexCoord;
        vertices[i] = usable ? Vertex {double(roundToInt(x * kSubpixels)) / kSubpixels,
                                       double(roundToInt(y * kSubpixels)) / kSubpixels, u, v, true}
                             : Vertex {0, 0, 0, 0, false};
    }
    for (size_t i = 0; i + 2 < batch.indices.size(); i += 3) {
        const quint16 a = batch.indices[i], b = batch.indices[i + 1], c = batch.indices[i + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        if (!vertices[a].usable || !vertices[b].usable || !vertices[c].usable)
            continue;
        drawTriangle(pixels, sampler, &vertices[a], &vertices[b], &vertices[c]);
    }
}

} // namespace kelvane
