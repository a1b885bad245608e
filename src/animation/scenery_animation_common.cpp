/*
 * Recolours, tints and draws the one or two images of a scenery creature, and picks the cycle
 * group and first frame of a sequence. The colour operations take an SColoredImages and split on
 * its false-colour flag: with it they work range by range, without it on the whole image.
 * RenderImage draws one image through the view, blending the caller's tint in only for that draw.
 * ChooseGroup answers with a start rule that ApplyFrameStart carries out, once the image has its
 * new sequence. No state is kept here; it lives in the images, palette and animation passed in.
 */
#include "animation/scenery_animation_common.h"

#include <algorithm>

#include "animation/character_animation_common.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "media/image/resource_bitmap.h"
#include "media/video/render.h"
#include "world/view/velmora.h"

namespace sceneryanimation {

namespace {

// The high four bits of a range code. A code with any of them set, such as 0x13, is ignored.
constexpr uint8_t kPartMask = 0xF0;
// White is the neutral tint: CombineTint with 255 in a channel leaves the other value as it was.
constexpr uint32_t kNoTint = 0xFFFFFF;

// Null images are skipped here, so the operations below need no test for a type without an east
// image.
template <typename F>
void ForEachImage(const SColoredImages& images, F f) {
    if (images.m_pBody != nullptr) f(*images.m_pBody);
    if (images.m_pEast != nullptr) f(*images.m_pEast);
}

}  // namespace

// colors is read at indices 0 to kRangeCount - 1, so it must point to at least that many bytes.
void SetCreatureColors(CColorPalette& palette, const uint8_t* colors) {
    CResourceBitmap* gradient = characteranimation::GradientBitmap();
    if (colors == nullptr || gradient == nullptr) return;
    for (int range = 0; range < kRangeCount; ++range) palette.SetRange(range, colors[range], *gradient);
}

// With false colours the change goes into the palette; without them it is a setting of the body
// image alone.
void HideShadowEntry(CCellImage& body, CColorPalette& palette, int32_t falseColor) {
    if (falseColor) palette.SetEntry(kShadowIndex, 0x00FF00);
    else body.SetShadow(false);
}

void SetColorRange(const SColoredImages& images, uint8_t range, uint8_t color) {
    // With seven ranges, code 5 passes, 7 lies past the last range and 0x15 has a high bit set.
    if (!images.m_bFalseColor || (range & kPartMask) != 0 || (range & 0xF) >= kRangeCount) return;
    CResourceBitmap* gradient = characteranimation::GradientBitmap();
    if (images.m_pPalette != nullptr && gradient != nullptr) images.m_pPalette->SetRange(range & 0xF, color, *gradient);
}

void SetColorRangeAll(const SColoredImages& images, uint8_t color) {
    if (!images.m_bFalseColor) return;
    for (int range = 0; range < kRangeCount; ++range) SetColorRange(images, uint8_t(range), color);
}

void SetColorEffect(const SColoredImages& images, uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    // Codes 7 to 15 pass here, unlike in SetColorRange, and reach the image as they are.
    if (range > 15) return;
    if (images.m_bFalseColor) {
        ForEachImage(images, [&](CCellImage& image) {
            image.SetRangeColorEffect(kind, range, color, amount);
            // Kind 0, the tint, leaves no mark; the other kinds do, and ClearColorEffect takes it
            // off again.
            if (kind != 0) image.MarkRangeEffect(range);
        });
        return;
    }
    // Without ranges the effect covers the whole image.
    ForEachImage(images, [&](CCellImage& image) {
        if (kind == 0) {
            image.SetTintColor(color);
        } else {
            image.SetColorEffect(kind, color, amount);
            // A whole-image effect is marked under range 0, the mark ClearColorEffect removes in
            // this mode.
            image.MarkRangeEffect(0);
        }
    });
}

void SetColorEffectAll(const SColoredImages& images, uint8_t kind, uint32_t color, uint8_t amount) {
    // One call already covers the whole image; the loop below would apply the same effect seven
    // times.
    if (!images.m_bFalseColor) {
        SetColorEffect(images, kind, 0, color, amount);
        return;
    }
    for (int range = 0; range < kRangeCount; ++range) SetColorEffect(images, kind, uint8_t(range), color, amount);
}

void ClearColorEffect(const SColoredImages& images, uint8_t range) {
    if ((range & kPartMask) != 0) return;
    const int r = range & 0xF;
    ForEachImage(images, [&](CCellImage& image) {
        if (images.m_bFalseColor) {
            image.ClearRangeColorEffects(r);
            image.UnmarkRangeEffect(r);
        } else {
            // Tint and effects both go, whichever range was asked for, as this mode does not keep
            // them apart by range.
            image.SetTintColor(kNoTint);
            image.ClearColorEffects();
            image.UnmarkRangeEffect(0);
        }
    });
}

void ClearAllColorEffects(const SColoredImages& images) {
    if (!images.m_bFalseColor) {
        ClearColorEffect(images, 0);
        return;
    }
    for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(images, uint8_t(range));
}

uint32_t CombineTint(uint32_t own, uint32_t given) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // With own 128 and given 192 the channel becomes 65; with 32 and 64 the sum is -159, which
        // is held at 0 so that it cannot spill into the other channels.
        const int c = int((own >> shift) & 0xFF) + int((given >> shift) & 0xFF) - 255;
        out |= uint32_t(std::max(c, 0)) << shift;
    }
    return out;
}

void RenderImage(CCreatureAnimation& animation, CCellImage* image, CVelmora* view, const CRectangle& frame,
                 const CPosition& point, const CPosition& centre, uint32_t flags, uint32_t tint,
                 const CRectangle& clip, int32_t seeThrough, int32_t reportRect, int32_t height,
                 int32_t translucency, const SDrawRules& rules) {
    if (image == nullptr || view == nullptr) return;
    // The cell is drawn at the foot point moved by height, while the clipped pass below gets the
    // unmoved point and height separately.
    const CPosition at{point.x, point.y + height};
    if (!view->BeginCellDraw(frame, flags, at, centre)) return;
    if (!view->SetDrawClip(frame, flags)) return;
    // The replacement colours are handed over on each draw while the flag is set; without a bitmap
    // the image keeps its present ones.
    if (animation.m_bNewPalette) {
        if (CResourceBitmap* bitmap = animation.m_newPalette.GetBitmap())
            image->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    // The own tint is put back after the cell is drawn. Otherwise each draw would darken the next:
    // a channel of 255 under a given 240 would go to 240, then 225.
    const uint32_t own = image->GetTintColor();
    if (rules.m_bTintRule) image->SetTintColor(CombineTint(own, tint));
    view->DrawCell(*image, centre.x, centre.y, flags, translucency);
    if (rules.m_bTintRule) {
        image->SetTintColor(own);
        CRectangle walls = clip;
        // The clip moves against the height: with height -20 a top of 100 becomes 120.
        walls.top -= height;
        walls.bottom -= height;
        view->DrawCellClipped(point.x, point.y, height, centre, walls, seeThrough, flags);
    }
    // EndCellDraw gets a pointer to this copy, so frame stays unchanged for the outline pass.
    CRectangle drawn = frame;
    if (reportRect) view->EndCellDraw(flags, &drawn, CPosition{centre.x + at.x, centre.y + at.y});
    else view->EndCellDraw(flags, nullptr, CPosition{});
    const bool outline = animation.m_bOutline != 0;
    if (rules.m_bOutlineMode && outline)
        RenderSetDrawMode((flags & CCreatureAnimation::kDrawHighlighted) ? CCreatureAnimation::kModeHighlightedOutline
                                                                          : CCreatureAnimation::kModeOutline);
    const int32_t inset = outline ? 4 : 1;
    CRectangle inner = frame;
    inner.Shrink(inset, inset, inset, inset);
    view->DrawImageMirrored(frame, at.x, at.y, centre.x, centre.y, flags, inner);
    // The mode outlasts the call that set it, so it is returned to normal for whatever is drawn
    // next.
    if (rules.m_bOutlineMode && outline) RenderSetDrawMode(CCreatureAnimation::kModeNormal);
}

int EightCycle(int group, int facing, bool mirrored, int mirrorBase) {
    // Two neighbouring facings share a cycle: group 2 with facing 5 gives 16 + 2 = 18. Mirrored
    // with base 16, facing 12 becomes 4, and so cycle 2 of its group. Adding 16 keeps the
    // remainder from going negative.
    const int c = mirrored ? (mirrorBase - facing + 16) % 16 : facing;
    return group * 8 + c / 2;
}

int RandomStartFrame(CCellImage& image) { return RandomBelow(image.GetSequenceFrameCount(image.GetSequence())); }

// The image must already be on its new sequence, since random and last frames are counted from the
// current one; with 10 frames the last is 9.
void ApplyFrameStart(CCellImage& image, EFrameStart start, bool sameGroup) {
    switch (start) {
    case EFrameStart::kFirst: image.SetFrame(0); break;
    case EFrameStart::kRandomUnlessSameGroup: image.SetFrame(sameGroup ? 0 : RandomStartFrame(image)); break;
    case EFrameStart::kLast: image.SetFrame(image.GetSequenceFrameCount(image.GetSequence()) - 1); break;
    }
}

SGroupChoice ChooseGroup(uint16_t sequence, bool walks) {
    using A = CCreatureAnimation;
    // Without a walk group the other groups move down by one: damage is group 3 for a walking type
    // and 2 for a standing one.
    const int lower = walks ? 0 : 1;
    switch (sequence) {
    // Waking uses the same group as dying and sleeping, but starts from its last frame.
    case A::SEQ_AWAKE: return {4 - lower, sequence, EFrameStart::kLast};
    case A::SEQ_DIE:
    case A::SEQ_SLEEP: return {4 - lower, sequence, EFrameStart::kFirst};
    case A::SEQ_DAMAGE: return {3 - lower, sequence, EFrameStart::kFirst};
    case A::SEQ_PAUSE: return {2 - lower, sequence, EFrameStart::kRandomUnlessSameGroup};
    case A::SEQ_TWITCH: return {5 - lower, sequence, EFrameStart::kFirst};
    case A::SEQ_WALK:
        if (walks) return {0, sequence, EFrameStart::kFirst};
        // The answer names ready instead of walk, so the caller can see that the sequence was
        // replaced.
        return {0, A::SEQ_READY, EFrameStart::kRandomUnlessSameGroup};
    case A::SEQ_CAST:
    case A::SEQ_CONJURE:
    case A::SEQ_READY: return {1 - lower, sequence, EFrameStart::kRandomUnlessSameGroup};
    default:
        // The attack (0) and ids past the table keep the group.
        if (sequence == A::SEQ_ATTACK || sequence > A::SEQ_COMBAT_STANCE) return {-1, sequence, EFrameStart::kFirst};
        // Known ids without a case of their own are shown, and answered, as ready.
        return {1 - lower, A::SEQ_READY, EFrameStart::kRandomUnlessSameGroup};
    }
}

}  // namespace sceneryanimation
