#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "animation/random_sound_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "media/image/bitmap_image.h"
#include "resources/names/resource_name.h"

class CAnimationHolder;
class CCellImage;
class CColorPalette;
class CGameArea;
class CGameSprite;
class CIniReader;
class CIniSection;
class CVelmora;

// The base of every animation type: what all types share, and the operations through which
// creatures, effects, projectiles, items, areas and screens reach an animation. Each answer here is
// the one a type keeps unless it says otherwise.
class CCreatureAnimation {
public:
    // Sequence ids a creature asks for.
    enum : uint16_t {
        SEQ_ATTACK = 0,
        SEQ_AWAKE = 1,
        SEQ_CAST = 2,
        SEQ_CONJURE = 3,
        SEQ_DAMAGE = 4,
        SEQ_DIE = 5,
        SEQ_PAUSE = 6,
        SEQ_READY = 7,
        SEQ_SHOOT = 8,
        SEQ_TWITCH = 9,
        SEQ_WALK = 10,
        SEQ_ATTACK_SLASH = 11,
        SEQ_ATTACK_BACKSLASH = 12,
        SEQ_ATTACK_JAB = 13,
        SEQ_EMERGE = 14,
        SEQ_HIDE = 15,
        SEQ_SLEEP = 16,
        SEQ_COMBAT_STANCE = 17,
    };
    static constexpr int kSequenceSoundLists = 20;
    static constexpr int kCombatRoundImages = 5;
    static constexpr int kDirectionValues = 16;
    // Resource type of the descriptions.
    static constexpr int kDescriptionType = 2050;
    // Item flags of SetWeaponCode.
    static constexpr uint32_t kItemTwoHanded = 0x2;
    static constexpr uint32_t kItemWeaponInFront = 0x80;
    static constexpr uint32_t kItemOtherHand = 0x400;
    static constexpr uint32_t kItemTwoHandedPictures = 0x1000;
    // Draw flags of Render: translucent, mirrored, those every character draw takes, and the
    // creature highlighted.
    static constexpr uint32_t kDrawAlpha = 0x2;
    static constexpr uint32_t kDrawMirrored = 0x10;
    static constexpr uint32_t kDrawAlways = 0x84;
    static constexpr uint32_t kDrawHighlighted = 0x10000000;
    // The draw modes of the outline pass.
    static constexpr int kModeNormal = 0;
    static constexpr int kModeOutline = 5;
    static constexpr int kModeHighlightedOutline = 7;

    // ---- virtual operations, in slot order ----
    virtual ~CCreatureAnimation();
    // The current frame's rectangle (origin 0,0) and centre, widened for the outline; answers half
    // the widening.
    virtual int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value);
    // The screen rectangle covered when drawn at position.
    virtual void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                 int32_t heightOffset, int32_t width, int32_t height);
    virtual void SetDirection(int16_t facing);
    // The worn items' appearance: one armour letter ('1' none), helmet and shield codes (empty
    // none), and the weapon code with the item's flags (0x400 the other hand) and six values of its
    // ability: slash, backslash and jab weights and three shooting-style flags.
    virtual void SetArmorCode(char code, const uint8_t* colors);
    virtual void SetHelmetCode(const char* code, const uint8_t* colors);
    virtual void SetShieldCode(const char* code, const uint8_t* colors);
    virtual void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                               std::span<const uint16_t, 6> values);
    virtual CColorPalette* GetPartPalette(int32_t part);
    virtual void GetPartResRef(CTextString& name, int32_t part);
    virtual bool CanLieDown();
    // True keeps damage and death away from the creature; no type refuses them yet.
    virtual bool RefusesDamage() { return false; }
    virtual bool IsDetectedByInfravision();
    virtual int16_t GetCastFrame();
    virtual uint8_t GetBloodColor();
    virtual uint8_t GetChunksColor();
    virtual int32_t GetListType();
    virtual void SetListType(int32_t value);
    virtual uint8_t GetCurrentMoveScale();
    virtual void SetCurrentMoveScale(uint8_t value);
    virtual void ResetMoveScale();
    virtual uint8_t GetMoveScale();
    // The pair of direction values of facings 2k and 2k + 1, the first in the low 16 bits.
    virtual void GetDirectionValue(int32_t& value, int32_t facing);
    virtual CRectangle* GetEllipseRect();
    virtual int32_t GetPathSmooth();
    virtual uint8_t GetPersonalSpace();
    virtual const char* GetArmorSound();
    virtual const char* GetDeathSound();
    virtual const char* GetWalkSoundPrefix();
    virtual void GetWalkSound(CResourceName& name, int32_t terrain);
    virtual int32_t GetSoundFrequency();
    virtual int32_t HasFalseColor();
    virtual int32_t IsInvulnerable();
    virtual int32_t IsMirroredDirection();
    virtual bool IsFirstFrame();
    virtual bool IsLastFrame();
    virtual bool IsFrameInSequence();
    virtual void NextFrame();
    virtual void PreviousFrame();
    // Every type draws itself; the base draws nothing.
    virtual void Render(CGameArea* area, CVelmora* view, const CRectangle& frame, const CPosition& point,
                        const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                        int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency);
    virtual void ClearColorEffect(uint8_t range);
    virtual void ClearAllColorEffects();
    virtual void SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount);
    virtual void SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount);
    virtual void SetColorRange(uint8_t range, uint8_t color);
    // Nothing overrides or calls it.
    virtual void ColorRangeHook(int32_t first, int32_t second);
    virtual void SetColorRangeAll(uint8_t color);
    // Answers the sequence the type plays, in the low 16 bits.
    virtual int32_t SetSequence(uint16_t sequence);
    virtual int32_t GetHeight();
    virtual void GetSelectionBounds(CRectangle& rect, CPosition& centre);
    // The selection ellipse from its stored right edge (derived from the personal space when 0),
    // scaled; it overwrites that edge, so each call scales again.
    virtual void CalculateEllipse();
    virtual void SetDirectionTable(const int16_t values[kDirectionValues]);
    // The direction table the character and monster types use: entry k serves facings 2k and 2k + 1.
    static const int16_t kStandardDirections[kDirectionValues];
    // The action code of a tick of the combat round for 1 to 5 attacks in one of 11 schedule
    // variants: 0 outside the schedules, 15 past the round's length.
    virtual uint8_t GetCombatRoundCode(uint8_t attacks, uint8_t variant, uint8_t tick);
    virtual int32_t IsEmerged();
    virtual int32_t IsAwakeReversed();
    virtual void SetBrightest(uint8_t value);
    virtual void SetMultiplyBlend(uint8_t value);
    virtual int32_t GetTargetRadius();
    virtual void GetDirectionOffset(CPosition& offset);
    virtual bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame);
    virtual bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth);
    virtual void SetPartResource(const CResourceName& name, int32_t value, int32_t withPalette);
    virtual int32_t IsRunning();
    virtual void SetRunMode(int32_t run, int32_t fromOrder);
    // The description text: the [general] section; a type appends its own (AppendIniSection).
    virtual void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length);
    // Reads [general] of the description resource of that name; false without the resource or the
    // section.
    virtual bool ReadIniDescription(const char* name);
    virtual void SetAppearanceVariant(int32_t variant, int32_t value, int32_t flag);
    virtual int32_t GetSoundTriggerFrame();
    virtual void SetSoundTriggerFrame(int32_t frame);
    virtual int32_t HasTriggeredSound();
    virtual void SetHasTriggeredSound(int32_t flag);
    virtual int32_t GetMainFrame();
    virtual void PickRandomResRef(CResourceName& name);
    virtual void SetResRefList(const CResourceName* names, int32_t count);
    // Whether the creature idles in its combat stance, which its per-tick update sets while it
    // sees others around it (the game's own type keeps it); the other types answer 0 and keep
    // nothing.
    virtual int32_t GetCombatStance();
    virtual void SetCombatStance(int32_t flag);

    // ---- other operations ----
    // A new animation of the type the id's family chooses (the caller owns it), its sequence
    // sounds read; null when it cannot be made. The facing is taken as its low 16 bits modulo 16;
    // extra and flag are only for the game-specific type.
    static CCreatureAnimation* Create(uint16_t animationId, const uint8_t* colors, int32_t facing, void* extra,
                                      int32_t flag);
    // Fills the sequence-sound lists from the [sounds] section of the id's description, else from
    // the 2DA named by m_soundRef. Never removes entries: reading again appends or overwrites.
    void ReadSoundIni();
    // Chooses the sound of list n (0 to 19) for the sequence starting.
    void PickSequenceSound(int32_t list);
    // Once a tick: the creature's sequence list at the current frame, then a pending battle cry or
    // selection sound, whose flag is cleared once its list has played. Answers the last list's
    // answer.
    bool PlaySequenceSound(CGameSprite* creature);
    // The walking-sound terrain table most types use: a prefix (four variants each) by terrain
    // code 0 to 15, null for none.
    static const char* const kStandardWalkSounds[16];
    // Applies every pair of a description's [general] section in file order; false without it.
    bool ReadGeneralIni(const CIniSection* section);
    // The reading the types with a section of their own share: [general], then every pair of that
    // section in file order through ReadTypeKey, its key lower-cased. False, with nothing of the
    // type's section read, when [general] fails or the section (or `alsoRequired`) is missing.
    bool ReadTypeDescription(CIniReader& ini, const char* section, const char* alsoRequired = nullptr);
    // One pair of the type's own section; code is the key's first four letters as
    // PackFourCharsUpper packs them. The base reads none.
    virtual void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value);
    // Whether the figure as drawn now covers the point, given from the foot position with the
    // height taken off, inside its frame rectangle: the types drawn from cells of their own answer
    // from their parts' pixels; the base takes the whole frame.
    virtual bool IsFigureAt(const CPosition& offset);
    // The holder's override byte while its personal space is overridden, else the animation's
    // personal space (0 without an animation).
    static uint8_t GetAnimationSizeValue(const CAnimationHolder& holder);
    // The description resource's name for an id: four lower-case hexadecimal digits, in the
    // formatting scratch ring.
    static const char* GetDescriptionName(uint16_t animationId);

    // ---- fields, in order ----
    uint16_t m_nAnimationId = 0;
    uint8_t m_nMoveScale = 0;
    uint8_t m_nCurrentMoveScale = 0;
    // Before CalculateEllipse the right edge holds the description's value (0: derive it).
    CRectangle m_rEllipse;
    // 0: taken from the first frame drawn.
    int32_t m_nHeight = 0;
    uint8_t m_bOutline = 0;
    uint8_t m_nColorBlood = 47;
    uint8_t m_nColorChunks = 0;
    int32_t m_nSoundFreq = -1;
    const char* m_pDeathSound = "FAL_02B";
    int16_t m_directionValues[kDirectionValues] = {};
    // Entry n - 1: the schedules of n attacks a round, one column a tick, one row a variant.
    CBitmapImage m_combatRoundImages[kCombatRoundImages];
    uint8_t m_nPersonalSpace = 3;
    uint8_t m_nWalkSoundCount = 0;
    int16_t m_nCastFrame = 4;
    uint8_t m_bBrightest = 0;
    uint8_t m_bMultiplyBlend = 0;
    uint8_t m_bLightSource = 0;
    CResourceName m_soundRef;
    CTextString m_walkSound;
    // Lists 0-16 by sequence id, 17 battle cry, 18 selection, 19 falling.
    CRandomSoundList m_sequenceSounds[kSequenceSoundLists];
    int32_t m_bNewPalette = 0;
    CBitmapImage m_newPalette;

protected:
    // Names the combat-round schedules and reads the outline option.
    CCreatureAnimation();

    // Appends "\n[section]\n" and the type's lines to the [general] text, as every type's writer
    // does.
    void AppendIniSection(std::unique_ptr<char[]>& text, size_t& length, const char* section, const CTextString& lines);

    // Grows a frame extent for the outline (12, else 2) and moves the centre by half; answers
    // the half.
    int32_t WidenForOutline(CRectangle& rect, CPosition& centre) const;
    // The bodies the types that step one current image share.
    int32_t GetFrameExtentOf(CCellImage& image, CRectangle& rect, CPosition& centre);
    static bool IsFirstFrameOf(const CCellImage& image);
    static bool IsLastFrameOf(CCellImage& image);
    static bool IsFrameInSequenceOf(CCellImage& image);
    static void NextFrameOf(CCellImage& image);
    static void PreviousFrameOf(CCellImage& image);
    // The walking sound of the common rules: none for "-"; a variant of the description's own
    // prefix when it has variants; otherwise a variant of the terrain table's prefix (four each).
    void GetWalkSoundOf(CResourceName& name, int32_t terrain, const char* const table[16]);
    // The body (part 0) answers the prefix, other parts nothing.
    static void GetPartResRefOf(const CTextString& prefix, CTextString& name, int32_t part);
    static bool GetCurrentResRefsOf(const CCellImage& image, CTextString& first, CTextString& second,
                                    CTextString& third, CTextString& fourth);
    static bool GetSequenceAndFrameOf(const CCellImage& image, int32_t& cycle, int32_t& frame);
};
