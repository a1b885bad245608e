#pragma once

#include <cstdint>
#include <span>

#include "core/types/rectangle.h"

class CCellImage;
class CVelmora;

// What the monster types share in drawing: the alpha of a translucent monster, the tint rule, one
// cell composition of several images, the bounding rectangle and the colour effects over a set of
// images.
namespace monsterrender {

// 0x80 when none is given, else (alpha * 0x80) / 0xFF + 0x80, at most 0xFF.
int32_t TranslucentAlpha(int32_t given);

// Each channel of the image's own tint combined with the given one as max(0, own + given - 255)
// while the scope lasts; nothing when off or without an image.
struct STintScope {
    STintScope(CCellImage* image, uint32_t given, bool on);
    ~STintScope();
    STintScope(const STintScope&) = delete;
    STintScope& operator=(const STintScope&) = delete;
    static uint32_t Combine(uint32_t own, uint32_t given);

    CCellImage* m_pImage = nullptr;
    uint32_t m_nOwn = 0;
};

// Where a composition goes: the Render arguments that pass through to the area's drawing.
struct SPlacement {
    const CRectangle& frame;
    const CPosition& point;
    const CPosition& centre;
    const CRectangle& clip;
    int32_t seeThrough;
    int32_t reportRect;
    int32_t height;
};

// Begin, clip, each image in order, the clipped part, end, then the pass that puts it on screen
// (with the outline when asked).
void DrawComposition(CVelmora& view, std::span<CCellImage* const> images, const SPlacement& at, uint32_t flags,
                     int32_t alpha, bool outline);

void BoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                  int32_t width, int32_t height, bool mirrored);

// The colour operations on the images of one part: by range with false colours, else on the whole
// image (kind 0 the tint).
void ClearRange(std::span<CCellImage* const> images, int range);
void ClearWhole(std::span<CCellImage* const> images);
void SetRangeEffect(std::span<CCellImage* const> images, uint8_t kind, int range, uint32_t color, uint8_t amount);
void SetWholeEffect(std::span<CCellImage* const> images, uint8_t kind, uint32_t color, uint8_t amount);

}  // namespace monsterrender
