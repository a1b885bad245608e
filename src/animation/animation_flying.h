#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

// The animation type of ids 0xD000 to 0xDFFF: birds drawn in the air. One body cell animation of
// nine cycles a group, the facings above 8 drawn mirrored; it walks in the group its id's odds
// choose and plays only casting, conjuring and twitching besides. Id bits: n = 8-11.
class CAnimationFlying : public CCreatureAnimation {
public:
    // The only id drawn with the tint rule.
    static constexpr uint16_t kTintedId = 0xD400;

    CAnimationFlying(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationFlying() override;
    CAnimationFlying(const CAnimationFlying&) = delete;
    CAnimationFlying& operator=(const CAnimationFlying&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override { return false; }
    bool IsDetectedByInfravision() override { return false; }
    int32_t GetListType() override { return 2; }
    int32_t GetPathSmooth() override { return 1; }
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsMirroredDirection() override { return m_nFacing > m_nLastUnmirroredFacing ? 1 : 0; }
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
    int16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bFalseColor = 1;
    uint8_t m_nLastUnmirroredFacing = 8;

private:
    void ApplyBuiltInRow();
    int Cycle() const;
    // The walking group of the id's odds; the group stays for ids without them.
    void ChooseWalkGroup();
};
