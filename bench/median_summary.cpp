/*
 * Collects the CPU time per iteration that benchmarks report, then compares the globe frame with
 * its baseline. ReportRuns() files successful runs under their function name, medianMilliseconds()
 * turns what was filed into one figure, and print() divides the two figures and judges them.
 * print() therefore belongs after the last benchmark has reported.
 */
#include "bench/median_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelvane::bench {

namespace {
constexpr double kTargetRatio = 5.0;
constexpr double kTargetFrameMilliseconds = 2.0;
} // namespace

void MedianSummary::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        // The time comes in the run's own unit, so it passes through seconds: 1500 us / 1e6 * 1e3
        // = 1.5 ms.
        const double ms =
            run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        const std::string &name = run.run_name.function_name;
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median")
                _medians[name] = ms;
        } else {
            _iterations[name].push_back(ms);
        }
    }
}

double MedianSummary::medianMilliseconds(const std::string &name) const
{
    if (const auto found = _medians.find(name); found != _medians.end())
        return found->second;
    const auto found = _iterations.find(name);
    // NaN marks a benchmark that was filtered out or failed, which print() tests for before
    // dividing.
    if (found == _iterations.end() || found->second.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

void MedianSummary::print() const
{
    const double frame = medianMilliseconds(kGlobeFrameName);
    const double baseline = medianMilliseconds(kBaselineFrameName);
    std::printf("\nGlobe frame, median CPU time:          %8.3f ms\n", frame);
    std::printf("Per-triangle QPainter baseline, median: %8.3f ms\n", baseline);
    if (std::isnan(frame) || std::isnan(baseline)) {
        std::printf("(run both benchmarks for the ratio)\n");
        return;
    }
    const double ratio = baseline / frame;
    std::printf("Ratio (baseline / frame):               %8.1f x\n", ratio);
    // Both limits must hold: 12 ms against 2 ms gives 6x and is met, while 12 ms against 2.5 ms
    // gives 4.8x and is not.
    const bool met = ratio >= kTargetRatio && frame <= kTargetFrameMilliseconds;
    std::printf("Target (at least %.0fx faster, at most %.0f ms): %s\n", kTargetRatio,
                kTargetFrameMilliseconds, met ? "met" : "NOT met");
}

} // namespace kelvane::bench
