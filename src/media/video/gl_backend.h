#pragma once

#include <cstdint>
#include <memory>

#include "media/video/render_backend.h"

struct SGLEntryPoints;
struct SGLVersion {
    int major = 0;
    int minor = 0;
};

// The OpenGL back end of the render interface: client-side vertex arrays, one draw per batch, and
// GLSL programs built at start-up from the shader resources, or the fixed-function texture
// environment where shaders are off.
class CGLBackend final : public CRenderBackend {
public:
    // Uniforms of every program, in this order.
    enum EUniform {
        kST, kTcScale, kTex, kTex2, kColorTone, kZoomStrength, kTcClamp, kScreenHeight, kSpriteBlurAmount,
        kBrightness, kGamma, kSelectionColor, kUniformCount
    };
    struct SProgram {
        uint32_t object = 0;
        int uniforms[kUniformCount] = {};
    };

    CGLBackend();
    ~CGLBackend() override;

    bool Init(SDL_Window* window) override;
    void Release() override;
    void Resize(int width, int height, bool fullScreen) override;
    void Present() override;
    bool ReadPixels(int x, int y, int width, int height, uint8_t* out) override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void SetViewportRect(int x, int y, int width, int height) override;
    void SetTextureImage(int width, int height, int kind, int byteSize, const void* data) override;
    bool HasShaders() const override { return m_bShaders; }
    bool HasFramebuffer() const override;

    // Builds a program from a vertex and a fragment shader resource; 0 when either is missing or
    // does not compile, or the two do not link (each logged with the driver's message).
    uint32_t BuildProgram(const char* vertexName, const char* fragmentName, bool gammaCorrected = false);
    const SProgram& Program(int number) const { return m_programs[number]; }
    const SGLEntryPoints& EntryPoints() const { return *m_pGL; }
    uint32_t TextureName(int slot) const { return m_textures[slot]; }

    SGLVersion m_version;
    bool m_bShaders = false;
    bool m_bHasS3TC = false;
    uint32_t m_nUploadFormat = 0;
    uint32_t m_nUploadType = 0;

protected:
    void DeviceScissorEnable(bool on) override;
    void DeviceBlendEnable(bool on) override;
    void DeviceBlendFunc(int source, int destination) override;
    void DeviceProgram(int program, uint32_t second) override;
    void DeviceSelectionColor(uint32_t second) override;
    void DeviceTone(int tone) override;
    void DeviceProjection(const SRenderProjection& projection) override;
    void DeviceTexture(int slot, int filterOverride, bool setTexelScale) override;
    void DeviceDraw(int primitive, int first, int count) override;
    void DeviceClear() override;
    void DeviceCreateTexture(int slot) override;
    void DeviceDeleteTexture(int slot) override;
    void DeviceUploadImage(int slot, int width, int height, const void* pixels, bool toAlpha) override;
    void DeviceUploadSubImage(int slot, int x, int y, int width, int height, const void* pixels,
                              bool toAlpha) override;

private:
    bool LoadProgram(int number, const char* vertexName, const char* fragmentName);
    bool BuildPrograms();
    uint32_t CompileShader(uint32_t kind, const char* name, bool gammaCorrected);
    void ApplyTextureParams(int slot);
    void SetFilter(int filterOverride, int slot);
    // Binds the slot's texture on unit 0 or its alpha texture on unit 1 for an upload.
    void BindForUpload(int slot, bool toAlpha);
    uint32_t PixelFormat(int slot, bool toAlpha) const;
    const SProgram& Current() const { return *m_pCurrentProgram; }
    // The program's gamma-corrected build, made on first need; null when it cannot be built.
    const SProgram* GammaProgram(int number);
    bool FillProgram(SProgram& p, uint32_t object);
    void SetupVertexArrays();
    [[noreturn]] void FailShaders();

    std::unique_ptr<SGLEntryPoints> m_pGL;
    SDL_Window* m_pWindow = nullptr;
    SProgram m_programs[render::kProgramCount];
    // Each program built again with "GAMMA_CORRECTION" defined, on its first use at a gamma other
    // than 1: the usual builds leave the correction out, which a software rasteriser would
    // otherwise pay for every pixel (it turns the shaders' short ifs into selects).
    SProgram m_gammaPrograms[render::kProgramCount];
    bool m_gammaBuilt[render::kProgramCount] = {};
    const char* m_programSources[render::kProgramCount][2] = {};
    const SProgram* m_pCurrentProgram = &m_programs[0];
    int m_nCurrentProgram = 0;
    uint32_t m_textures[render::kSlotCount] = {};
    uint32_t m_alphaTextures[render::kSlotCount] = {};
    int m_wrap[render::kSlotCount] = {};
    int m_lastViewport[4] = {-1, -1, -1, -1};
};

// The one OpenGL back end of the process.
CGLBackend& GetGLBackend();

// The start-up decisions, from the driver's strings.
// The first and third characters of GL_VERSION.
SGLVersion GLParseVersion(const char* version);
bool GLHasExtension(const char* extensions, const char* name);
// The "Shaders" option, the shader entry points, and below version 2 the shader-objects extension.
bool GLShaderPathOn(int shadersOption, bool haveShaderEntryPoints, SGLVersion version, const char* extensions);
// GL_CLAMP on 1.0 and 1.1, else GL_CLAMP_TO_EDGE.
int GLClampMode(SGLVersion version);
