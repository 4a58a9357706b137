#pragma once

#include <QtGlobal>
#include <cstdint>

namespace kelvane {

// The per-pixel inner loop of the textured sphere: bilinear samples of a prepared map, shaded by
// a premultiplied overlay laid source-over on them. Kept apart so that every instruction-set
// variant can be checked against the portable one.

// Texture points are 16.16 fixed point; the bilinear weights are their top 8 fraction bits.
inline constexpr int kSamplerFractionBits = 16;

// The prepared map: premultiplied texels, one line per framed row; the column after the last
// repeats the first, so a point in the last column blends across the date line.
struct SamplerTexels
{
    const uint32_t *texels = nullptr;
    qsizetype line = 0; // texels per line
    int32_t columnLimit = 0; // the map's width, 16.16
};

// Where a run of pixels samples the map when the globe's rotation is 0. Columns lie within
// [0, columnLimit); a row offset is the index of the texel line above the point (so the line
// below is one `line` further) and a row weight (0 to 255) weighs that line below.
struct SampleRun
{
    const int32_t *columns = nullptr;
    const int32_t *rowOffsets = nullptr;
    const uint8_t *rowWeights = nullptr;
};

// What a run's samples are combined with, pixel by pixel (arrays of the run's length).
struct RunShading
{
    const uint32_t *overlay = nullptr; // premultiplied, laid source-over on the sample
    const uint8_t *coverage = nullptr; // scales the sample by coverage / 255; null: 255
    const uint32_t *under = nullptr; // premultiplied, what the sample is laid on; null: nothing
};

enum class SamplerPath {
    Portable, // plain C++
    Sse2,
    Avx2,
};

// Whether this build and processor can run the path.
bool samplerPathAvailable(SamplerPath path);
// The fastest path available.
SamplerPath fastestSamplerPath();

// For i in [0, count): samples the map at the run's point i turned by `shift` (16.16 columns,
// within [0, columnLimit)); scales it by the coverage, lays it on `under` and lays the overlay
// on the result, and writes that to out[i]. Every path gives the same pixels.
void shadeSampledRun(SamplerPath path, uint32_t *out, const RunShading &shading,
                     const SampleRun &run, int count, const SamplerTexels &texels, int32_t shift);

} // namespace kelvane
