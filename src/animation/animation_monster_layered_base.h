#pragma once

#include <cstdint>
#include <span>

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

// What the two layered monster types share: a body and a weapon layer, each from a west and an
// east file of the G1 and G2 sets, eight cycles a group, the east files replaced by mirroring
// while "Sprite Mirror" is on. The weapon layer is drawn only while the held weapon's appearance
// code is one of the type's two weapon codes. The fields here are the common start of both types'
// layouts; each type adds its own after them.
class CAnimationMonsterLayeredBase : public CCreatureAnimation {
public:
    // Part codes of the colour operations: bits 4-7 the part, bits 0-3 the range.
    enum : int32_t { kPartBody = 0x00, kPartWeapon = 0x10 };

    ~CAnimationMonsterLayeredBase() override;
    CAnimationMonsterLayeredBase(const CAnimationMonsterLayeredBase&) = delete;
    CAnimationMonsterLayeredBase& operator=(const CAnimationMonsterLayeredBase&) = delete;

    // ---- overrides both types share, in the base's slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                       std::span<const uint16_t, 6> values) override;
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

    // The facing class the drawing order goes by: the facing, or the facing it mirrors.
    int FacingClass() const;
    // The cycle the facing and the group give (mirrored facings count from the one they mirror).
    int CycleOf(int16_t facing) const;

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
    CCellImage* m_pCurrentWeaponImage = nullptr;
    CCellImage* m_pSequenceWeaponImage = nullptr;
    CCellImage* m_pSequenceWeaponEastImage = nullptr;
    CCellImage m_weaponImageG1;
    CCellImage m_weaponImageG1E;
    CCellImage m_weaponImageG2;
    CCellImage m_weaponImageG2E;
    CColorPalette m_weaponPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bShowWeapon = 1;
    int32_t m_bHideWeapons = 0;
    int32_t m_bSwapWeaponLayer = 0;

protected:
    CAnimationMonsterLayeredBase();

    // What the two types keep in fields of their own.
    virtual uint8_t LastUnmirroredFacing() const = 0;
    // Whether the colour operations work on colour ranges (else on whole images).
    virtual bool UsesColorRanges() const = 0;
    virtual const CTextString& WeaponCode(int index) const = 0;
    // The held weapon matched weapon code index; -1: no weapon.
    virtual void SetWeaponIndex(int index) = 0;

    // Construction from step 4 on, after the description or the id table: move scale, sound
    // reference, ellipse, names, colour ranges, pointers, the mirrored shadow entry and the facing.
    void FinishConstruction(const uint8_t* colors, uint16_t group, uint16_t facing);
    // The sequence images of body and (while one is drawn) weapon: the G1 or the G2 set.
    void ChooseFile(bool g1);
    bool ShowsG1() const { return m_pSequenceBodyImage == &m_bodyImageG1; }
    // The steps after a sequence's row: the facing again, then the start frame (a random one when
    // asked) on the body and the shown weapon.
    void StartSequence(bool randomStart, bool awake);
    // A walking sound of the type's own: none for "-", the terrain table for "*" (or a null
    // prefix with a true terrain flag), else the description's name with its count, else the
    // type's prefix with its count.
    void GetLayeredWalkSound(CResourceName& name, int32_t terrain, const char* prefix, int count, bool terrainTable);

private:
    struct SLayer {
        CCellImage*& current;
        CCellImage*& sequence;
        CCellImage*& sequenceEast;
        CCellImage* images[4];  // G1, G1E, G2, G2E
        CColorPalette* palette;
    };
    SLayer LayerOf(int32_t part);
    // The images a colour operation on the part reaches: G1 and G2, and the east ones while
    // "Sprite Mirror" is off. Answers the count; none for an unknown part, or a weapon not drawn
    // unless always is set.
    int ColoredImages(int32_t part, CCellImage* out[4], bool always = false);
    // The cell names of a layer: prefix + "G1", "G2", and "G1E", "G2E" while "Sprite Mirror" is
    // off.
    void NameLayer(int32_t part, const CTextString& prefix);
    // Clears the weapon pointers as a weapon that is not drawn leaves them.
    void DropWeapon();
};
