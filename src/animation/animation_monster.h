#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "resources/names/resource_name.h"

class CIniReader;

// The ordinary monsters of ids 0x7000 to 0x7FFF that the factory's new-style test passes: one body
// from two files (G1 moving, standing, hit and dying; G2 attacking and casting) in groups of nine
// cycles, facings 9 to 15 drawn mirrored from 16 - f. Optional are a file per cycle group (split
// files), a palette per file, a glow drawn over the body and a weapon layer.
class CAnimationMonster : public CCreatureAnimation {
public:
    // Part codes of the colour operations; bits 0-3 a range.
    enum : int32_t { kPartBody = 0x00, kPartWeapon = 0x10 };

    CAnimationMonster(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMonster() override;
    CAnimationMonster(const CAnimationMonster&) = delete;
    CAnimationMonster& operator=(const CAnimationMonster&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    // values[5] is the ability's 16-bit field at 0x36: non-zero shoots from group 4 and split file 4.
    void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                       std::span<const uint16_t, 6> values) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override { return m_bCanLieDown != 0; }
    bool IsDetectedByInfravision() override { return m_bDetectedByInfravision != 0; }
    int32_t GetPathSmooth() override { return m_bPathSmooth; }
    const char* GetWalkSoundPrefix() override;
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsMirroredDirection() override { return m_nFacing > m_nLastUnmirroredFacing ? 1 : 0; }
    bool IsFirstFrame() override;
    bool IsLastFrame() override;
    bool IsFrameInSequence() override;
    void NextFrame() override;
    void PreviousFrame() override;
    bool IsFigureAt(const CPosition& offset) override;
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
    void GetSelectionBounds(CRectangle& rect, CPosition& centre) override;
    int32_t IsAwakeReversed() override { return m_nAnimationId == kFinalFoe ? 0 : 1; }
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    // Body and weapon names; the weapon's empty without one.
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and own sections from text already read; false without either.
    bool ReadDescription(CIniReader& ini);
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // ---- this type's own, after the base's ----
    void SetShootCycleGroup(uint16_t group) { m_nShootCycleGroup = group; }
    void SetShootSplitSuffix(char digit) { m_nShootSplitSuffix = digit; }

    // The one id with sequences of its own: its awake, sleep and die groups, and die by the area
    // variable "FINALFIGHT".
    static constexpr uint16_t kFinalFoe = 0x7F3D;

    // The image the drawn weapon uses, null without one.
    bool HasWeapon() const { return m_pCurrentWeaponImage != nullptr; }

    // ---- fields, in order ----
    CTextString m_resRef;
    CCellImage* m_pCurrentBodyImage = nullptr;
    CCellImage* m_pSequenceBodyImage = nullptr;
    CCellImage m_bodyImageG1;
    CCellImage m_bodyImageG2;
    CColorPalette m_bodyPalette{kPaletteRanges};
    CCellImage* m_pCurrentWeaponImage = nullptr;
    CCellImage* m_pSequenceWeaponImage = nullptr;
    CCellImage m_weaponImageG1;
    CCellImage m_weaponImageG2;
    CColorPalette m_weaponPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    uint16_t m_nShootCycleGroup = 3;
    int32_t m_bFalseColor = 1;
    int32_t m_bTranslucent = 0;
    int32_t m_bFilePalettes = 0;
    CResourceName m_palette1;
    CResourceName m_palette2;
    int32_t m_bShowWeapon = 1;
    int32_t m_bHideWeapons = 0;
    uint8_t m_bDetectedByInfravision = 1;
    uint8_t m_nLastUnmirroredFacing = 8;
    int32_t m_bCanLieDown = 1;
    int32_t m_bPathSmooth = 0;
    int32_t m_bSplitBams = 0;
    char m_nSplitSuffix = 0;
    char m_nShootSplitSuffix = '3';
    int32_t m_bGlow = 0;
    CTextString m_glowResRef;
    CCellImage* m_pCurrentGlowImage = nullptr;
    CCellImage* m_pSequenceGlowImage = nullptr;
    CCellImage m_glowImageG1;
    CCellImage m_glowImageG2;

private:
    // The images of a part the colour operations reach now; the weapon's only while drawn.
    int PartImages(int32_t part, CCellImage* out[2]);
    // Renames the sequence body and glow images to the split file of the digit (0: none).
    void NameSplitFiles(bool g2, char digit);
    bool IsG2Sequence() const { return m_pSequenceBodyImage == &m_bodyImageG2; }
    // Draws one composition of images with the same flags and alpha.
    void DrawComposition(CVelmora* view, std::span<CCellImage* const> images, const CRectangle& frame,
                         const CPosition& point, const CPosition& centre, uint32_t flags, const CRectangle& clip,
                         int32_t seeThrough, int32_t reportRect, int32_t height, int32_t alpha);
    const char* m_walkSoundPrefix = "";
};
