/*
 * Runs a benchmark program and turns its results into a short report. While the benchmarks run,
 * ReportRuns sorts each result into medians, single runs or counter spreads, keyed by benchmark
 * name; afterwards the report callback queries these and passes figures to printFigures. A missing
 * measurement travels as NaN from the lookup to the printed line, where it reads as "not
 * measured".
 */
#include "bench/figures.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelvane::bench {
namespace {

// Takes a copy because sorting reorders it. An even count averages the middle two: 1, 2, 3, 10
// gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

constexpr char kLowest[] = "min";
constexpr char kHighest[] = "max";

} // namespace

void MedianReporter::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        // The extremes go to the spreads alone; mixed into the samples they would distort the
        // medians.
        if (aggregate && (run.aggregate_name == kLowest || run.aggregate_name == kHighest)) {
            for (const auto &[name, counter] : run.counters) {
                Spread &spread = _spreads[run.run_name.function_name][name];
                (run.aggregate_name == kLowest ? spread.lowest : spread.highest) = counter.value;
                spread.count = size_t(run.repetitions);
            }
            continue;
        }
        // Other aggregates, such as mean and standard deviation, are not measurements of a run and
        // are dropped.
        if (aggregate && run.aggregate_name != "median")
            continue;
        // The function name leaves out suffixes such as the iteration count, so a benchmark is
        // found under the plain name it was given.
        Samples &samples = (aggregate ? _medians : _samples)[run.run_name.function_name];
        // The adjusted times are per iteration in the run's own unit. For nanoseconds the factor
        // is 1e3 / 1e9, so 2,500,000 ns becomes 2.5 ms.
        const double toMilliseconds = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        samples.cpuMilliseconds.push_back(run.GetAdjustedCPUTime() * toMilliseconds);
        samples.realMilliseconds.push_back(run.GetAdjustedRealTime() * toMilliseconds);
        for (const auto &[name, counter] : run.counters)
            samples.counters[name].push_back(counter.value);
    }
}

double MedianReporter::lookup(const std::string &benchmark, Time time,
                              const std::string *counter) const
{
    // Medians come first, so single runs count only when no aggregate holds the answer. With a
    // counter given, time is ignored.
    for (const auto *source : {&_medians, &_samples}) {
        const auto found = source->find(benchmark);
        if (found == source->end())
            continue;
        if (!counter)
            return median(time == Time::Cpu ? found->second.cpuMilliseconds
                                            : found->second.realMilliseconds);
        const auto values = found->second.counters.find(*counter);
        if (values != found->second.counters.end())
            return median(values->second);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MedianReporter::milliseconds(const std::string &benchmark, Time time) const
{
    return lookup(benchmark, time, nullptr);
}

double MedianReporter::counter(const std::string &benchmark, const std::string &counter) const
{
    return lookup(benchmark, Time::Cpu, &counter);
}

MedianReporter::Spread MedianReporter::counterSpread(const std::string &benchmark,
                                                     const std::string &counter) const
{
    const auto found = _spreads.find(benchmark);
    if (found == _spreads.end())
        return {};
    const auto spread = found->second.find(counter);
    return spread == found->second.end() ? Spread {} : spread->second;
}

void spreadStatistics(benchmark::internal::Benchmark *benchmark)
{
    // ReportRuns recognizes these statistics by the same two names, so both places must use the
    // constants.
    benchmark
        ->ComputeStatistics(kLowest,
                            [](const std::vector<double> &v) {
                                return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
                            })
        ->ComputeStatistics(kHighest, [](const std::vector<double> &v) {
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
        });
}

bool printFigures(const std::string &title, const std::vector<Figure> &figures)
{
    std::printf("\n== %s ==\n", title.c_str());
    bool allMet = true;
    for (const Figure &f : figures) {
        const bool measured = !std::isnan(f.value) && !std::isnan(f.baseline);
        const bool met = measured && f.met;
        // A figure without a goal cannot fail the report, but one with a goal fails it when either
        // value is NaN, whatever its met flag says.
        allMet = allMet && (met || f.goal.empty());
        const bool faster = f.ratioKind == Figure::Ratio::FasterThanBaseline;
        // Inverted for the faster reading: 0.4 ms against a baseline of 20 ms prints 50.00x.
        // Otherwise 6 against 5 prints 1.20x.
        const double ratio = faster ? f.baseline / f.value : f.value / f.baseline;
        std::printf("%s: %.3f %s\n", f.name.c_str(), f.value, f.unit.c_str());
        std::printf("    baseline (%s): %.3f %s\n", f.baselineName.c_str(), f.baseline,
                    f.unit.c_str());
        std::printf("    ratio: %.2fx %s\n", ratio,
                    faster ? "faster than the baseline" : "the baseline");
        if (f.goal.empty())
            std::printf("    (reported; no goal)\n");
        else
            std::printf("    goal %s: %s\n", f.goal.c_str(),
                        !measured ? "not measured" : (met ? "met" : "NOT met"));
    }
    return allMet;
}

int runBenchmarks(int argc, char **argv, const std::function<void(const MedianReporter &)> &report,
                  const std::function<bool()> &prepare)
{
    // Must precede the QApplication, which picks its platform plugin on construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt and then the benchmark library remove the options they know from argv; whatever is left
    // is reported as unrecognized and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare && !prepare())
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    report(reporter);
    return 0;
}

} // namespace kelvane::bench
