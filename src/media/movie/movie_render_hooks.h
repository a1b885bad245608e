#pragma once

#include <cstdint>

struct CRectangle;

// What a movie needs of the render interface: texture slots, the render state it changes and one
// textured quad. The render back ends install an implementation over their own operations; while
// none is installed, movies decode without drawing.
class CMovieRenderer {
public:
    virtual ~CMovieRenderer() = default;

    // Whether the shader path is on: pictures are then uploaded as YUV planes.
    virtual bool HasShaders() const = 0;
    // The application's "Graphics" / "BGRA" setting: byte order of 32-bit pixels.
    virtual bool UseBgra() const = 0;
    // filter 0x2600 nearest or 0x2601 linear; wrap 0 clamp, 1 repeat. Answers the slot, 0 when none.
    virtual int CreateTexture(int filter, bool oneChannel, int wrap, bool withAlpha) = 0;
    virtual void DeleteTexture(int slot) = 0;
    virtual void BindTexture(int slot) = 0;
    // A whole image into the bound slot, or into its alpha texture.
    virtual void TextureImage(int width, int height, const void* pixels, bool toAlpha) = 0;
    virtual uint32_t SetColor(uint32_t colour) = 0;
    virtual void Enable(int capability) = 0;
    virtual void Disable(int capability) = 0;
    virtual void BlendFunc(int source, int destination) = 0;
    virtual void SetDrawMode(int mode) = 0;
    virtual void PushState() = 0;
    virtual void PopState() = 0;
    virtual void DrawTexturedQuad(const CRectangle& destination, const CRectangle& texels) = 0;
};

// The renderer movies use; null while no back end has installed one.
CMovieRenderer* MovieRenderer();
void SetMovieRenderer(CMovieRenderer* renderer);
