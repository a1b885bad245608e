/*
 * Holds what creature animations share and gives neutral answers for whatever a type does not
 * override. The constructor sets up the combat round schedules and the outline choice; a derived
 * type then fills in its direction values, move scale and personal space and has CalculateEllipse
 * work out the ground ellipse. Types with a single cell image forward their frame and extent
 * overrides to the functions ending in "Of", passing the image to work on.
 */
#include "animation/creature_animation.h"

#include "animation/animation_holder.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/format_scratch.h"
#include "game/game_options.h"
#include "media/image/cell_image.h"
#include "media/video/render.h"

CCreatureAnimation::CCreatureAnimation() {
    static constexpr const char* kRoundSchedules[kCombatRoundImages] = {"RNDBASE1", "RNDBASE2", "RNDBASE3",
                                                                        "RNDBASE4", "RNDBASE5"};
    // Entry n holds the schedule for n + 1 attacks, which GetCombatRoundCode relies on when it
    // looks up attacks - 1.
    for (int n = 0; n < kCombatRoundImages; ++n) m_combatRoundImages[n].m_bitmap.SetName(CResourceName(kRoundSchedules[n]));
    // Unset, the option is what the options screen shows for it: on where frame buffers draw it.
    m_bOutline = GetOptionInt("Graphics", "Use Sprite Outlines", RenderHasFramebuffer() ? 1 : 0) != 0 ? 1 : 0;
}

CCreatureAnimation::~CCreatureAnimation() = default;

int32_t CCreatureAnimation::GetFrameExtent(CRectangle&, CPosition&, int32_t) { return 0; }
void CCreatureAnimation::GetBoundingRect(CRectangle&, const CPosition&, const CPosition&, int32_t, int32_t, int32_t) {}
void CCreatureAnimation::SetDirection(int16_t) {}
void CCreatureAnimation::SetArmorCode(char, const uint8_t*) {}
void CCreatureAnimation::SetHelmetCode(const char*, const uint8_t*) {}
void CCreatureAnimation::SetShieldCode(const char*, const uint8_t*) {}
void CCreatureAnimation::SetWeaponCode(const char*, const uint8_t*, uint32_t, std::span<const uint16_t, 6>) {}
CColorPalette* CCreatureAnimation::GetPartPalette(int32_t) { return nullptr; }
// Emptied rather than left alone, so that a name from an earlier call does not stay in the
// caller's string.
void CCreatureAnimation::GetPartResRef(CTextString& name, int32_t) { name.Empty(); }
bool CCreatureAnimation::CanLieDown() { return true; }
bool CCreatureAnimation::IsDetectedByInfravision() { return true; }
int16_t CCreatureAnimation::GetCastFrame() { return m_nCastFrame; }
uint8_t CCreatureAnimation::GetBloodColor() { return m_nColorBlood; }
uint8_t CCreatureAnimation::GetChunksColor() { return m_nColorChunks; }
int32_t CCreatureAnimation::GetListType() { return 0; }
void CCreatureAnimation::SetListType(int32_t) {}
uint8_t CCreatureAnimation::GetCurrentMoveScale() { return m_nCurrentMoveScale; }
// Changes only the current scale; m_nMoveScale keeps the type's own value, which ResetMoveScale
// brings back.
void CCreatureAnimation::SetCurrentMoveScale(uint8_t value) { m_nCurrentMoveScale = value; }
void CCreatureAnimation::ResetMoveScale() { m_nCurrentMoveScale = m_nMoveScale; }
uint8_t CCreatureAnimation::GetMoveScale() { return m_nMoveScale; }

// Packs a pair of 16-bit values into one 32-bit value, the first in the low half and the second in
// the high half. Two neighbouring facings share a pair: 4 and 5 both read pair 2.
void CCreatureAnimation::GetDirectionValue(int32_t& value, int32_t facing) {
    // Facings are 0..15; the mask keeps any other value inside the table.
    const int pair = (facing & 15) >> 1;
    // The casts to uint16_t stop a negative first value from spreading its sign into the high
    // half: the pair (-10, 0) becomes 0x0000FFF6.
    value = int32_t(uint32_t(uint16_t(m_directionValues[2 * pair])) |
                    (uint32_t(uint16_t(m_directionValues[2 * pair + 1])) << 16));
}

CRectangle* CCreatureAnimation::GetEllipseRect() { return &m_rEllipse; }
int32_t CCreatureAnimation::GetPathSmooth() { return 0; }
uint8_t CCreatureAnimation::GetPersonalSpace() { return m_nPersonalSpace; }
const char* CCreatureAnimation::GetArmorSound() { return ""; }
const char* CCreatureAnimation::GetDeathSound() { return m_pDeathSound; }
const char* CCreatureAnimation::GetWalkSoundPrefix() { return ""; }
void CCreatureAnimation::GetWalkSound(CResourceName& name, int32_t) { name = CResourceName(); }
int32_t CCreatureAnimation::GetSoundFrequency() { return m_nSoundFreq; }
int32_t CCreatureAnimation::HasFalseColor() { return 1; }
int32_t CCreatureAnimation::IsInvulnerable() { return 0; }
int32_t CCreatureAnimation::IsMirroredDirection() { return 0; }
bool CCreatureAnimation::IsFirstFrame() { return true; }
bool CCreatureAnimation::IsLastFrame() { return true; }
bool CCreatureAnimation::IsFrameInSequence() { return true; }
void CCreatureAnimation::NextFrame() {}
void CCreatureAnimation::PreviousFrame() {}
void CCreatureAnimation::Render(CGameArea*, CVelmora*, const CRectangle&, const CPosition&, const CPosition&, uint32_t,
                                uint32_t, const CRectangle&, int32_t, int32_t, int32_t, int32_t) {}
void CCreatureAnimation::ClearColorEffect(uint8_t) {}
void CCreatureAnimation::ClearAllColorEffects() {}
void CCreatureAnimation::SetColorEffect(uint8_t, uint8_t, uint32_t, uint8_t) {}
void CCreatureAnimation::SetColorEffectAll(uint8_t, uint32_t, uint8_t) {}
void CCreatureAnimation::SetColorRange(uint8_t, uint8_t) {}
void CCreatureAnimation::ColorRangeHook(int32_t, int32_t) {}
void CCreatureAnimation::SetColorRangeAll(uint8_t) {}
int32_t CCreatureAnimation::SetSequence(uint16_t sequence) { return sequence; }
int32_t CCreatureAnimation::GetHeight() { return m_nHeight; }

bool CCreatureAnimation::IsFigureAt(const CPosition&) { return true; }

// A fixed square with its centre in the middle, for types that do not measure their own frames.
void CCreatureAnimation::GetSelectionBounds(CRectangle& rect, CPosition& centre) {
    rect = CRectangle{0, 0, 1024, 1024};
    centre = CPosition{512, 512};
}

// Works out half extents and then mirrors them around the origin. Personal space 3 gives 16 across
// and int(9.6) = 9 down outside mode 3; scaled by 1.1, the rectangle runs from (-17, -9) to (17,
// 9).
void CCreatureAnimation::CalculateEllipse() {
    // A right edge that is already set wins over the personal space. For the same reason a second
    // call would start from the scaled edge and enlarge the ellipse again.
    if (m_rEllipse.right == 0) m_rEllipse.right = m_nPersonalSpace < 2 ? 1 : 8 * int32_t(m_nPersonalSpace) - 8;
    const int32_t e = m_rEllipse.right;
    const int32_t bottom = int32_t(double(e) * (g_nEngineMode == 3 ? 0.75 : 0.6));
    // The null test lets an animation be built before the application object exists; it then
    // counts as not touch.
    const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
    const double scale = touch && g_nEngineMode != 3 ? 1.4 : 1.1;
    // Conversion to int32_t cuts towards zero on both sides, so left and top stay exact negatives
    // of right and bottom.
    m_rEllipse.left = int32_t(double(-e) * scale);
    m_rEllipse.top = int32_t(double(-bottom) * scale);
    m_rEllipse.right = int32_t(double(e) * scale);
    m_rEllipse.bottom = int32_t(double(bottom) * scale);
}

// Eight pairs, each serving two facings: 0 and 1 give (0, 10), 8 and 9 give (0, -10).
const int16_t CCreatureAnimation::kStandardDirections[kDirectionValues] = {0, 10,  -10, 10,  -10, 0, -10, -10,
                                                                           0, -10, 10,  -10, 10,  0, 10,  10};

// The parameter is really a pointer, so the compiler does not check the length: the caller must
// supply kDirectionValues entries. They are copied, and the source need not live on.
void CCreatureAnimation::SetDirectionTable(const int16_t values[kDirectionValues]) {
    for (int i = 0; i < kDirectionValues; ++i) m_directionValues[i] = values[i];
}

// Reads a schedule bitmap as a table: attacks picks the bitmap, tick the column and variant the
// row, and the pixel's palette index is the code. Attacks 2, variant 3, tick 10 reads column 10,
// row 3 of "RNDBASE2".
uint8_t CCreatureAnimation::GetCombatRoundCode(uint8_t attacks, uint8_t variant, uint8_t tick) {
    // Attacks 0 would name the entry before the first.
    if (attacks == 0 || attacks > kCombatRoundImages || variant > 10) return 0;
    // Tested after the arguments but before the bitmap, so a tick past the round gives 15 even
    // when the schedule cannot be read, while bad arguments still give 0.
    if (tick > GetRoundLength()) return 15;
    CBitmapImage& schedule = m_combatRoundImages[attacks - 1];
    int width = 0, height = 0;
    // A schedule without a size, or one too small for the tick or variant, answers 0 instead of
    // being read outside its pixels.
    if (!schedule.GetSize(width, height) || tick >= width || variant >= height) return 0;
    return uint8_t(schedule.GetPixelIndex(tick, variant));
}

int32_t CCreatureAnimation::IsEmerged() { return 1; }
int32_t CCreatureAnimation::IsAwakeReversed() { return 1; }
void CCreatureAnimation::SetBrightest(uint8_t value) { m_bBrightest = value; }
void CCreatureAnimation::SetMultiplyBlend(uint8_t value) { m_bMultiplyBlend = value; }
int32_t CCreatureAnimation::GetTargetRadius() { return 35; }
void CCreatureAnimation::GetDirectionOffset(CPosition& offset) { offset = CPosition{}; }
// The false tells the caller that cycle and frame were not written.
bool CCreatureAnimation::GetSequenceAndFrame(int32_t&, int32_t&) { return false; }
bool CCreatureAnimation::GetCurrentResRefs(CTextString&, CTextString&, CTextString&, CTextString&) { return false; }
void CCreatureAnimation::SetPartResource(const CResourceName&, int32_t, int32_t) {}
int32_t CCreatureAnimation::IsRunning() { return 0; }
void CCreatureAnimation::SetRunMode(int32_t, int32_t) {}
void CCreatureAnimation::SetAppearanceVariant(int32_t, int32_t, int32_t) {}
int32_t CCreatureAnimation::GetSoundTriggerFrame() { return -1; }
void CCreatureAnimation::SetSoundTriggerFrame(int32_t) {}
int32_t CCreatureAnimation::HasTriggeredSound() { return 0; }
void CCreatureAnimation::SetHasTriggeredSound(int32_t) {}
int32_t CCreatureAnimation::GetMainFrame() { return -1; }
int32_t CCreatureAnimation::GetCombatStance() { return 0; }
void CCreatureAnimation::SetCombatStance(int32_t) {}
void CCreatureAnimation::PickRandomResRef(CResourceName& name) { name = CResourceName(); }
void CCreatureAnimation::SetResRefList(const CResourceName*, int32_t) {}

// The holder's own value comes first when its override flag is set, even without an animation;
// otherwise the animation answers, or 0 stands in for a missing one.
uint8_t CCreatureAnimation::GetAnimationSizeValue(const CAnimationHolder& holder) {
    if (holder.m_nFlags & CAnimationHolder::kPersonalSpaceOverridden) return holder.m_nPersonalSpace;
    return holder.m_pAnimation ? holder.m_pAnimation->GetPersonalSpace() : 0;
}

// Pads to four lower-case hex digits: 0x4A0 becomes "04a0".
const char* CCreatureAnimation::GetDescriptionName(uint16_t animationId) { return FormatToScratch("%04x", animationId); }

// ---- the bodies the one-image types share ----

int32_t CCreatureAnimation::GetFrameExtentOf(CCellImage& image, CRectangle& rect, CPosition& centre) {
    int width = 0, height = 0, x = 0, y = 0;
    image.GetFrameSize(width, height);
    image.GetFrameCenter(x, y);
    rect = CRectangle{0, 0, width, height};
    centre = CPosition{x, y};
    // Taken from the first frame measured while the height is still 0, and before the widening, so
    // neither later frames nor the border change it.
    if (m_nHeight == 0) m_nHeight = height;
    return WidenForOutline(rect, centre);
}

// Adds half the widening on each side and moves the centre by the same half, so the figure stays
// on its point. With outlines, 40 by 60 with centre (20, 50) becomes 52 by 72 with centre (26,
// 56), and 6 is returned; without them the border is 1.
int32_t CCreatureAnimation::WidenForOutline(CRectangle& rect, CPosition& centre) const {
    const int32_t widening = m_bOutline ? 12 : 2;
    rect.right += widening;
    rect.bottom += widening;
    centre.x += widening / 2;
    centre.y += widening / 2;
    return widening / 2;
}

bool CCreatureAnimation::IsFirstFrameOf(const CCellImage& image) { return image.GetFrame() == 0; }
bool CCreatureAnimation::IsLastFrameOf(CCellImage& image) { return image.IsLastFrame(); }
bool CCreatureAnimation::IsFrameInSequenceOf(CCellImage& image) { return image.IsFrameInSequence(); }
void CCreatureAnimation::NextFrameOf(CCellImage& image) { image.NextFrame(); }
// Does not wrap: from frame 0 it hands -1 to the image.
void CCreatureAnimation::PreviousFrameOf(CCellImage& image) { image.SetFrame(image.GetFrame() - 1); }

// One image means one part, so every part number but 0 gets an empty name.
void CCreatureAnimation::GetPartResRefOf(const CTextString& prefix, CTextString& name, int32_t part) {
    if (part == 0) name = prefix;
    else name.Empty();
}

// The unused names are emptied so that the caller sees one resource and nothing left from another
// animation.
bool CCreatureAnimation::GetCurrentResRefsOf(const CCellImage& image, CTextString& first, CTextString& second,
                                             CTextString& third, CTextString& fourth) {
    first = image.m_animation.GetName().GetText();
    second.Empty();
    third.Empty();
    fourth.Empty();
    return true;
}

bool CCreatureAnimation::GetSequenceAndFrameOf(const CCellImage& image, int32_t& cycle, int32_t& frame) {
    cycle = image.GetSequence();
    frame = image.GetFrame();
    return true;
}
