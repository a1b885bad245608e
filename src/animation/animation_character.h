#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

class CIniReader;
class CResourceBitmap;

// The humanoid characters of ids 0x5000 to 0x6FFF whose class group (bits 8-11) is 0, 1, 2, 3 or 5:
// a body put together from its own cell files with weapon, shield and helmet layers over it. Bits
// 0-3 are the race code, bits 4-7 the gender. Each body file holds its cycles in groups of nine,
// one per source facing; facings 9 to 15 are drawn mirrored from 16 - f.
class CAnimationCharacter : public CCreatureAnimation {
public:
    static constexpr int kBodySlots = 5;
    static constexpr int kWeaponSlots = 4;
    // Body slots: 0 G1, 1 CA, 2 to 4 the three A-slots of the weapon style.
    enum : int { kSlotG1 = 0, kSlotCast = 1, kSlotA1 = 2, kSlotA2 = 3, kSlotA3 = 4 };
    // Part codes of the colour operations and paper-doll names; bits 0-3 a range.
    enum : int32_t { kPartBody = 0x00, kPartWeapon = 0x10, kPartShield = 0x20, kPartHelmet = 0x30 };

    // colors: the creature's seven colour-range values (or null); facing 0 to 15.
    CAnimationCharacter(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationCharacter() override;
    CAnimationCharacter(const CAnimationCharacter&) = delete;
    CAnimationCharacter& operator=(const CAnimationCharacter&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    // What the worn items show: the armour letter ('1' none) renames the body files, the helmet,
    // shield and weapon codes (empty: none) attach or remove their layer and choose the attack
    // pictures by the weapon style.
    void SetArmorCode(char code, const uint8_t* colors) override;
    void SetHelmetCode(const char* code, const uint8_t* colors) override;
    void SetShieldCode(const char* code, const uint8_t* colors) override;
    // values: slash, backslash and jab weights, then the SA, SX and SS flags. Item flags 0x2 and
    // 0x1000 mean two-handed pictures, 0x80 the weapon in front, 0x400 the other hand.
    void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                       std::span<const uint16_t, 6> values) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override { return m_bCanLieDown != 0; }
    bool IsDetectedByInfravision() override { return m_bDetectedByInfravision != 0; }
    int32_t GetPathSmooth() override { return 1; }
    // Empty for class group 2 and armour '1'; else one of seven "ARM_0n" variants.
    const char* GetArmorSound() override;
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsInvulnerable() override { return m_bInvulnerable; }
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
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    // Body, weapon, shield and helmet names; empty for an absent layer.
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and own sections from text already read; false without either.
    bool ReadDescription(CIniReader& ini);
    // One key of the type's own section.
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The walking sound shared with the old-style type: the description's own prefix, else "WAL_19"
    // for 0x6403, else the characters' terrain table.
    static void GetCharacterWalkSound(CCreatureAnimation& animation, CResourceName& name, int32_t terrain);
    static const char* const kWalkSounds[16];
    // The armour sound both character types share: empty for class group 2 and armour '1', else
    // "ARM_0" with the armour code and one of seven variants.
    static void FormatArmorSound(char (&name)[8], uint16_t animationId, char armorCode);

    // The one-handed weapon of the main hand, and the weapon of the other hand in the shield layer.
    void SetMainHandWeapon(const char* code, const uint8_t* colors);
    void SetOffHandWeapon(const char* code, const uint8_t* colors);

    // Weapon styles: shooting SA, SX and SS, melee with one weapon or two-handed; bit 0x10 a weapon
    // in the other hand (0x11 that one alone, 0x13 both hands).
    enum : uint8_t { kStyleSA = 1, kStyleSX = 2, kStyleSS = 3, kStyleMelee = 4, kStyleTwoHanded = 5,
                     kStyleOffHand = 0x11, kStyleBothHands = 0x13 };

    // Names the five body images from the prefix, the armour code and the A-slot suffixes.
    void NameBodyImages();
    // The G1 body file with a split digit ('1'..'9'), or the plain file for 0.
    void NameSplitBodyImage(char digit);

    // ---- fields, in order ----
    CTextString m_resRefPaperdoll;
    CTextString m_resRef;
    CTextString m_heightCode;
    CTextString m_heightCodeHelmet;
    CTextString m_heightCodeShield;
    char m_nArmorCode = '1';
    // The fallback's values until the id table or a description sets them.
    char m_nArmorMaxCode = '4';
    CCellImage* m_pCurrentBodyImage = nullptr;
    CCellImage* m_pSequenceBodyImage = nullptr;
    CCellImage m_bodyImages[kBodySlots];
    CColorPalette m_bodyPalette{kPaletteRanges};
    CTextString m_weaponCode;
    CCellImage* m_pCurrentWeaponImage = nullptr;
    CCellImage* m_pSequenceWeaponImage = nullptr;
    CCellImage m_weaponImages[kWeaponSlots];
    CColorPalette m_weaponPalette{kPaletteRanges};
    CTextString m_shieldCode;
    CCellImage* m_pCurrentShieldImage = nullptr;
    CCellImage* m_pSequenceShieldImage = nullptr;
    CCellImage m_shieldImages[kWeaponSlots];
    CColorPalette m_shieldPalette{kPaletteRanges};
    CTextString m_helmetCode;
    CCellImage* m_pCurrentHelmetImage = nullptr;
    CCellImage* m_pSequenceHelmetImage = nullptr;
    CCellImage m_helmetImages[kBodySlots];
    CColorPalette m_helmetPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bShowWeapon = 1;
    int32_t m_bHideWeapons = 0;
    int32_t m_bShowHelmet = 1;
    int32_t m_bEquipHelmet = 1;
    int32_t m_bWeaponInFront = 0;
    int32_t m_bFalseColor = 1;
    uint8_t m_nWeaponStyle = 4;
    uint8_t m_nLastUnmirroredFacing = 8;
    uint8_t m_bDetectedByInfravision = 1;
    uint8_t m_bInvulnerable = 0;
    uint8_t m_bCanLieDown = 1;
    char m_nArmorBaseLetter = 'B';
    char m_nArmorSpecificLetter = 'F';
    int32_t m_bDoubleBlit = 0;
    int32_t m_bSplitBams = 0;
    char m_nSplitSuffix = 0;

    // The A-slot suffixes of the current weapon style.
    char m_attackSuffixes[3][3] = {"A1", "A3", "A5"};

private:
    // The id tables of construction; false for an id they have no entry for.
    bool ApplyIdTable(uint16_t animationId);
    void ApplyFallback();
    void ApplyBodyColors(const uint8_t* colors);
    // The layers' images in the slot a sequence row names (0 G1, 1 CA, 2-4 the A-slots).
    void ChooseSequenceSlot(int slot, bool weapons, bool helmet);
    // The layer of a part code's bits 4-7 whose colours may change now: its images and palette,
    // null for none (the body only with false colours).
    std::span<CCellImage> LayerImages(int part);
    CColorPalette* LayerPalette(int part);
    // A layer's two image pointers and its own palette, whether or not it is shown.
    struct SLayer {
        CCellImage*& current;
        CCellImage*& sequence;
        CColorPalette& palette;
        std::span<CCellImage> images;
    };
    SLayer LayerOf(int part);
    // The file name's start of a layer: the body's prefix and armour code, else the height code
    // and the layer's code.
    CTextString LayerPrefix(int part) const;
    // Names A-slots 1 to 3 of a layer; a null suffix leaves that slot's file as it is.
    void NameAttackSlots(int part, const char* first, const char* second, const char* third);
    // The body's or helmet's A-slots by the weapon style.
    void NameAttackSlotsByStyle(int part);
    void NameLayerG1(int part);
    // Both pointers on the layer's G1 image, its palette from the colours, the running cycle and
    // the body's frame; removing sets both pointers to null.
    void AttachLayer(int part, const uint8_t* colors);
    void RemoveLayer(int part);
    void ClearPartEffects(int part);
    char m_armorSound[8] = {};
};
