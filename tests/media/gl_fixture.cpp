/*
 * Gives each rendering test a hidden OpenGL window, a script state and a temporary install
 * directory as the working directory, and offers helpers to upload textures, draw and read pixels.
 * SetUp only prepares the context; a test calls Start itself, after placing any shader files with
 * PutShader. Texels and MatchPixelLayout depend on the upload format held by the backend.
 */
#include "media/gl_fixture.h"

#include <SDL.h>
#include <unistd.h>

#include <filesystem>

extern "C" {
#include <lua.h>
}

#include <SDL_opengl.h>

#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "media/video/gl_backend.h"
#include "media/image/image_base.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "support/test_paths.h"

namespace test {

void GLTest::SetUp() {
    KeepMesaLoaded();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldDirectory = cwd;
    std::error_code error;
    std::filesystem::copy(test::SourcePath("/sample/override"), m_install / "override", error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(chdir(m_install.path().c_str()), 0);
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    m_window = SDL_CreateWindow("render test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_window, nullptr) << SDL_GetError();
    m_context = SDL_GL_CreateContext(m_window);
    ASSERT_NE(m_context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(m_window, m_context), 0) << SDL_GetError();
}

// Runs even when an ASSERT stopped SetUp halfway, hence the checks on each handle. Textures go
// first, while their context still exists, and the context goes before its window.
void GLTest::TearDown() {
    RenderReleaseDeviceTextures();
    RenderSelectBackend(kRenderBackendOpenGL);
    RenderSetBgra(true);
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    dimmShutdown();
    if (L) lua_close(L);
    g_pScriptState = nullptr;
    if (!m_oldDirectory.empty()) (void)chdir(m_oldDirectory.c_str());
}

// A null text removes the shader file, so a test can try the renderer without it.
void GLTest::PutShader(const std::string& name, const char* text) {
    const std::string path = m_install / ("override/" + name + ".glsl");
    if (text) ASSERT_TRUE(WriteFile(path, text));
    else std::filesystem::remove(path);
}

bool GLTest::Start() {
    dimmInit();
    RenderSelectBackend(kRenderBackendOpenGL);
    if (!RenderInit(m_window)) return false;
    RenderResize(kWidth, kHeight, false);
    RenderSetScreenSize(kWidth, kHeight, kWidth, kHeight);
    RenderSetViewportRect(0, 0, kWidth, kHeight);
    RenderSetOrtho(0, kWidth, kHeight, 0, 0);
    RenderClear();
    RenderPresent();  // tests start with an empty frame
    return true;
}

// OpenGL returns the bottom row first, so the rows are swapped: row 0 of the result is row kHeight
// - 1 of the buffer.
std::vector<uint32_t> GLTest::ReadFrame() {
    std::vector<uint32_t> bottomUp(kWidth * kHeight);
    RenderReadPixels(0, 0, kWidth, kHeight, reinterpret_cast<uint8_t*>(bottomUp.data()));
    std::vector<uint32_t> topDown(bottomUp.size());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(bottomUp.begin() + (kHeight - 1 - y) * kWidth, kWidth, topDown.begin() + y * kWidth);
    return topDown;
}

std::vector<uint8_t> GLTest::Texels(const std::vector<uint32_t>& rgba) {
    const bool bgra = GetGLBackend().m_nUploadFormat == GL_BGRA;
    std::vector<uint8_t> out;
    for (uint32_t c : rgba) {
        const uint8_t r = uint8_t(R(c)), g = uint8_t(G(c)), b = uint8_t(B(c)), a = uint8_t(A(c));
        if (bgra) out.insert(out.end(), {b, g, r, a});
        else out.insert(out.end(), {r, g, b, a});
    }
    return out;
}

// Red at bit 16 and blue at bit 0 put blue in the first byte on a little-endian machine, the order
// Texels writes for BGRA.
void GLTest::MatchPixelLayout() {
    g_imageDisplay = CImageDisplay();
    if (GetGLBackend().m_nUploadFormat == GL_BGRA) {
        g_imageDisplay.m_nRedShift = 16;
        g_imageDisplay.m_nBlueShift = 0;
    }
}

// The new texture stays bound, so a Quad drawn next can sample it.
int GLTest::MakeTexture(int width, int height, const std::vector<uint32_t>& rgba, int filter) {
    const int slot = RenderCreateTexture(filter, false, kRenderClamp, false);
    RenderBindTexture(slot);
    const std::vector<uint8_t> bytes = Texels(rgba);
    RenderTextureImage(width, height, bytes.data(), false);
    return slot;
}

// Two triangles share the diagonal from the top left to the bottom right corner. Each texture
// coordinate is set before its vertex.
void GLTest::Quad(int x, int y, int w, int h, int u0, int v0, int u1, int v1) {
    RenderBegin(kRenderTriangles);
    const int xs[6] = {x, x + w, x + w, x, x + w, x}, ys[6] = {y, y, y + h, y, y + h, y + h};
    const int us[6] = {u0, u1, u1, u0, u1, u0}, vs[6] = {v0, v0, v1, v0, v1, v1};
    for (int i = 0; i < 6; ++i) {
        RenderSetTexCoord(us[i], vs[i]);
        RenderVertex(xs[i], ys[i]);
    }
    RenderEnd();
}

// Leaves texturing off and the colour set, so a textured draw afterwards has to restore both.
void GLTest::FillRect(int x, int y, int w, int h, uint32_t color) {
    RenderDisable(kRenderTexture2D);
    RenderSetColor(color);
    RenderBegin(kRenderTriangles);
    const int xs[6] = {x, x + w, x + w, x, x + w, x}, ys[6] = {y, y, y + h, y, y + h, y + h};
    for (int i = 0; i < 6; ++i) RenderVertex(xs[i], ys[i]);
    RenderEnd();
}

}  // namespace test
