// The scripts' spell actions: a cast at the action's target object (113, 181, 240, 466) or at its
// point (114, 337) over the caster's turn, casting animation and casting time, and 160, a spell's
// effects given at once. Engine mode 3 casts by rules of its own.
#include <algorithm>
#include <memory>
#include <span>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/world/message_launch_projectile.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "script/action_table.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/spell_numbers.h"

namespace {

// Carries a scripted cast forward one step per call, for creatures and for other objects alike.
// RunSpellAction works out the target or point, the spell and the level anew on each step, then
// passes them in one struct to the standard or the mode 3 routine. Those return 0 while the caster
// still has to turn or wait, -2 when the cast cannot go on and -1 once it is finished. Progress
// between steps is kept in m_actionTicks and in the creature's own fields, not in locals. At the
// end the effects are created, stamped with source and target and handed out, and the projectile
// is launched after them.
constexpr uint16_t kSpellTypeWizard = 1;
constexpr uint16_t kSpellTypePriest = 2;
constexpr uint16_t kSpellTypeClass = 4;
constexpr uint8_t kTargetAtProjectile = 3;
constexpr int16_t kSeqRelease = 2;
constexpr int16_t kSeqCasting = 3;
constexpr uint16_t kOpcodeEndInvisibility = 136;
// An effect opcode, unrelated to the script action that is also numbered 160.
constexpr uint16_t kOpcodeEndSanctuary = 160;
constexpr int kOpcodeSurgeCounter = 299;
constexpr int kFeedbackCast = 5;
constexpr int kFeedbackSurgeHeld = 69;
constexpr int kFeedbackLevelChanged = 79;
constexpr int32_t kResistSingle = 2;
constexpr int32_t kEventEndOfRound = 64;
constexpr int32_t kEventSpellCast = 512;
constexpr int32_t kLaunchHeight = 30;
constexpr int32_t kLaunchHeightModeThree = 45;
// Counted in ticks back from the end of a mode 3 casting time.
constexpr int16_t kEndFrameLead = 12;
// Tested against the ability's flag word, while the next constant has the same value but is tested
// against the spell's flags.
constexpr uint16_t kAbilityNoHitTriggers = 0x400;
constexpr uint32_t kSpellTargetsSelfToo = 0x400;
// Either of the two bits is enough to rule a surge out.
constexpr uint32_t kSpellNeverSurges = 0x4000 | 0x8000;
// The stored die roll, 0-19, whose 0 makes a surging kit surge.
constexpr int kSurgeRoll = 8;

// The spell an action names and the level it asks for, before a level 0 is replaced.
struct SActionSpell {
    CResourceName m_name;
    int32_t m_level = 0;
    // Set when the spell came from a number. Only then does the standard cast report a level that
    // differs from the caster's own.
    bool m_byNumber = false;
};

// An empty first text means that parameter 1 holds the spell's number; otherwise the text is the
// resource name and parameter 1 is free to hold the level.
SActionSpell ActionSpell(const CScriptAction& action, CGameSprite* creature, bool atPoint, bool modeThree) {
    SActionSpell out;
    if (action.m_text1.IsEmpty()) {
        out.m_name = SpellIdToResourceName(action.m_parameter1);
        out.m_byNumber = true;
        // Only the object actions carry a level beside the number, in parameter 2. At a point the
        // level is 0 outside mode 3, which CastLevel later replaces, and in mode 3 it is stat 34
        // of the creature, or 1 for a caster that is no creature.
        out.m_level = !atPoint   ? action.m_parameter2
                      : !modeThree ? 0
                      : creature != nullptr ? creature->m_derivedStats->GetStat(34)
                                            : 1;
    } else {
        out.m_name = CResourceName(static_cast<const char*>(action.m_text1));
        out.m_level = action.m_parameter1;
    }
    return out;
}

int32_t CastLevel(const SActionSpell& asked, const CSpellFileRef& spell, CGameSprite* creature, bool atPoint,
                  bool modeThree) {
    // Mode 3 point casts never ask for the caster level: a level of 0 or less simply becomes 1.
    if (modeThree && atPoint) return std::max<int32_t>(asked.m_level, 1);
    if (asked.m_level != 0) return asked.m_level;
    // Reached only for an asked level of 0. An object that is no creature has no caster level, so
    // it casts at 1.
    return creature != nullptr ? creature->GetCasterLevel(spell, 1) : 1;
}

// Must run before the effect is delivered, because delivery gives up the pointer. Callers choose
// targetId themselves: for a point, the standard cast passes -1 and the mode 3 cast passes the
// caster's id.
void StampEffect(CActiveEffect& effect, const CGameScriptedObject& caster, const CResourceName& name,
                 int32_t targetId, const CPosition& point) {
    effect.m_body.m_nSourceX = caster.m_pos.x;
    effect.m_body.m_nSourceY = caster.m_pos.y;
    effect.m_nSourceId = caster.m_id;
    effect.m_nOriginTargetId = targetId;
    effect.m_body.m_nTargetX = point.x;
    effect.m_body.m_nTargetY = point.y;
    effect.SetSourceResource(name);
}

// Mode 3's changes to effects of timing 0 or 3: a creature's first block scales the duration by
// the spell type's percentage, then the level table.
void AdjustModeThreeEffect(CActiveEffect& effect, CGameSprite* creature, uint16_t type, int32_t level,
                           int32_t number) {
    CEffectBody& body = effect.m_body;
    if (body.m_nTiming != 0 && body.m_nTiming != 3) return;
    if (creature != nullptr) {
        // Timing 3 keeps its unscaled duration in m_nSpecial, so this has to come before the next
        // line overwrites it.
        if (body.m_nTiming == 3) body.m_nSpecial = body.m_nDuration;
        // Multiplies before dividing, so the fraction is cut off once: a duration of 7 at 50
        // percent gives 350 / 100 = 3. Every type other than wizard uses stat 54.
        body.m_nDuration = body.m_nDuration * creature->m_derivedStats->GetStat(type == kSpellTypeWizard ? 53 : 54) / 100;
        // Takes the scaled duration, before the level adjustment below is applied.
        effect.m_nInitialDuration = body.m_nDuration;
    }
    AdjustSpellEffectForLevel(effect, level, number);
}

// The caster is both sender and receiver of the message. If no effect can be created, nothing is
// sent.
void SendEffectToCaster(CGameScriptedObject& caster, uint16_t opcode) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nTiming = 1;
    if (CActiveEffect* effect = CActiveEffect::Create(record, caster.m_pos, caster.m_id, CPosition{-1, -1}, -1))
        SendToRouter(new CMessageAddEffect(effect, caster.m_id, caster.m_id));
}

// Called on every waiting step, so the early return stops the message and the sound from being
// repeated once the creature is in the sequence. Only the release sequence plays the casting
// sound.
void EnsureSequence(CGameSprite& creature, int16_t sequence, const CSpellFileRef* spell, const CSpellAbility* ability) {
    if (creature.m_sequence == sequence) return;
    SendToRouter(new CMessageSetSequence(uint8_t(sequence), creature.m_id, creature.m_id));
    if (sequence == kSeqRelease) creature.PlayCastingSound(spell, ability);
}

}  // namespace

// What both casting forms start from: the target or point, the spell and its level.
struct SSpellActionStart {
    bool m_atPoint = false;
    CGameEntity* m_target = nullptr;
    CPosition m_point;
    SActionSpell m_asked;
    // Borrowed from a local in RunSpellAction, so it must not be kept beyond the step.
    const CSpellFileRef* m_spell = nullptr;
    int32_t m_level = 1;
};

int16_t CGameScriptedObject::RunSpellAction() {
    const int16_t id = m_currentAction.m_actionID;
    if (id == kActionApplySpellAtOnce) return RunApplySpellAtOnce();
    const bool atPoint = id == kActionSpellAtPoint || id == kActionSpellAtPointNoTurn;
    const bool modeThree = g_nEngineMode == 3;
    CGameSprite* creature = AsCreature(this);
    // Only this one action is refused to a dead caster here, and only outside mode 3.
    if (!modeThree && id == kActionSpellAtObjectNow && creature != nullptr &&
        (creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0)
        return -2;
    SSpellActionStart cast;
    cast.m_atPoint = atPoint;
    // Resolved again on each step, so a target that vanishes during the casting time ends the
    // action with -2, and one that moves takes the aiming point along with it.
    cast.m_target = atPoint ? nullptr : ResolveCurrentActionTarget();
    if (!atPoint && cast.m_target == nullptr) return -2;
    cast.m_point = atPoint ? m_currentAction.m_point : cast.m_target->m_pos;
    cast.m_asked = ActionSpell(m_currentAction, creature, atPoint, modeThree);
    // The reference lives for this step only, so every return releases it.
    const CSpellFileRef spell(cast.m_asked.m_name);
    if (!spell.IsValid()) return -2;
    cast.m_spell = &spell;
    cast.m_level = CastLevel(cast.m_asked, spell, creature, atPoint, modeThree);
    return modeThree ? RunModeThreeSpellCast(cast) : RunStandardSpellCast(cast);
}

int16_t CGameScriptedObject::RunStandardSpellCast(const SSpellActionStart& cast) {
    const int16_t id = m_currentAction.m_actionID;
    CGameSprite* creature = AsCreature(this);
    const auto& [atPoint, target, point, asked, spellRef, level] = cast;
    const CSpellFileRef& spell = *spellRef;
    // 181 and 240 cast on the spot; the point form waits only for 114.
    const bool waits = atPoint ? id == kActionSpellAtPoint : id != kActionSpellAtObjectNow && id != kActionSpellAtObjectNoCheck;
    // Repeated on every step of a waiting cast, so a target that stops being valid halfway through
    // ends it.
    if (!atPoint && waits && !CanCastSpellAt(spell, target, asked.m_name)) return -2;
    if (creature != nullptr) {
        if (!atPoint) creature->m_nPendingSpellId = SpellResourceNameToNumber(asked.m_name);
        // A caster that targets itself has nothing to face. Of the point actions, only 114 turns.
        const bool turns = atPoint ? id == kActionSpellAtPoint : target != this;
        if (turns && creature->m_nFacing != creature->GetDirectionTo(point)) {
            SendToRouter(new CMessageFacePoint(point, m_id, m_id));
            // A waiting cast goes no further until the facing matches on a later step; the
            // on-the-spot forms send the turn and carry on in the same step.
            if (waits) return 0;
        }
    }
    const int index = CGameSprite::FindSpellAbility(spell, level);
    CSpellAbility ability;
    if (index < 0 || !spell.GetAbilityRecord(index, ability)) return -2;

    std::unique_ptr<CMissile> missile;
    if (!atPoint) {
        // The stored projectile is one below the number Create takes, so 4 becomes 5. Abilities
        // with target type 3 use number 1 whatever they store.
        const uint16_t number = ability.m_nTargetType == kTargetAtProjectile ? 1 : uint16_t(ability.m_nProjectile + 1);
        // Made before the casting time is checked, so each waiting step creates a missile and the
        // unique_ptr destroys it again on return.
        missile.reset(CMissile::Create(number, this, uint16_t(level)));
        missile->m_bSendHitTriggers = (ability.GetFlagWord() & kAbilityNoHitTriggers) == 0 ? 1 : 0;
    }
    // Both point actions have a casting time, even 337, which merely skips the turn. The two
    // on-the-spot object actions and casters that are no creatures go straight past.
    if (creature != nullptr && (atPoint || waits)) {
        creature->m_nCastingTime = ability.m_nCastingTime;
        // Later steps of the same cast come through here again; the flag keeps the feedback, the
        // aura and the ending of invisibility to a single time.
        if (creature->m_bCastingStarted == 0) {
            creature->m_bCastingStarted = 1;
            if (asked.m_byNumber) {
                const int32_t plain = creature->GetCasterLevel(spell, 0);
                // Reports the difference: a cast at level 9 by a creature whose own level is 7
                // shows 2.
                if (level != plain)
                    creature->ShowFeedback(kFeedbackLevelChanged, level - plain, 0, 0, 0, 0, CTextString());
            }
            creature->ShowCastingAura(&spell, &ability, point, target);
            // A spell cast on oneself leaves invisibility and sanctuary in place unless the
            // spell's flag says otherwise; casts at a point or at anything else end them.
            const bool aimed = atPoint || target != this || (spell.GetFlags() & kSpellTargetsSelfToo) != 0;
            if ((creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateInvisible) != 0 && aimed)
                SendEffectToCaster(*this, kOpcodeEndInvisibility);
            if (creature->GetActiveStats().GetStat(63) != 0 && aimed) SendEffectToCaster(*this, kOpcodeEndSanctuary);
        }
        const int32_t time = creature->GetActiveStats().ApplyCastingTimeModifier(ability.m_nCastingTime);
        // Multiplying first matters, since 3 / 10 alone would be 0. A casting time of 3 with a
        // round length of 100 gives 30 ticks.
        const int32_t ticks = time * GetRoundLength() / 10;
        CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
        const int32_t frame = animation != nullptr ? animation->GetCastFrame() : 0;
        // The release sequence starts early by the animation's cast frame. With 30 ticks and a
        // cast frame of 8, the casting sequence holds until tick 22, release runs from there, and
        // the spell leaves at 30. Without an animation the lead is 0.
        if (m_actionTicks < ticks - frame) {
            EnsureSequence(*creature, kSeqCasting, &spell, &ability);
            return 0;
        }
        EnsureSequence(*creature, kSeqRelease, &spell, &ability);
        if (m_actionTicks < ticks) return 0;
    }

    const bool surgeAllowed = atPoint ? id == kActionSpellAtPoint : id != kActionSpellAtObjectNow;
    // For an object spell given by number, parameter 2 is the level, so asking for an explicit
    // level also rules out a surge.
    if (surgeAllowed && creature != nullptr && m_currentAction.m_parameter2 == 0 &&
        (spell.GetFlags() & kSpellNeverSurges) == 0 && m_scriptsSuspended == 0) {
        const CVelGame* game = Game();
        const CCreatureStats& stats = creature->GetActiveStats();
        const bool cutscene = game != nullptr && game->m_nCutsceneState != 0;
        // Any one of three causes is enough: the game's forced setting, a kit mask with its top
        // bit set together with a stored roll of 0, or a nonzero stat 153. A cutscene overrides
        // them all.
        const bool surges = (game != nullptr && game->m_nForcedSurge != 0) ||
                            (int32_t(creature->GetKitUsabilityMask()) < 0 && creature->m_rolls[kSurgeRoll] == 0) ||
                            stats.GetStat(153) != 0;
        if (!cutscene && surges) {
            // With stat 189 at 0 or below the surge replaces the cast: the function returns before
            // any effect is created or projectile launched, and an object cast's missile is freed
            // with its unique_ptr. A positive value holds the surge back, and the spell continues
            // below as usual.
            if (stats.GetStat(189) <= 0) {
                creature->HandleWildSurge(asked.m_name, target, point, stats.GetStat(153));
                creature->OnHostileEvent(kEventEndOfRound);
                creature->OnHostileEvent(kEventSpellCast);
                if (m_pArea != nullptr) m_pArea->EndColorFadeOf(m_id);
                return -1;
            }
            creature->ShowFeedback(kFeedbackSurgeHeld, 0, 0, 0, 0, 0, CTextString());
            creature->m_timedEffects.SetParameterOfOpcode(kOpcodeSurgeCounter, -1, true, 0, false, false);
            creature->m_equippedEffects.SetParameterOfOpcode(kOpcodeSurgeCounter, -1, true, 0, false, false);
        }
    }
    // The point form needs no missile until the waits and the surge are behind it.
    if (atPoint) missile.reset(CMissile::Create(uint16_t(ability.m_nProjectile + 1), this, 1));

    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(index, j, this));
        if (!effect) continue;
        StampEffect(*effect, *this, asked.m_name, atPoint ? -1 : target->m_id, point);
        // Ownership of the effect passes on here, while the missile is only lent and stays with
        // this function until its launch.
        DeliverCastEffect(std::move(effect), target, missile.get(), nullptr, false);
    }
    const uint16_t type = spell.GetSpellType();
    if (creature != nullptr) {
        CGameSprite* targetCreature = AsCreature(target);
        creature->ShowFeedback(kFeedbackCast, type == kSpellTypeWizard || type == kSpellTypePriest ? 1 : 0, 0, 0,
                               spell.GetNameStrref(), 0,
                               targetCreature != nullptr ? targetCreature->GetName() : CTextString());
    }
    const int32_t targetId = atPoint ? -1 : target->m_id;
    // Reads the projectile id from the missile, so it must be sent before release gives the
    // missile away.
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, targetId, point.x, point.y,
                                              CMissile::GetTargetRadius(this), m_id, m_id));
    // The area owns the projectile from its launch on.
    missile.release()->Launch(m_pArea, m_id, targetId, point.x, point.y, kLaunchHeight, 0);
    RaiseCastTriggers(asked.m_name, spell, target);
    return -1;
}

// Differs from the standard cast in that it neither turns the caster nor surges, and it recognises
// the first step by a tick count of 0 instead of a flag on the creature.
int16_t CGameScriptedObject::RunModeThreeSpellCast(const SSpellActionStart& cast) {
    const int16_t id = m_currentAction.m_actionID;
    CGameSprite* creature = AsCreature(this);
    const auto& [atPoint, target, point, asked, spellRef, level] = cast;
    const CSpellFileRef& spell = *spellRef;
    if (!atPoint && id != kActionSpellAtObjectNow && !CanCastSpellAt(spell, target, asked.m_name)) return -2;
    const int index = CGameSprite::FindSpellAbility(spell, level);
    CSpellAbility ability;
    if (index < 0 || !spell.GetAbilityRecord(index, ability)) return -2;
    // The product is formed before the shift, which divides by 8: a casting time of 4 with a round
    // length of 100 gives 400 >> 3 = 50 ticks. No casting time modifier is applied.
    const int32_t castingTicks = int32_t(ability.m_nCastingTime) * GetRoundLength() >> 3;

    if (creature == nullptr) {
        if (m_actionTicks == 0) {
            for (int j = 0; j < spell.GetHeaderEffectCount(); ++j) {
                std::unique_ptr<CActiveEffect> effect(spell.CreateHeaderEffect(j));
                if (!effect) continue;
                effect->m_nSourceId = m_id;
                effect->m_nOriginTargetId = atPoint ? -1 : target->m_id;
                // Header effects carry the caster's own position as their target point, even when
                // the cast is aimed elsewhere.
                effect->m_body.m_nTargetX = m_pos.x;
                effect->m_body.m_nTargetY = m_pos.y;
                effect->SetSourceResource(asked.m_name);
                switch (effect->m_body.m_nTargetType) {
                case 1: AddEffect(effect.release(), 1, 1, 1); break;
                case 2:
                    // A point cast has no object to receive this type, so the effect is dropped
                    // and freed by its unique_ptr.
                    if (!atPoint) SendToRouter(new CMessageAddEffect(effect.release(), m_id, target->m_id));
                    break;
                // The party and area calls take the effect by reference, so the one created here
                // is freed at the end of the pass.
                case 3: ApplyEffectToParty(*effect); break;
                case 4:
                case 5:
                    if (m_pArea != nullptr)
                        m_pArea->ApplyEffectToCreatures(*effect, effect->m_body.m_nTargetType == 5, 0, 0, -1);
                    break;
                default: break;
                }
            }
        } else if (m_actionTicks < castingTicks) {
            return 0;
        }
    } else if (!atPoint && id == kActionSpellAtObjectNow) {
        // This action has no casting time: it shows the aura and goes on to the launch in the same
        // step.
        creature->ShowCastingAura(&spell, &ability, point, target);
    } else {
        creature->m_nCastingTime = ability.m_nCastingTime;
        if (m_actionTicks == 0) {
            creature->ShowCastingAura(&spell, &ability, point, target);
            if ((creature->m_derivedStats->m_dwStateFlags & CGameSprite::kStateInvisible) != 0 &&
                (atPoint || target != this))
                SendEffectToCaster(*this, kOpcodeEndInvisibility);
            // A casting time below 3 skips the casting sequence and begins with the release.
            const int16_t sequence = ability.m_nCastingTime < 3 ? kSeqRelease : kSeqCasting;
            if (creature->m_sequence != sequence) creature->SetSequence(sequence);
        }
        if (m_actionTicks < castingTicks) {
            // An exact match, so the frame is advanced on one tick only: tick 38 of a 50-tick
            // cast. A cast shorter than 12 ticks never meets it.
            if (m_actionTicks == castingTicks - kEndFrameLead && creature->m_sequence == kSeqCasting)
                if (CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get()) animation->NextFrame();
            return 0;
        }
    }

    auto missile = std::unique_ptr<CMissile>(CMissile::Create(uint16_t(ability.m_nProjectile + 1), this, uint16_t(level)));
    missile->m_bSendHitTriggers = (ability.GetFlagWord() & kAbilityNoHitTriggers) == 0 ? 1 : 0;
    const uint16_t type = spell.GetSpellType();
    // Passed to the level adjustment, which needs a number even when the script gave a name.
    const int32_t number = m_currentAction.m_text1.IsEmpty() ? m_currentAction.m_parameter1
                                                             : SpellResourceNameToNumber(asked.m_name);
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(index, j, this));
        if (!effect) continue;
        StampEffect(*effect, *this, asked.m_name, atPoint ? m_id : target->m_id, point);
        // Has to come before the switch, since some of its cases give the effect away.
        AdjustModeThreeEffect(*effect, creature, type, level, number);
        switch (effect->m_body.m_nTargetType) {
        case 1: SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id)); break;
        // The missile takes over this effect, so all of them must be added before the launch
        // below.
        case 2: missile->AddEffect(effect.release()); break;
        case 3: ApplyEffectToParty(*effect); break;
        case 4:
        case 5:
            if (m_pArea != nullptr)
                m_pArea->ApplyEffectToCreatures(*effect, effect->m_body.m_nTargetType == 5, 0, 0, -1);
            break;
        default: break;
        }
    }
    if (creature != nullptr && (atPoint || id != kActionSpellAtObjectQuiet))
        creature->ShowFeedback(kFeedbackCast, type == kSpellTypeClass ? 0 : 1, 0, 0, spell.GetNameStrref(), 0,
                               CTextString());
    const int32_t targetId = atPoint ? -1 : target->m_id;
    missile.release()->Launch(m_pArea, m_id, targetId, point.x, point.y, kLaunchHeightModeThree, 0);
    if (m_pArea != nullptr) m_pArea->EndColorFadeOf(-1);
    return -1;
}

// Does all its work in one call, with no turn, casting time, surge or projectile. It still applies
// the same target check as the waiting casts.
int16_t CGameScriptedObject::RunApplySpellAtOnce() {
    const CScriptAction& action = m_currentAction;
    const CResourceName name = action.m_text1.IsEmpty() ? SpellIdToResourceName(action.m_parameter1)
                                                        : CResourceName(static_cast<const char*>(action.m_text1));
    CGameEntity* target = ResolveCurrentActionTarget();
    // Second try when the full specifier finds nothing: a fresh specifier holding only the
    // instance id, looked up among creatures. An id of -1 means there is none to try.
    if (target == nullptr && action.m_targetSpecifier.m_instanceID != -1) {
        CObjectSpecifier byInstance;
        byInstance.m_instanceID = action.m_targetSpecifier.m_instanceID;
        target = ResolveActionTarget(byInstance, ObjectKind::kCreature);
    }
    if (target == nullptr) return -2;
    const CSpellFileRef spell(name);
    if (!spell.IsValid() || !CanCastSpellAt(spell, target, name)) return -2;
    CSpellAbility ability;
    // The first ability is used whatever the caster's level; in mode 3 its minimum level then
    // stands in for a cast level.
    if (!spell.GetAbilityRecord(0, ability)) return -2;
    const int32_t number = action.m_text1.IsEmpty() ? action.m_parameter1
                                                    : SpellResourceNameToId(name, spell.GetSpellLevel());
    CGameSprite* creature = AsCreature(this);
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(0, j, this));
        if (!effect) continue;
        StampEffect(*effect, *this, name, target->m_id, target->m_pos);
        if (g_nEngineMode == 3)
            AdjustModeThreeEffect(*effect, creature, spell.GetSpellType(), ability.m_nMinLevel, number);
        CEffectBody& body = effect->m_body;
        switch (body.m_nTargetType) {
        case 1:
        case 9:
            // Effects bound for the caster get this flag added to those they already have. They go
            // to the caster although they were stamped with the target's id and position.
            body.m_nResistanceFlags |= kResistSingle;
            SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id));
            break;
        case 2:
            // The flag is added only when the target is the caster, which matches the case above.
            if (target == this) body.m_nResistanceFlags |= kResistSingle;
            SendToRouter(new CMessageAddEffect(effect.release(), m_id, target->m_id));
            break;
        default:
            // The group types reach the party or the area as a cast's do; no projectile carries them.
            if (body.m_nTargetType >= 3 && body.m_nTargetType <= 8)
                DeliverCastEffect(std::move(effect), target, nullptr, nullptr, false);
            break;
        }
    }
    return -1;
}
