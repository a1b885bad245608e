#pragma once

#include <cstdint>
#include <vector>

#include "media/video/render_backend.h"

struct SDL_Window;
struct CPosition;
class CCellImage;
class CResourceTileMap;
class CVelmora;

// What the drawing benchmarks share: a hidden window on Mesa's offscreen driver with the render
// interface set up over it, and a minimal hand-written OpenGL batch to measure the interface against.

// The sample installation's shader sources, put into the catalog by name.
bool RegisterBenchShaders();

// Opens the window, makes its context current, starts the render interface with an orthographic
// pixel view of the whole window and matches the image pixel layout to the context's.
SDL_Window* OpenBenchWindow(const char* title, int width, int height);

// A tile set of the given number of palette tiles of noise under the given name, and a map of
// columns x rows whose cells take them in a pattern (cell i shows tile (i x 7) mod kinds).
bool RegisterNoiseTileMap(const char* setName, int columns, int rows, int kinds, CResourceTileMap& map);

// A looping glow of eight 48 x 48 frames (centre 24, 24) registered as the cell animation of the
// name; bytes keeps the data the catalog reads.
bool RegisterGlowCells(const char* name, std::vector<uint8_t>& bytes);
// The plain baseline of drawing one such 48 x 48 frame at a world point through the view, as an
// object that draws cells would without its own bookkeeping; a drawn image steps to its next frame.
void DrawGlowCellPlain(CVelmora& view, CCellImage& image, const CPosition& at, uint32_t flags);

// One program, one vertex array object of its own (the interface's arrays stay as they are),
// triangles from a client array of interface vertices with texel coordinates.
class CRawQuadBatch {
public:
    bool Create(int width, int height);
    // Hands the current program back to the interface when the benchmark is done with the batch.
    void Begin();
    void End();
    // Texture is a texture slot of the render interface of the given size in texels.
    void Draw(int textureSlot, int textureWidth, int textureHeight, const SRenderVertex* vertices, int count);
    static void PushQuad(std::vector<SRenderVertex>& out, int x, int y, int w, int h, int u, int v,
                         uint32_t color = 0xFFFFFFFFu);

private:
    uint32_t m_program = 0;
    uint32_t m_vao = 0;
    int32_t m_tcScale = -1;
    int32_t m_interfaceProgram = 0;
    void (*m_glBindVertexArray)(uint32_t) = nullptr;
};
