// The catalog's look-up against std::unordered_map over the same 100,000 names, and its folder scan
// against a plain readdir walk of the same folder of 20,000 files, in one run; after the table the
// engine's times are printed as multiples of the plain ones. Build it in an optimised build (the
// test build's sanitizers distort every figure):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_TESTS=OFF
//   cmake --build build/bench --target bench_catalog && build/bench/bench/bench_catalog
#include <benchmark/benchmark.h>

#include <SDL_log.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "core/settings/script_state.h"
#include "media/media_resource_types.h"
#include "resources/catalog/archive_index.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"

namespace {

constexpr int kNames = 100000;
constexpr int kFiles = 20000;

std::string g_root;
std::vector<std::string> g_names;       // shuffled
std::vector<CResourceName> g_resourceNames;  // the same, as resource names

std::string NameOf(int i) {
    // Names like the game's: a prefix, digits, sometimes a letter.
    static const char* prefixes[] = {"AR", "SPWI", "MISC", "SW1H", "CRE", "BOOK", "RING", "POTN"};
    char text[16];
    std::snprintf(text, sizeof text, "%s%d%c", prefixes[i % 8], i / 8, "ABCDEFGH"[i % 7]);
    return std::string(text).substr(0, 8);
}

void NoLog(void*, int, SDL_LogPriority, const char*) {}

void LoadIndexCatalog() {
    dimmShutdown();
    dimmInitRoots();
    dimmLoadKeyFile("install:/index.key");
}

void Find_Catalog(benchmark::State& state) {
    LoadIndexCatalog();
    size_t i = 0;
    for (auto _ : state) {
        CResource* r = dimmFindResource(g_resourceNames[i], 1005, false);
        benchmark::DoNotOptimize(r);
        if (++i == g_resourceNames.size()) i = 0;
    }
    dimmShutdown();
}

void Find_StdUnorderedMap(benchmark::State& state) {
    std::unordered_map<std::string, CResource*> map;
    std::vector<CResource> objects(kNames);
    for (int n = 0; n < kNames; ++n) map.emplace(g_names[size_t(n)], &objects[size_t(n)]);
    size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(g_names[i]);
        benchmark::DoNotOptimize(it);
        if (++i == g_names.size()) i = 0;
    }
}

void Scan_Catalog(benchmark::State& state) {
    dimmShutdown();
    // Pictures load as the application's start-up registers them.
    RegisterMediaResourceTypes(ResourceFactory());
    dimmInit();  // registers the files once; the scans below find each where it was
    for (auto _ : state) dimmScanFolders("*", "*");
    dimmShutdown();
}

void Walk_Readdir(benchmark::State& state) {
    const std::string folder = g_root + "/override";
    for (auto _ : state) {
        DIR* dir = opendir(folder.c_str());
        size_t count = 0;
        while (dirent* d = readdir(dir)) count += d->d_name[0] != '.';
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}

// Start-up over the same folder: its first scan registers every file, the second finds them again.
void StartUp_Catalog(benchmark::State& state) {
    for (auto _ : state) {
        dimmShutdown();
        dimmInit();
    }
    dimmShutdown();
}

BENCHMARK(Find_Catalog);
BENCHMARK(Find_StdUnorderedMap);
BENCHMARK(Scan_Catalog)->Unit(benchmark::kMillisecond);
BENCHMARK(Walk_Readdir)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUp_Catalog)->Unit(benchmark::kMillisecond);

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatios() const {
        auto ratio = [&](const char* label, const char* engine, const char* plain, double plainTimes, double aim) {
            auto e = m_times.find(engine), p = m_times.find(plain);
            if (e == m_times.end() || p == m_times.end() || p->second <= 0) return;
            std::printf("  %-44s %6.2f  (aim: at most %.0f)\n", label, e->second / (p->second * plainTimes), aim);
        };
        std::printf("\nengine time / plain time\n");
        ratio("dimmFindResource / unordered_map::find", "Find_Catalog", "Find_StdUnorderedMap", 1, 3);
        ratio("dimmScanFolders / readdir walk", "Scan_Catalog", "Walk_Readdir", 1, 2);
        ratio("dimmInit (two scans, first registers) / 2 walks", "StartUp_Catalog", "Walk_Readdir", 2, 2);
    }

private:
    std::map<std::string, double> m_times;
};

void MakeInstallation() {
    char pattern[] = "/tmp/catalog-bench-XXXXXX";
    g_root = mkdtemp(pattern);
    setenv("HOME", g_root.c_str(), 1);
    namespace fs = std::filesystem;
    fs::create_directories(g_root + "/override");
    for (int i = 0; i < kFiles; ++i) std::ofstream(g_root + "/override/" + NameOf(i) + ".itm") << "ITM V1  ";
    CArchiveIndex index;
    index.m_archives.push_back({0, "data/base.bif", 0});
    for (int i = 0; i < kNames; ++i) {
        g_names.push_back(NameOf(i));
        index.m_resources.push_back({CResourceName(g_names.back().c_str()), 1005, MakeLocator(0, 0, uint32_t(i & 0x3FFF))});
    }
    CByteWriter out;
    index.Write(out);
    std::ofstream(g_root + "/index.key", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.Data().data()), std::streamsize(out.Size()));
    EngineSeed(1);
    for (size_t i = g_names.size(); i > 1; --i) std::swap(g_names[i - 1], g_names[size_t(EngineRand() * 32768 + EngineRand()) % i]);
    for (const std::string& n : g_names) g_resourceNames.emplace_back(n.c_str());
    if (chdir(g_root.c_str()) != 0) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SDL_LogSetOutputFunction(NoLog, nullptr);
    MakeInstallation();
    CreateScriptState();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
