#pragma once

#include <cstdint>

class CCellImage;
class CColorPalette;
class CCreatureAnimation;
class CVelmora;
struct CPosition;
struct CRectangle;

// What the four scenery types (ambient, ambient static, flying and town static) share: one body
// image (and for the two ambient types an east image) drawn through one palette, the colour
// operations over those images, the single-image draw and the eight-cycle facing layout.
namespace sceneryanimation {

// The images a colour operation reaches: the body, and the east image (null for types without
// one, or while "Sprite Mirror" is on).
struct SColoredImages {
    CCellImage* m_pBody;
    CCellImage* m_pEast;
    CColorPalette* m_pPalette;
    int32_t m_bFalseColor;
};

// The creature's seven colours into ranges 0 to 6 of the palette, from the game's colour table;
// nothing without colours or without a game.
void SetCreatureColors(CColorPalette& palette, const uint8_t* colors);
// The false-colour palette's entry 1 drawn green, else the body's entry 1 not drawn at all.
void HideShadowEntry(CCellImage& body, CColorPalette& palette, int32_t falseColor);

void SetColorRange(const SColoredImages& images, uint8_t range, uint8_t color);
void SetColorRangeAll(const SColoredImages& images, uint8_t color);
void SetColorEffect(const SColoredImages& images, uint8_t kind, uint8_t range, uint32_t color, uint8_t amount);
void SetColorEffectAll(const SColoredImages& images, uint8_t kind, uint32_t color, uint8_t amount);
void ClearColorEffect(const SColoredImages& images, uint8_t range);
void ClearAllColorEffects(const SColoredImages& images);

// The caller's tint over the image's own, channel by channel: max(own + given - 255, 0).
uint32_t CombineTint(uint32_t own, uint32_t given);

struct SDrawRules {
    // The tint rule, and with it the clipped second pass of the world drawing.
    bool m_bTintRule = true;
    // Outlines drawn in blend mode 5 (7 highlighted) and mode 0 after them.
    bool m_bOutlineMode = false;
};
// One image drawn as the scenery types draw: the cell composition with the flags the type chose,
// the replacement palette, the image at the foot point, then the outline pass.
void RenderImage(CCreatureAnimation& animation, CCellImage* image, CVelmora* view, const CRectangle& frame,
                 const CPosition& point, const CPosition& centre, uint32_t flags, uint32_t tint,
                 const CRectangle& clip, int32_t seeThrough, int32_t reportRect, int32_t height,
                 int32_t translucency, const SDrawRules& rules);

// The eight-cycle layout: cycle = group x 8 + c / 2 with c the facing, or the mirror value for a
// facing drawn mirrored.
int EightCycle(int group, int facing, bool mirrored, int mirrorBase);
// (count of the image's current cycle x rand()) >> 15.
int RandomStartFrame(CCellImage& image);

}  // namespace sceneryanimation

namespace sceneryanimation {

// How a sequence's first frame is chosen.
enum class EFrameStart : uint8_t { kFirst, kRandomUnlessSameGroup, kLast };
struct SGroupChoice {
    // -1: the group stays.
    int m_nGroup;
    uint16_t m_nAnswer;
    EFrameStart m_start;
};
// The sequence table of the ambient type (walks: walk group 0, the others from 1) and of the
// standing types (no walk group: walking is ready, the others one lower).
SGroupChoice ChooseGroup(uint16_t sequence, bool walks);
// Puts the image on the first frame its choice asks for; a group asked again (the stand loop at
// its last frame) starts the cycle over.
void ApplyFrameStart(CCellImage& image, EFrameStart start, bool sameGroup);

}  // namespace sceneryanimation
