#include "core/servers/sphere_sampler.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KELVANE_SAMPLER_AVX2 1
#endif

namespace kelvane {

namespace {

constexpr int kWeightShift = kSamplerFractionBits - 8;

// x * a / 255 per channel, rounded.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint32_t ag = ((x >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return rb | ag;
}

// `over` laid source-over on `under`, both premultiplied.
inline uint32_t sourceOver(uint32_t over, uint32_t under)
{
    return over + byteMul(under, 255 - (over >> 24));
}

// (a·(256 − t) + b·t) / 256 per channel, rounded down; t from 0 to 255 weighs b. The vector
// paths compute the same value as a·256 + (b − a)·t in wrapping 16-bit lanes (the true value
// fits in 16 bits, so it comes out exactly).
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t t)
{
    const uint32_t s = 256 - t;
    const uint32_t rb = ((((a & 0xff00ff) * s) + ((b & 0xff00ff) * t)) >> 8) & 0xff00ff;
    const uint32_t ag = ((((a >> 8) & 0xff00ff) * s) + (((b >> 8) & 0xff00ff) * t)) & 0xff00ff00;
    return rb | ag;
}

// A run's point i turned by the shift: the texel to its upper left and the two weights.
struct Tap
{
    const uint32_t *topLeft;
    uint32_t columnWeight;
    uint32_t rowWeight;
};

inline Tap tap(const SampleRun &run, int i, const SamplerTexels &texels, int32_t shift)
{
    int32_t column = run.columns[i] + shift; // both below 2^30: no overflow
    if (column >= texels.columnLimit)
        column -= texels.columnLimit;
    return {texels.texels + run.rowOffsets[i] + (column >> kSamplerFractionBits),
            uint32_t(column >> kWeightShift) & 0xff, run.rowWeights[i]};
}

// Down the columns first, then across, as the vector paths do.
inline uint32_t bilinear(const Tap &t, qsizetype line)
{
    const uint32_t left = lerpPixel(t.topLeft[0], t.topLeft[line], t.rowWeight);
    const uint32_t right = lerpPixel(t.topLeft[1], t.topLeft[line + 1], t.rowWeight);
    return lerpPixel(left, right, t.columnWeight);
}

inline void finish(uint32_t *out, const RunShading &shading, int i, uint32_t colour)
{
    if (shading.coverage)
        colour = byteMul(colour, shading.coverage[i]);
    if (shading.under)
        colour = sourceOver(colour, shading.under[i]);
    out[i] = sourceOver(shading.overlay[i], colour);
}

void shadePortable(uint32_t *out, const RunShading &shading, const SampleRun &run, int from,
                   int count, const SamplerTexels &texels, int32_t shift)
{
    for (int i = from; i < count; ++i)
        finish(out, shading, i, bilinear(tap(run, i, texels, shift), texels.line));
}

#if defined(__SSE2__)
inline __m128i lerpChannels(__m128i a, __m128i b, __m128i t)
{
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), t)), 8);
}

// Two pixels at once: the first pixel's channels in the low half of every register, the
// second's in the high half.
void bilinearPair(const Tap &p, const Tap &q, qsizetype line, uint32_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    // [left₀ right₀ left₁ right₁] of the upper and the lower line.
    const __m128i upper =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p.topLeft)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i *>(q.topLeft)));
    const __m128i lower =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p.topLeft + line)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i *>(q.topLeft + line)));
    const auto weights = [](uint32_t w0, uint32_t w1) {
        return _mm_unpacklo_epi64(_mm_set1_epi16(short(w0)), _mm_set1_epi16(short(w1)));
    };
    // Each register: [left right] of one pixel, down the columns.
    const __m128i first =
        lerpChannels(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero),
                     _mm_set1_epi16(short(p.rowWeight)));
    const __m128i second =
        lerpChannels(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero),
                     _mm_set1_epi16(short(q.rowWeight)));
    const __m128i left = _mm_unpacklo_epi64(first, second);
    const __m128i right = _mm_unpackhi_epi64(first, second);
    const __m128i mixed = lerpChannels(left, right, weights(p.columnWeight, q.columnWeight));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(mixed, mixed));
}

void shadeSse2(uint32_t *out, const RunShading &shading, const SampleRun &run, int from, int count,
               const SamplerTexels &texels, int32_t shift)
{
    int i = from;
    for (; i + 2 <= count; i += 2) {
        uint32_t pair[2];
        bilinearPair(tap(run, i, texels, shift), tap(run, i + 1, texels, shift), texels.line, pair);
        finish(out, shading, i, pair[0]);
        finish(out, shading, i + 1, pair[1]);
    }
    shadePortable(out, shading, run, i, count, texels, shift);
}
#endif

#if defined(KELVANE_SAMPLER_AVX2)
#define KELVANE_AVX2 __attribute__((target("avx2")))

KELVANE_AVX2 inline __m256i lerpChannels256(__m256i a, __m256i b, __m256i t)
{
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), t)),
        8);
}

// x * a / 255 per 16-bit channel, rounded as byteMul() does.
KELVANE_AVX2 inline __m256i byteMul256(__m256i x, __m256i a)
{
    __m256i t = _mm256_mullo_epi16(x, a);
    t = _mm256_add_epi16(t, _mm256_srli_epi16(t, 8));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(0x80)), 8);
}

// A weight per 32-bit lane, picked into [w[a] ×8 | w[b] ×8] 16-bit channels.
KELVANE_AVX2 inline __m256i pickWeights(__m256i weights, int a, int b)
{
    return _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(a, a, a, a, b, b, b, b));
}

// Four pixels from one gather of [left right] texel pairs per 64-bit lane (upper and lower
// line): [p₀ p₁ | p₂ p₃] channels, 16 bits each, in the low 64 bits of each half of the two
// results (p₀ | p₂ and p₁ | p₃).
KELVANE_AVX2 inline __m256i fourPixels(__m256i upper, __m256i lower, __m256i columnWeights,
                                       __m256i rowWeights, int base)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i evens =
        lerpChannels256(_mm256_unpacklo_epi8(upper, zero), _mm256_unpacklo_epi8(lower, zero),
                        pickWeights(rowWeights, base, base + 2));
    const __m256i odds =
        lerpChannels256(_mm256_unpackhi_epi8(upper, zero), _mm256_unpackhi_epi8(lower, zero),
                        pickWeights(rowWeights, base + 1, base + 3));
    const __m256i evenMixed = lerpChannels256(evens, _mm256_srli_si256(evens, 8),
                                              pickWeights(columnWeights, base, base + 2));
    const __m256i oddMixed = lerpChannels256(odds, _mm256_srli_si256(odds, 8),
                                             pickWeights(columnWeights, base + 1, base + 3));
    return _mm256_unpacklo_epi64(evenMixed, oddMixed); // [p₀ p₁ | p₂ p₃]
}

// The [left right] texel pairs at four indices, one pixel per 64-bit lane.
KELVANE_AVX2 inline __m256i texelPairs(const uint32_t *line, const int32_t at[4])
{
    const auto pair = [&](int k) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + at[k]));
    };
    return _mm256_set_m128i(_mm_unpacklo_epi64(pair(2), pair(3)),
                            _mm_unpacklo_epi64(pair(0), pair(1)));
}

KELVANE_AVX2 void shadeAvx2(uint32_t *out, const RunShading &shading, const SampleRun &run,
                            int count, const SamplerTexels &texels, int32_t shift)
{
    // Runs of eight or more pixels end with a block that overlaps the one before; the pixels
    // written twice come out the same, as nothing read is written.
    if (!shading.coverage && !shading.under && count >= 8) {
        const uint32_t *overlay = shading.overlay;
        const __m256i shiftBy = _mm256_set1_epi32(shift);
        const __m256i limit = _mm256_set1_epi32(texels.columnLimit);
        const __m256i lastColumn = _mm256_set1_epi32(texels.columnLimit - 1);
        const __m256i byteMask = _mm256_set1_epi32(0xff);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i alphaBytes =
            _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7,
                             7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        for (int i = 0;; i = std::min(i + 8, count - 8)) {
            __m256i column = _mm256_add_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(run.columns + i)), shiftBy);
            column = _mm256_sub_epi32(
                column, _mm256_and_si256(_mm256_cmpgt_epi32(column, lastColumn), limit));
            const __m256i index = _mm256_add_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(run.rowOffsets + i)),
                _mm256_srli_epi32(column, kSamplerFractionBits));
            // Each weight in both 16-bit halves of its lane.
            __m256i columnWeights =
                _mm256_and_si256(_mm256_srli_epi32(column, kWeightShift), byteMask);
            columnWeights = _mm256_or_si256(columnWeights, _mm256_slli_epi32(columnWeights, 16));
            __m256i rowWeights = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(run.rowWeights + i)));
            rowWeights = _mm256_or_si256(rowWeights, _mm256_slli_epi32(rowWeights, 16));

            // Texel pairs by plain loads: faster than gathers on the processors we run on.
            alignas(32) int32_t at[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(at), index);
            const __m256i low = fourPixels(texelPairs(texels.texels, at),
                                           texelPairs(texels.texels + texels.line, at),
                                           columnWeights, rowWeights, 0);
            const __m256i high = fourPixels(texelPairs(texels.texels, at + 4),
                                            texelPairs(texels.texels + texels.line, at + 4),
                                            columnWeights, rowWeights, 4);
            // [p₀ p₁ p₄ p₅ | p₂ p₃ p₆ p₇] back into order.
            const __m256i colour = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);

            const __m256i over = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(overlay + i));
            const __m256i transparency =
                _mm256_xor_si256(_mm256_shuffle_epi8(over, alphaBytes), _mm256_set1_epi32(-1));
            const __m256i under =
                _mm256_packus_epi16(byteMul256(_mm256_unpacklo_epi8(colour, zero),
                                               _mm256_unpacklo_epi8(transparency, zero)),
                                    byteMul256(_mm256_unpackhi_epi8(colour, zero),
                                               _mm256_unpackhi_epi8(transparency, zero)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                                _mm256_add_epi32(over, under));
            if (i + 8 == count)
                return;
        }
    }
    shadeSse2(out, shading, run, 0, count, texels, shift);
}
#endif

} // namespace

bool samplerPathAvailable(SamplerPath path)
{
    switch (path) {
    case SamplerPath::Portable:
        return true;
    case SamplerPath::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case SamplerPath::Avx2:
#if defined(KELVANE_SAMPLER_AVX2) && defined(__SSE2__)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

SamplerPath fastestSamplerPath()
{
    static const SamplerPath fastest = [] {
        for (SamplerPath path : {SamplerPath::Avx2, SamplerPath::Sse2}) {
            if (samplerPathAvailable(path))
                return path;
        }
        return SamplerPath::Portable;
    }();
    return fastest;
}

void shadeSampledRun(SamplerPath path, uint32_t *out, const RunShading &shading,
                     const SampleRun &run, int count, const SamplerTexels &texels, int32_t shift)
{
    if (count <= 0)
        return;
    Q_ASSERT(samplerPathAvailable(path));
    switch (path) {
#if defined(KELVANE_SAMPLER_AVX2) && defined(__SSE2__)
    case SamplerPath::Avx2:
        shadeAvx2(out, shading, run, count, texels, shift);
        return;
#endif
#if defined(__SSE2__)
    case SamplerPath::Sse2:
        shadeSse2(out, shading, run, 0, count, texels, shift);
        return;
#endif
    default:
        shadePortable(out, shading, run, 0, count, texels, shift);
        return;
    }
}

} // namespace kelvane
