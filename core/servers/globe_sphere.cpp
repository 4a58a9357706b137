#include "core/servers/globe_sphere.h"

#include "core/servers/globe_backdrop.h"
#include "core/servers/sphere_sampler.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvane {

namespace {

constexpr float kFixedOne = float(1 << kSamplerFractionBits);

// The inverse projection runs on every pixel of the disc whenever the tilt changes (every frame
// of a drag), so it works in single precision, four pixels at a time where the processor allows;
// the scalar forms below do the same operations in the same order, so both give the same map.
// Single precision keeps angles within about 10⁻⁶ radians, a few ten-thousandths of a texel.

inline float lesser(float a, float b)
{
    return b < a ? b : a;
}
inline float greater(float a, float b)
{
    return a < b ? b : a;
}

// The arctangent polynomial on [0, 1], highest power first; within 2·10⁻⁶ radians.
constexpr float kAtanCoefficients[] = {-0.01172120f, 0.05265332f,  -0.11643287f,
                                       0.19354346f,  -0.33262347f, 0.99997726f};
constexpr float kPi = std::numbers::pi_v<float>;

inline float fastAtan2(float y, float x)
{
    const float ax = std::abs(x), ay = std::abs(y);
    const float ratio = lesser(ay, ax) / greater(greater(ay, ax), 1e-30f);
    const float s = ratio * ratio;
    float poly = kAtanCoefficients[0];
    for (size_t k = 1; k < std::size(kAtanCoefficients); ++k)
        poly = kAtanCoefficients[k] + s * poly;
    float angle = ratio * poly;
    angle = ay > ax ? kPi / 2 - angle : angle;
    angle = x < 0 ? kPi - angle : angle;
    return y < 0 ? -angle : angle;
}

#if defined(__SSE2__)
inline __m128 select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

inline __m128 fastAtan2(__m128 y, __m128 x)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 ax = _mm_andnot_ps(signBit, x), ay = _mm_andnot_ps(signBit, y);
    // _mm_min_ps(a, b) is a < b ? a : b, as lesser(b, a); likewise for the maximum.
    const __m128 ratio =
        _mm_div_ps(_mm_min_ps(ay, ax), _mm_max_ps(_mm_max_ps(ay, ax), _mm_set1_ps(1e-30f)));
    const __m128 s = _mm_mul_ps(ratio, ratio);
    __m128 poly = _mm_set1_ps(kAtanCoefficients[0]);
    for (size_t k = 1; k < std::size(kAtanCoefficients); ++k)
        poly = _mm_add_ps(_mm_set1_ps(kAtanCoefficients[k]), _mm_mul_ps(s, poly));
    __m128 angle = _mm_mul_ps(ratio, poly);
    angle = select(_mm_cmpgt_ps(ay, ax), _mm_sub_ps(_mm_set1_ps(kPi / 2), angle), angle);
    angle = select(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_sub_ps(_mm_set1_ps(kPi), angle), angle);
    return select(_mm_cmplt_ps(y, _mm_setzero_ps()), _mm_xor_ps(angle, signBit), angle);
}
#endif

// The map ready for sampling: premultiplied and opaque-marked, with one column more on the right
// that repeats the first (the neighbour of the last column lies across the date line) and one
// row more above and below that repeats the polar rows (rows clamp at the poles).
class SphereTexture
{
public:
    explicit SphereTexture(const QImage &image) : _width(image.width()), _height(image.height())
    {
        // An RGB32 map (what the JPEG decoder gives) is premultiplied ARGB once its alpha byte
        // is set, which the copy below does; converting it first would copy it once more.
        const bool rgb32 = image.format() == QImage::Format_RGB32;
        const QImage source =
            rgb32 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const uint32_t opaqueBits = rgb32 ? 0xff000000 : 0;
        _framed = QImage(_width + 1, _height + 2, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < _height + 2; ++y) {
            const auto *from = reinterpret_cast<const uint32_t *>(
                source.constScanLine(std::clamp(y - 1, 0, _height - 1)));
            auto *to = reinterpret_cast<uint32_t *>(_framed.scanLine(y));
            std::transform(from, from + _width, to, [=](uint32_t p) { return p | opaqueBits; });
            to[_width] = to[0];
        }
        _opaque = rgb32 || [&] {
            for (int y = 0; y < _height + 2; ++y) {
                const auto *line = reinterpret_cast<const uint32_t *>(_framed.constScanLine(y));
                if (!std::all_of(line, line + _width, [](uint32_t p) { return p >> 24 == 255; }))
                    return false;
            }
            return true;
        }();
    }

    // Every texel fully opaque: the sphere hides what is below it.
    bool isOpaque() const { return _opaque; }

    int width() const { return _width; }
    SamplerTexels texels() const
    {
        return {reinterpret_cast<const uint32_t *>(_framed.constBits()),
                _framed.bytesPerLine() / qsizetype(sizeof(uint32_t)),
                int32_t(_width) << kSamplerFractionBits};
    }

private:
    QImage _framed;
    bool _opaque = false;
    int _width;
    int _height;
};

// The pixel-to-map table of one layout, tilt and texture size, over the pixels of each row of
// the disc area that touch the disc: where each samples the map at rotation 0, offset by half a
// texel so that the texel to the upper left and the weights fall straight out of the bits.
struct SampleMap
{
    QRect area;
    QPointF center;
    double radius = 0;
    double tilt = 0;
    QSize textureSize;
    std::vector<int32_t> columns; // 16.16, within [0, width)
    std::vector<int32_t> rowOffsets; // first texel of the framed line above the point
    std::vector<uint8_t> rowWeights;
    std::vector<size_t> rowStart; // index of each row's first covered pixel

    bool fits(const QRect &a, QPointF c, double r, double t, QSize s) const
    {
        return area == a && center == c && radius == r && tilt == t && textureSize == s;
    }

    SampleRun run(size_t index) const
    {
        return {columns.data() + index, rowOffsets.data() + index, rowWeights.data() + index};
    }

    void build(const GlobeBackdrop &backdrop, QPointF c, double r, const GlobeView &view,
               QSize size, qsizetype line)
    {
        area = backdrop.discArea();
        center = c;
        radius = r;
        tilt = view.tilt();
        textureSize = size;
        rowStart.resize(size_t(area.height()));
        size_t count = 0;
        for (int y = 0; y < area.height(); ++y) {
            rowStart[size_t(y)] = count;
            const GlobeBackdrop::RowCoverage &row = backdrop.rowCoverage(y);
            count += size_t(row.coveredEnd - row.coveredStart);
        }
        columns.resize(count);
        rowOffsets.resize(count);
        rowWeights.resize(count);
        for (int y = 0; y < area.height(); ++y) {
            const GlobeBackdrop::RowCoverage &row = backdrop.rowCoverage(y);
            buildRow(y, row.coveredStart, row.coveredEnd, rowStart[size_t(y)], view, line);
        }
    }

    void buildRow(int y, int from, int to, size_t first, const GlobeView &view, qsizetype line)
    {
        const RowMath math(*this, view, y, line);
        int32_t *columnOut = columns.data() + first;
        int32_t *offsetOut = rowOffsets.data() + first;
        uint8_t *weightOut = rowWeights.data() + first;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= to - from; i += 4) {
            int32_t fixedRows[4];
            math.four(from + i, columnOut + i, fixedRows);
            for (int k = 0; k < 4; ++k)
                math.storeRow(fixedRows[k], offsetOut + i + k, weightOut + i + k);
        }
#endif
        for (; i < to - from; ++i) {
            int32_t fixedRow = 0;
            math.single(from + i, columnOut[i], fixedRow);
            math.storeRow(fixedRow, offsetOut + i, weightOut + i);
        }
    }

    // The inverse projection along one row of pixels, to texture points in 16.16: texel centres
    // sit at half texels, and the framed lines start one line early.
    struct RowMath
    {
        RowMath(const SampleMap &map, const GlobeView &view, int y, qsizetype textureLine)
            : sinTilt(float(view.sinTilt())),
              cosTilt(float(view.cosTilt())),
              inverseRadius(float(1 / map.radius)),
              centerX(float(map.center.x())),
              // Screen y grows downwards; the sphere's y upwards.
              y2(float(map.center.y() - (y + 0.5)) * float(1 / map.radius)),
              columnsPerRadian(float(map.textureSize.width() / (2 * std::numbers::pi))),
              rowsPerRadian(float(map.textureSize.height() / std::numbers::pi)),
              width(float(map.textureSize.width())),
              columnLimit(map.textureSize.width() << kSamplerFractionBits),
              rowLimit(((map.textureSize.height() + 1) << kSamplerFractionBits) - 1),
              line(textureLine)
        {
        }

        const float sinTilt, cosTilt, inverseRadius, centerX, y2, columnsPerRadian, rowsPerRadian,
            width;
        const int32_t columnLimit, rowLimit;
        const qsizetype line;

        // Pixel x of the row: its column within [0, width) and its framed row.
        void single(int x, int32_t &fixedColumn, int32_t &fixedRow) const
        {
            const float x2 = (float(x) + 0.5f - centerX) * inverseRadius;
            const float d2 = x2 * x2 + y2 * y2;
            // Pixels of the anti-aliased edge beyond the disc show the rim's point.
            const float scale = 1.0f / std::sqrt(greater(d2, 1.0f));
            const float x1 = x2 * scale, y1 = y2 * scale;
            const float depth = std::sqrt(greater(1.0f - d2, 0.0f));
            // Undo the tilt, then read longitude (from the rotation) and latitude.
            const float y0 = y1 * cosTilt + depth * sinTilt;
            const float z1 = depth * cosTilt - y1 * sinTilt;
            const float longitude = fastAtan2(x1, z1);
            const float latitude = fastAtan2(y0, std::sqrt(x1 * x1 + z1 * z1));
            float column = (longitude + kPi) * columnsPerRadian - 0.5f;
            column = column < 0 ? column + width : column;
            fixedColumn = std::min(int32_t(column * kFixedOne), columnLimit - 1);
            const float row = ((kPi / 2 - latitude) * rowsPerRadian + 0.5f) * kFixedOne;
            fixedRow = std::min(int32_t(greater(row, 0.0f)), rowLimit);
        }

#if defined(__SSE2__)
        // single() for pixels x to x + 3.
        void four(int x, int32_t fixedColumns[4], int32_t fixedRows[4]) const
        {
            const __m128 one = _mm_set1_ps(1.0f);
            const __m128 zero = _mm_setzero_ps();
            const __m128 rowY = _mm_set1_ps(y2);
            const __m128 x2 = _mm_mul_ps(
                _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)),
                                      _mm_set1_ps(0.5f)),
                           _mm_set1_ps(centerX)),
                _mm_set1_ps(inverseRadius));
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(x2, x2), _mm_mul_ps(rowY, rowY));
            // _mm_max_ps(a, b) is a > b ? a : b, as greater(b, a).
            const __m128 scale = _mm_div_ps(one, _mm_sqrt_ps(_mm_max_ps(one, d2)));
            const __m128 x1 = _mm_mul_ps(x2, scale), y1 = _mm_mul_ps(rowY, scale);
            const __m128 depth = _mm_sqrt_ps(_mm_max_ps(zero, _mm_sub_ps(one, d2)));
            const __m128 sinT = _mm_set1_ps(sinTilt), cosT = _mm_set1_ps(cosTilt);
            const __m128 y0 = _mm_add_ps(_mm_mul_ps(y1, cosT), _mm_mul_ps(depth, sinT));
            const __m128 z1 = _mm_sub_ps(_mm_mul_ps(depth, cosT), _mm_mul_ps(y1, sinT));
            const __m128 longitude = fastAtan2(x1, z1);
            const __m128 latitude =
                fastAtan2(y0, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x1, x1), _mm_mul_ps(z1, z1))));

            __m128 column = _mm_sub_ps(
                _mm_mul_ps(_mm_add_ps(longitude, _mm_set1_ps(kPi)), _mm_set1_ps(columnsPerRadian)),
                _mm_set1_ps(0.5f));
            column =
                select(_mm_cmplt_ps(column, zero), _mm_add_ps(column, _mm_set1_ps(width)), column);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(fixedColumns),
                             lesserOf(_mm_cvttps_epi32(_mm_mul_ps(column, _mm_set1_ps(kFixedOne))),
                                      columnLimit - 1));
            const __m128 row =
                _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(kPi / 2), latitude),
                                                 _mm_set1_ps(rowsPerRadian)),
                                      _mm_set1_ps(0.5f)),
                           _mm_set1_ps(kFixedOne));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(fixedRows),
                             lesserOf(_mm_cvttps_epi32(_mm_max_ps(zero, row)), rowLimit));
        }

        static __m128i lesserOf(__m128i values, int32_t limit)
        {
            const __m128i bound = _mm_set1_epi32(limit);
            const __m128i above = _mm_cmpgt_epi32(values, bound);
            return _mm_or_si128(_mm_and_si128(above, bound), _mm_andnot_si128(above, values));
        }
#endif

        void storeRow(int32_t fixedRow, int32_t *offset, uint8_t *weight) const
        {
            *offset = int32_t((fixedRow >> kSamplerFractionBits) * line);
            *weight = uint8_t(fixedRow >> (kSamplerFractionBits - 8));
        }
    };
};

// How far ahead of the row being drawn its data is asked for, and how often along a row the map
// is: about every cache line of texels at the sphere's middle, where a pixel spans 1.4 texels.
constexpr int kPrefetchRows = 2;
constexpr int kPrefetchTexelStep = 4;

// Asks for the cache lines of `bytes` at `from`, to be read soon.
inline void prefetchBytes(const void *from, qsizetype bytes)
{
    constexpr qsizetype kLine = 64;
    const auto *p = static_cast<const char *>(from);
    for (qsizetype k = 0; k < bytes; k += kLine)
        __builtin_prefetch(p + k);
}

struct SphereScratch
{
    std::weak_ptr<const QImage> preparedFrom;
    std::optional<SphereTexture> texture;
    SampleMap map;
    QImage layer;
    // The overlay the layer was started from (a backdrop's overlay is never changed).
    qint64 layerOverlayKey = 0;

    const SphereTexture &prepare(const std::shared_ptr<const QImage> &image)
    {
        // weak_ptr::lock() is null once the image is gone, so a new image at a reused address
        // is never mistaken for the old one.
        if (!texture || preparedFrom.lock() != image) {
            texture.emplace(*image);
            preparedFrom = image;
        }
        return *texture;
    }
};

// Where the frame can be sampled straight into the image the painter draws on: an opaque layer
// would only be copied there, pixel for pixel, so writing its pixels in place saves writing the
// layer and copying it. That holds when the painter draws on a 32-bit image of Qt's own raster
// engine at the backdrop's pixel ratio and a whole-pixel offset, with plain blending, and nothing
// clips the disc area. Otherwise the layer is drawn as usual.
struct DirectTarget
{
    uchar *origin = nullptr; // the disc area's top-left pixel
    qsizetype stride = 0;
};

std::optional<DirectTarget> directTarget(QPainter &painter, const GlobeBackdrop &backdrop)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!backdrop.isOpaque() || !engine || engine->type() != QPaintEngine::Raster ||
        painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto *image = static_cast<QImage *>(device);
    if ((image->format() != QImage::Format_RGB32 &&
         image->format() != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached())
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    const qreal ratio = backdrop.devicePixelRatio();
    if (transform.type() > QTransform::TxScale || transform.m11() != ratio ||
        transform.m22() != ratio || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    const QRect target = backdrop.discArea().translated(int(transform.dx()), int(transform.dy()));
    // An empty system clip clips nothing; QRegion::contains(QRect) only tells of an overlap.
    const QRegion clip = engine->systemClip();
    if (!image->rect().contains(target) ||
        (!clip.isEmpty() && !QRegion(target).subtracted(clip).isEmpty()))
        return std::nullopt;
    uchar *bits = image->bits();
    return DirectTarget {bits + target.top() * image->bytesPerLine() + target.left() * 4,
                         image->bytesPerLine()};
}

} // namespace

TexturedSphere::Drawn TexturedSphere::draw(QPainter &painter, const GlobeBackdrop &backdrop,
                                           const std::shared_ptr<const QImage> &image,
                                           const GlobeView &view)
{
    if (!image || !acceptsTextureSize(image->size()) || !std::isfinite(view.rotation()) ||
        !std::isfinite(view.tilt()))
        return {};
    thread_local SphereScratch scratch;
    const SphereTexture &texture = scratch.prepare(image);
    const SamplerTexels texels = texture.texels();

    // Device pixels of the disc area.
    const QRect area = backdrop.discArea();
    const qreal ratio = backdrop.devicePixelRatio();
    const QPointF center = backdrop.layout().center * ratio - QPointF(area.topLeft());
    const double radius = backdrop.layout().radius * ratio;
    if (!scratch.map.fits(area, center, radius, view.tilt(), image->size()))
        scratch.map.build(backdrop, center, radius, view, image->size(), texels.line);
    // The layer carries the halo below the sphere, so the halo need not be drawn under the
    // disc area as well. Outside the disc it is the overlay (the rim's outer half) on the halo;
    // only the pixels touching the disc change from frame to frame.
    const QImage &overlay = backdrop.overlay();
    const QImage &halo = backdrop.haloUnderDisc();
    if (scratch.layerOverlayKey != overlay.cacheKey()) {
        // Composed pixel for pixel (both are device-pixel images).
        scratch.layer = halo.copy();
        scratch.layer.setDevicePixelRatio(1);
        QPainter(&scratch.layer).drawImage(scratch.layer.rect(), overlay, overlay.rect());
        scratch.layer.setDevicePixelRatio(ratio);
        scratch.layerOverlayKey = overlay.cacheKey();
    }

    // A larger rotation shows smaller longitudes at the same pixel.
    const double turns = -view.rotation() / (2 * std::numbers::pi);
    const int32_t shift =
        std::clamp(int32_t((turns - std::floor(turns)) * texture.width() * kFixedOne), 0,
                   texels.columnLimit - 1);

    const SamplerPath path = fastestSamplerPath();
    const SampleMap &map = scratch.map;
    const std::optional<DirectTarget> direct = directTarget(painter, backdrop);
    // A turning globe draws a frame every few tens of milliseconds, by which time the machine's
    // other work has pushed the map, the tables and the layers out of the caches. Each row then
    // starts a dozen short streams (a few texels of two map lines, a row of each layer) that the
    // processor's own prefetching finds too late, and the frame waits on memory at every one.
    // Asking for a row's data while the rows before it are drawn lets those waits overlap.
    const auto prefetchRow = [&](int y) {
        const GlobeBackdrop::RowCoverage &row = backdrop.rowCoverage(y);
        const size_t first = map.rowStart[size_t(y)];
        const int covered = row.coveredEnd - row.coveredStart;
        for (int i = 0; i < covered; i += kPrefetchTexelStep) {
            const size_t k = first + size_t(i);
            int32_t column = map.columns[k] + shift;
            if (column >= texels.columnLimit)
                column -= texels.columnLimit;
            const uint32_t *at =
                texels.texels + map.rowOffsets[k] + (column >> kSamplerFractionBits);
            prefetchBytes(at, 2 * sizeof(uint32_t));
            prefetchBytes(at + texels.line, 2 * sizeof(uint32_t));
        }
        // Only what the row reads: the overlay over the disc, the halo under its anti-aliased
        // ends, and (drawing in place) the layer's still parts beside it.
        const auto pixels = [](const uchar *line, int from, int to) {
            prefetchBytes(line + qsizetype(from) * qsizetype(sizeof(uint32_t)),
                          qsizetype(to - from) * qsizetype(sizeof(uint32_t)));
        };
        pixels(overlay.constScanLine(y), row.coveredStart, row.coveredEnd);
        pixels(halo.constScanLine(y), row.coveredStart, row.insideStart);
        pixels(halo.constScanLine(y), row.insideEnd, row.coveredEnd);
        prefetchBytes(backdrop.coverageLine(y) + row.coveredStart, covered);
        if (direct) {
            pixels(scratch.layer.constScanLine(y), 0, row.coveredStart);
            pixels(scratch.layer.constScanLine(y), row.coveredEnd, area.width());
        }
        prefetchBytes(map.columns.data() + first, qsizetype(covered) * qsizetype(sizeof(int32_t)));
        prefetchBytes(map.rowOffsets.data() + first,
                      qsizetype(covered) * qsizetype(sizeof(int32_t)));
        prefetchBytes(map.rowWeights.data() + first, covered);
        if (direct)
            pixels(direct->origin + y * direct->stride, 0, area.width());
    };
    for (int y = 0; y < std::min(kPrefetchRows, area.height()); ++y)
        prefetchRow(y);
    int sampled = 0;
    for (int y = 0; y < area.height(); ++y) {
        if (y + kPrefetchRows < area.height())
            prefetchRow(y + kPrefetchRows);
        const GlobeBackdrop::RowCoverage &row = backdrop.rowCoverage(y);
        uint32_t *out = nullptr;
        if (direct) {
            // The layer's still parts (beside the disc) are copied; the rest is sampled in place.
            out = reinterpret_cast<uint32_t *>(direct->origin + y * direct->stride);
            const auto *still = reinterpret_cast<const uint32_t *>(scratch.layer.constScanLine(y));
            std::copy(still, still + row.coveredStart, out);
            std::copy(still + row.coveredEnd, still + area.width(), out + row.coveredEnd);
        } else {
            out = reinterpret_cast<uint32_t *>(scratch.layer.scanLine(y));
        }
        const auto *shade = reinterpret_cast<const uint32_t *>(overlay.constScanLine(y));
        const auto *under = reinterpret_cast<const uint32_t *>(halo.constScanLine(y));
        const uint8_t *coverage = backdrop.coverageLine(y);
        // The anti-aliased ends of the row, then its inside, where an opaque map hides the halo.
        const auto shadeRun = [&](int from, int to, bool edge) {
            const RunShading shading {shade + from, edge ? coverage + from : nullptr,
                                      edge || !texture.isOpaque() ? under + from : nullptr};
            shadeSampledRun(path, out + from, shading,
                            map.run(map.rowStart[size_t(y)] + size_t(from - row.coveredStart)),
                            to - from, texels, shift);
        };
        shadeRun(row.coveredStart, row.insideStart, true);
        shadeRun(row.insideStart, row.insideEnd, false);
        shadeRun(row.insideEnd, row.coveredEnd, true);
        sampled += row.coveredEnd - row.coveredStart;
    }
    if (!direct)
        backdrop.drawDiscLayer(painter, scratch.layer);
    return {sampled, direct.has_value()};
}

} // namespace kelvane
