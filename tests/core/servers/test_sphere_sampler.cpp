// The globe's per-pixel loop: what it samples, and every instruction-set variant against the
// portable one on random inputs (run lengths around the vector widths included).

#include "core/servers/sphere_sampler.h"

#include <QTest>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using namespace kelvane;

namespace {

// One whole texel column in the sampler's fixed-point units, so 7 * kOne + kOne / 2 is column 7.5.
constexpr int32_t kOne = 1 << kSamplerFractionBits;

// A prepared map of width × height texels: lines of width + 1 (the extra one repeats column 0)
// and height + 2 (the first and last repeat the polar rows), as the sphere lays it out.
struct Texels
{
    // Size of the map itself, without the extra column and the two extra rows that data also
    // holds.
    int width;
    int height;
    std::vector<uint32_t> data;

    Texels(int w, int h, const std::function<uint32_t(int, int)> &texel)
        : width(w), height(h), data(size_t((w + 1) * (h + 2)))
    {
        for (int y = 0; y < h + 2; ++y) {
            for (int x = 0; x <= w; ++x)
                data[size_t(y * (w + 1) + x)] = texel(x % w, std::clamp(y - 1, 0, h - 1));
        }
    }

    // The stride is width + 1 because of the repeated column, while the wrap limit is width
    // columns, since column width is column 0 again.
    SamplerTexels view() const { return {data.data(), width + 1, width * kOne}; }
    int32_t offsetOfLine(int framedLine) const { return framedLine * (width + 1); }
};

// Points, overlay and coverage of one run, kept alive together.
struct Run
{
    // The six vectors run in parallel, one entry per pixel. add() is what keeps them equally long,
    // and shade() takes the pixel count from columns alone.
    std::vector<int32_t> columns;
    std::vector<int32_t> rowOffsets;
    std::vector<uint8_t> rowWeights;
    std::vector<uint32_t> overlay;
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> under;

    // The defaults describe a pixel with a transparent overlay, full coverage and nothing below,
    // so a case names only what it tests.
    void add(int32_t column, int32_t offset, uint8_t weight, uint32_t over = 0, uint8_t cover = 255,
             uint32_t below = 0)
    {
        columns.push_back(column);
        rowOffsets.push_back(offset);
        rowWeights.push_back(weight);
        overlay.push_back(over);
        coverage.push_back(cover);
        under.push_back(below);
    }

    // Coverage and what lies under the samples are used only when asked for.
    std::vector<uint32_t> shade(SamplerPath path, const Texels &texels, int32_t shift, bool covered,
                                bool laidOnUnder = false) const
    {
        // One spare pixel on either side shows that nothing outside the run is written.
        std::vector<uint32_t> out(columns.size() + 2, 0xDEADBEEF);
        // A null pointer is how the sampler is told that coverage or an underlying image is not in
        // use; the vectors are filled either way.
        const RunShading shading {overlay.data(), covered ? coverage.data() : nullptr,
                                  laidOnUnder ? under.data() : nullptr};
        // The run starts at out[1], leaving out[0] and the last element as guards that must keep
        // 0xDEADBEEF.
        shadeSampledRun(path, out.data() + 1, shading,
                        {columns.data(), rowOffsets.data(), rowWeights.data()}, int(columns.size()),
                        texels.view(), shift);
        return out;
    }
};

// Premultiplied pixels must not have a colour channel above their alpha, so alpha is drawn first
// and bounds the rest. An alpha of 128 gives channels from 0 to 128, and an alpha of 0 gives the
// pixel 0.
uint32_t randomPremultiplied(std::mt19937 &random)
{
    const uint32_t alpha = random() % 256;
    uint32_t pixel = alpha << 24;
    for (int shift : {0, 8, 16})
        pixel |= (alpha ? random() % (alpha + 1) : 0) << shift;
    return pixel;
}

// A path that samplerPathAvailable() turns down gets no test rows, so the suite runs on machines
// without that instruction set.
QList<SamplerPath> availablePaths()
{
    QList<SamplerPath> paths;
    for (SamplerPath path : {SamplerPath::Portable, SamplerPath::Sse2, SamplerPath::Avx2}) {
        if (samplerPathAvailable(path))
            paths.append(path);
    }
    return paths;
}

QString pathName(SamplerPath path)
{
    switch (path) {
    case SamplerPath::Portable:
        return QStringLiteral("portable");
    case SamplerPath::Sse2:
        return QStringLiteral("SSE2");
    case SamplerPath::Avx2:
        return QStringLiteral("AVX2");
    }
    return {};
}

} // namespace

// Lets SamplerPath be a column type in the QTest data tables. The macro specialises a Qt template,
// so it has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(SamplerPath)

class TestSphereSampler : public QObject
{
    Q_OBJECT

private slots:
    void samplesTheMap_data()
    {
        QTest::addColumn<SamplerPath>("path");
        for (SamplerPath path : availablePaths())
            QTest::newRow(qPrintable(pathName(path))) << path;
    }

    // Black in column 0, white in the last column, grey elsewhere; run lengths of 9 reach the
    // vector paths' blocks as well as their tails.
    void samplesTheMap()
    {
        QFETCH(SamplerPath, path);
        const Texels texels(8, 4, [](int x, int) {
            return x == 0 ? 0xFF000000 : x == 7 ? 0xFFFFFFFF : 0xFF808080;
        });
        // Nine identical pixels per run, so a block and its tail must give the same colour.
        const auto runOf = [](int32_t column, int32_t offset, uint8_t weight, uint32_t over,
                              uint8_t cover, uint32_t below = 0) {
            Run run;
            for (int i = 0; i < 9; ++i)
                run.add(column, offset, weight, over, cover, below);
            return run;
        };
        struct Case
        {
            const char *what;
            Run run;
            int32_t shift;
            bool covered;
            uint32_t expected;
            bool laidOnUnder = false;
        };
        const int32_t line1 = texels.offsetOfLine(1);
        // Expected values by hand: column 7.5 mixes 255 and 0 to 127.5, kept as 7F. Turned by one
        // column it becomes 8.5, wraps to 0.5 and mixes 0 with 128 to 40. An overlay of alpha 128
        // leaves 127/255 of the grey 128, about 64 or 40. Coverage 128 scales alpha 255 to 80 and
        // grey 128 to 40; an opaque black pixel below then brings alpha back to FF and adds no
        // colour.
        const Case cases[] = {
            {"a texel centre", runOf(3 * kOne, line1, 0, 0, 255), 0, false, 0xFF808080},
            {"half way from the last column across the date line to column 0",
             runOf(7 * kOne + kOne / 2, line1, 0, 0, 255), 0, false, 0xFF7F7F7F},
            {"turned past the date line: column 7.5 + 1 wraps to column 0.5",
             runOf(7 * kOne + kOne / 2, line1, 0, 0, 255), kOne, false, 0xFF404040},
            {"an opaque overlay hides the map", runOf(3 * kOne, line1, 0, 0xFF102030, 255), 0,
             false, 0xFF102030},
            {"a half-transparent black overlay halves the map",
             runOf(3 * kOne, line1, 0, 0x80000000, 255), 0, false, 0xFF404040},
            {"half coverage halves the map (premultiplied)", runOf(3 * kOne, line1, 0, 0, 128), 0,
             true, 0x80404040},
            {"what lies under shows through the uncovered half",
             runOf(3 * kOne, line1, 0, 0, 128, 0xFF000000), 0, true, 0xFF404040, true},
            {"an opaque map hides what lies under it",
             runOf(3 * kOne, line1, 0, 0, 255, 0xFFFFFFFF), 0, false, 0xFF808080, true},
        };
        for (const Case &c : cases) {
            const std::vector<uint32_t> out =
                c.run.shade(path, texels, c.shift, c.covered, c.laidOnUnder);
            QCOMPARE(out.front(), 0xDEADBEEFu);
            QCOMPARE(out.back(), 0xDEADBEEFu);
            // Skips the two guards, which is why the message reports i - 1 as the position within
            // the run.
            for (size_t i = 1; i + 1 < out.size(); ++i) {
                if (out[i] != c.expected) {
                    QFAIL(qPrintable(QStringLiteral("%1: pixel %2 is %3, expected %4")
                                         .arg(c.what)
                                         .arg(i - 1)
                                         .arg(out[i], 8, 16, QLatin1Char('0'))
                                         .arg(c.expected, 8, 16, QLatin1Char('0'))));
                }
            }
        }

        // Rows blend the same way: white below black, a quarter of the way down.
        const Texels rows(4, 2, [](int, int y) { return y == 0 ? 0xFF000000 : 0xFFFFFFFF; });
        Run down;
        down.add(kOne, rows.offsetOfLine(1), 64);
        QCOMPARE(down.shade(path, rows, 0, false)[1], 0xFF3F3F3Fu);
    }

    void everyPathMatchesThePortableOne_data()
    {
        QTest::addColumn<SamplerPath>("path");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<bool>("laidOnUnder");
        for (SamplerPath path : availablePaths()) {
            // The portable path is the reference, and comparing it with itself would prove
            // nothing.
            if (path == SamplerPath::Portable)
                continue;
            const QString name = pathName(path);
            QTest::newRow(qPrintable(name + ", inside")) << path << false << false;
            QTest::newRow(qPrintable(name + ", edge coverage")) << path << true << false;
            QTest::newRow(qPrintable(name + ", edge on the halo")) << path << true << true;
            QTest::newRow(qPrintable(name + ", translucent map on the halo"))
                << path << false << true;
        }
    }

    void everyPathMatchesThePortableOne()
    {
        QFETCH(SamplerPath, path);
        QFETCH(bool, covered);
        QFETCH(bool, laidOnUnder);
        // A fixed seed repeats the same data on each run of one build, so a mismatch can be
        // reproduced.
        std::mt19937 random(20261215);
        // The lambda ignores its coordinates, so here the extra column and rows get random values
        // of their own. Both paths read the same data, so the comparison still holds.
        const Texels texels(37, 19, [&](int, int) { return randomPremultiplied(random); });
        const int32_t columnLimit = texels.width * kOne;
        for (int count : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 64, 1001}) {
            Run run;
            for (int i = 0; i < count; ++i) {
                // Columns stay below the wrap limit. Lines go from 0 to height, so the line below,
                // needed for the row blend, is at most height + 1, the last one stored.
                run.add(int32_t(random() % uint32_t(columnLimit)),
                        texels.offsetOfLine(int(random() % uint32_t(texels.height + 1))),
                        uint8_t(random()), randomPremultiplied(random), uint8_t(random()),
                        randomPremultiplied(random));
            }
            // Also below one full turn, so a column plus the shift stays under two map widths.
            const auto shift = int32_t(random() % uint32_t(columnLimit));
            // The comparison takes in the guards too, so a vector path that writes beyond the run
            // fails here.
            QCOMPARE(run.shade(path, texels, shift, covered, laidOnUnder),
                     run.shade(SamplerPath::Portable, texels, shift, covered, laidOnUnder));
        }
    }
};

QTEST_GUILESS_MAIN(TestSphereSampler)
#include "test_sphere_sampler.moc"
