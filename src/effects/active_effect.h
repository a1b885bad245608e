#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/types/rectangle.h"
#include "effects/effect_body.h"
#include "resources/names/resource_name.h"

class CGameSprite;
class CGameArea;
class CGameScriptedObject;
class CObjectSpecifier;
class CSoundSample;
struct CEffectBlock;

// An effect: its body and the run-time members. Each opcode's class derives from it; an effect is
// deleted through its virtual destructor.
class CActiveEffect {
public:
    CActiveEffect();
    // From a 48-byte record: dice selects whether offsets 28 and 32 are dice or a level range.
    CActiveEffect(const CEffectBlock& record, const CPosition& source, int32_t sourceId, int32_t targetX,
                  int32_t targetY, bool dice, int32_t originId);
    // From single values, as code that builds an effect on the fly gives them: the opcode's low 16
    // bits, the timing word read as a record's, target type and power in 8 bits, probabilities as
    // given.
    CActiveEffect(int32_t opcode, int32_t param1, int32_t param2, int32_t timing, int32_t duration,
                  const CPosition& source, int32_t sourceId, int32_t targetType, uint16_t probability1,
                  uint16_t probability2, int32_t power, const CResourceName& resource, int32_t diceCount,
                  int32_t diceSides, int32_t saveType, int32_t saveBonus, int32_t special);
    virtual ~CActiveEffect();
    CActiveEffect(const CActiveEffect&) = delete;
    // What a copy takes over from the effect it copies: source id, origin target id, the remove and
    // rerun flags, the spare integers and the parent resource, then the body through CopyBody (so
    // the parent resource ends as the other's source resource). The sound and the initial
    // duration stay this effect's own.
    CActiveEffect& operator=(const CActiveEffect& other);

    // Opcodes with a class of their own; every other opcode makes the unimplemented class.
    static constexpr int kOpcodeCount = 384;
    // Opcodes that code outside the effects builds or looks for by number.
    static constexpr uint16_t kOpcodeDamage = 12;
    static constexpr uint16_t kOpcodeHealing = 17;
    static constexpr int kHostileSource = 0x400;
    // Seconds are capped so that seconds x 15 still fits in 32 bits.
    static constexpr int32_t kMaxSeconds = 0x8888888;
    static constexpr int32_t kTimingAbsolute = 4096;
    // The source or target point of an effect that has none.
    static constexpr CPosition kNoPoint{-1, -1};

    // The effect factory: a new effect object of the opcode's class, owned by the caller. A -1 at
    // record offset 32 becomes 0 in the caller's record. The originator is kept, the time applied is
    // the world's current tick.
    static CActiveEffect* Create(CEffectBlock& record, const CPosition& source, int32_t sourceId,
                                 const CPosition& target, int32_t originId);
    // For a record read just for this effect, which nobody sees change.
    static CActiveEffect* Create(CEffectBlock&& record, const CPosition& source, int32_t sourceId,
                                 const CPosition& target, int32_t originId) {
        return Create(record, source, sourceId, target, originId);
    }
    // An effect of the body's opcode, with the body copied in; points and ids -1. A body opcode
    // outside 16 bits gives the unimplemented class.
    static CActiveEffect* CreateFromBody(const CEffectBody& body);

    // A new effect of the same class, or null for a class that cannot be copied. The base (an effect
    // not made by the factory) copies itself whole.
    virtual CActiveEffect* Copy() const;
    virtual int ApplyEffect(CGameSprite* target);
    // The timing step: waits, starts, expires or applies. 0 for the reserved marker target.
    virtual int Process(CGameSprite* target);
    // Runs when the effect takes hold: makes a hostile effect hostile, then OnAddExtra.
    virtual void OnAdd(CGameSprite* target);
    virtual void OnAddExtra(CGameSprite* target);
    // For an effect rebuilt from a record for a target.
    virtual void ReApply(CGameSprite* target);
    // Whether the record form of this effect carries dice (else the level range).
    virtual bool UsesDice() const;
    virtual void ShowFeedback(CGameSprite* target);
    // Called when the effect is taken off its target, before it is deleted.
    virtual void OnRemove(CGameSprite* target);

    // ---- landing on a creature (effect_landing.cpp) ----
    // Whether the effect lands on the target (1) or not (0): the probability window by roll 7,
    // the reflections and protections, the target's acceptance and effect immunities, the level
    // range and, unless skipSave, the saving throw; a landing
    // effect of an immediate timing (0-2, 9, 10, absolute) then runs OnAdd and ShowFeedback.
    // rolls are the target's rolls 1 to 6 (five saves 1-20, the resistance roll 0-99); bit 7 of
    // each marks a roll that has spoken this tick, so later effects of the tick stay silent.
    int CheckImmunity(CGameSprite* target, std::span<uint8_t, 6> rolls, uint8_t roll7, int skipSave);
    // 1 when the effect takes hold (no save, or the save failed), 0 when saved or resisted.
    virtual int CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls);
    // Whether an item's restriction effect accepts the creature: parameter 2 picks what of the
    // creature is compared with parameter 1; power 1 accepts on a match, any other power on a
    // mismatch.
    bool TargetMatchesIdsValue(const CGameSprite& creature) const;

    // ---- shared by the effect bodies (effect_feedback.cpp) ----
    // The expected amount of a healing-like effect: the dice's mean plus parameter 1, or that
    // percentage of the value; 0 for a high half of parameter 2 of 1.
    int32_t EstimateAmount(int32_t value) const;
    // Parameter 1 0, or the creature's class (its current one for a dual class) fits the low byte
    // of parameter 1.
    bool TargetClassMatches(const CObjectSpecifier& specifier) const;
    // Good and evil, law and chaos swapped; 0 stays 0.
    static uint8_t InvertAlignment(uint8_t alignment);
    // The blood or hit visual of a hit: by the special field, else by the hit points lost; 0 when
    // the hit did no damage.
    int PlayHitVisual(CGameSprite* target, int32_t value, int32_t hitPointsBefore);
    // The effect's own sample plays the sound at the target; the other machines are told.
    void PlayEffectSound(const CResourceName& sound, CGameSprite* target);
    // The storm spell cast in the first of the special areas rings and grows a power.
    void OnSpecialSourceSpell();

    // ---- summoning and casting (effect_summoning.cpp) ----
    // Creatures from the effect's summoning table at a door, container or region, while
    // parameter 1 lasts; a row whose creature cannot be made or placed ends it. Marks the effect
    // done; always 1.
    int SummonAtObject(CGameScriptedObject& object);
    // The spell's ability for the caster level goes to its targets by each effect's target type;
    // its projectile flies from the originator. damage, when not 0, replaces the damage amounts.
    void CastSpellFromEffect(const CResourceName& spell, CGameSprite* target, int32_t damage, int32_t casterLevel,
                             int32_t projectileOption);

    // Copies the body's fields but the word at 72 and the reserved tail; names stay upper case and
    // the parent resource follows the source resource.
    void CopyBody(const CEffectBody& body);
    // The record form: 0x100 and 0x200 go back into the timing word; dice or levels by UsesDice.
    CEffectBlock MakeEffectRecord() const;
    // The spell or item the effect came from.
    void SetSourceResource(const CResourceName& name) { m_body.m_sourceResource = name; }

    // The duplicate test: opcode, both parameters, timing, duration, source point, source id,
    // target type, both probabilities and power are equal.
    bool SameParameters(const CActiveEffect& other) const;

    CEffectBody m_body;
    int32_t m_nSourceId = -1;
    // Set when the effect is done: its list takes it out, runs OnRemove and deletes it.
    int32_t m_bDone = 0;
    // Set by an apply that changed the stored record: the owner runs all its effects once more.
    int32_t m_bRerun = 0;
    int32_t m_nInitialDuration = 0;
    // The four spare integers. On an effect kept in an immunity list they are match flags: an
    // arriving effect matches it by opcode alone, by opcode and second parameter, by opcode and
    // first parameter, or by opcode and resource.
    int32_t m_nMatchOpcode = 0;
    int32_t m_nMatchParam2 = 0;
    int32_t m_nMatchParam1 = 0;
    int32_t m_nMatchResource = 0;
    // The sound an opcode plays; made when first asked for and released with the effect.
    CSoundSample& GetSound();
    std::unique_ptr<CSoundSample> m_sound;
    // The creature at which the effect chain started (-1 none); child effects inherit it.
    int32_t m_nOriginTargetId = -1;
    // The spell or item the effect came from; follows the body's source resource on a body copy.
    CResourceName m_parentResource;

protected:
    // The reflections, protections and immunities of the target's active block, in their order: 0
    // when one turns the effect away (a blocked copy going to the target's deflected list).
    int CheckProtections(CGameSprite& target);
    // Hands a copy to the target's deflected list; always 0.
    int BlockInto(CGameSprite& target, int32_t amount, int32_t protection, int32_t absorbed, int32_t text,
                  int32_t messageOnly, int32_t restoreSpell);

    // The base part of a whole copy: the body and the run-time members.
    void CopyInto(CActiveEffect& copy) const;
};

// The game options' effect-text level bits; 0 without a game.
uint32_t EffectTextLevel();
// The "EFFTEXT" string of the opcode; -1 (nothing to show) for a missing row or no game.
int32_t EffectTextReference(int32_t opcode);
// A summoned creature's arrival: hidden, then flashing, for the visual's times, with the visual at
// the cell; an empty name sends arrival projectile 144 instead.
void PlaySummoningVisual(const CResourceName& visual, const CPosition& cell, CGameSprite* creature, CGameArea* area);
// How long a creature arriving by the visual stays hidden and when its flash plays, in ticks
// (names without regard to case); 0 and 0 for other visuals.
void SummoningArrivalTimes(const CResourceName& visual, int32_t& hidden, int32_t& flash);
// The visual at the area point, here and on the other machines.
void PlayVisualAtPoint(const CResourceName& visual, const CPosition& point, CGameSprite* creature, CGameArea* area);
// 0 (black) to 100 (white), by the weights of the eye; the colour is 0x00BBGGRR.
int32_t ColourLuminance(uint32_t colour);

// Seconds to ticks, capped so that the product fits in 32 bits; negative values wrap as 32-bit
// arithmetic does.
constexpr int32_t EffectSecondsToTicks(int32_t seconds) {
    const int32_t capped = seconds < CActiveEffect::kMaxSeconds ? seconds : CActiveEffect::kMaxSeconds;
    return int32_t(uint32_t(capped) * 15u);
}
