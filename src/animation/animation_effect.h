#pragma once

#include <cstdint>

#include "animation/creature_animation.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

// The animation type of ids 0x0000 to 0x0FFF: a spell or area visual in a creature slot. One body
// cell animation, optionally a shadow under it, and a frame logic chosen by the id that loops,
// switches cycles, hides and reappears at random and lowers the body from a height. Id bits:
// n = 8-11 (the group), b = 4-7, l = 0-3.
class CAnimationEffect : public CCreatureAnimation {
public:
    CAnimationEffect(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationEffect() override;

    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override;
    bool IsDetectedByInfravision() override;
    int32_t GetListType() override;
    void SetListType(int32_t value) override;
    int32_t IsMirroredDirection() override;
    bool IsLastFrame() override;
    bool IsFrameInSequence() override;
    void NextFrame() override;
    void Render(CGameArea* area, CVelmora* view, const CRectangle& frame, const CPosition& point,
                const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip, int32_t seeThrough,
                int32_t reportRect, int32_t height, int32_t translucency) override;
    // Always plays the ready sequence.
    int32_t SetSequence(uint16_t sequence) override;
    // The body's cell resource becomes name (with withPalette, drawn through m_palette); frame 0.
    void SetPartResource(const CResourceName& name, int32_t value, int32_t withPalette) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    // [general], then [effect]; true only when both are there.
    bool ReadIniDescription(const char* name) override;

    void SetVisible(bool visible) { m_bVisible = visible ? 1 : 0; }

    // ---- fields, in order ----
    CCellImage* m_pCurrentImage = nullptr;
    // The shadow while it is drawn, else null.
    CCellImage* m_pShadowImage = nullptr;
    CCellImage m_body;
    CCellImage m_shadow;
    CColorPalette m_palette{kPaletteRanges};
    uint8_t m_bTranslucent = 0;
    uint8_t m_bVisible = 1;
    // How far above the foot point the body is drawn, and what it loses a tick.
    uint16_t m_nFallHeight = 0;
    uint16_t m_nDeltaZ = 0;
    int16_t m_nCycleGroup = 0;
    int16_t m_nFacing = 0;
    // Facings above it are drawn mirrored.
    uint8_t m_nLastUnmirroredFacing = 8;
    uint8_t m_nListType = 0;

private:
    int Group() const { return (m_nAnimationId >> 8) & 0xF; }
    int Bits4() const { return (m_nAnimationId >> 4) & 0xF; }
    int Low() const { return m_nAnimationId & 0xF; }
    // Whether the id's cycles come in nine facings per group.
    bool HasDirections() const;
    // The body's cycle for the group (by the facing where the id has directions).
    int CycleOf(int group) const;
    // m_nCycleGroup becomes group, on the body (and the shadow when asked), at frame 0.
    void SetGroup(int group, bool shadowToo);
    void SetRandomGroup(bool shadowToo);
    void RandomStartFrame();
    // One frame on, looping inside the cycle; nothing for an image without its cycle.
    static void Step(CCellImage& image);
    void StepBodyAndShadow();
    void ApplyBuiltInDefaults(const uint8_t* colors);
    void ApplyColors(const uint8_t* colors);
    void UseShadow();
    void NextFrameFalling();
};
