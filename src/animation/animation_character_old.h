#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

class CIniReader;

// The older humanoid characters: ids 0x5000 to 0x6FFF whose class group (bits 8-11) is 4 or 6 to
// 15. A body with weapon, shield and helmet layers like the new-style characters, but every picture
// has a file of its own for the east facings, a shadow is drawn under it, a group holds eight
// cycles, and walking spreads sixteen facings over two files (G1 the even ones, W2 the odd ones).
// While "Sprite Mirror" is set the east facings are drawn mirrored from the west files and the east
// files are never named; the shadow then takes its east pictures from the X files.
class CAnimationCharacterOld : public CCreatureAnimation {
public:
    // Pictures of a layer; each has a west and an east slot (index 2 x picture, + 1 for east).
    // Weapon and shield have no CA picture.
    enum : int { kPicG1 = 0, kPicW2 = 1, kPicCast = 2, kPicA1 = 3, kPicA2 = 4, kPicA3 = 5, kPictures = 6 };
    static constexpr int kBodySlots = 12;
    static constexpr int kWeaponSlots = 10;
    // The shadow is never coloured: its code is outside the colour operations' part codes.
    enum : int32_t { kPartBody = 0x00, kPartWeapon = 0x10, kPartShield = 0x20, kPartHelmet = 0x30, kPartShadow = 0x40 };

    CAnimationCharacterOld(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationCharacterOld() override;
    CAnimationCharacterOld(const CAnimationCharacterOld&) = delete;
    CAnimationCharacterOld& operator=(const CAnimationCharacterOld&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    void SetArmorCode(char code, const uint8_t* colors) override;
    void SetHelmetCode(const char* code, const uint8_t* colors) override;
    void SetShieldCode(const char* code, const uint8_t* colors) override;
    // The other hand's flag 0x400 is not looked at: such a weapon replaces the weapon layer's files.
    void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                       std::span<const uint16_t, 6> values) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override { return m_bCanLieDown != 0; }
    bool IsDetectedByInfravision() override { return m_bDetectedByInfravision != 0; }
    int32_t GetPathSmooth() override { return 1; }
    const char* GetArmorSound() override;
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
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    // Body, weapon, shield and helmet names; empty for an absent layer.
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and own sections from text already read; false without either.
    bool ReadDescription(CIniReader& ini);
    // One key of the type's own section.
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The slot index of a picture of a part, west or east; -1 for a picture the part lacks.
    static int SlotOf(int32_t part, int picture, bool east);

    // ---- fields, in order ----
    CTextString m_resRef;
    CTextString m_shadowResRef{"CSHD"};
    CTextString m_heightCode;
    CTextString m_heightCodeHelmet;
    char m_nArmorCode = '1';
    // The id table's value until a description sets it.
    char m_nArmorMaxCode = '1';
    CCellImage* m_pCurrentBodyImage = nullptr;
    CCellImage* m_pSequenceBodyImage = nullptr;
    CCellImage* m_pSequenceEastImage = nullptr;
    CCellImage m_bodyImages[kBodySlots];
    CColorPalette m_bodyPalette{kPaletteRanges};
    CTextString m_weaponCode;
    CCellImage* m_pCurrentWeaponImage = nullptr;
    CCellImage* m_pSequenceWeaponImage = nullptr;
    CCellImage* m_pSequenceWeaponEastImage = nullptr;
    CCellImage m_weaponImages[kWeaponSlots];
    CColorPalette m_weaponPalette{kPaletteRanges};
    CTextString m_shieldCode;
    CCellImage* m_pCurrentShieldImage = nullptr;
    CCellImage* m_pSequenceShieldImage = nullptr;
    CCellImage* m_pSequenceShieldEastImage = nullptr;
    CCellImage m_shieldImages[kWeaponSlots];
    CColorPalette m_shieldPalette{kPaletteRanges};
    CTextString m_helmetCode;
    CCellImage* m_pCurrentHelmetImage = nullptr;
    CCellImage* m_pSequenceHelmetImage = nullptr;
    CCellImage* m_pSequenceHelmetEastImage = nullptr;
    CCellImage m_helmetImages[kBodySlots];
    CColorPalette m_helmetPalette{kPaletteRanges};
    CCellImage* m_pCurrentShadowImage = nullptr;
    CCellImage* m_pSequenceShadowImage = nullptr;
    CCellImage* m_pSequenceShadowEastImage = nullptr;
    CCellImage m_shadowImages[kBodySlots];
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bShowWeapon = 1;
    int32_t m_bHideWeapons = 0;
    int32_t m_bShowHelmet = 1;
    int32_t m_bEquipHelmet = 1;
    int32_t m_bWeaponInFront = 0;
    int32_t m_bFalseColor = 1;
    // Bits 0x04, 0x08, 0x10: one-handed A1, A3, A5; 0x20, 0x40, 0x80: two-handed A2, A4, A6; the
    // whole values 1, 2 and 3 the shooting styles SA, SX and SS.
    uint8_t m_nAttackStyles = 0x1C;
    uint8_t m_nLastUnmirroredFacing = 9;
    uint8_t m_bDetectedByInfravision = 1;
    uint8_t m_bInvulnerable = 0;
    uint8_t m_bCanLieDown = 1;

private:
    // A layer's pointers and images; the palette is null for the shadow.
    struct SLayer {
        CCellImage*& current;
        CCellImage*& sequence;
        CCellImage*& sequenceEast;
        std::span<CCellImage> images;
        CColorPalette* palette;
    };
    SLayer LayerOf(int32_t part);
    // The start of a layer's file names: body prefix and armour code, shadow prefix, height code
    // and the layer's code.
    CTextString LayerPrefix(int32_t part) const;
    // Names one picture of a part: the west file, and its east partner ("E", the shadow's "X" under
    // "Sprite Mirror") when the part has east files now.
    void NamePicture(int32_t part, int picture, const char* suffix);
    // The A-slots by m_nAttackStyles, the later bit winning; a shield takes only the one-handed
    // bits and the whole value 3.
    void NameAttackSlotsByStyles(int32_t part);
    // Both sequence pointers on the G1 or W2 pictures (W2 while the body walks in it), the palette
    // from the colours and the current image, cycle and frame as the body's.
    void AttachLayer(int32_t part, const uint8_t* colors);
    void ClearPartEffects(int32_t part);
    // The pictures a sequence row names for one part (west and east sequence images); parts
    // without a current image are left alone.
    void ChooseSequencePicture(int32_t part, int picture);
    // The cycle the body shows now, and whether its east image is the current one.
    int BodyCycle() const;
    bool UsesEastImages() const;
    // The images a colour operation on a part reaches: the west ones, and the east ones while
    // "Sprite Mirror" is clear. Answers the count.
    int ColoredImages(int32_t part, CCellImage* out[kBodySlots]);
    void ApplyIdRow(uint16_t animationId, int row);
    // Whether a paper-doll name can be given for this id.
    bool HasPaperDoll() const;
    char m_armorSound[8] = {};
};
