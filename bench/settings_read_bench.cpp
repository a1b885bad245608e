// Reading the settings file, per entry, at 10,000 and at 200,000 entries (one SetPrivateProfileString
// call per line, as printIni writes them), and against a plain load and run of the same text by the
// stock interpreter, in one run. A read that is linear in the file's size keeps the first ratio
// near 1. Build it in an optimised build (the test build's sanitizers distort every figure):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=ON
//   cmake --build build/bench --target bench_settings_read && build/bench/bench/bench_settings_read
#include <benchmark/benchmark.h>

#include <SDL_log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/files/user_folders.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 200000;

std::string g_root;
std::map<int, std::string> g_texts;  // entries -> the file's text

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// Sections of 50 keys, values of the lengths a real file holds.
std::string SettingsText(int entries) {
    std::string text;
    char line[160];
    for (int i = 0; i < entries; ++i) {
        const int n = std::snprintf(line, sizeof line, "SetPrivateProfileString(\"Section %d\", \"Key %d\", \"%d\")\n",
                                    i / 50, i % 50, i * 7919 % 100000);
        text.append(line, size_t(n));
    }
    return text;
}

std::string SettingsPath() { return std::string(GetHomeFolder().c_str()) + "/Vastel.lua"; }

// A fresh script state for every read: the table the file fills starts empty each time.
void Read_Settings(benchmark::State& state) {
    const int entries = int(state.range(0));
    {
        std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
        out << g_texts[entries];
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (g_pScriptState) lua_close(g_pScriptState);
        CreateScriptState();
        state.ResumeTiming();
        LoadOptionsFile("Vastel");
    }
    state.counters["entries"] = entries;
}

// The stock interpreter's load and run of the same text, with the same bootstrap definitions.
void Read_PlainLua(benchmark::State& state) {
    const int entries = int(state.range(0));
    const std::string& text = g_texts[entries];
    for (auto _ : state) {
        state.PauseTiming();
        if (g_pScriptState) lua_close(g_pScriptState);
        lua_State* L = CreateScriptState();
        state.ResumeTiming();
        if (luaL_loadbuffer(L, text.data(), text.size(), "=plain") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            std::abort();
    }
}

BENCHMARK(Read_Settings)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(Read_PlainLua)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatios() const {
        const auto time = [&](const std::string& name) {
            auto it = m_times.find(name);
            return it == m_times.end() ? 0.0 : it->second;
        };
        const std::string small = std::to_string(kSmall), large = std::to_string(kLarge);
        const double perSmall = time("Read_Settings/" + small) / kSmall;
        const double perLarge = time("Read_Settings/" + large) / kLarge;
        const double plainLarge = time("Read_PlainLua/" + large);
        std::printf("\n");
        if (perSmall > 0)
            std::printf("settings read per entry, 200,000 / 10,000 entries: %.2f (aim: near 1)\n", perLarge / perSmall);
        if (plainLarge > 0)
            std::printf("settings read / plain Lua load and run, 200,000 entries: %.2f\n",
                        time("Read_Settings/" + large) / plainLarge);
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SDL_LogSetOutputFunction(NoLog, nullptr);
    char pattern[] = "/tmp/settings-bench-XXXXXX";
    g_root = mkdtemp(pattern);
    setenv("HOME", g_root.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    SetTitleText(CTextString("Settings Bench"));
    std::filesystem::create_directories(GetHomeFolder().c_str());
    for (int entries : {kSmall, kLarge}) g_texts[entries] = SettingsText(entries);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    if (g_pScriptState) lua_close(g_pScriptState);
    g_pScriptState = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
