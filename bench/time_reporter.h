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

// Registers the two runs as numbered pairs (so a busy machine's slow moments hit both), runs them
// through a best-time reporter and prints "<label> <first> ms / <second> ms = <ratio>x" from the
// best time of each. benchmark::Initialize comes first.
inline void RunBestTimePairs(const char* first, void (*firstRun)(benchmark::State&), const char* second,
                             void (*secondRun)(benchmark::State&), const char* label, int pairs = 5,
                             int iterations = 20) {
    for (int pair = 1; pair <= pairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((first + n).c_str(), firstRun)->Unit(benchmark::kMillisecond)->Iterations(iterations);
        benchmark::RegisterBenchmark((second + n).c_str(), secondRun)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double a = reporter.m_best[first], b = reporter.m_best[second];
    if (a > 0 && b > 0) std::printf("%s %.3f ms / %.3f ms = %.2fx\n", label, a, b, a / b);
}
