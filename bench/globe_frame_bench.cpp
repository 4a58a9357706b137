// The globe's frame cost while it turns: one full frame at the globe screen's size, drawn by
// GlobePainter (the map sampled per pixel), against the same frame with the sphere drawn as a
// mesh, one triangle at a time, with QPainter.

#include "bench/figures.h"
#include "bench/per_triangle_sphere.h"
#include "core/servers/globe_painter.h"
#include "core/servers/world_texture.h"

#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

using namespace kelvane;

namespace {

// The globe area of the 440×840 window between the header and the bottom card.
constexpr QSize kGlobeArea(440, 600);
constexpr QRgb kPageBackground = 0xFF0A1628;
// Auto-rotation at 0.18 rad/s and 60 frames per second.
constexpr double kRotationPerFrame = 0.18 / 60;
constexpr double kStartRotation = -0.4;
constexpr double kStartTilt = -0.25;
// A drag of one logical pixel a frame, up and down the whole range.
constexpr double kTiltPerDragFrame = 0.008;
constexpr double kMaxTilt = 1.3;

struct Scene
{
    GlobeTexture texture = loadWorldTexture();
    QImage frame {kGlobeArea, QImage::Format_ARGB32_Premultiplied};
    double rotation = kStartRotation;
    double dragTilt = kStartTilt;

    GlobePainter nextPainter(bool textured)
    {
        rotation += kRotationPerFrame;
        return GlobePainter(rotation, kStartTilt, availableServers(), availableServers().at(0),
                            std::nullopt, textured ? texture : nullptr);
    }
};

Scene &scene()
{
    static Scene instance;
    return instance;
}

// As the screen paints: given the page's colour, the painter covers the whole frame itself.
void paintOpaque(Scene &s, GlobePainter &painter)
{
    painter.setBackground(QColor::fromRgb(kPageBackground));
    QPainter p(&s.frame);
    painter.paint(p, kGlobeArea);
}

void paintFrame(Scene &s)
{
    // The screen makes a new painter for every rotation step.
    GlobePainter painter = s.nextPainter(true);
    paintOpaque(s, painter);
}

// The same frame, with the mesh drawn triangle by triangle over the plain-ocean frame.
void paintBaselineFrame(Scene &s)
{
    GlobePainter painter = s.nextPainter(false);
    s.frame.fill(kPageBackground);
    QPainter p(&s.frame);
    painter.paint(p, kGlobeArea);
    const GlobeLayout layout = GlobeLayout::forSize(kGlobeArea);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(layout.center, layout.radius, layout.radius);
    p.setClipPath(disc);
    bench::drawSpherePerTriangle(p, *s.texture, layout.center, layout.radius,
                                 GlobeView(s.rotation, kStartTilt));
}

// A frame of a drag: the tilt changes every frame, so the sphere's pixel map is worked out again.
void paintDragFrame(Scene &s)
{
    s.dragTilt =
        s.dragTilt + kTiltPerDragFrame > kMaxTilt ? -kMaxTilt : s.dragTilt + kTiltPerDragFrame;
    GlobePainter painter(s.rotation, s.dragTilt, availableServers(), availableServers().at(0),
                         std::nullopt, s.texture);
    paintOpaque(s, painter);
}

void globeFrame(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        paintFrame(s);
        benchmark::DoNotOptimize(s.frame.constBits());
    }
}

void dragFrame(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        paintDragFrame(s);
        benchmark::DoNotOptimize(s.frame.constBits());
    }
}

void baselineFrame(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        paintBaselineFrame(s);
        benchmark::DoNotOptimize(s.frame.constBits());
    }
}

} // namespace

constexpr char kGlobeFrameName[] = "globe_frame";
constexpr char kDragFrameName[] = "globe_drag_frame";
constexpr char kBaselineFrameName[] = "baseline_per_triangle_frame";
constexpr double kFrameGoalMs = 0.5;
constexpr double kRatioGoal = 40;

BENCHMARK(globeFrame)->Name(kGlobeFrameName)->Unit(benchmark::kMillisecond);
BENCHMARK(dragFrame)->Name(kDragFrameName)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineFrame)->Name(kBaselineFrameName)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const auto prepare = [] {
        if (!scene().texture) {
            qCritical("The embedded world map could not be loaded");
            return false;
        }
        // Optional: KELVANE_BENCH_DUMP=DIR saves one frame of each kind to look at.
        if (const QString dir = qEnvironmentVariable("KELVANE_BENCH_DUMP"); !dir.isEmpty()) {
            paintFrame(scene());
            scene().frame.save(dir + "/globe_frame.png");
            paintBaselineFrame(scene());
            scene().frame.save(dir + "/baseline_frame.png");
        }
        return true;
    };
    const auto report = [](const bench::MedianReporter &reporter) {
        const double frame = reporter.milliseconds(kGlobeFrameName);
        const double drag = reporter.milliseconds(kDragFrameName);
        const double baseline = reporter.milliseconds(kBaselineFrameName);
        bench::printFigures(
            "Globe frame (median CPU time per frame)",
            {{"Globe frame", "ms", frame, "per-triangle QPainter frame", baseline,
              "<= 0.5 ms and >= 40x faster than the baseline",
              frame <= kFrameGoalMs && baseline / frame >= kRatioGoal,
              bench::Figure::Ratio::FasterThanBaseline},
             {"Globe frame while dragging (new tilt)", "ms", drag, "per-triangle QPainter frame",
              baseline, "", false, bench::Figure::Ratio::FasterThanBaseline}});
    };
    return bench::runBenchmarks(argc, argv, report, prepare);
}
