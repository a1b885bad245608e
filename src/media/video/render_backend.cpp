/*
 * Collects vertices and state into batches and replays them to the device in Flush. State setters
 * mostly edit a packed word, m_nState; closing a primitive copies that word into a batch, so the
 * device sees it later. Flush uploads the scratch textures, then sends just the state bits that
 * differ from the previous batch, plus those marked in m_nForced because their values changed
 * behind an equal word. Texture uploads go to the device at once, not through the queue. Much of
 * this needs m_bStarted: without it Flush draws nothing, and full arrays are simply emptied.
 */
#include "media/video/render_backend.h"

#include <SDL_log.h>

#include <algorithm>
#include <cstring>

#include "media/video/render.h"

using namespace render;

namespace render {

const STone kColorTones[8] = {
    {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.2f, 1.0f, 0.8f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
};

const STone kSelectionColors[8] = {
    {0.0f, 0.6f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.5f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
};

}  // namespace render

namespace {

// A 2 x 2 block of opaque white pixels, four bytes each.
constexpr uint8_t kWhiteBlock[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255};

// Vertices of an incomplete primitive at the end of a run are dropped: merged into a batch they
// would shift every primitive after them.
int WholePrimitiveCount(int primitive, int count) {
    // Seven triangle vertices keep six. A strip needs three for its first triangle and can then
    // end anywhere.
    switch (primitive) {
    case kRenderLines: return count - count % 2;
    case kRenderTriangles: return count - count % 3;
    case kRenderTriangleStrip: return count < 3 ? 0 : count;
    default: return count;
    }
}

}  // namespace

// The vertex and batch arrays have a fixed size, so a full array is flushed and not grown.
CRenderBackend::CRenderBackend()
    : m_pVertices(new SRenderVertex[kMaxVertices]), m_batches(new SRenderBatch[kMaxBatches]) {
    m_stack.reserve(4);
}

// Makes no device calls; textures have to go through ReleaseAllSlots beforehand.
CRenderBackend::~CRenderBackend() = default;

// Forgets the slots without telling the device, so the textures must be gone already. A device
// slot of -1 matches no real slot and makes the next upload force a rebind.
void CRenderBackend::ClearSlots() {
    for (SRenderSlot& s : m_slots) s = SRenderSlot();
    for (SScratchTexture& s : m_scratch) {
        s.slot = 0;
        s.pixels.reset();
        s.areaX = s.areaY = s.nextX = s.rowY = s.rowHeight = 0;
    }
    m_pScratchBound = nullptr;
    m_nDeviceSlot = -1;
}

void CRenderBackend::ResetFrameState() {
    m_nVertices = 0;
    m_nPrimitiveStart = 0;
    m_bPrimitiveOpen = false;
    m_nBatches = 0;
    m_nMark = 0;
    m_nState = 0;
    m_nSecond = 0;
    // With the forced bits full, the first batch of the next flush sends its complete state
    // whatever the device held before.
    m_nPrevState = ~0u;
    m_nPrevSecond = ~0u;
    m_nForced = ~0u;
    m_stack.clear();
    m_fScaleX = m_fScaleY = 1.0f;
    m_fPostX = m_fPostY = 1.0f;
    UpdateScratchBinding();
}

// Needs m_bStarted set, since CreateTexture returns 0 without it. Leaves the first scratch texture
// bound.
bool CRenderBackend::CreateScratchTextures() {
    for (int i = 0; i < 2; ++i) {
        SScratchTexture& s = m_scratch[i];
        // AllocScratch relies on this order: index 0 is nearest, index 1 linear.
        s.slot = CreateTexture(i == 0 ? kRenderNearest : kRenderLinear, false, kRenderClamp, false);
        if (s.slot == 0) return false;
        // The trailing parentheses zero the buffer, so unused texels start transparent.
        s.pixels.reset(new uint8_t[size_t(kScratchPitch) * kScratchSize]());
        BindTexture(s.slot);
        TextureImage(s.width, s.height, s.pixels.get(), false);
    }
    BindTexture(m_scratch[0].slot);
    TextureSubImage(kScratchSize - 2, kScratchSize - 2, 2, 2, kWhiteBlock, false);
    return true;
}

// ---- primitives ----

void CRenderBackend::Begin(int primitive) {
    // The batch takes the state as it stands when the run is closed, not as it was here.
    m_nState = (m_nState & ~kPrimitiveMask) | (uint32_t(primitive & 3) << kPrimitiveShift);
    m_bPrimitiveOpen = true;
}

void CRenderBackend::End() {
    const int count = WholePrimitiveCount(PrimitiveOf(m_nState), m_nVertices - m_nPrimitiveStart);
    m_nVertices = m_nPrimitiveStart + count;
    if (count > 0) CloseOpenVertices(count);
    m_bPrimitiveOpen = false;
}

// Expects the open run to be exactly count vertices ending at m_nVertices. It either extends the
// last batch or adds one: after a batch of vertices 0 to 5, six more triangle vertices in the same
// state make it 0 to 11. Strips stay separate, because joining two would draw extra triangles
// between them; a clear, with its count of -1, cannot grow either.
void CRenderBackend::CloseOpenVertices(int count) {
    if (m_nBatches > 0) {
        SRenderBatch& last = m_batches[size_t(m_nBatches - 1)];
        // Only a run that ends where the new vertices start can grow: sorting may have moved it.
        if (last.count >= 0 && last.state == m_nState && last.second == m_nSecond &&
            PrimitiveOf(m_nState) != kRenderTriangleStrip && last.first + last.count == m_nPrimitiveStart) {
            last.count += count;
            OnPrimitiveClosed(m_nPrimitiveStart, count);
            m_nPrimitiveStart = m_nVertices;
            return;
        }
    }
    if (m_nBatches == kMaxBatches) {
        Flush();  // the vertices being closed move to the front
        if (m_nBatches == kMaxBatches) m_nBatches = 0;  // no device to draw them: the frame is lost
    }
    // m_nPrimitiveStart must be read after the flush above, which sets it to 0.
    m_batches[size_t(m_nBatches++)] = {m_nState, m_nSecond, m_nPrimitiveStart, count};
    OnPrimitiveClosed(m_nPrimitiveStart, count);
    m_nPrimitiveStart = m_nVertices;
}

// The vertex array is full: the whole primitives of the open run become a batch, everything is
// drawn, and the run goes on at the front of the array (a strip from its last two vertices).
void CRenderBackend::FlushFullVertexArray() {
    const int primitive = PrimitiveOf(m_nState);
    const int open = m_nVertices - m_nPrimitiveStart;
    SRenderVertex carry[2];
    int carried = 0;
    if (primitive == kRenderTriangleStrip) {
        // A shorter strip is not closed; Flush moves its vertices to the front itself.
        if (open >= 3) {
            carry[0] = m_pVertices[size_t(m_nVertices - 2)];
            carry[1] = m_pVertices[size_t(m_nVertices - 1)];
            carried = 2;
            CloseOpenVertices(open);
        }
    } else {
        const int whole = WholePrimitiveCount(primitive, open);
        if (whole > 0) {
            // With seven open triangle vertices, six are closed and one is carried. It is copied
            // out first because the flush reuses the front of the array.
            carried = open - whole;
            for (int i = 0; i < carried; ++i) carry[i] = m_pVertices[size_t(m_nPrimitiveStart + whole + i)];
            m_nVertices = m_nPrimitiveStart + whole;
            CloseOpenVertices(whole);
        }
    }
    Flush();
    if (carried > 0) {
        std::memcpy(m_pVertices.get(), carry, sizeof(SRenderVertex) * size_t(carried));
        m_nVertices = carried;
        m_nPrimitiveStart = 0;
    }
    if (m_nVertices == kMaxVertices) {  // no device to draw them: the frame is lost
        m_nVertices = m_nPrimitiveStart = 0;
        m_nBatches = m_nMark = 0;
    }
}

uint32_t CRenderBackend::SetColor(uint32_t color) {
    const uint32_t previous = m_nColor;
    m_nColor = color;
    return previous;
}

// The returned bits can be passed back to SetAlpha to restore the alpha without touching the
// colour.
uint32_t CRenderBackend::SetAlpha(uint32_t color) {
    const uint32_t previous = m_nColor & 0xFF000000u;
    m_nColor = (m_nColor & 0x00FFFFFFu) | (color & 0xFF000000u);
    return previous;
}

void CRenderBackend::SetTexCoord(int u, int v) {
    // Clamped because the fields hold 16 bits: 40000 becomes 32767 instead of wrapping to a
    // negative value.
    m_nU = int16_t(std::clamp(u, -32768, 32767));
    m_nV = int16_t(std::clamp(v, -32768, 32767));
}

void CRenderBackend::Clear() {
    // A scissor would limit the clear to its rectangle. The bit stays off afterwards, so callers
    // must enable it again.
    m_nState &= ~kScissorBit;
    OnClear();
    if (m_nBatches == kMaxBatches) {
        Flush();
        if (m_nBatches == kMaxBatches) m_nBatches = 0;
    }
    // The count of -1 marks a clear, which keeps its place in the queue among the draws.
    m_batches[size_t(m_nBatches++)] = {m_nState, m_nSecond, m_nVertices, -1};
}

// ---- state ----

void CRenderBackend::Enable(int capability) {
    // Enabling kRenderTexture2D has no effect: texturing resumes when a texture is bound and
    // coordinates are set.
    if (capability == kRenderBlend) m_nState |= kBlendBit;
    else if (capability == kRenderScissorTest) m_nState |= kScissorBit;
}

void CRenderBackend::Disable(int capability) {
    if (capability == kRenderBlend) {
        m_nState &= ~kBlendBit;
    } else if (capability == kRenderScissorTest) {
        m_nState &= ~kScissorBit;
    } else if (capability == kRenderTexture2D) {
        // The far corner of the first scratch texture is white: untextured drawing samples it.
        BindTexture(m_scratch[0].slot);
        SetTexCoord(m_scratch[0].width, m_scratch[0].height);
    }
}

void CRenderBackend::BlendFunc(int source, int destination) {
    // A larger code would spill into neighbouring bits of the state word. A bad pair leaves the
    // old factors in place.
    if (source < 0 || source > kBlendOneMinusDstAlpha || destination < 0 || destination > kBlendOneMinusDstAlpha) {
        SDL_Log("render: blend factor codes %d, %d are not known", source, destination);
        return;
    }
    m_nState = (m_nState & ~kBlendFactorMask) | (uint32_t(source) << kSourceFactorShift) |
               (uint32_t(destination) << kDestinationFactorShift);
}

// Modes 1 and 2 share program 1 and differ in tone. Mode 8 keeps a tone of 1 or 2 from the mode
// before and otherwise uses 0. Higher modes run program 1 with the remainder as tone, so 10 gives
// tone 2.
void CRenderBackend::SetDrawMode(int mode) {
    static constexpr int kProgram[9] = {0, 1, 1, 3, 4, 5, 6, 7, 8};
    static constexpr int kTone[8] = {0, 1, 2, 3, 1, 5, 6, 7};
    if (mode < 0) mode = 0;
    int program = 1;
    int tone = mode % 8;
    if (mode <= 8) {
        program = kProgram[mode];
        if (mode == 8) {
            const int previous = ToneOf(m_nState);
            tone = (previous == 1 || previous == 2) ? previous : 0;
        } else {
            tone = kTone[mode];
        }
    }
    m_nState = (m_nState & ~(kProgramMask | kToneMask)) | uint32_t(program) | (uint32_t(tone) << kToneShift);
}

void CRenderBackend::SetFilterOverride(int filter) {
    if (filter < 0 || filter > kFilterNearest) filter = kFilterOwn;
    m_nState = (m_nState & ~kFilterMask) | (uint32_t(filter) << kFilterShift);
}

// Kept in the second word, so two runs that differ just in this colour do not merge.
void CRenderBackend::SetSelectionColor(int index) { m_nSecond = uint32_t(index) & kSelectionMask; }

// Per-program values are sent when a program becomes current: a change must reach the current one too.
void CRenderBackend::SetSpriteBlur(float amount) {
    if (amount == m_fSpriteBlur) return;
    m_fSpriteBlur = amount;
    m_nForced |= kProgramMask;
}

void CRenderBackend::SetColorCorrection(int brightnessCorrection, float gamma) {
    if (brightnessCorrection == m_nBrightnessCorrection && gamma == m_fGamma) return;
    m_nBrightnessCorrection = brightnessCorrection;
    m_fGamma = gamma;
    m_nForced |= kProgramMask;
}

// Records the slot without checking that it is in use; the device binds it during Flush.
void CRenderBackend::BindTexture(int slot) {
    if (slot < 0 || slot >= kSlotCount) {
        SDL_Log("render: texture slot %d does not exist", slot);
        return;
    }
    m_nState = (m_nState & ~kSlotMask) | (uint32_t(slot) << kSlotShift);
    UpdateScratchBinding();
}

void CRenderBackend::UpdateScratchBinding() {
    const int slot = BoundSlot();
    // Slot 0 is ruled out first because a scratch texture that was not created also holds 0 and
    // would match.
    m_pScratchBound = slot == 0 ? nullptr : ScratchOfSlot(slot);
}

SScratchTexture* CRenderBackend::ScratchOfSlot(int slot) {
    for (SScratchTexture& s : m_scratch)
        if (s.slot == slot) return &s;
    return nullptr;
}

// Saves the two state words. Colour, texture coordinates and the projection values are not
// restored by PopState.
void CRenderBackend::PushState() {
    m_stack.push_back({m_nState, m_nSecond});
    OnPushState();
}

void CRenderBackend::PopState() {
    if (m_stack.empty()) {
        SDL_Log("render: state popped more often than pushed");
        return;
    }
    // Runs before the restore, so the hook still sees the state being left.
    OnPopState();
    m_nState = m_stack.back().state;
    m_nSecond = m_stack.back().second;
    m_stack.pop_back();
    UpdateScratchBinding();
}

// ---- projection ----

void CRenderBackend::SetOrtho(float left, float right, float bottom, float top, int slot) {
    if (right == left || top == bottom) {
        SDL_Log("render: empty projection (%g, %g, %g, %g)", left, right, bottom, top);
        return;
    }
    slot &= 3;
    // For left 0, right 800, bottom 600, top 0 the scales are 0.0025 and -1/300 and the offsets -1
    // and 1, so y = 0 maps to 1 and y = 600 to -1.
    m_projections[slot] = {2.0f / (right - left), 2.0f / (top - bottom), -2.0f * left / (right - left) - 1.0f,
                           2.0f * top / (bottom - top) + 1.0f};
    m_nState = (m_nState & ~kProjectionMask) | (uint32_t(slot) << kProjectionShift);
    // The slot number may be unchanged while its values are new. Queued batches hold just the
    // number, so they too use the values present at the flush.
    m_nForced |= kProjectionMask;
}

void CRenderBackend::SetScreenProjection() {
    SetOrtho(0.0f, float(m_nDrawableWidth), float(m_nDrawableHeight), 0.0f, 3);
    // 1600 pixels over 800 logical units gives 2, multiplied by the viewport's zoom. Without a
    // logical size the old factor stays.
    if (m_nLogicalWidth > 0) m_fScaleX = float(m_nDrawableWidth) * m_fPostX / float(m_nLogicalWidth);
    if (m_nLogicalHeight > 0) m_fScaleY = float(m_nDrawableHeight) * m_fPostY / float(m_nLogicalHeight);
}

void CRenderBackend::ResetProjection() {
    m_nState &= ~kProjectionMask;
    m_fScaleX = m_fScaleY = 1.0f;
}

void CRenderBackend::SetViewport(const SRenderViewport& v) {
    // Each of these sizes is a divisor or would give a zero scale.
    if (v.screenWidth == 0 || v.screenHeight == 0 || v.worldWidth == 0 || v.worldHeight == 0) return;
    // The view's world rectangle fills its screen rectangle, as the area's point conversions
    // assume: a world pixel is screen / world logical units wide (a zoom below 1 enlarges).
    const float rx = float(v.screenWidth) / float(v.worldWidth);
    const float ry = float(v.screenHeight) / float(v.worldHeight);
    // Derived from slot 0, which must be set up first. A world of 400 shown 800 wide doubles the
    // scale, while the offsets keep the origin in place.
    const SRenderProjection& screen = m_projections[0];
    m_projections[1] = {screen.scaleX * rx, screen.scaleY * ry, screen.offsetX, screen.offsetY};
    m_nState = (m_nState & ~kProjectionMask) | (1u << kProjectionShift) | kScissorBit;
    m_nForced |= kProjectionMask;  // slot 1 may be the one selected already
    m_fPostX = rx;
    m_fPostY = ry;
}

// Returns to projection 0 with no zoom. The scale factors keep their values until the next
// SetScreenProjection or ResetProjection.
void CRenderBackend::ComposeFrame() {
    m_nState &= ~(kScissorBit | kProjectionMask);
    m_fPostX = m_fPostY = 1.0f;
}

void CRenderBackend::SetScreenSize(int drawableWidth, int drawableHeight, int logicalWidth, int logicalHeight) {
    m_nDrawableWidth = drawableWidth;
    m_nDrawableHeight = drawableHeight;
    m_nLogicalWidth = logicalWidth;
    m_nLogicalHeight = logicalHeight;
}

void CRenderBackend::SortBatches() {
    if (m_nBatches - m_nMark < 2) return;
    // Stable, so batches with equal state keep their drawing order. The key is compared as signed:
    // a state word with its top bit set sorts first. Batches before the mark do not move.
    std::stable_sort(m_batches.get() + m_nMark, m_batches.get() + m_nBatches,
                     [](const SRenderBatch& a, const SRenderBatch& b) { return int32_t(a.state) < int32_t(b.state); });
}

// ---- textures ----

int CRenderBackend::CreateTexture(int filter, bool oneChannel, int wrap, bool withAlphaTexture) {
    if (!m_bStarted) return 0;
    // Takes the lowest free slot. One awaiting deletion still counts as used, so its number is not
    // handed out early.
    for (int slot = 1; slot < kSlotCount; ++slot) {
        SRenderSlot& s = m_slots[slot];
        if (s.used) continue;
        s = SRenderSlot();
        s.used = true;
        s.minFilter = s.magFilter = filter;
        s.wrap = wrap;
        s.oneChannel = oneChannel;
        s.hasAlphaTexture = withAlphaTexture;
        DeviceCreateTexture(slot);
        return slot;
    }
    return 0;
}

void CRenderBackend::DeleteTexture(int slot) {
    if (slot <= 0 || slot >= kSlotCount || !m_slots[slot].used) return;
    // Deferred because queued batches may still name the slot; ReleasePendingSlots does the actual
    // deletion.
    m_slots[slot].deletePending = true;
}

void CRenderBackend::ReleasePendingSlots() {
    bool released = false;
    for (int slot = 1; slot < kSlotCount; ++slot) {
        if (!m_slots[slot].deletePending) continue;
        DeviceDeleteTexture(slot);
        m_slots[slot] = SRenderSlot();
        // With its slot cleared, AllocScratch returns null for this scratch texture instead of
        // using a reassigned number.
        if (SScratchTexture* s = ScratchOfSlot(slot)) s->slot = 0;
        if (m_nDeviceSlot == slot) m_nDeviceSlot = -1;
        released = true;
    }
    // A deleted texture leaves the device bound to none; the slot number may soon name another.
    if (released) {
        m_nForced |= kTextureMask;
        UpdateScratchBinding();
    }
}

void CRenderBackend::ReleaseAllSlots() {
    // The device deletions come first, since ClearSlots erases the record of which slots are in
    // use.
    for (int slot = 1; slot < kSlotCount; ++slot)
        if (m_slots[slot].used) DeviceDeleteTexture(slot);
    ClearSlots();
}

// An upload binds its texture outside the batch replay. Forcing the texture bits makes the next
// flush bind again even when its first batch has the same state as the last one sent.
void CRenderBackend::NoteUploadBinding(int slot) {
    if (slot == m_nDeviceSlot) return;
    m_nDeviceSlot = slot;
    m_nForced |= kTextureMask;
}

// Uploads immediately, so batches already queued with this slot will draw the new image. Null
// pixels are passed on here, whereas TextureSubImage refuses them.
void CRenderBackend::TextureImage(int width, int height, const void* pixels, bool toAlpha) {
    const int slot = BoundSlot();
    if (!m_bStarted || slot == 0 || !m_slots[slot].used || width <= 0 || height <= 0) return;
    if (toAlpha && !m_slots[slot].hasAlphaTexture) {
        SDL_Log("render: texture slot %d has no alpha texture", slot);
        return;
    }
    NoteUploadBinding(slot);
    DeviceUploadImage(slot, width, height, pixels, toAlpha);
}

void CRenderBackend::TextureSubImage(int x, int y, int width, int height, const void* pixels, bool toAlpha) {
    const int slot = BoundSlot();
    if (!m_bStarted || slot == 0 || !m_slots[slot].used || width <= 0 || height <= 0 || !pixels) return;
    if (toAlpha && !m_slots[slot].hasAlphaTexture) {
        SDL_Log("render: texture slot %d has no alpha texture", slot);
        return;
    }
    NoteUploadBinding(slot);
    DeviceUploadSubImage(slot, x, y, width, height, pixels, toAlpha);
}

// Packs areas left to right in rows as high as their tallest area. In a texture 100 wide, a 60 x
// 10 area is followed by a 50 x 20 one at x 0, y 10, as 60 + 50 does not fit. The caller must fill
// the memory before the next flush, which uploads and clears it.
uint8_t* CRenderBackend::AllocScratch(int width, int height, int filter) {
    if (!m_bStarted) return nullptr;
    SScratchTexture& s = m_scratch[filter == kRenderLinear ? 1 : 0];
    if (s.slot == 0) return nullptr;
    if (width < 0 || height < 0 || width > s.width || height > s.height) {
        SDL_Log("render: a scratch area of %d x %d does not fit a %d x %d texture", width, height, s.width, s.height);
        return nullptr;
    }
    // An empty request reserves nothing; it binds the texture and returns the address of the
    // latest area.
    if (width != 0 && height != 0) {
        if (s.nextX + width > s.width) {
            s.rowY += s.rowHeight;
            s.nextX = 0;
            s.rowHeight = 0;
        }
        // Keeps the last row free while areas share the texture; an area of full height can still
        // be placed after the reset.
        if (s.rowY + height > s.height - 1) {
            Flush();
            // With nothing drawn the flush did nothing: the areas handed out so far are dropped.
            const int used = std::min(s.rowY + s.rowHeight, s.height);
            if (used > 0) std::memset(s.pixels.get(), 0, size_t(used) * kScratchPitch);
            s.nextX = s.rowY = s.rowHeight = 0;
        }
        s.areaX = s.nextX;
        s.areaY = s.rowY;
        s.rowHeight = std::max(s.rowHeight, height);
        s.nextX += width;
    }
    BindTexture(s.slot);
    return s.pixels.get() + size_t(s.areaY) * kScratchPitch + size_t(s.areaX) * 4;
}

// ---- flush ----

void CRenderBackend::UploadScratch(SScratchTexture& s, bool linear) {
    if (s.slot == 0) return;
    int used = std::min(s.rowY + s.rowHeight, s.height);
    if (used == 0) return;
    // Bilinear sampling under the last row then finds transparent pixels.
    if (linear && used < s.height) {
        std::memset(s.pixels.get() + size_t(used) * kScratchPitch, 0, kScratchPitch);
        // Includes the blank row in the upload, so it overwrites what an earlier flush left on the
        // device.
        ++used;
    }
    NoteUploadBinding(s.slot);
    DeviceUploadSubImage(s.slot, 0, 0, s.width, used, s.pixels.get(), false);
    // An area reaching the last row covered the white texel that untextured drawing samples.
    if (s.slot == m_scratch[0].slot && used == s.height)
        DeviceUploadSubImage(s.slot, s.width - 2, s.height - 2, 2, 2, kWhiteBlock, false);
    // Cleared so that parts a later caller leaves unwritten are transparent.
    std::memset(s.pixels.get(), 0, size_t(used) * kScratchPitch);
    s.areaX = s.areaY = s.nextX = s.rowY = s.rowHeight = 0;
}

void CRenderBackend::Flush() {
    if (!m_bStarted || m_nBatches == 0) return;
    ++m_nFlushes;
    // The uploads must precede the draws that sample them, and also the copy of m_nForced below,
    // because they may add texture bits to it.
    UploadScratch(m_scratch[0], false);
    UploadScratch(m_scratch[1], true);

    uint32_t previous = m_nPrevState;
    uint32_t previousSecond = m_nPrevSecond;
    uint32_t forced = m_nForced;
    int lastWidth = -1, lastHeight = -1;  // size of the slot bound before in this flush
    for (int i = 0; i < m_nBatches; ++i) {
        const SRenderBatch& b = m_batches[size_t(i)];
        // A batch that differs just in blending sends just the blend switch. Forced bits apply to
        // the first batch alone, as the device is up to date after it.
        uint32_t changed = (b.state ^ previous) | forced;
        uint32_t changedSecond = b.second ^ previousSecond;
        forced = 0;
        if (changed & kScissorBit) DeviceScissorEnable((b.state & kScissorBit) != 0);
        if (changed & kBlendBit) DeviceBlendEnable((b.state & kBlendBit) != 0);
        if (changed & kBlendFactorMask) DeviceBlendFunc(SourceFactorOf(b.state), DestinationFactorOf(b.state));
        if (changed & kProgramMask) {
            DeviceProgram(ProgramOf(b.state), b.second);
            // These are sent again for the new program. The selection colour already went with
            // DeviceProgram, hence the else branch.
            changed |= kToneMask | kTextureMask | kProjectionMask;
            // The texel scale is a value of each program: the new one needs it whatever the size.
            lastWidth = lastHeight = -1;
        } else if (changedSecond & kSelectionMask) {
            DeviceSelectionColor(b.second);
        }
        if (changed & kToneMask) DeviceTone(ToneOf(b.state));
        if (changed & kProjectionMask) DeviceProjection(m_projections[ProjectionOf(b.state)]);
        if (changed & kTextureMask) {
            const int slot = SlotOf(b.state);
            const SRenderSlot& s = m_slots[slot];
            DeviceTexture(slot, FilterOverrideOf(b.state), s.width != lastWidth || s.height != lastHeight);
            lastWidth = s.width;
            lastHeight = s.height;
            m_nDeviceSlot = slot;
        }
        // State is sent even while quiet, so the remembered state still matches the device when
        // drawing resumes.
        if (!m_bQuiet) {
            if (b.count < 0) DeviceClear();
            else DeviceDraw(PrimitiveOf(b.state), b.first, b.count);
        }
        previous = b.state;
        previousSecond = b.second;
    }
    m_nPrevState = previous;
    m_nPrevSecond = previousSecond;
    m_nForced = 0;

    // An open primitive survives the flush at the front of the array.
    const int open = m_nVertices - m_nPrimitiveStart;
    // memmove, because the old and new places can overlap.
    if (open > 0 && m_nPrimitiveStart > 0)
        std::memmove(m_pVertices.get(), m_pVertices.get() + m_nPrimitiveStart, sizeof(SRenderVertex) * size_t(open));
    m_nVertices = open;
    m_nPrimitiveStart = 0;
    m_nBatches = 0;
    m_nMark = 0;
    // Inside an open run the bits must stay, since End still needs the primitive type.
    if (!m_bPrimitiveOpen) m_nState &= ~kPrimitiveMask;
}
