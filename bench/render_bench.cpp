// 20,000 textured quads a frame through the render interface, against a minimal hand-written
// OpenGL batch of the same quads (one client-side array, one draw, a one-sample program), in one
// run on the offscreen driver. The two alternate, five times each, so that a change in the
// machine's load meets both; the ratio of their best frame times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "time_reporter.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "resources/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource_name.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kQuads = 20000;
constexpr int kQuadSize = 16;
constexpr int kAtlas = 256;

struct SQuad {
    int x, y, u, v;
    uint32_t color;
};

std::vector<SQuad> g_quads;
SDL_Window* g_window = nullptr;
int g_slot = 0;

// The shader sources of the sample installation, put into the catalog by name.
bool RegisterShaders() {
    for (const char* name : {"vpDraw", "vpYUV", "fpDraw", "fpTone", "fpYUV", "fpYUVGRY", "fpSprite", "fpFONT",
                             "fpSELECT", "fpSEAM"}) {
        std::ifstream in(std::string(BENCH_SOURCE_DIR "/sample/override/") + name + ".glsl", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        if (bytes.empty()) return false;
        CResource* r = dimmFindResource(CResourceName(name), 1029, true);
        dimmSetResourceData(r, const_cast<char*>(bytes.data()), int(bytes.size()), true, false);
    }
    return true;
}

bool Setup() {
    for (const char* path : {MESA_LIB_DIR "/dri/swrast_dri.so", MESA_LIB_DIR "/libEGL_mesa.so.0"})
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    g_window = SDL_CreateWindow("render bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!g_window || !SDL_GL_CreateContext(g_window)) return false;
    if (!RegisterShaders() || !RenderInit(g_window)) return false;
    RenderResize(kWidth, kHeight, false);
    RenderSetViewportRect(0, 0, kWidth, kHeight);
    RenderSetOrtho(0, kWidth, kHeight, 0, 0);

    std::vector<uint8_t> atlas(size_t(kAtlas) * kAtlas * 4);
    for (size_t i = 0; i < atlas.size(); ++i) atlas[i] = uint8_t(i * 2654435761u >> 24);
    g_slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
    RenderBindTexture(g_slot);
    RenderTextureImage(kAtlas, kAtlas, atlas.data(), false);

    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 214013u + 2531011u;
        return int((seed >> 16) & 0x7FFF) * n >> 15;
    };
    for (int i = 0; i < kQuads; ++i)
        g_quads.push_back({next(kWidth - kQuadSize), next(kHeight - kQuadSize), next(kAtlas - kQuadSize),
                           next(kAtlas - kQuadSize), 0xC0000000u | uint32_t(next(0x1000000))});
    return true;
}

constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};

void BM_RenderInterface(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    for (auto _ : state) {
        RenderClear();
        RenderSetDrawMode(0);
        RenderBindTexture(g_slot);
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        for (const SQuad& q : g_quads) {
            RenderSetColor(q.color);
            RenderBegin(kRenderTriangles);
            for (const auto& c : kCorners) {
                RenderSetTexCoord(q.u + c[0] * kQuadSize, q.v + c[1] * kQuadSize);
                RenderVertex(q.x + c[0] * kQuadSize, q.y + c[1] * kQuadSize);
            }
            RenderEnd();
        }
        RenderPresent();
        gl.glFinish();
    }
}

const char kRawVertex[] =
    "attribute vec2 aPos; attribute vec2 aTc; attribute vec4 aColor; uniform vec2 uScale; uniform vec2 uTcScale;\n"
    "varying vec2 vTc; varying vec4 vColor;\n"
    "void main() { gl_Position = vec4(aPos * uScale + vec2(-1.0, 1.0), 0.0, 1.0); vTc = aTc * uTcScale; vColor = aColor; }\n";
const char kRawFragment[] =
    "uniform sampler2D uTex; varying vec2 vTc; varying vec4 vColor;\n"
    "void main() { gl_FragColor = texture2D(uTex, vTc) * vColor; }\n";

// The hand-written batch keeps its attribute arrays in a vertex array object of its own, so that
// the interface's (in the default one) stay as they are.
struct SRawBatch {
    GLuint program = 0;
    GLuint vao = 0;
    std::vector<SRenderVertex> vertices;
    void (*glGenVertexArrays)(GLsizei, GLuint*) = nullptr;
    void (*glBindVertexArray)(GLuint) = nullptr;
};
SRawBatch g_raw;

bool SetupRawBatch() {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    g_raw.glGenVertexArrays = reinterpret_cast<void (*)(GLsizei, GLuint*)>(SDL_GL_GetProcAddress("glGenVertexArrays"));
    g_raw.glBindVertexArray = reinterpret_cast<void (*)(GLuint)>(SDL_GL_GetProcAddress("glBindVertexArray"));
    if (!g_raw.glGenVertexArrays || !g_raw.glBindVertexArray) return false;
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    const char* sources[2] = {kRawVertex, kRawFragment};
    const GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        gl.glShaderSource(shaders[i], 1, &sources[i], nullptr);
        gl.glCompileShader(shaders[i]);
        gl.glAttachShader(program, shaders[i]);
    }
    gl.glBindAttribLocation(program, 0, "aPos");
    gl.glBindAttribLocation(program, 1, "aTc");
    gl.glBindAttribLocation(program, 2, "aColor");
    gl.glLinkProgram(program);
    for (GLuint sh : shaders) gl.glDeleteShader(sh);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    g_raw.program = program;
    g_raw.vertices.resize(size_t(kQuads) * 6);
    gl.glUseProgram(program);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "uScale"), 1, std::array<float, 2>{2.0f / kWidth, -2.0f / kHeight}.data());
    gl.glUniform2fv(gl.glGetUniformLocation(program, "uTcScale"), 1, std::array<float, 2>{1.0f / kAtlas, 1.0f / kAtlas}.data());
    gl.glUniform1i(gl.glGetUniformLocation(program, "uTex"), 0);
    gl.glUseProgram(0);
    g_raw.glGenVertexArrays(1, &g_raw.vao);
    g_raw.glBindVertexArray(g_raw.vao);
    const char* base = reinterpret_cast<const char*>(g_raw.vertices.data());
    for (GLuint a : {0u, 1u, 2u}) gl.glEnableVertexAttribArray(a);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SRenderVertex), base);
    gl.glVertexAttribPointer(1, 2, GL_SHORT, GL_FALSE, sizeof(SRenderVertex), base + 12);
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SRenderVertex), base + 16);
    g_raw.glBindVertexArray(0);
    return true;
}

void BM_HandWrittenGL(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    RenderPresent();
    GLint interfaceProgram = 0;
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &interfaceProgram);
    gl.glUseProgram(g_raw.program);
    g_raw.glBindVertexArray(g_raw.vao);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, GetGLBackend().TextureName(g_slot));
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SRenderVertex* v = g_raw.vertices.data();
        for (const SQuad& q : g_quads)
            for (const auto& c : kCorners) {
                *v++ = {float(q.x + c[0] * kQuadSize), float(q.y + c[1] * kQuadSize), 0.0f,
                        int16_t(q.u + c[0] * kQuadSize), int16_t(q.v + c[1] * kQuadSize),
                        {uint8_t(q.color), uint8_t(q.color >> 8), uint8_t(q.color >> 16), uint8_t(q.color >> 24)}};
            }
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(g_raw.vertices.size()));
        SDL_GL_SwapWindow(g_window);
        gl.glFinish();
    }
    // The interface's flush believes its own program and arrays are current: give them back.
    g_raw.glBindVertexArray(0);
    gl.glUseProgram(GLuint(interfaceProgram));
}

constexpr int kPairs = 5;
const char kInterface[] = "RenderInterface/20000quads";
const char kHandWritten[] = "HandWrittenGL/20000quads";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "render bench: no OpenGL window (%s)\n", SDL_GetError());
        return 1;
    }
    if (!SetupRawBatch()) {
        std::fprintf(stderr, "render bench: the hand-written batch cannot be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kInterface + n).c_str(), BM_RenderInterface)->Unit(benchmark::kMillisecond)->Iterations(10);
        benchmark::RegisterBenchmark((kHandWritten + n).c_str(), BM_HandWrittenGL)->Unit(benchmark::kMillisecond)->Iterations(10);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.m_best[kInterface];
    const double raw = reporter.m_best[kHandWritten];
    if (ours > 0 && raw > 0)
        std::printf("render interface / hand-written OpenGL, best frame times: %.2f ms / %.2f ms = %.2fx\n", ours, raw,
                    ours / raw);
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
