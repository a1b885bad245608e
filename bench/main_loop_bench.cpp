// 400 frames of the idle main loop at 40 frames per second, headless (each frame cleared and
// presented through the OpenGL back end on Mesa's llvmpipe): the frame rate it holds and the share
// of one core it uses (user + system time over wall time), printed after the table.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/app/frame_rate.h"
#include "core/settings/script_state.h"
#include "core/files/user_folders.h"
#include "core/app/vastel_hollin.h"
#include "resources/catalog/resource_catalog.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 400;

struct SResult {
    double fps = 0;
    double cpuPercent = 0;
};
// Carries the figures from the benchmark to main. If the benchmark does not run, the rate stays 0,
// the deviation comes out as 100 % and the program returns 1.
SResult g_result;

// The usage covers all threads of the process, so software rendering on worker threads is counted
// too and the share of one core can pass 100 %.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A home and an installation folder of their own, with the sample's settings writer and the shaders
// of the window's back end.
struct SWorld {
    // The process id in the name keeps two runs at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()));
    SWorld() {
        fs::create_directories(root / "home");
        fs::create_directories(root / "install/scripts");
        fs::copy_file(fs::path(BENCH_SOURCE_DIR) / "sample/scripts/includes.lua", root / "install/scripts/includes.lua",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(root / "install/override");
        for (const auto& entry : fs::directory_iterator(fs::path(BENCH_SOURCE_DIR) / "sample/override"))
            if (entry.path().extension() == ".glsl")
                fs::copy_file(entry.path(), root / "install/override" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        // These have to be in place before SDL_Init, which picks its video driver from the
        // environment, so the benchmark builds this object first.
        setenv("HOME", (root / "home").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::current_path(root / "install");
    }
    // Steps out of the folder before removing it. The error_code forms report a failure without
    // throwing, which a destructor must not do.
    ~SWorld() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(root, ec);
    }
};

void IdleMainLoop(benchmark::State& state) {
    SWorld world;
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_WARN);
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    SetTitleText(CTextString("Velmora Bench"));
    CreateScriptState();
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    auto* app = new CVastelHollin(1, argv);
    app->Init();
    app->ParseCommandLine();
    app->Initialize();
    app->ApplyOptions();
    app->PrepareMainLoop();
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        // The loop has no wait of its own, so the pace comes from the calls inside it. At 40
        // frames per second the 400 frames take 10 s, and 0.3 s of processor time over that span
        // would give 3 %.
        for (int i = 0; i < kFrames; ++i) {
            app->PumpEvents();
            app->FrameTick();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = CpuSeconds() - cpu0;
        g_result.fps = kFrames / wall;
        g_result.cpuPercent = 100.0 * cpu / wall;
        // The benchmark is registered with manual time, so the library reports this value and
        // leaves start-up and shutdown out.
        state.SetIterationTime(wall);
    }
    state.counters["fps"] = g_result.fps;
    state.counters["cpu_percent"] = g_result.cpuPercent;
    // The application goes first, while the resources, the script state and SDL it was started
    // with still exist.
    delete app;
    dimmShutdown();
    lua_close(g_pScriptState);
    g_pScriptState = nullptr;
    SDL_Quit();
}

}  // namespace

BENCHMARK(IdleMainLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Measured against a fixed 40, whatever g_nFrameRate holds: 39.5 frames per second is 1.25 %
    // off.
    const double deviation = 100.0 * std::fabs(g_result.fps - 40.0) / 40.0;
    std::printf("\n%d idle frames at %u frames per second: %.2f frames per second (%.2f %% off the rate, limit 2 %%), "
                "%.2f %% of one core (limit 5 %%)\n",
                kFrames, g_nFrameRate, g_result.fps, deviation, g_result.cpuPercent);
    // The exit status carries the verdict: a deviation of exactly 2 % still passes, a share of
    // exactly 5 % does not.
    return deviation <= 2.0 && g_result.cpuPercent < 5.0 ? 0 : 1;
}
