#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A console reporter that keeps each benchmark's CPU time, so that a program can print the ratio
// of two runs after the table.
class CTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    // "\n<label>: <ratio>" when both ran.
    void PrintRatio(const char* label, const std::string& measured, const std::string& baseline) {
        const double base = m_times[baseline];
        if (base > 0) std::printf("\n%s: %.2f\n", label, m_times[measured] / base);
    }

    std::map<std::string, double> m_times;
};

// A console reporter that keeps, for each kind of run (the name up to its second '/', so the
// numbered pairs of one kind count together), the best real and CPU time of its iterations: a busy
// machine only slows some pairs, so the best of each kind gives the fairest ratio.
class CBestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            const std::string kind = name.substr(0, name.find('/', name.find('/') + 1));
            Keep(m_best[kind], r.GetAdjustedRealTime());
            Keep(m_bestCpu[kind], r.GetAdjustedCPUTime());
        }
    }
    std::map<std::string, double> m_best;
    std::map<std::string, double> m_bestCpu;

private:
    static void Keep(double& best, double time) {
        if (best == 0 || time < best) best = time;
    }
};

// Runs the registered benchmarks through the reporter; false on unknown arguments.
inline bool RunWithTimes(int& argc, char** argv, CTimeReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}
