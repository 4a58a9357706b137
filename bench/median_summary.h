#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace kelvane::bench {

inline constexpr char kGlobeFrameName[] = "globe_frame";
inline constexpr char kBaselineFrameName[] = "baseline_per_triangle_frame";

// Prints the usual console table, then the median frame times, the ratio and whether the
// targets are met.
class MedianSummary : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;
    void print() const;

private:
    double medianMilliseconds(const std::string &name) const;

    std::map<std::string, double> _medians; // from the median aggregate
    std::map<std::string, std::vector<double>> _iterations; // without repetitions
};

} // namespace kelvane::bench
