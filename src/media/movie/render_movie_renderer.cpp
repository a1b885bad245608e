/*
 * Connects movie drawing to the global render functions by forwarding each virtual call with its
 * arguments unchanged. The adapter has no state of its own; texture slots, colour and blend state
 * stay with the render functions it calls.
 */
#include "media/movie/render_movie_renderer.h"

#include "core/types/rectangle.h"
#include "media/video/draw_primitives.h"
#include "media/movie/movie_render_hooks.h"
#include "media/video/render.h"

namespace {

class CRenderInterfaceMovieRenderer final : public CMovieRenderer {
public:
    bool HasShaders() const override { return RenderHasShaders(); }
    bool UseBgra() const override { return RenderGetBgra(); }
    int CreateTexture(int filter, bool oneChannel, int wrap, bool withAlpha) override {
        return RenderCreateTexture(filter, oneChannel, wrap, withAlpha);
    }
    void DeleteTexture(int slot) override { RenderDeleteTexture(slot); }
    void BindTexture(int slot) override { RenderBindTexture(slot); }
    void TextureImage(int width, int height, const void* pixels, bool toAlpha) override {
        RenderTextureImage(width, height, pixels, toAlpha);
    }
    uint32_t SetColor(uint32_t colour) override { return RenderSetColor(colour); }
    void Enable(int capability) override { RenderEnable(capability); }
    void Disable(int capability) override { RenderDisable(capability); }
    void BlendFunc(int source, int destination) override { RenderBlendFunc(source, destination); }
    void SetDrawMode(int mode) override { RenderSetDrawMode(mode); }
    void PushState() override { RenderPushState(); }
    void PopState() override { RenderPopState(); }
    // The leading :: in the body picks the global function; without it the name would find this
    // member and call itself forever.
    void DrawTexturedQuad(const CRectangle& destination, const CRectangle& texels) override {
        ::DrawTexturedQuad(destination, texels);
    }
};

}  // namespace

CMovieRenderer* RenderMovieRenderer() {
    // Built on the first call and kept until the program exits, so callers may hold the pointer
    // but must not delete it.
    static CRenderInterfaceMovieRenderer renderer;
    return &renderer;
}
