#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/mesa_modules.h"
#include "support/temp_dir.h"

struct SDL_Window;
struct lua_State;

namespace test {

constexpr uint32_t Rgba(int r, int g, int b, int a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
inline int R(uint32_t c) { return int(c & 0xFF); }
inline int G(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int B(uint32_t c) { return int((c >> 16) & 0xFF); }
inline int A(uint32_t c) { return int(c >> 24); }

// A hidden SDL window with an OpenGL context on the offscreen driver (Mesa llvmpipe), an
// installation folder whose override folder holds the sample shader sources, the script state
// and the catalog over it. The render back end is started by Start, so that a test can change
// options or shaders first.
class GLTest : public testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    // Writes a shader source into the installation, replacing the sample's; removes it when text is null.
    void PutShader(const std::string& name, const char* text);
    // Starts the back end (after the catalog is scanned) and maps logical units to window pixels.
    bool Start();

    // The whole frame as RGBA rows from the top down (the frame is cleared afterwards).
    std::vector<uint32_t> ReadFrame();
    // One pixel of a frame read by ReadFrame; y counted from the top.
    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y * kWidth + x)]; }

    // Texel bytes in the upload order of four-channel images (BGRA when that setting is on).
    static std::vector<uint8_t> Texels(const std::vector<uint32_t>& rgba);
    // Packs pictures in the back end's upload order, as the video mode does (g_imageDisplay).
    static void MatchPixelLayout();
    // A slot holding the image, nearest filtering, clamped, bound.
    static int MakeTexture(int width, int height, const std::vector<uint32_t>& rgba, int filter = 0x2600);

    // A filled rectangle of the current texture state and colour, texels (u0, v0)-(u1, v1).
    static void Quad(int x, int y, int w, int h, int u0 = 0, int v0 = 0, int u1 = 0, int v1 = 0);
    static void FillRect(int x, int y, int w, int h, uint32_t color);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    TempDir m_install;
    lua_State* L = nullptr;

private:
    std::string m_oldDirectory;
};

// GLTest already started.
class RenderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

}  // namespace test
