/*
 * Sets up a hidden OpenGL window with the render interface over it, and makes generated pictures
 * and a bare OpenGL batch for benchmarks to draw. The window comes first: opening it puts the
 * shader sources into the catalog, starts the interface and leaves current the context that the
 * batch needs. Tile and glow pixels come from fixed formulas, so repeated runs draw the same data,
 * and they reach the drawing code as resource bytes. The batch shares its context with the
 * interface, so its draws belong between Begin and End, after a successful Create.
 */
#include "bench_gl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/types/rectangle.h"
#include "media/image/cell_image.h"
#include "media/image/image_base.h"
#include "media/media_resource_types.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/objects/resource_factory.h"
#include "resources/names/resource_name.h"
#include "resources/objects/resource_types.h"
#include "writers/image_writers.h"
#include "world/view/velmora.h"
#include "writers/tile_map_writer.h"

// Mesa's driver keeps allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // Each line is a pattern matched against the module names in a leaked allocation's stack; a
    // match drops that leak from the report.
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}

// Stops at the first source that is missing or empty, since a file that did not open also reads as
// an empty string. Names handled before that stay registered.
bool RegisterBenchShaders() {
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

SDL_Window* OpenBenchWindow(const char* title, int width, int height) {
    // RTLD_NODELETE keeps the drivers mapped after SDL closes them, so a leak check at exit can
    // still tie their stack frames to the library names in the suppressions.
    for (const char* path : {MESA_LIB_DIR "/dri/swrast_dri.so", MESA_LIB_DIR "/libEGL_mesa.so.0"})
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
    // SDL chooses its video driver inside SDL_Init, so this has to come first; the 1 replaces any
    // value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The drawing benchmarks load pictures and fonts through the catalog, as the application does.
    RegisterMediaResourceTypes(ResourceFactory());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr || SDL_GL_CreateContext(window) == nullptr) return nullptr;
    if (!RegisterBenchShaders() || !RenderInit(window)) return nullptr;
    RenderResize(width, height, false);
    RenderSetViewportRect(0, 0, width, height);
    RenderSetOrtho(0, width, height, 0, 0);
    // In this layout red sits in bits 16 to 23 and blue in bits 0 to 7, so opaque red is
    // 0xFFFF0000.
    if (RenderGetBgra()) {
        g_imageDisplay.m_nRedShift = 16;
        g_imageDisplay.m_nBlueShift = 0;
    }
    return window;
}

// Needs at least one kind, because each cell takes its tile modulo kinds. With 4 kinds the cells
// show tiles 0, 3, 2, 1 and repeat; a multiple of 7 leaves some tiles unused, as 14 kinds give
// only 0 and 7.
bool RegisterNoiseTileMap(const char* setName, int columns, int rows, int kinds, CResourceTileMap& map) {
    std::vector<uint8_t> tiles;
    for (int t = 0; t < kinds; ++t) {
        std::vector<uint8_t> palette(1024);
        // The colour channels climb at one, two and three times the index and wrap at 256: entry
        // 100 of tile 1 has 300 + 37 = 337, stored as 81, in its third channel.
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) palette[size_t(i) * 4 + size_t(c)] = uint8_t((i * (c + 1) + t * 37) & 0xFF);
        std::vector<uint8_t> pixels(64 * 64);
        // The multiplication scatters neighbouring indices over the byte in bits 24 to 31. The
        // tile number is added far below that byte, so tiles differ mainly by their palettes.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 2654435761u + size_t(t)) >> 24);
        const std::vector<uint8_t> tile = MakePaletteTile(palette, pixels);
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    // A tile takes 1024 bytes of palette and 64 x 64 = 4096 bytes of pixels, 5120 together.
    const std::vector<uint8_t> set = WriteTileSet(tiles, kinds, 5120);
    CResource* r = dimmFindResource(CResourceName(setName), 1003, true);
    dimmSetResourceData(r, const_cast<uint8_t*>(set.data()), int(set.size()), true, false);

    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = columns, base.m_nHeight = rows;
    base.m_tileSet = setName;
    for (int i = 0; i < columns * rows; ++i) {
        STileMapEntry e;
        e.m_nFirstLookup = uint16_t(i);
        e.m_nLookupCount = 1;
        base.m_entries.push_back(e);
        base.m_lookup.push_back(uint16_t((i * 7) % kinds));
    }
    s.m_overlays = {base};
    const std::vector<uint8_t> bytes = WriteTileMap(s);
    void* copy = std::malloc(bytes.size());
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&map, copy, int(bytes.size()), false, false);
    return map.Demand() != nullptr;
}

namespace {

// Positions are pixels from the top left corner with y downwards. In a 1024 x 768 window uScale
// maps (0, 0) to (-1, 1) and (1024, 768) to (1, -1).
const char kRawVertex[] =
    "attribute vec2 aPos; attribute vec2 aTc; attribute vec4 aColor; uniform vec2 uScale; uniform vec2 uTcScale;\n"
    "varying vec2 vTc; varying vec4 vColor;\n"
    "void main() { gl_Position = vec4(aPos * uScale + vec2(-1.0, 1.0), 0.0, 1.0); vTc = aTc * uTcScale; vColor = aColor; }\n";
const char kRawFragment[] =
    "uniform sampler2D uTex; varying vec2 vTc; varying vec4 vColor;\n"
    "void main() { gl_FragColor = texture2D(uTex, vTc) * vColor; }\n";

}  // namespace

bool CRawQuadBatch::Create(int width, int height) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(SDL_GL_GetProcAddress("glGenVertexArrays"));
    m_glBindVertexArray = reinterpret_cast<void (*)(GLuint)>(SDL_GL_GetProcAddress("glBindVertexArray"));
    if (gen == nullptr || m_glBindVertexArray == nullptr) return false;
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    const char* sources[2] = {kRawVertex, kRawFragment};
    const GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        gl.glShaderSource(shaders[i], 1, &sources[i], nullptr);
        gl.glCompileShader(shaders[i]);
        gl.glAttachShader(program, shaders[i]);
    }
    // Attribute locations take effect at the next link, so they are bound before it; Draw relies
    // on 0, 1 and 2.
    gl.glBindAttribLocation(program, 0, "aPos");
    gl.glBindAttribLocation(program, 1, "aTc");
    gl.glBindAttribLocation(program, 2, "aColor");
    gl.glLinkProgram(program);
    // The shaders are still attached, so this only marks them for deletion and they live as long
    // as the program needs them.
    for (GLuint sh : shaders) gl.glDeleteShader(sh);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Compile results are not queried separately: a shader that failed to compile makes the link
    // fail too.
    if (!linked) return false;
    m_program = program;
    gl.glUseProgram(program);
    // Uniform calls act on the current program, hence the glUseProgram before them. The sampler's
    // 0 matches the texture unit that Begin selects.
    gl.glUniform2fv(gl.glGetUniformLocation(program, "uScale"), 1,
                    std::array<float, 2>{2.0f / float(width), -2.0f / float(height)}.data());
    gl.glUniform1i(gl.glGetUniformLocation(program, "uTex"), 0);
    m_tcScale = gl.glGetUniformLocation(program, "uTcScale");
    gl.glUseProgram(0);
    GLuint vao = 0;
    gen(1, &vao);
    m_vao = vao;
    return true;
}

void CRawQuadBatch::Begin() {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    // The interface's queued batches go out before the batch takes the context.
    RenderPresent();
    // Read after RenderPresent, whose flush may itself change the program, so that End restores
    // the one the interface last used.
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &m_interfaceProgram);
    gl.glUseProgram(m_program);
    m_glBindVertexArray(m_vao);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CRawQuadBatch::End() {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    // The interface's flush believes its own program and arrays are current: give them back.
    m_glBindVertexArray(0);
    gl.glUseProgram(GLuint(m_interfaceProgram));
}

// The vertices are read straight from the caller's memory, which needs no array buffer bound and
// the array alive until the draw call returns. Count is in vertices, six for a quad.
void CRawQuadBatch::Draw(int textureSlot, int textureWidth, int textureHeight, const SRenderVertex* vertices,
                         int count) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    gl.glBindTexture(GL_TEXTURE_2D, GetGLBackend().TextureName(textureSlot));
    gl.glUniform2fv(m_tcScale, 1,
                    std::array<float, 2>{1.0f / float(textureWidth), 1.0f / float(textureHeight)}.data());
    const char* base = reinterpret_cast<const char*>(vertices);
    for (GLuint a : {0u, 1u, 2u}) gl.glEnableVertexAttribArray(a);
    // Two of the three position floats are used and the third is skipped, which puts the texel
    // pair at byte 12 and the colour at 16. Texels stay unnormalised for uTcScale, so 64 in a
    // 256-wide texture becomes 0.25, while colour bytes map 255 to 1.0.
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SRenderVertex), base);
    gl.glVertexAttribPointer(1, 2, GL_SHORT, GL_FALSE, sizeof(SRenderVertex), base + 12);
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SRenderVertex), base + 16);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
}

void CRawQuadBatch::PushQuad(std::vector<SRenderVertex>& out, int x, int y, int w, int h, int u, int v,
                             uint32_t color) {
    // Two triangles share the diagonal from top left to bottom right. Texels advance by the same w
    // and h as pixels, so the picture is drawn unscaled; the colour's lowest byte is red and its
    // highest alpha.
    constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (const auto& c : kCorners)
        out.push_back({float(x + c[0] * w), float(y + c[1] * h), 0.0f, int16_t(u + c[0] * w), int16_t(v + c[1] * h),
                       {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), uint8_t(color >> 24)}});
}

bool RegisterGlowCells(const char* name, std::vector<uint8_t>& bytes) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    // Entries 0 and 1 stay zero; the pixels outside the glow use index 0.
    for (int i = 2; i < 256; ++i) s.m_palette[size_t(i) * 4 + 2] = uint8_t(i), s.m_palette[size_t(i) * 4 + 1] = uint8_t(i / 2);
    std::vector<uint16_t> cycle;
    for (int frame = 0; frame < 8; ++frame) {
        CCellFrameSource f;
        f.m_nWidth = f.m_nHeight = 48;
        f.m_nCenterX = f.m_nCenterY = 24;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                // Squared distances avoid a root. The radius grows from 10 to 17, so the largest r
                // inside is 288 and the index runs from 255 at the centre down to 183, clear of
                // index 0.
                const int dx = x - 24, dy = y - 24, r = dx * dx + dy * dy;
                f.m_pixels.push_back(r < (10 + frame) * (10 + frame) ? uint8_t(255 - r / 4) : 0);
            }
        cycle.push_back(uint16_t(frame));
        s.m_frames.push_back(f);
    }
    s.m_cycles.push_back(cycle);
    bytes = WriteCellAnimation(s);
    CResource* r = dimmFindResource(CResourceName(name), 1000, true);
    if (r == nullptr) return false;
    dimmSetResourceData(r, bytes.data(), int(bytes.size()), true, false);
    return true;
}

void DrawGlowCellPlain(CVelmora& view, CCellImage& image, const CPosition& at, uint32_t flags) {
    const CRectangle frame{0, 0, 48, 48};
    const CPosition hot{24, 24};
    // When either step refuses, nothing is drawn and the image keeps its current frame.
    if (!view.BeginCellDraw(frame, flags, at, hot) || !view.SetDrawClip(frame, flags)) return;
    view.DrawCell(image, hot.x, hot.y, flags, 0);
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImageMirrored(frame, at.x, at.y, hot.x, hot.y, flags, frame);
    image.NextFrame();
}
