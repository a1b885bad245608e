#pragma once

#include <cstdint>
#include <memory>

#include "animation/color_range_keys.h"
#include "animation/creature_animation.h"
#include "media/image/color_buffer_set.h"
#include "media/image/color_range_palette.h"
#include "media/image/color_range_record.h"

class CBitmapImage;
class CCellImage;
class CIniReader;

// The sound a slot plays at one of its frames: up to four names, one chosen each time.
struct CSlotSoundEntry {
    // 1 when the description names the slot's sound key.
    int32_t m_bHasSound = 0;
    CResourceName m_names[4];
    int32_t m_nCount = 0;
    int32_t m_nTriggerFrame = 0;
};

// The animation type of ids 0xF000 to 0xFFFF, every creature and party member of engine mode 3.
// Its description names one cell animation per named slot ("stand", "walk", "attack1" ...) with a
// sound list and trigger frame each; the type maps sequence ids onto the slots and runs its own idle
// state machine (stand, combat stance, the transitions between them and the fidgets). Slots 44 to
// 67 are second image objects of slots 0 to 23 over the same resources, with the same sounds.
class CAnimationMonsterDuskmantle : public CCreatureAnimation {
public:
    static constexpr int kNamedSlots = 44;
    // Slots below this have a second copy at slot + kNamedSlots.
    static constexpr int kCopiedSlots = 24;
    static constexpr int kSlotCount = kNamedSlots + kCopiedSlots;
    enum : uint16_t {
        kSlotAttack1 = 0,
        kSlotAttack2 = 1,
        kSlotAttack3 = 2,
        kSlotGetHit = 3,
        kSlotRun = 4,
        kSlotWalk = 5,
        kSlotSpell1 = 6,
        kSlotSpell2 = 7,
        kSlotSpell3 = 8,
        kSlotGetUp = 9,
        kSlotDieForward = 10,
        kSlotDieBackward = 11,
        kSlotDieCollapse = 12,
        kSlotTalk1 = 13,
        kSlotTalk2 = 14,
        kSlotTalk3 = 15,
        kSlotStandFidget1 = 16,
        kSlotStandFidget2 = 17,
        kSlotStanceFidget1 = 18,
        kSlotStanceFidget2 = 19,
        kSlotStand = 20,
        kSlotStance = 21,
        kSlotStanceToStand = 22,
        kSlotStandToStance = 23,
        kSlotMisc1 = 24,
    };
    // A slot's image resource: the key's value followed by this letter, cut to eight characters;
    // the east image (drawn unmirrored for the east facings) takes 'e'.
    static constexpr char kImageLetter = 'b';
    static constexpr char kEastImageLetter = 'e';
    // The value of an absent key.
    static constexpr const char* kNoValue = "XXXXXXXX";

    // The factory's arguments: the creature's colour record (or null) and its luminance flag,
    // whose low byte decides whether the slot images take their opacity from their brightness.
    CAnimationMonsterDuskmantle(uint16_t animationId, const uint8_t* colors, uint16_t facing,
                                const CColorRangeRecord* record, int32_t luminance);
    ~CAnimationMonsterDuskmantle() override;
    CAnimationMonsterDuskmantle(const CAnimationMonsterDuskmantle&) = delete;
    CAnimationMonsterDuskmantle& operator=(const CAnimationMonsterDuskmantle&) = delete;

    // ---- overrides of the base, in its slot order ----
    // Without a current image: an empty extent and 0.
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    // The leader's appearance ids follow their armour: 'z' takes the first alternative appearance,
    // 'd' the second, any other letter the ordinary one. Other ids: nothing.
    void SetArmorCode(char code, const uint8_t* colors) override;
    // The leader's appearance ids follow their weapon code ("AX", "CL", "DD", "WH", else 0xF032;
    // an id ending in 0x51 keeps it); a new id returns to the ordinary appearance first. A weapon
    // range goes back to row 85.
    void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                       std::span<const uint16_t, 6> values) override;
    // The current image's resource name, whatever the part.
    void GetPartResRef(CTextString& name, int32_t part) override;
    // The type's own terrain table, the terrain taken as 16 bits; an empty name for no sound.
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override;
    int32_t IsMirroredDirection() override;
    bool IsFirstFrame() override;
    // True without a current image.
    bool IsLastFrame() override;
    void NextFrame() override;
    void PreviousFrame() override;
    void Render(CGameArea* area, CVelmora* view, const CRectangle& frame, const CPosition& point,
                const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip, int32_t seeThrough,
                int32_t reportRect, int32_t height, int32_t translucency) override;
    void ClearColorEffect(uint8_t range) override;
    void ClearAllColorEffects() override;
    void SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) override;
    void SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) override;
    int32_t SetSequence(uint16_t sequence) override;
    int32_t IsRunning() override;
    // Running by order out of the first alternative appearance returns to the ordinary one first.
    void SetRunMode(int32_t run, int32_t fromOrder) override;
    // [general], "monster_duskmantle" and "sounds" must all be there; false, and no images, else.
    bool ReadIniDescription(const char* name) override;
    // "runscale", "bestiary", "clow" and the colour keys of "monster_duskmantle".
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;
    // Switches the leader (the first of the game's characters) between its ordinary appearance
    // (0) and the two alternatives (1 and 2, only in the leader's appearance areas), kept in the
    // game variable "Appearance"; may send the leader a clear-actions message and move its
    // "VEILCOAT" into the backpack. Acts only for the appearance ids.
    void SetAppearanceVariant(int32_t variant, int32_t sendMessage, int32_t moveRobe) override;
    int32_t GetSoundTriggerFrame() override;
    void SetSoundTriggerFrame(int32_t frame) override;
    int32_t HasTriggeredSound() override;
    void SetHasTriggeredSound(int32_t flag) override;
    // -1 without a current image.
    int32_t GetMainFrame() override;
    // One of the sound list's names, drawn again (at most three times) while it repeats the last.
    void PickRandomResRef(CResourceName& name) override;
    void SetResRefList(const CResourceName* names, int32_t count) override;

    // ---- operations of this type, in order ----
    virtual void ReleaseSlotImages();
    // Forgets both tables and the current image without deleting them.
    virtual void ClearSlotImages();
    virtual bool HasSlotCopy(int32_t slot);
    virtual int32_t UsesLuminanceImages(uint16_t animationId);
    virtual CCellImage* CreatePlainImage(const CResourceName& name);
    virtual CCellImage* CreateLuminanceImage(const CResourceName& name);
    // Reads the id's description (or the RESDATA fallback) into fresh slot images and puts the
    // stand, else the stance, in place.
    virtual void Initialize(uint16_t animationId);
    // The colour ranges: every slot image draws through m_rangePalette, laid out from the colour
    // record; the palette's colours below the ranges are the current slot's resource colours.
    virtual void ApplySharedPalette(uint16_t animationId);
    // Copies the current image's resource colours below the ranges, once per slot change.
    virtual void RefreshPaletteForSlot();
    // One frame's step of the cycling and pulsing ranges.
    virtual void AnimateColorRanges();
    virtual int32_t GetCachedFrameExtent(CPosition& size, CPosition& centre);
    // Frames wider or higher than 1024, drawn in tiles of at most 1024 each way.
    virtual void RenderTiled(CGameArea* area, CVelmora* view, const CRectangle& frame, const CPosition& point,
                             const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                             int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency);
    // Fills an enabled range (range & 15, 0..6) from another row of its gradient bitmap (the row
    // taken as 16 bits with sign); its phase stays.
    virtual void SetRangeGradientRow(int32_t range, int32_t row);
    // The weapon range (range 0, which the "weapon" key describes) from another row; value unused.
    virtual void SetWeaponRangeRow(int32_t value, int32_t row);
    // The weapon range pulses or stops; the animated ranges are recounted at the next frame.
    virtual void SetWeaponRangePulse(int32_t on);
    virtual void SetAllRangeRows(int32_t row);
    void SetCombatStance(int32_t flag) override;
    int32_t GetCombatStance() override;
    virtual uint16_t GetCurrentSlot();
    virtual CCellImage* GetCurrentImage();
    virtual int32_t GetWeaponRange();
    virtual int32_t IsInitializing();
    virtual int32_t HasColorRanges();

    // Facings a slot's cycles cover: 16 for walk and run and their copies, 8 for the others.
    static int FacingsOfSlot(int slot);
    // The key of a named slot (0..43) in "monster_duskmantle", and its sound and frame keys in
    // "sounds".
    static const char* SlotImageKey(int slot);
    static const char* SlotSoundKey(int slot);
    static const char* SlotFrameKey(int slot);

    // The leader's appearance ids: 0xF02F to 0xF033 (by weapon), 0xF051, and the alternatives
    // 0xF052 and 0xF05D.
    static bool IsAppearanceId(uint16_t animationId);
    static constexpr uint16_t kAppearanceAxe = 0xF02F;
    static constexpr uint16_t kAppearanceClub = 0xF030;
    static constexpr uint16_t kAppearanceDagger = 0xF031;
    static constexpr uint16_t kAppearanceOrdinary = 0xF032;
    static constexpr uint16_t kAppearanceHammer = 0xF033;
    static constexpr uint16_t kAppearanceFirst = 0xF052;
    static constexpr uint16_t kAppearanceSecond = 0xF05D;
    // The range the "weapon" key describes; m_nWeaponRange is the colour index it takes its row from.
    static constexpr int kWeaponRange = ColorRangeKeys::kWeaponRange;
    // The row SetWeaponCode puts the weapon range back to.
    static constexpr int kWeaponRestRow = 85;
    // A colour's three colour bytes at percent (held to 1..100) of their value, the fourth kept.
    static uint32_t ScaleColorPercent(uint32_t color, int32_t percent);
    // When asked for, m_nAnimatedRanges counted again: enabled ranges that cycle or pulse.
    void ResetPaletteAnimation();

    // ---- fields, in order ----
    CCellImage* m_pCurrentImage = nullptr;
    std::unique_ptr<CCellImage> m_slotImages[kSlotCount];
    std::unique_ptr<CCellImage> m_slotImagesEast[kSlotCount];
    CSlotSoundEntry m_slotSounds[kSlotCount];
    uint16_t m_nCurrentSlot = kSlotStand;
    uint16_t m_nFacing = 0;
    uint8_t m_nExtendDirection = 9;
    double m_fWalkScale = 6.0;
    double m_fRunScale = 8.0;
    int32_t m_bCombatStance = 0;
    int32_t m_bToStand = 0;
    int32_t m_bToStance = 0;
    int32_t m_nBestiaryEntry = -1;
    int32_t m_bRunning = 0;
    int32_t m_bInitializing = 0;
    CResourceName m_soundList[4];
    int32_t m_nSoundListCount = 0;
    int32_t m_nSoundTriggerFrame = 0;
    int32_t m_bHasTriggeredSound = 0;
    CResourceName m_lastPickedSound;
    // Width and height (x, y) and centre of the current frame, as GetFrameExtent saw them last.
    CPosition m_frameSize;
    CPosition m_frameCentre;
    CColorRangePalette m_rangePalette;
    int32_t m_bColorRanges = 0;
    int32_t m_nAnimatedRanges = 0;
    CColorRangeRecord m_colorRecord;
    CColorBufferSet m_rangeBuffers;
    int32_t m_rangePhase[kRangeCount] = {};
    int32_t m_nRangeBufferLength = 0;
    uint16_t m_nPaletteSlot = 0xFFFF;
    int32_t m_bRecountRanges = 0;
    int32_t m_nWeaponRange = -1;
    int32_t m_bLuminanceImages = 0;

private:
    bool HasImage(int slot) const { return m_slotImages[slot] != nullptr; }
    // Whether the current image is drawn mirrored: an east facing shown from a west image.
    bool DrawsMirrored() const;
    void SetStanceFlags();
    // The image a description names, of the kind the colour ranges and luminance flag choose, its
    // resource demanded.
    std::unique_ptr<CCellImage> MakeSlotImage(const char* value, char letter);
    void ReadSlotImages(CIniReader& ini);
    void ReadSlotSounds(CIniReader& ini);
    // The speeds and bestiary entry of the shared RESDATA table, for an id without a description.
    void ReadResData();
    void SetMoveScales(double scale);
    // The slot an id asks for, as the sequence table chooses it; answer is the id answered and
    // frameMode 0 restart, 1 keep, 2 last.
    uint16_t ChooseSlot(uint16_t sequence, uint16_t& answer, int& frameMode);
    uint16_t ChooseIdleSlot(uint16_t sequence, uint16_t& answer, int& frameMode);
    // Marks the bestiary entry known, as every render does in engine mode 3.
    void MarkBestiaryEntry() const;
    // The game's "Appearance" variable; 0 without a game.
    static int32_t GetGameAppearanceVariable();
    // The colour set-up at the end of Initialize: the shared palette, the buffers from the
    // gradient rows, the ranges' first colours and the count of animated ranges.
    void SetUpColorRanges(uint16_t animationId);
    // The gradient bitmap of a range with these flags; null without a game or such a bitmap.
    CBitmapImage* GetGradientBitmap(uint8_t flags) const;
    // Buffer `range` from one row of its gradient bitmap; black where the bitmap has no pixel.
    void FillRangeBuffer(int range, int32_t row);
    // Hands at least the palette's entries per range to the palette, from colours of the buffer
    // length.
    void SetRangeFromColors(int range, const uint32_t* colors, int32_t count);
};
