/*
 * Holds the images of a creature drawn in several parts and moves, measures, draws and colours
 * those parts together. CPartBlock keeps all sets in one array; Set hands out the first image of a
 * set, and the free functions walk on from it for the number of parts they are given. They do
 * nothing on a null set, so the result of Set can be passed on unchecked. The colour functions
 * take a list of images instead and act on single colour ranges or, without false colour, on the
 * whole image.
 */
#include "animation/multi_part_images.h"

#include <algorithm>
#include <new>

#include "animation/character_animation_common.h"
#include "animation/monster_animation_render.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/resource_bitmap.h"
#include "world/view/velmora.h"

namespace multipart {

CPartBlock::CPartBlock() = default;
// Deleting the image array needs CCellImage to be a complete type, as it is here.
CPartBlock::~CPartBlock() = default;

// Works once: after a success further calls are ignored, even with other sizes. If the allocation
// fails the counts stay as they were and a later call may try again.
void CPartBlock::Make(int sets, int parts) {
    if (m_images != nullptr || sets < 1 || parts < 1) return;
    m_images.reset(new (std::nothrow) CCellImage[size_t(sets) * size_t(parts)]);
    if (m_images == nullptr) return;
    m_nSets = sets;
    m_nParts = parts;
    m_pointers.reserve(size_t(sets) * size_t(parts));
    // The same order as the array, set by set: with 3 parts, image 1 of set 2 is entry 7.
    for (size_t i = 0; i < size_t(sets) * size_t(parts); ++i) m_pointers.push_back(&m_images[i]);
}

// With 3 parts, set 2 starts at image 6. Null for an index out of range or before Make has
// succeeded.
CCellImage* CPartBlock::Set(int k) const {
    if (m_images == nullptr || k < 0 || k >= m_nSets) return nullptr;
    return &m_images[size_t(k) * size_t(m_nParts)];
}

// True only for the first image of a set; a pointer to a later part doesn't count.
bool CPartBlock::IsSet(const CCellImage* set) const {
    for (int k = 0; k < m_nSets; ++k)
        if (set == Set(k)) return true;
    return false;
}

// The count isn't checked against the block, so parts must not exceed what the set holds.
void SetCycle(CCellImage* set, int parts, int cycle, int frame) {
    if (set == nullptr) return;
    for (int i = 0; i < parts; ++i) {
        set[i].SetSequence(cycle);
        set[i].SetFrame(frame);
    }
}

void SetFrame(CCellImage* set, int parts, int frame) {
    if (set == nullptr) return;
    for (int i = 0; i < parts; ++i) set[i].SetFrame(frame);
}

void NextFrame(CCellImage* set, int parts) {
    if (set == nullptr) return;
    for (int i = 0; i < parts; ++i) set[i].NextFrame();
}

void PreviousFrame(CCellImage* set, int parts) {
    if (set == nullptr) return;
    for (int i = 0; i < parts; ++i) set[i].SetFrame(set[i].GetFrame() - 1);
}

// Part 0 speaks for the set, as the functions above step all parts alike.
int FrameOf(const CCellImage* set) { return set != nullptr ? set->GetFrame() : 0; }

// Needs two passes, because the shared centre must be final before any part is measured from it.
// Centres (10,20) and (16,12) give (16,20); frames 30x40 and 20x30 then reach 36 and 20 to the
// right, 40 and 38 down, so the extent is 36x40 and firstHeight 40.
void FrameExtent(CCellImage* set, int parts, CRectangle& rect, CPosition& centre, int32_t& firstHeight) {
    rect = CRectangle{};
    centre = CPosition{};
    firstHeight = 0;
    if (set == nullptr || parts < 1) return;
    for (int i = 0; i < parts; ++i) {
        int x = 0, y = 0;
        set[i].GetFrameCenter(x, y);
        centre.x = std::max(centre.x, x);
        centre.y = std::max(centre.y, y);
    }
    // Each part's frame measured from the shared centre.
    for (int i = 0; i < parts; ++i) {
        int w = 0, h = 0, x = 0, y = 0;
        set[i].GetFrameSize(w, h, true);
        set[i].GetFrameCenter(x, y, true);
        if (i == 0) firstHeight = h;
        rect.right = std::max(rect.right, w + centre.x - x);
        rect.bottom = std::max(rect.bottom, h + centre.y - y);
    }
}

// Returns how many parts were drawn to the end; skipped ones don't count, so 0 means nothing was
// shown.
int DrawParts(CVelmora& view, CCellImage* set, int parts, const CPosition& point, int32_t seeThrough,
              int32_t reportRect, int32_t height, const SPartDraw& how) {
    if (set == nullptr) return 0;
    int drawn = 0;
    // Height is already added here, whereas DrawCellClipped below takes the bare point and the
    // height separately.
    const CPosition drawAt{point.x, point.y + height};
    for (int i = 0; i < parts; ++i) {
        CCellImage& image = set[i];
        int w = 0, h = 0, cx = 0, cy = 0;
        // A part whose cells are missing leaves the others drawn.
        if (!image.GetFrameSize(w, h) || !image.GetFrameCenter(cx, cy) || w <= 0 || h <= 0) continue;
        const CRectangle frame{0, 0, w, h};
        const CPosition centre{cx, cy};
        CRectangle bounds;
        monsterrender::BoundingRect(bounds, point, centre, height, w, h, how.mirrored);
        if (how.skipUnseen) {
            CRectangle seen;
            if (!seen.IntersectRect(bounds, view.GetVisibleWorldRect()) || seen.IsEmpty()) continue;
        }
        if (how.palette != nullptr)
            if (CResourceBitmap* bitmap = how.palette->GetBitmap())
                image.SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
        // Must be a named object: it lasts until the end of this pass, so it spans the drawing
        // calls below.
        const monsterrender::STintScope tint(&image, how.tint, how.tinted);
        if (!view.BeginCellDraw(frame, how.flags, drawAt, centre)) continue;
        if (!view.SetDrawClip(frame, how.flags)) continue;
        view.DrawCell(image, cx, cy, how.flags, how.alpha);
        // Takes the height back out of the bounds, because the call is given it as its own
        // argument.
        CRectangle walls = bounds;
        walls.top -= height;
        walls.bottom -= height;
        view.DrawCellClipped(point.x, point.y, height, centre, walls, seeThrough, how.flags);
        CRectangle reported = frame;
        if (reportRect) view.EndCellDraw(how.flags, &reported, CPosition{cx + drawAt.x, cy + drawAt.y});
        else view.EndCellDraw(how.flags, nullptr, CPosition{});
        // The whole frame, no inset: the parts meet edge to edge.
        view.DrawImage(bounds.left, bounds.top, w, h, how.flags);
        ++drawn;
    }
    return drawn;
}

// Codes with any of the upper four bits set are ignored: 0x13 does nothing, 0x03 clears range 3,
// or the whole image without false colour.
void ClearColorEffect(std::span<CCellImage* const> images, bool falseColor, uint8_t code) {
    if ((code & 0xF0) != 0) return;
    if (falseColor) monsterrender::ClearRange(images, code & 0x0F);
    else monsterrender::ClearWhole(images);
}

void ClearAllColorEffects(std::span<CCellImage* const> images, bool falseColor) {
    if (!falseColor) {
        monsterrender::ClearWhole(images);
        return;
    }
    for (int range = 0; range < kRangeCount; ++range) monsterrender::ClearRange(images, range);
}

// The same code rule as for clearing. Without false colour the range number is lost and the effect
// covers the whole image.
void SetColorEffect(std::span<CCellImage* const> images, bool falseColor, uint8_t kind, uint8_t code, uint32_t color,
                    uint8_t amount) {
    if ((code & 0xF0) != 0) return;
    if (falseColor) monsterrender::SetRangeEffect(images, kind, code & 0x0F, color, amount);
    else monsterrender::SetWholeEffect(images, kind, color, amount);
}

void SetColorEffectAll(std::span<CCellImage* const> images, bool falseColor, uint8_t kind, uint32_t color,
                       uint8_t amount) {
    if (!falseColor) {
        monsterrender::SetWholeEffect(images, kind, color, amount);
        return;
    }
    for (int range = 0; range < kRangeCount; ++range) monsterrender::SetRangeEffect(images, kind, range, color, amount);
}

// The code is compared whole, not masked. Without false colour or the gradient bitmap the palette
// stays unchanged.
void SetColorRange(CColorPalette& palette, bool falseColor, uint8_t code, uint8_t row) {
    CResourceBitmap* gradient = characteranimation::GradientBitmap();
    if (!falseColor || code >= kRangeCount || gradient == nullptr) return;
    palette.SetRange(code, row, *gradient);
}

// Relies on the checks in SetColorRange, so without false colour it changes nothing.
void SetColorRangeAll(CColorPalette& palette, bool falseColor, uint8_t row) {
    for (int range = 0; range < kRangeCount; ++range) SetColorRange(palette, falseColor, uint8_t(range), row);
}

}  // namespace multipart
