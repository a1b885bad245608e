/*
 * Draws one frame of a cell animation, by decoding palette indices into caller memory or the
 * scratch texture or, for version 2 layouts, by drawing pieces from texture pages. A draw first
 * locks a frame: the resource is demanded, the stored sequence and frame numbers are brought into
 * range, and the frame pointer is kept until the draw clears it. Decoded colours come from the
 * global g_resolvedPalette, so the palette must be resolved after any other image has used it and
 * before decoding. RenderWithFlags joins these steps, reusing recently decoded frames before it
 * draws the scratch block as a blended quad.
 */
#include "media/image/cell_image.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "core/app/hollin.h"
#include "core/types/rectangle.h"
#include "media/image/cell_frame_decoder.h"
#include "media/video/display_mode.h"
#include "media/image/draw_flags.h"
#include "media/video/draw_primitives.h"
#include "media/image/mosaic_image.h"
#include "media/video/polygon.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "resources/image/cell_animation.h"
#include "media/image/resource_texture_page.h"

namespace {

int ScratchFilter(uint32_t flags) { return (flags & kDrawNearest) ? kRenderNearest : kRenderLinear; }

// Only -1 means opaque; other values are clamped, so -2 gives 0 and 300 gives 255.
int AlphaOf(int alpha) { return alpha == -1 ? 255 : std::clamp(alpha, 0, 255); }

// Right and bottom edges are exclusive: a rectangle ending at 10 does not overlap one starting at
// 10.
bool Overlaps(const CRectangle& a, const CRectangle& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CCellImage::CCellImage() = default;

CCellImage::CCellImage(const CResourceName& name) { m_animation.SetName(name); }

CCellImage::~CCellImage() = default;

CCellAnimation* CCellImage::GetAnimation(bool alreadyDemanded) const {
    CResource* resource = m_animation.GetResource();
    if (!resource) return nullptr;
    // With alreadyDemanded the parsed flag is only checked and no load is started, so an unparsed
    // resource gives null.
    if (alreadyDemanded ? !resource->m_bParsed : !resource->Demand()) return nullptr;
    // A resource of another type also ends as null here, so callers need only one test.
    return dynamic_cast<CCellAnimation*>(resource);
}

// ---- palette ----

void CCellImage::SetPalette(CColorPalette& palette) {
    m_palette.Share(palette);
    // The flag stops UseResourcePalette from replacing this table at the next draw.
    m_bCustomPalette = 1;
}

void CCellImage::SetPaletteColors(uint8_t* table, int count, int16_t kind) {
    if (table) {
        m_palette.SetTable(table, count, kind);
        m_bCustomPalette = 1;
    } else {
        m_palette.SetTable(nullptr, 0, kPaletteBorrowed);
        m_bCustomPalette = 0;
    }
}

bool CCellImage::UseResourcePalette(const CCellAnimation* animation) {
    if (m_bCustomPalette) return true;
    if (!animation || !animation->GetPalette()) return false;
    // The table belongs to the resource, so the palette is pointed at it again on each call
    // instead of relying on a pointer from an earlier load.
    m_palette.SetTable(animation->GetPalette(), kPaletteSize, kPaletteBorrowed);
    return true;
}

void CCellImage::ApplyPalette(uint32_t flags) {
    const CCellAnimation* animation = GetAnimation();
    // Version 2 frames are drawn from texture pages without g_resolvedPalette, so the global is
    // left as it was.
    if (animation && animation->Layout().Version() == 2) return;
    if (UseResourcePalette(animation)) m_palette.Resolve(g_resolvedPalette, flags, *this, 255);
}

// ---- sequences and frames ----

int CCellImage::GetSequenceCount() {
    const CCellAnimation* animation = GetAnimation();
    return animation ? animation->Layout().CycleCount() : 0;
}

int CCellImage::GetSequenceFrameCount(int sequence) {
    const CCellAnimation* animation = GetAnimation();
    const SCellCycle* cycle = animation ? animation->Layout().GetCycle(sequence) : nullptr;
    // Only the low byte is reported, so a count of 300 reads as 44; the locking rule works with
    // the full count.
    return cycle ? (cycle->m_nFrameCount & 0xFF) : 0;
}

// Tests the stored number without normalising it. With 10 frames only 9 is last, and a number
// already stepped past the end, such as 10, is not. A sequence with no frames counts as being at
// its last.
bool CCellImage::IsLastFrame() {
    const CCellAnimation* animation = GetAnimation();
    const SCellCycle* cycle = animation ? animation->Layout().GetCycle(m_nSequence) : nullptr;
    return cycle && (cycle->m_nFrameCount == 0 || cycle->m_nFrameCount == m_nFrame + 1);
}

bool CCellImage::IsFrameInSequence() {
    const CCellAnimation* animation = GetAnimation();
    const SCellCycle* cycle = animation ? animation->Layout().GetCycle(m_nSequence) : nullptr;
    // With 10 frames, 9 passes and 10 does not; a sequence with no frames accepts whatever number
    // is stored.
    return cycle && (cycle->m_nFrameCount == 0 || m_nFrame <= cycle->m_nFrameCount - 1);
}

// Maps the stored numbers to a frame without changing them. An out-of-range sequence becomes 0.
// With 10 frames, frame 12 becomes 2 when looping and 9 when not.
void CCellImage::NormalizedNumbers(const CCellAnimation& animation, int& sequence, int& frame) const {
    const CCellAnimationLayout& layout = animation.Layout();
    sequence = m_nSequence < layout.CycleCount() ? m_nSequence : 0;
    const SCellCycle* cycle = layout.GetCycle(sequence);
    const int n = cycle ? cycle->m_nFrameCount : 0;
    frame = m_nFrame;
    if (frame >= n) {
        // The n <= 0 test keeps an empty sequence from reaching the modulo, which would divide by
        // zero.
        if (m_bLoop) frame = n <= 0 ? 0 : frame % n;
        else frame = std::max(0, n - 1);
    } else if (frame < 0) {
        if (m_bLoop && n > 0) {
            // The remainder of a negative number is zero or negative in C++, so n is added: with 8
            // frames, -1 gives 7 and -9 gives 7. An exact multiple such as -8 gives 8, which the
            // next line turns into 0.
            frame = n + frame % n;
            if (frame == n) frame = 0;
        } else {
            frame = 0;
        }
    }
}

bool CCellImage::LockFrame() {
    // Cleared first, so a failed lock leaves no earlier frame behind.
    m_pLockedFrame = nullptr;
    const CCellAnimation* animation = GetAnimation();
    if (!animation) return false;
    int sequence = 0, frame = 0;
    NormalizedNumbers(*animation, sequence, frame);
    // The normalised numbers are written back, so NextFrame may count past the end and the next
    // lock brings the counter into range. The size and centre queries work on local copies and
    // leave the counter alone.
    m_nSequence = uint16_t(sequence);
    m_nFrame = int16_t(frame);
    m_pLockedFrame = animation->GetFrame(sequence, frame);
    return m_pLockedFrame != nullptr;
}

// A non-null result guarantees that m_pLockedFrame is set, which is why callers dereference it
// without a test. Nested draw calls find the lock their caller took and so stay on the same frame.
CCellAnimation* CCellImage::EnsureLocked() {
    CCellAnimation* animation = GetAnimation();
    if (!animation) {
        m_pLockedFrame = nullptr;
        return nullptr;
    }
    // A lock taken before the resource was released or renamed is not this animation's frame.
    if (m_pLockedFrame && animation->Layout().OwnsFrame(m_pLockedFrame)) return animation;
    return LockFrame() ? animation : nullptr;
}

bool CCellImage::LockedSource(const CCellAnimation& animation, SCellFrameSource& source) const {
    return m_pLockedFrame && source.From(animation, *m_pLockedFrame);
}

// ---- frame geometry ----

bool CCellImage::GetFrameSize(int& width, int& height, bool alreadyDemanded) {
    // The outputs are zeroed before anything can fail, so a caller that ignores the result reads
    // an empty size.
    width = height = 0;
    const CCellAnimation* animation = GetAnimation(alreadyDemanded);
    if (!animation) return false;
    int sequence = 0, frame = 0;
    NormalizedNumbers(*animation, sequence, frame);
    const SCellFrame* f = animation->GetFrame(sequence, frame);
    if (!f) return false;
    width = f->m_nWidth;
    height = f->m_nHeight;
    return true;
}

bool CCellImage::GetFrameCenter(int& x, int& y, bool alreadyDemanded) {
    x = y = 0;
    const CCellAnimation* animation = GetAnimation(alreadyDemanded);
    if (!animation) return false;
    int sequence = 0, frame = 0;
    NormalizedNumbers(*animation, sequence, frame);
    const SCellFrame* f = animation->GetFrame(sequence, frame);
    if (!f) return false;
    x = f->m_nCenterX;
    y = f->m_nCenterY;
    return true;
}

bool CCellImage::IsOpaqueAt(int x, int y) {
    const CCellAnimation* animation = GetAnimation();
    if (!animation) return false;
    int sequence = 0, frame = 0;
    NormalizedNumbers(*animation, sequence, frame);
    const SCellFrame* f = animation->GetFrame(sequence, frame);
    SCellFrameSource source;
    if (!f || !source.From(*animation, *f)) return false;
    // Moves from centre-relative to frame coordinates: with the centre at (10, 20), the point
    // (-10, -20) is column 0, row 0.
    const int column = x + f->m_nCenterX, row = y + f->m_nCenterY;
    if (column < 0 || row < 0 || column >= source.m_nWidth || row >= source.m_nHeight) return false;
    // The whole frame is expanded, one byte per pixel with rows packed at the frame's width, to
    // read a single index. The cost of each call therefore grows with the frame's area.
    std::vector<uint8_t> pixels(size_t(source.m_nWidth) * size_t(source.m_nHeight));
    ExpandCellFrame(source, pixels.data());
    return pixels[size_t(row) * size_t(source.m_nWidth) + size_t(column)] != source.m_nTransparent;
}

bool CCellImage::GetFrameSizeAt(int sequence, int frame, int& width, int& height, bool alreadyDemanded) {
    width = height = 0;
    const CCellAnimation* animation = GetAnimation(alreadyDemanded);
    if (!animation) return false;
    // Frame -1 overrides the sequence as well: (3, -1) measures the current frame of the current
    // sequence, not one of sequence 3.
    if (frame == -1) {
        sequence = m_nSequence;
        frame = m_nFrame;
    } else if (sequence == -1) {
        sequence = m_nSequence;
    }
    const SCellFrame* f = animation->GetFrame(sequence, frame);
    if (!f) return false;
    width = f->m_nWidth;
    height = f->m_nHeight;
    return true;
}

bool CCellImage::GetFrameRect(int x, int y, const CRectangle& clip, CRectangle& out, bool enlarge) {
    out = CRectangle();
    // Locks afresh instead of keeping an earlier lock, so a sequence or frame number changed since
    // then takes effect.
    if (!LockFrame()) return false;
    const SCellFrame& f = *m_pLockedFrame;
    out.left = x - f.m_nCenterX;
    out.top = y - f.m_nCenterY;
    out.right = out.left + f.m_nWidth;
    out.bottom = out.top + f.m_nHeight;
    if (enlarge) {
        // The minimum is measured from the centre point, not from the frame's left edge: at x =
        // 100 the right side is at least 116.
        out.right = std::max(out.right, x + 16);
        out.bottom = std::max(out.bottom, y + 16);
    }
    // A frame wholly outside the clip gives an inverted rectangle and still returns true: 10..20
    // cut by 30..40 becomes left 30, right 20. Callers must check for left >= right or top >=
    // bottom.
    out.left = std::max(out.left, clip.left);
    out.top = std::max(out.top, clip.top);
    out.right = std::min(out.right, clip.right);
    out.bottom = std::min(out.bottom, clip.bottom);
    return true;
}

// ---- decoding ----

bool CCellImage::BlitFrame(uint8_t* pixels, int pitch, const CPosition& point, const CRectangle& clip,
                           uint32_t flags, const CPosition& sourceOffset, bool maskMode) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation) return false;
    SCellFrameSource source;
    const bool ok = LockedSource(*animation, source);
    // The palette is used as it stands; resolving it is the caller's part.
    if (ok) DecodeCellFrame(source, {pixels, pitch, point.x, point.y, clip, sourceOffset}, flags, maskMode,
                            g_resolvedPalette);
    // The lock goes on success and failure alike, so a caller that needs the frame's size or
    // centre must read it before this call.
    ClearLock();
    return ok;
}

bool CCellImage::RenderAt(uint8_t* pixels, int pitch, int x, int y, const CRectangle& clip, uint32_t flags,
                          const CPosition& sourceOffset) {
    if (!EnsureLocked()) return false;
    // Worked out before BlitFrame, which clears the lock these centres are read through.
    const CPosition topLeft{x - m_pLockedFrame->m_nCenterX, y - m_pLockedFrame->m_nCenterY};
    const bool ok = BlitFrame(pixels, pitch, topLeft, clip, flags, sourceOffset, false);
    ClearLock();
    return ok;
}

// ---- drawing ----

bool CCellImage::Render(int x, int y, const CRectangle& destination, CPolygon* polygons, int polygonCount,
                        uint32_t flags, int alpha) {
    return RenderInRect(x, y, destination, polygons, polygonCount, flags | kDrawTransparentKey | kDrawBorder, alpha);
}

bool CCellImage::RenderInRect(int x, int y, const CRectangle& rect, CPolygon* polygons, int polygonCount,
                              uint32_t flags, int alpha) {
    // Using one rectangle for destination and clip means a stretched draw trims no texels.
    return RenderWithFlags(x, y, rect, rect, polygons, polygonCount, flags | kDrawTransparentKey | kDrawBorder,
                           alpha);
}

namespace {

// Frames RenderWithFlags decoded lately. A parse serial is never given twice, so an entry cannot
// be mistaken for a frame of a later load; entries beyond the byte budget are dropped oldest first.
struct SDecodedCell {
    // Serial, frame, flags, size and palette are the key. The frame pointer is only compared,
    // never dereferenced, so an entry may outlive the animation it came from.
    uint32_t serial = 0;
    const SCellFrame* frame = nullptr;
    uint32_t flags = 0;
    int width = 0, height = 0;
    // The pixels are stored with their colours already applied, so a change of alpha or of a
    // single palette entry must miss.
    uint32_t palette[kPaletteSize] = {};
    std::vector<uint32_t> pixels;
};

constexpr size_t kDecodedCellEntries = 128;
// The budget of 16 MiB counts pixel data only, not the palettes held in the entries.
constexpr size_t kDecodedCellBytes = size_t(16) << 20;

std::deque<SDecodedCell>& DecodedCells() {
    static std::deque<SDecodedCell> cells;
    return cells;
}

}  // namespace

bool CCellImage::DecodeForRender(uint8_t* block, int pitch, const CCellAnimation& animation, int w, int h,
                                 int border, uint32_t flags) {
    // Kept in a local because BlitFrame clears the lock before the new entry is filled in. The
    // caller must have locked the frame and resolved g_resolvedPalette already.
    const SCellFrame* frame = m_pLockedFrame;
    // The block with its border: the frame lies inside it where the border flag puts it.
    const int bw = w + border, bh = h + border;
    const size_t row = size_t(bw) * 4;
    std::deque<SDecodedCell>& cells = DecodedCells();
    for (const SDecodedCell& c : cells) {
        // The cheap fields are compared first, so the palette is compared only when all of them
        // match.
        if (c.serial != animation.ParseSerial() || c.frame != frame || c.flags != flags || c.width != bw ||
            c.height != bh || std::memcmp(c.palette, g_resolvedPalette, sizeof c.palette) != 0)
            continue;
        // Copied row by row because the block's pitch is its own and may differ from the packed
        // rows of the entry.
        for (int y = 0; y < bh; ++y) std::memcpy(block + ptrdiff_t(y) * pitch, &c.pixels[size_t(y) * size_t(bw)], row);
        return true;
    }
    if (!BlitFrame(block, pitch, CPosition{0, 0}, CRectangle{0, 0, w, h}, flags, CPosition{0, 0}, false)) return false;
    const size_t bytes = row * size_t(bh);
    // A block over 4 MiB is drawn but not kept, so one frame cannot push out most of the others. A
    // 1024 x 1024 frame is exactly 4 MiB and is kept; with its border it is 1026 x 1026 and is
    // not.
    if (bytes > kDecodedCellBytes / 4) return true;
    size_t held = bytes;
    for (const SDecodedCell& c : cells) held += c.pixels.size() * 4;
    // held already includes the new block, so room is made before it is added. The loop always
    // ends within the budget, since the new block alone is at most a quarter of it.
    while (!cells.empty() && (cells.size() >= kDecodedCellEntries || held > kDecodedCellBytes)) {
        held -= cells.front().pixels.size() * 4;
        cells.pop_front();
    }
    SDecodedCell& c = cells.emplace_back();
    c.serial = animation.ParseSerial();
    c.frame = frame;
    c.flags = flags;
    c.width = bw;
    c.height = bh;
    std::memcpy(c.palette, g_resolvedPalette, sizeof c.palette);
    c.pixels.resize(size_t(bw) * size_t(bh));
    for (int y = 0; y < bh; ++y) std::memcpy(&c.pixels[size_t(y) * size_t(bw)], block + ptrdiff_t(y) * pitch, row);
    return true;
}

bool CCellImage::RenderWithFlags(int x, int y, const CRectangle& destination, const CRectangle& clip,
                                 CPolygon* polygons, int polygonCount, uint32_t flags, int alpha) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation) return false;
    // A copy, because decoding may clear the lock while the size is still needed below.
    const SCellFrame frame = *m_pLockedFrame;
    const int w = frame.m_nWidth, h = frame.m_nHeight;
    // An empty frame counts as drawn, so callers do not take it for a failure.
    if (w == 0 || h == 0) {
        ClearLock();
        return true;
    }
    const int left = x - frame.m_nCenterX, top = y - frame.m_nCenterY;
    // Leaves before the size limit and the palette work, which matter only to the scratch path.
    // The centre is already subtracted, as that method expects a top-left corner.
    if (animation->Layout().Version() == 2) return DrawFromTexturePages(left, top, destination, clip, flags, alpha);
    if (w > kMaxFrameSize || h > kMaxFrameSize) {
        ClearLock();
        return false;
    }

    // The alpha goes into the palette entries, so the quad itself can later be drawn in plain
    // white.
    if (UseResourcePalette(animation)) m_palette.Resolve(g_resolvedPalette, flags, *this, AlphaOf(alpha));
    // Must follow Resolve, which would write the shadow entry again. Zero has no alpha, so the
    // shadow disappears.
    if (!m_bShadow) g_resolvedPalette[kShadowIndex] = 0;
    // Entries 0 and 1 keep their colours; the rest turn red. Locking has already normalised
    // m_nFrame, so a looping image that wrapped round to 0 qualifies too.
    if (g_pHollin && g_pHollin->m_bFirstFrameOutline && m_nFrame == 0)
        std::fill(g_resolvedPalette + 2, g_resolvedPalette + kPaletteSize, g_imageDisplay.Pack(255, 0, 0));

    const int border = (flags & kDrawBorder) ? 2 : 0;
    uint8_t* block = RenderAllocScratch(w + border, h + border, ScratchFilter(flags));
    if (!block) {
        ClearLock();
        return false;
    }
    const int pitch = RenderGetScratchPitch();
    // The cached copy is taken inside this call, before the polygons below change the block, so
    // their fading never reaches a later draw.
    DecodeForRender(block, pitch, *animation, w, h, border, flags | kDrawClearTransparent);
    // Pixels under the caller's polygons keep half their alpha.
    for (int i = 0; polygons && i < polygonCount; ++i)
        polygons[i].FillSimple(block, pitch, CRectangle{0, 0, w + border, h + border}, 0, 0, CPosition{left, top});

    // With kDrawIntoScratch the work stops at the filled block, and no quad is drawn.
    if (!(flags & kDrawIntoScratch)) {
        RenderEnable(kRenderTexture2D);
        if (!(flags & kDrawKeepColor)) RenderSetColor(0xFFFFFFFFu);
        DrawScreenTextureQuad(left, top, CRectangle{0, 0, w, h}, w, h, destination, clip, flags);
    }
    ClearLock();
    return true;
}

bool CCellImage::DrawLockedFrame(int x, int y, const CRectangle& clip, uint32_t flags, int transparency,
                                 bool reusePalette) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation) return false;
    if (!reusePalette) {
        // transparency runs opposite to alpha: 0 gives 255, 55 gives 200, and -1 also means
        // opaque.
        if (UseResourcePalette(animation))
            m_palette.Resolve(g_resolvedPalette, flags, *this, transparency == -1 ? 255 : 255 - transparency);
        if (!m_bShadow) g_resolvedPalette[kShadowIndex] = 0;
    }
    // reusePalette is also passed on as the decoder's mask mode, so the two cannot be chosen
    // separately here.
    return DrawThroughScreenTexture(x, y, clip, CRectangle{0, 0, g_nLogicalWidth, g_nLogicalHeight}, flags,
                                    reusePalette);
}

bool CCellImage::DrawThroughScreenTexture(int x, int y, const CRectangle& clip, const CRectangle& screen,
                                          uint32_t flags, bool maskMode) {
    if (!EnsureLocked()) return false;
    const CPosition topLeft{x - m_pLockedFrame->m_nCenterX, y - m_pLockedFrame->m_nCenterY};
    const int filter = ScratchFilter(flags);
    // A size of 0 x 0 asks for the area already reserved, not a new block.
    uint8_t* area = RenderAllocScratch(0, 0, filter);
    if (!area) {
        ClearLock();
        return false;
    }
    // The display reserved an area of the clip rectangle's size: the frame stays inside it, inside
    // the screen and inside the scratch texture, with room for the border when there is one.
    const SScratchTexture& scratch = RenderActiveBackend().Scratch(filter == kRenderLinear ? 1 : 0);
    // Bounds are relative to the reserved area, so clip supplies only its size. With a clip 200
    // wide and an area starting at 900 in a texture 1024 wide, the right bound is 124, or 122 with
    // a border.
    CRectangle bounds;
    bounds.left = std::max(screen.left, 0);
    bounds.top = std::max(screen.top, 0);
    bounds.right = std::min({screen.right, clip.right - clip.left, scratch.width - scratch.areaX});
    bounds.bottom = std::min({screen.bottom, clip.bottom - clip.top, scratch.height - scratch.areaY});
    if (flags & kDrawBorder) {
        bounds.right -= 2;
        bounds.bottom -= 2;
    }
    // The pixels stay in the scratch area; this method draws no quad.
    const bool ok = BlitFrame(area, RenderGetScratchPitch(), topLeft, bounds, flags, CPosition{0, 0}, maskMode);
    if (!(flags & kDrawKeepColor)) RenderSetColor(0xFFFFFFFFu);
    ClearLock();
    return ok;
}

bool CCellImage::DrawFromTexturePages(int x, int y, const CRectangle& destination, const CRectangle& clip,
                                      uint32_t flags, int alpha) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation || animation->Layout().Version() != 2) {
        ClearLock();
        return false;
    }
    const SCellFrame frame = *m_pLockedFrame;
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // The tint fills the low 24 bits and alpha the top byte: tint 0x336699 with alpha 128 gives
    // 0x80336699.
    RenderSetColor((m_nTint & 0x00FFFFFFu) | (uint32_t(AlphaOf(alpha)) << 24));
    if (flags & kDrawPageMultiply) RenderBlendFunc(kBlendDstColor, kBlendOneMinusSrcAlpha);
    // Greyscale wins when both flags are set.
    RenderSetDrawMode((flags & kDrawGreyscale) ? 1 : (flags & kDrawSepia) ? 2 : 0);

    // The scale comes from the clip rectangle: a clip 200 wide over a frame 100 wide gives 2.0. A
    // zero dimension uses 1.0 to avoid dividing by zero.
    const float scaleX = frame.m_nWidth ? float(clip.right - clip.left) / float(frame.m_nWidth) : 1.0f;
    const float scaleY = frame.m_nHeight ? float(clip.bottom - clip.top) / float(frame.m_nHeight) : 1.0f;
    const CCellAnimationLayout& layout = animation->Layout();
    for (uint32_t i = 0; i < frame.PieceCount(); ++i) {
        STexturePiece piece;
        // A piece that cannot be read is skipped and the rest of the frame is still drawn.
        if (!layout.GetPiece(frame.FirstPiece() + i, piece)) continue;
        DrawTexturePagePiece(piece, x, y, (flags & kDrawStretch) != 0, scaleX, scaleY, destination);
    }
    // The draw mode is renderer state, so without this reset later draws would stay grey or sepia.
    RenderSetDrawMode(0);
    ClearLock();
    return true;
}

// ---- the scratch block as a quad ----

void DrawScreenTextureQuad(int x, int y, const CRectangle& source, int width, int height,
                           const CRectangle& destination, const CRectangle& clip, uint32_t flags) {
    // Returns before any render state is touched.
    if (!Overlaps(CRectangle{x, y, x + width, y + height}, destination)) return;
    RenderEnable(kRenderBlend);
    switch (flags & (kDrawScreenBlend | kDrawBrightenBlend)) {
    case 0: RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha); break;
    case kDrawScreenBlend: RenderBlendFunc(kBlendOneMinusDstColor, kBlendOne); break;
    case kDrawBrightenBlend: RenderBlendFunc(kBlendDstColor, kBlendOne); break;
    default: RenderBlendFunc(kBlendSrcColor, kBlendOne); break;
    }
    // Comes after the switch so that multiply replaces whichever blend was chosen there.
    if (flags & kDrawMultiplyBlend) RenderBlendFunc(kBlendDstColor, kBlendOneMinusSrcAlpha);
    if (flags & kDrawStretch) {
        const int clipHeight = clip.bottom - clip.top;
        if (clipHeight != 0) {
            // The share of the clip's height that the destination has lost. If the clip is 100
            // high and the destination keeps the lower 75, o is 0.25, and a source 40 high starts
            // 10 texels down.
            const float o = 1.0f - float(destination.bottom - destination.top) / float(clipHeight);
            CRectangle texels = source;
            if (destination.top != clip.top) texels.top += int(o * float(source.bottom));
            if (destination.bottom != clip.bottom) texels.bottom -= int(o * float(source.bottom));
            if (destination.left != clip.left) texels.left += int(o * float(source.right));
            if (destination.right != clip.right) texels.right -= int(o * float(source.right));
            // Shifts the whole rectangle by one texel, past the border's first row and column.
            if (flags & kDrawBorder) {
                ++texels.left;
                ++texels.top;
                ++texels.right;
                ++texels.bottom;
            }
            DrawTexturedQuad(destination, texels);
        }
    } else {
        BlitTexturedRectFlags(x, y, width, height, destination, CPosition{source.left, source.top}, flags, 0, 0);
    }
    RenderDisable(kRenderBlend);
}

void DrawScreenTextureQuadAt(int x, int y, const CRectangle& source, int width, int height, const CRectangle& rect,
                             uint32_t flags) {
    // One rectangle for both makes the trimmed share 0, so stretching uses the full source.
    DrawScreenTextureQuad(x, y, source, width, height, rect, rect, flags);
}
