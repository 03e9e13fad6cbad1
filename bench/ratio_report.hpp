#pragma once

// What every benchmark that prints a "RATIO name: value" line shares: the median, and a
// console reporter that keeps the "ratio" counter of each paired run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints as usual, without colour codes, and keeps the ratio of each paired run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.counters.count("ratio"))
                ratios.push_back(run.counters.at("ratio").value);
        ConsoleReporter::ReportRuns(runs);
    }
    std::vector<double> ratios;
};

}  // namespace bench
