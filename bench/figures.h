#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Every benchmark program ends with the same short report: each figure it measured, the
// side-by-side baseline it was measured against in the same run, their ratio and whether the
// goal is met.
namespace kelvane::bench {

// Collects the median of every benchmark's CPU time and counters while printing the usual
// console table.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;

    enum class Time { Cpu, Real }; // Real is the manual time of a UseManualTime benchmark
    // Median time of a benchmark's iteration in milliseconds; NaN when it did not run.
    double milliseconds(const std::string &benchmark, Time time = Time::Cpu) const;
    // Median of one of a benchmark's counters; NaN when it did not run.
    double counter(const std::string &benchmark, const std::string &counter) const;
    // The lowest and highest value of a counter over a benchmark's repetitions, for a benchmark
    // that computes the "min" and "max" statistics (spreadStatistics()); count 0 otherwise.
    struct Spread
    {
        double lowest = 0;
        double highest = 0;
        size_t count = 0;
    };
    Spread counterSpread(const std::string &benchmark, const std::string &counter) const;

private:
    struct Samples
    {
        std::vector<double> cpuMilliseconds;
        std::vector<double> realMilliseconds;
        std::map<std::string, std::vector<double>> counters;
    };
    // With repetitions, Google Benchmark's own median aggregate; without, the single runs.
    std::map<std::string, Samples> _medians;
    std::map<std::string, Samples> _samples;
    // Per benchmark and counter, from the "min" and "max" aggregates.
    std::map<std::string, std::map<std::string, Spread>> _spreads;
    // A time when `counter` is null, else that counter.
    double lookup(const std::string &benchmark, Time time, const std::string *counter) const;
};

// Adds the "min" and "max" statistics over the repetitions to a benchmark, for counterSpread().
void spreadStatistics(benchmark::internal::Benchmark *benchmark);

struct Figure
{
    std::string name; // "Globe frame"
    std::string unit; // "ms", "%", "/s"
    double value = 0; // the product's figure
    std::string baselineName;
    double baseline = 0; // the side-by-side baseline in the same unit
    std::string goal; // how the goal reads, e.g. "<= 0.5 ms"; empty for a figure only reported
    bool met = false;
    // How the ratio reads: "1.2x the baseline" (a cost next to a minimal program) or "40x faster
    // than the baseline" (the slow way of doing the same work).
    enum class Ratio { OfBaseline, FasterThanBaseline } ratioKind = Ratio::OfBaseline;
};

// Prints the figures as a table; returns whether every goal is met.
bool printFigures(const std::string &title, const std::vector<Figure> &figures);

// A benchmark program's main: offscreen unless QT_QPA_PLATFORM says otherwise, a QApplication,
// `prepare` (false ends the program with status 1), the benchmarks the command line selects,
// then `report` with their medians.
int runBenchmarks(int argc, char **argv, const std::function<void(const MedianReporter &)> &report,
                  const std::function<bool()> &prepare = {});

} // namespace kelvane::bench
