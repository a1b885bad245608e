#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

// The animation type of ids 0xC000 to 0xCFFF: small animals and wandering townsfolk that walk. One
// body cell animation (prefix + "G1") and, while "Sprite Mirror" is off, an east image (prefix +
// "G1E") for the facings above 9; eight cycles a group. Id bits: n = 8-11, b = 4-7, l = 0-3.
class CAnimationAmbient : public CCreatureAnimation {
public:
    // The id drawn without the tint rule, whose palette entry 1 is hidden also with mirroring off.
    static constexpr uint16_t kUntintedId = 0xC500;

    CAnimationAmbient(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationAmbient() override;
    CAnimationAmbient(const CAnimationAmbient&) = delete;
    CAnimationAmbient& operator=(const CAnimationAmbient&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool IsDetectedByInfravision() override { return m_nListType != 2; }
    int32_t GetListType() override { return m_nListType; }
    int32_t GetPathSmooth() override { return m_bPathSmooth; }
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsInvulnerable() override { return m_bInvulnerable; }
    int32_t IsMirroredDirection() override;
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
    // [general] and [ambient]; false without either.
    bool ReadIniDescription(const char* name) override;
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The caller's flags with those this type draws with (translucency non-zero: with an alpha).
    uint32_t RenderFlags(uint32_t flags, int32_t translucency) const;

    // ---- fields, in order ----
    CTextString m_resRef;
    CCellImage* m_pCurrentImage = nullptr;
    CCellImage* m_pBodyImage = nullptr;
    CCellImage* m_pEastImage = nullptr;
    CCellImage m_body;
    CCellImage m_east;
    CColorPalette m_palette{kPaletteRanges};
    int16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bFalseColor = 1;
    int32_t m_bInvulnerable = 0;
    int32_t m_bPathSmooth = 0;
    uint8_t m_nListType = 0;
    uint8_t m_nLastUnmirroredFacing = 9;

private:
    void ApplyBuiltInRow();
    bool UsesEastImage() const;
    int Cycle() const;
};
