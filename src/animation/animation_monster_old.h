#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

class CIniReader;

// The ordinary monsters of ids 0x7000 to 0x7FFF that the factory's new-style test leaves out: one
// body from two files (G1 moving, standing, hit and dying; G2 attacking), eight cycles a group (one
// per pair of facings), the east facings from files of their own ("G1E", "G2E") unless "Sprite
// Mirror" is on, when they are drawn mirrored from the west files.
class CAnimationMonsterOld : public CCreatureAnimation {
public:
    enum : int32_t { kPartBody = 0x00 };

    CAnimationMonsterOld(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMonsterOld() override;
    CAnimationMonsterOld(const CAnimationMonsterOld&) = delete;
    CAnimationMonsterOld& operator=(const CAnimationMonsterOld&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool IsDetectedByInfravision() override { return m_bDetectedByInfravision != 0; }
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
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
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and own sections from text already read; false without either.
    bool ReadDescription(CIniReader& ini);
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // ---- fields, in order ----
    CTextString m_resRef;
    CCellImage* m_pCurrentBodyImage = nullptr;
    CCellImage* m_pSequenceBodyImage = nullptr;
    CCellImage* m_pSequenceEastImage = nullptr;
    CCellImage m_bodyImageG1;
    CCellImage m_bodyImageG1E;
    CCellImage m_bodyImageG2;
    CCellImage m_bodyImageG2E;
    CColorPalette m_bodyPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bFalseColor = 1;
    int32_t m_bTranslucent = 0;
    uint8_t m_bDetectedByInfravision = 1;
    uint8_t m_nLastUnmirroredFacing = 9;

private:
    // The body images the colour operations reach: G1 and G2, and the east files while "Sprite
    // Mirror" is off.
    int BodyImages(CCellImage* out[4]);
};
