#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct SDL_Window;
struct SRenderViewport;

// The frame model both back ends share: the state words, the frame's vertices and batches, the
// texture slots, the two scratch textures and the flush that turns batches into device calls. A
// back end derives from it and supplies the device operations.

namespace render {

constexpr int kMaxVertices = 2097152;
constexpr int kMaxBatches = 8192;
constexpr int kSlotCount = 512;
constexpr int kScratchSize = 1024;
constexpr int kScratchPitch = kScratchSize * 4;
constexpr int kDisplayTextureCount = 128;

// Fields of the state word.
constexpr uint32_t kProgramMask = 0xFu;
constexpr int kPrimitiveShift = 4;
constexpr uint32_t kPrimitiveMask = 0x3u << kPrimitiveShift;
constexpr int kProjectionShift = 6;
constexpr uint32_t kProjectionMask = 0x3u << kProjectionShift;
constexpr uint32_t kBlendBit = 1u << 8;
constexpr int kSourceFactorShift = 9;
constexpr int kDestinationFactorShift = 13;
constexpr uint32_t kBlendFactorMask = 0xFFu << kSourceFactorShift;
constexpr int kToneShift = 17;
constexpr uint32_t kToneMask = 0x7u << kToneShift;
constexpr uint32_t kScissorBit = 1u << 20;
constexpr int kSlotShift = 21;
constexpr uint32_t kSlotMask = 0x1FFu << kSlotShift;
constexpr int kFilterShift = 30;
constexpr uint32_t kFilterMask = 0x3u << kFilterShift;
// A filter override changes the sampling of the bound texture, so it travels with the slot.
constexpr uint32_t kTextureMask = kSlotMask | kFilterMask;
constexpr uint32_t kSelectionMask = 0x7u;

constexpr int kFilterOwn = 0;
constexpr int kFilterLinear = 1;
constexpr int kFilterNearest = 2;

constexpr int kProgramCount = 9;
constexpr int kProgramPostBlit = 2;

inline int ProgramOf(uint32_t state) { return int(state & kProgramMask); }
inline int PrimitiveOf(uint32_t state) { return int((state & kPrimitiveMask) >> kPrimitiveShift); }
inline int ProjectionOf(uint32_t state) { return int((state & kProjectionMask) >> kProjectionShift); }
inline int SourceFactorOf(uint32_t state) { return int((state >> kSourceFactorShift) & 0xF); }
inline int DestinationFactorOf(uint32_t state) { return int((state >> kDestinationFactorShift) & 0xF); }
inline int ToneOf(uint32_t state) { return int((state & kToneMask) >> kToneShift); }
inline int SlotOf(uint32_t state) { return int((state & kSlotMask) >> kSlotShift); }
inline int FilterOverrideOf(uint32_t state) { return int((state & kFilterMask) >> kFilterShift); }

// The colour tones (indices 3..7 leave colours as they are) and the selection colours (6 and 7 white).
struct STone {
    float r, g, b, a;
};
extern const STone kColorTones[8];
extern const STone kSelectionColors[8];

}  // namespace render

// One vertex of the frame: position, depth, texel coordinates, colour bytes R, G, B, A.
struct SRenderVertex {
    float x, y, z;
    int16_t u, v;
    uint8_t color[4];
};
static_assert(sizeof(SRenderVertex) == 20);

// A run of vertices drawn with one state; a count of -1 marks a clear.
struct SRenderBatch {
    uint32_t state;
    uint32_t second;
    int32_t first;
    int32_t count;
};

struct SRenderProjection {
    float scaleX, scaleY, offsetX, offsetY;
};

// What the interface keeps of a texture slot; the device objects are the back end's.
struct SRenderSlot {
    bool used = false;
    bool paramsApplied = false;
    bool deletePending = false;
    bool oneChannel = false;
    bool hasAlphaTexture = false;
    int width = 0;
    int height = 0;
    int minFilter = 0;
    int magFilter = 0;
    int wrap = 0;
};

// A scratch texture: the CPU copy that software drawing writes into and its row packer.
struct SScratchTexture {
    int slot = 0;
    std::unique_ptr<uint8_t[]> pixels;
    int width = render::kScratchSize;
    int height = render::kScratchSize;
    int areaX = 0, areaY = 0;  // origin of the area handed out last
    int nextX = 0;
    int rowY = 0;
    int rowHeight = 0;
};

class CRenderBackend;
// The back end of the id selected: the only one of this build is OpenGL.
CRenderBackend& RenderActiveBackend();
// Routes every Render* call to another back end (a test's recorder); null returns to the build's own.
void RenderInstallBackend(CRenderBackend* backend);
// The build's own back end (OpenGL), defined with it.
CRenderBackend& BuiltInRenderBackend();

class CRenderBackend {
public:
    CRenderBackend();
    virtual ~CRenderBackend();
    CRenderBackend(const CRenderBackend&) = delete;
    CRenderBackend& operator=(const CRenderBackend&) = delete;

    // ---- each back end ----
    virtual bool Init(SDL_Window* window) = 0;
    // Frees every slot and device object; the back end is stopped afterwards.
    virtual void Release() = 0;
    virtual void Resize(int width, int height, bool fullScreen) = 0;
    virtual void Present() = 0;
    virtual bool ReadPixels(int x, int y, int width, int height, uint8_t* out) = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void SetViewportRect(int x, int y, int width, int height) = 0;
    virtual void SetTextureImage(int width, int height, int kind, int byteSize, const void* data) = 0;
    virtual bool HasShaders() const = 0;
    virtual bool HasFramebuffer() const = 0;

    // ---- shared ----
    bool IsStarted() const { return m_bStarted; }
    bool m_bQuiet = false;
    void Clear();
    void Flush();

    void Begin(int primitive);
    void AddVertex(float x, float y) {
        if (m_nVertices == render::kMaxVertices) FlushFullVertexArray();
        SRenderVertex& v = m_pVertices[m_nVertices++];
        v.x = x;
        v.y = y;
        v.z = m_fDepth;
        v.u = m_nU;
        v.v = m_nV;
        std::memcpy(v.color, &m_nColor, 4);
        if (m_pScratchBound) {
            v.u = int16_t(v.u + m_pScratchBound->areaX);
            v.v = int16_t(v.v + m_pScratchBound->areaY);
        }
    }
    void End();
    uint32_t SetColor(uint32_t color);
    uint32_t SetAlpha(uint32_t color);
    void SetTexCoord(int u, int v);

    void Enable(int capability);
    void Disable(int capability);
    void BlendFunc(int source, int destination);
    void SetDrawMode(int mode);
    void SetFilterOverride(int filter);
    void SetSelectionColor(int index);
    void SetSpriteBlur(float amount);
    void SetColorCorrection(int brightnessCorrection, float gamma);
    void BindTexture(int slot);
    void PushState();
    void PopState();

    void SetOrtho(float left, float right, float bottom, float top, int slot);
    void SetScreenProjection();
    void ResetProjection();
    float ScaleX() const { return m_fScaleX; }
    float ScaleY() const { return m_fScaleY; }
    void SetViewport(const SRenderViewport& viewport);
    void ComposeFrame();
    void SetScreenSize(int drawableWidth, int drawableHeight, int logicalWidth, int logicalHeight);
    int DrawableWidth() const { return m_nDrawableWidth; }
    int DrawableHeight() const { return m_nDrawableHeight; }
    int LogicalWidth() const { return m_nLogicalWidth; }
    int LogicalHeight() const { return m_nLogicalHeight; }

    void MarkBatches() { m_nMark = m_nBatches; }
    void SortBatches();

    int CreateTexture(int filter, bool oneChannel, int wrap, bool withAlphaTexture);
    void DeleteTexture(int slot);
    void TextureImage(int width, int height, const void* pixels, bool toAlpha);
    void TextureSubImage(int x, int y, int width, int height, const void* pixels, bool toAlpha);
    uint8_t* AllocScratch(int width, int height, int filter);

    // For tests and the bench: what the frame holds right now.
    uint32_t State() const { return m_nState; }
    uint32_t SecondState() const { return m_nSecond; }
    int BatchCount() const { return m_nBatches; }
    const SRenderBatch& Batch(int i) const { return m_batches[size_t(i)]; }
    int VertexCount() const { return m_nVertices; }
    const SRenderVertex* Vertices() const { return m_pVertices.get(); }
    uint32_t PreviousFlushState() const { return m_nPrevState; }
    const SRenderSlot& Slot(int slot) const { return m_slots[size_t(slot)]; }
    const SScratchTexture& Scratch(int i) const { return m_scratch[i]; }
    int FlushCount() const { return m_nFlushes; }

protected:
    // ---- device operations of the flush and the slots ----
    virtual void DeviceScissorEnable(bool on) = 0;
    virtual void DeviceBlendEnable(bool on) = 0;
    virtual void DeviceBlendFunc(int source, int destination) = 0;
    // Makes the program current and sets its per-program values.
    virtual void DeviceProgram(int program, uint32_t second) = 0;
    virtual void DeviceSelectionColor(uint32_t second) = 0;
    virtual void DeviceTone(int tone) = 0;
    virtual void DeviceProjection(const SRenderProjection& projection) = 0;
    // Binds the slot's textures with the filter override; the texel scale only when asked.
    virtual void DeviceTexture(int slot, int filterOverride, bool setTexelScale) = 0;
    virtual void DeviceDraw(int primitive, int first, int count) = 0;
    virtual void DeviceClear() = 0;
    virtual void DeviceCreateTexture(int slot) = 0;
    virtual void DeviceDeleteTexture(int slot) = 0;
    virtual void DeviceUploadImage(int slot, int width, int height, const void* pixels, bool toAlpha) = 0;
    virtual void DeviceUploadSubImage(int slot, int x, int y, int width, int height, const void* pixels,
                                      bool toAlpha) = 0;
    // Direct3D copies closed vertices into its vertex buffer.
    virtual void OnPrimitiveClosed(int first, int count) {}
    // Direct3D clears at once and begins its scene.
    virtual void OnClear() {}
    // After the state was saved, and before it is restored.
    virtual void OnPushState() {}
    virtual void OnPopState() {}

    // A fresh frame: counts and state words 0, everything sent at the next flush.
    void ResetFrameState();
    void ClearSlots();
    // Creates the two scratch textures and the white texel (after the device is up).
    bool CreateScratchTextures();
    // Releases the slots marked for deletion (at present).
    void ReleasePendingSlots();
    // Releases every slot (at the end).
    void ReleaseAllSlots();
    // An upload binds the slot on the device: the next flush must bind again.
    void NoteUploadBinding(int slot);
    SRenderSlot& SlotRecord(int slot) { return m_slots[size_t(slot)]; }
    int BoundSlot() const { return render::SlotOf(m_nState); }

    bool m_bStarted = false;
    float m_fSpriteBlur = 5.0f;
    int m_nBrightnessCorrection = 0;
    float m_fGamma = 1.0f;
    int m_nScreenHeight = 0;
    SRenderProjection m_projections[4] = {};
    float m_fDepth = 0.0f;
    std::unique_ptr<SRenderVertex[]> m_pVertices;
    uint32_t m_nForced = 0;

private:
    void CloseOpenVertices(int count);
    void FlushFullVertexArray();
    void UploadScratch(SScratchTexture& scratch, bool linear);
    void UpdateScratchBinding();
    SScratchTexture* ScratchOfSlot(int slot);

    uint32_t m_nState = 0;
    uint32_t m_nSecond = 0;
    uint32_t m_nColor = 0xFFFFFFFFu;
    int16_t m_nU = 0;
    int16_t m_nV = 0;
    SScratchTexture* m_pScratchBound = nullptr;

    int m_nVertices = 0;
    int m_nPrimitiveStart = 0;  // first vertex of the open primitive
    bool m_bPrimitiveOpen = false;
    std::unique_ptr<SRenderBatch[]> m_batches;
    int m_nBatches = 0;
    int m_nMark = 0;
    uint32_t m_nPrevState = 0;
    uint32_t m_nPrevSecond = 0;
    int m_nDeviceSlot = -1;  // slot whose textures the device has bound
    int m_nFlushes = 0;

    struct SSaved {
        uint32_t state, second;
    };
    std::vector<SSaved> m_stack;

    SRenderSlot m_slots[render::kSlotCount];
    SScratchTexture m_scratch[2];

    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    float m_fPostX = 1.0f, m_fPostY = 1.0f;
    int m_nDrawableWidth = 0, m_nDrawableHeight = 0;
    int m_nLogicalWidth = 0, m_nLogicalHeight = 0;
};
