// Reading the settings file, per entry, at 10,000 and at 200,000 entries (one SetPrivateProfileString
// call per line, as printIni writes them), and against a plain load and run of the same text by the
// stock interpreter, in one run; the best of five rounds of each counts. A read that is linear in
// the file's size keeps the first ratio near 1 (the interpreter's own share shows beside it). Build it in an optimised build (the test build's sanitizers distort every figure):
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
#include "time_reporter.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 200000;
constexpr int kRounds = 5;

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
void Read_Settings(benchmark::State& state, int entries) {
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
}

// The stock interpreter's load and run of the same text, with the same bootstrap definitions.
void Read_PlainLua(benchmark::State& state, int entries) {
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
    // Numbered rounds of all four, so that a busy machine's slow moments hit each; the best round
    // of each counts.
    for (int round = 1; round <= kRounds; ++round) {
        for (int entries : {kSmall, kLarge}) {
            std::string tail = "/";
            ((tail += std::to_string(entries)) += "/") += std::to_string(round);
            const int iterations = entries == kSmall ? 20 : 2;
            benchmark::RegisterBenchmark((std::string("Read_Settings") += tail).c_str(), Read_Settings, entries)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
            benchmark::RegisterBenchmark((std::string("Read_PlainLua") += tail).c_str(), Read_PlainLua, entries)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
        }
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto best = [&](const char* run, int entries) {
        return reporter.m_best[(std::string(run) += "/") += std::to_string(entries)];
    };
    const double small = best("Read_Settings", kSmall), large = best("Read_Settings", kLarge);
    const double plainSmall = best("Read_PlainLua", kSmall), plainLarge = best("Read_PlainLua", kLarge);
    std::printf("\n");
    if (small > 0 && large > 0)
        std::printf("settings read per entry, 200,000 / 10,000 entries: %.2f (plain Lua: %.2f; aim: near 1)\n",
                    (large / kLarge) / (small / kSmall), plainSmall > 0 ? (plainLarge / kLarge) / (plainSmall / kSmall) : 0.0);
    if (plainLarge > 0) std::printf("settings read / plain Lua load and run, 200,000 entries: %.2f\n", large / plainLarge);
    benchmark::Shutdown();
    if (g_pScriptState) lua_close(g_pScriptState);
    g_pScriptState = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
