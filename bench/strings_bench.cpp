// CTextString and CTextMap against std::string and std::unordered_map in the same run; after the
// table, the time of each engine operation is printed as a multiple of the standard one's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types/text_map.h"
#include "core/types/text_string.h"

namespace {

// The text is 44 characters long, more than the inline buffer of the common std::string
// implementations holds, so the standard copy has to allocate as well.
const char kText[] = "install:/override/creature/longname_0042.cre";

void Copy_TextString(benchmark::State& state) {
    CTextString source(kText);
    for (auto _ : state) {
        // The copy is built and destroyed within each pass, so the measured time covers both.
        // DoNotOptimize takes its text pointer so that the compiler can't drop the unused copy.
        CTextString copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}

void Copy_StdString(benchmark::State& state) {
    std::string source(kText);
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

void Compare_TextString(benchmark::State& state) {
    CTextString a(kText);
    CTextString b(kText);  // equal text in another buffer
    for (auto _ : state) {
        bool equal = a == b;
        benchmark::DoNotOptimize(equal);
    }
}

void Compare_StdString(benchmark::State& state) {
    // With equal lengths and equal text, no early mismatch can end the comparison, so all 44
    // characters count.
    std::string a(kText);
    std::string b(kText);
    for (auto _ : state) {
        bool equal = a == b;
        benchmark::DoNotOptimize(equal);
    }
}

void Format_TextString(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        CTextString s;
        // The number runs from 1 to 1023, then 0, and so on. "%04d" pads it to four digits, so
        // every pass makes a text of 33 characters, such as "override/creature_0001.cre (1.50)".
        s.Format("%s/%s_%04d.%s (%.2f)", "override", "creature", ++n & 1023, "cre", 1.5);
        benchmark::DoNotOptimize(s.c_str());
    }
}

void Format_StdString(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const char* format = "%s/%s_%04d.%s (%.2f)";
        int v = ++n & 1023;
        // The first call writes nothing and only returns the length without the terminator, here
        // 33. The number is held in v because both calls must format the same value; a second ++n
        // would change it between measuring and writing.
        int length = std::snprintf(nullptr, 0, format, "override", "creature", v, "cre", 1.5);
        std::string s(static_cast<size_t>(length), '\0');
        // snprintf counts the terminator in its limit, hence size() + 1. Passing 33 instead of 34
        // would cut off the closing bracket.
        std::snprintf(s.data(), s.size() + 1, format, "override", "creature", v, "cre", 1.5);
        benchmark::DoNotOptimize(s.data());
    }
}

constexpr int kKeys = 200;

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    // The multiplier spreads the numbers, from "Section_0" to "Section_1575881". All keys differ,
    // so a map filled from them ends up with kKeys entries.
    for (int i = 0; i < kKeys; ++i) keys.push_back("Section_" + std::to_string(i * 7919));
    return keys;
}

void MapInsert_TextMap(benchmark::State& state) {
    std::vector<CTextString> keys;
    // The keys are converted before the timed loop, so building them doesn't count as insertion
    // time.
    for (const std::string& k : Keys()) keys.emplace_back(k.c_str());
    CTextString value("value");
    for (auto _ : state) {
        // A fresh map in each pass makes each assignment add a new entry rather than overwrite
        // one. Creating and destroying the map is part of the measured time, as it is in the
        // standard version.
        CTextMap map;
        for (const CTextString& k : keys) map.GetOrAdd(k) = value;
        benchmark::DoNotOptimize(map.GetCount());
    }
    // One pass handles kKeys entries, so the table can show a rate per entry instead of per map.
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MapInsert_StdUnorderedMap(benchmark::State& state) {
    std::vector<std::string> keys = Keys();
    std::string value("value");
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> map;
        for (const std::string& k : keys) map[k] = value;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MapFind_TextMap(benchmark::State& state) {
    std::vector<CTextString> keys;
    for (const std::string& k : Keys()) keys.emplace_back(k.c_str());
    CTextMap map;
    // The map is filled from the same keys that are looked up later, so this measures hits only.
    for (const CTextString& k : keys) map.GetOrAdd(k) = "value";
    CTextString value;
    for (auto _ : state) {
        for (const CTextString& k : keys) benchmark::DoNotOptimize(map.Lookup(k, value));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MapFind_StdUnorderedMap(benchmark::State& state) {
    std::vector<std::string> keys = Keys();
    std::unordered_map<std::string, std::string> map;
    for (const std::string& k : keys) map[k] = "value";
    std::string value;
    for (auto _ : state) {
        for (const std::string& k : keys) {
            auto it = map.find(k);
            // The found text is assigned to a string that outlives the loop, so its buffer can be
            // reused, and the assignment is timed along with the search.
            if (it != map.end()) value = it->second;
            benchmark::DoNotOptimize(value.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Each function name registered here becomes the benchmark's name, which PrintRatios looks up as
// text. Renaming a function without changing its entry there makes that ratio disappear silently.
BENCHMARK(Copy_TextString);
BENCHMARK(Copy_StdString);
BENCHMARK(Compare_TextString);
BENCHMARK(Compare_StdString);
BENCHMARK(Format_TextString);
BENCHMARK(Format_StdString);
BENCHMARK(MapInsert_TextMap);
BENCHMARK(MapInsert_StdUnorderedMap);
BENCHMARK(MapFind_TextMap);
BENCHMARK(MapFind_StdUnorderedMap);

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Times are kept per iteration under the full benchmark name. If a name is reported again,
        // as with repetitions, the later time replaces the earlier one.
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    void PrintRatios() const {
        const char* pairs[][3] = {
            {"copy", "Copy_TextString", "Copy_StdString"},
            {"compare", "Compare_TextString", "Compare_StdString"},
            {"format", "Format_TextString", "Format_StdString"},
            {"map insert", "MapInsert_TextMap", "MapInsert_StdUnorderedMap"},
            {"map find", "MapFind_TextMap", "MapFind_StdUnorderedMap"},
        };
        std::printf("\nengine time / standard time (below 1: the engine is faster)\n");
        for (const auto& pair : pairs) {
            auto engine = m_times.find(pair[1]);
            auto standard = m_times.find(pair[2]);
            // A command-line filter can leave out either half of a pair. Such a pair is skipped,
            // and the zero check keeps the division valid.
            if (engine == m_times.end() || standard == m_times.end() || standard->second <= 0) continue;
            std::printf("  %-11s %6.2f\n", pair[0], engine->second / standard->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the flags it knows from argv, so whatever is left afterwards can be
    // reported as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios come from times that ReportRuns stores during the run, so they can't be printed
    // any earlier.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
