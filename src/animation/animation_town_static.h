#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

// The animation type of ids 0x4000 to 0x4FFF: standing townsfolk with sixteen drawn facings. One
// body cell animation, named by the description or the id's row itself; cycle = group x 16 +
// facing, never mirrored, the facing taken when a sequence starts. Id bits: n = 8-11, b = 4-7,
// l = 0-3.
class CAnimationTownStatic : public CCreatureAnimation {
public:
    // Ids from this one on draw with flag 0x400 besides.
    static constexpr uint16_t kFirstLayeredId = 0x4400;

    CAnimationTownStatic(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationTownStatic() override;
    CAnimationTownStatic(const CAnimationTownStatic&) = delete;
    CAnimationTownStatic& operator=(const CAnimationTownStatic&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override { return m_bCanLieDown != 0; }
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    bool IsFirstFrame() override;
    bool IsLastFrame() override;
    bool IsFrameInSequence() override;
    void NextFrame() override;
    void PreviousFrame() override;
    void Render(CGameArea* area, CVelmora* view, const CRectangle& frame, const CPosition& point,
                const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip, int32_t seeThrough,
                int32_t reportRect, int32_t height, int32_t translucency) override;
    void ClearColorEffect(uint8_t range) override;
    void ClearAllColorEffects() override;
    void SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) override;
    void SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) override;
    void SetColorRange(uint8_t range, uint8_t color) override;
    void SetColorRangeAll(uint8_t color) override;
    int32_t SetSequence(uint16_t sequence) override;
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The caller's flags with those this type draws with (translucency non-zero: with an alpha).
    uint32_t RenderFlags(uint32_t flags, int32_t translucency) const;

    // ---- fields, in order ----
    CCellImage* m_pCurrentImage = nullptr;
    CCellImage* m_pBodyImage = nullptr;
    CCellImage m_body;
    CColorPalette m_palette{kPaletteRanges};
    int16_t m_nCycleGroup = 0;
    int16_t m_nFacing = 0;
    int32_t m_bFalseColor = 1;
    uint8_t m_bCanLieDown = 1;

private:
    void ApplyBuiltInRow();
};
