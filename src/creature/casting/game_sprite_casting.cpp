// Casting a spell in engine mode 3: at an object (actions 31 and 191) or at the action's point
// (95 and 192). A cast approaches into range and sight, spends its memorised copy, counts the
// casting time with its aura, and releases the spell's effects or fizzles.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "projectiles/missile_instant.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/spell_file.h"
#include "script/script_trigger.h"
#include "world/area/game_area.h"
#include "world/scripting/spell_numbers.h"

namespace {

constexpr int16_t kTriggerTargetInvisible = 38;
constexpr int32_t kEventTargetGone = 32;
constexpr int32_t kEventEndOfRound = 64;
constexpr int32_t kEventSpellCast = 512;
constexpr int kFeedbackDisrupted = 85;
constexpr int kFeedbackCast = 5;
constexpr uint16_t kOpcodeEndInvisibility = 136;
// Bit 10 of an ability's first word: its projectile gives no hit triggers.
constexpr uint16_t kAbilityNoHitTriggers = 0x400;
constexpr int32_t kLimitTop = 32767;

// A null b is skipped before a name is built from it, so one name may be tested alone.
bool IsOneOf(const CResourceName& name, const char* a, const char* b) {
    return name == CResourceName(a) || (b != nullptr && name == CResourceName(b));
}

// Copies the record into out. The span holds the reader to kSize bytes; false means the index has
// no record or the read failed.
bool ReadAbility(const CSpellFileRef& spell, int index, CSpellAbility& out) {
    const uint8_t* bytes = spell.GetAbility(index);
    if (bytes == nullptr) return false;
    CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
    return out.Read(reader);
}

// The first word of the 40-byte ability record, which the reader keeps as type and a carried byte.
uint16_t FirstWord(const CSpellAbility& ability) { return uint16_t(ability.m_nType | ability.m_carried01 << 8); }

}  // namespace

void CGameSprite::SetUsableAbilityAt(int index, const CUsableAbility& record) {
    // Callers pass a group position where -1 means none: as a byte that is 255, beyond the count.
    const int button = uint8_t(index);
    // Both the count in use and the array's capacity are tested, so a count above kWeapons still
    // cannot index past the array.
    if (button >= m_quickButtons.m_nWeapons || button >= CQuickButtons::kWeapons) return;
    m_quickButtons.m_weapons[button].Assign(record);
}

// Adds delta to the buttons that match the reference. The weapon and item rows change their first
// match only, while the spell row changes every match. A nonzero clear empties a matched button
// whatever its count; clearSpellsAtZero decides whether a spell button that reaches zero is
// emptied or stays.
void CGameSprite::AdjustQuickButtonCount(const CUsableAbilityRef& ability, int delta, int clear, int clearSpellsAtZero) {
    // Only the buttons the player drives are kept: the party's and the familiars'.
    const CVelGame* game = Game();
    if (m_bGlobal == 0 && (game == nullptr || !game->IsFamiliar(m_id))) return;
    // All four parts must agree, so two abilities of one item count as different buttons.
    const auto matches = [&](const CUsableAbility& button) {
        const CUsableAbilityRef& ref = button.m_ref;
        return ref.m_kind == ability.m_kind && ref.m_slot == ability.m_slot &&
               ref.m_abilityIndex == ability.m_abilityIndex && ref.m_spellResRef == ability.m_spellResRef;
    };
    // The sum is made in int and held at zero before it returns to 16 bits: a count of 0 with a
    // delta of -1 stays 0 instead of wrapping to 65535.
    const auto counted = [&](CUsableAbility& button) {
        button.m_count = uint16_t(std::max(0, int(button.m_count) + delta));
    };
    // Stops at the first match. A count of 1 with a delta of -1 reaches 0, and the button is
    // replaced by an empty one even when clear is 0.
    const auto first = [&](CUsableAbility* buttons, int count, int capacity) {
        for (int i = 0; i < std::min(count, capacity); ++i) {
            if (!matches(buttons[i])) continue;
            counted(buttons[i]);
            if (buttons[i].m_count < 1 || clear) buttons[i] = CUsableAbility();
            return;
        }
    };
    first(m_quickButtons.m_weapons, m_quickButtons.m_nWeapons, CQuickButtons::kWeapons);
    for (int i = 0; i < std::min<int>(m_quickButtons.m_nSpells, CQuickButtons::kSpells); ++i) {
        CUsableAbility& button = m_quickButtons.m_spells[i];
        if (!matches(button)) continue;
        counted(button);
        if (clear || (button.m_count < 1 && clearSpellsAtZero)) button = CUsableAbility();
    }
    first(m_quickButtons.m_items, m_quickButtons.m_nItems, CQuickButtons::kItems);
}

namespace {

// What the two handlers share between their approach and their release.
struct SCastTarget {
    // The handlers build a new target each time they reach the casting step, so the point of a
    // moving object is current at the release.
    CGameEntity* m_object;  // null at a point
    CPosition m_point;
};

// A text in the action names the spell directly; the number in m_parameter1 counts only when the
// text is empty.
CResourceName ActionSpellName(const CScriptAction& action) {
    if (action.m_text1.IsEmpty()) return SpellIdToResourceName(action.m_parameter1);
    return CResourceName(static_cast<const char*>(action.m_text1));
}

int32_t ActionSpellNumber(const CScriptAction& action) {
    if (action.m_text1.IsEmpty()) return action.m_parameter1;
    return SpellResourceNameToNumber(CResourceName(static_cast<const char*>(action.m_text1)));
}

}  // namespace

namespace casting {

// The start of a cast: the end of invisibility, the spell reference, the count of the use and,
// for the spending actions, the memorised copy. False: the action fails.
bool StartCast(CGameSprite& caster, bool otherTarget, bool spend, bool exempt);
// The casting time, then the release or the fizzle.
int16_t CastingStep(CGameSprite& caster, const SCastTarget& target, bool atPoint);
void Release(CGameSprite& caster, const CSpellFileRef& spell, int index, const CSpellAbility& ability, int level,
             const SCastTarget& target, bool atPoint);
void Fizzle(CGameSprite& caster);

// Fills m_pCastingSpell, which CastingStep reads on the following ticks. The failing paths empty
// it again, so no later step works on a refused spell.
bool StartCast(CGameSprite& caster, bool otherTarget, bool spend, bool exempt) {
    if ((caster.m_derivedStats->m_dwStateFlags & CGameSprite::kStateInvisible) != 0 && otherTarget) {
        CEffectBlock record;
        InitEffectRecord(record, kOpcodeEndInvisibility);
        record.m_nTiming = 1;
        if (CActiveEffect* effect = CActiveEffect::Create(record, caster.m_pos, caster.m_id, CPosition{-1, -1}, -1))
            SendToRouter(new CMessageAddEffect(effect, caster.m_id, caster.m_id));
    }
    const CResourceName name = ActionSpellName(caster.m_currentAction);
    caster.m_pCastingSpell = std::make_unique<CSpellFileRef>(name);
    caster.m_partyStatistics.CountSpellUse(name);
    if (!caster.m_pCastingSpell->IsValid()) {
        caster.m_pCastingSpell.reset();
        return false;
    }
    // Casts that do not spend, and exempt spells, need no memorised copy and are not stopped by
    // the disabled flags below.
    if (!spend || exempt) return true;
    const CSpellFileRef& spell = *caster.m_pCastingSpell;
    const uint16_t type = spell.GetSpellType();
    const CCreatureStats& stats = *caster.m_derivedStats;
    // A type that is neither priest nor wizard falls under the innate flag.
    const uint8_t disabled = type == CGameSprite::kSpellTypePriest   ? stats.m_bPriestCastingDisabled
                             : type == CGameSprite::kSpellTypeWizard ? stats.m_bWizardCastingDisabled
                                                                     : stats.m_bInnateCastingDisabled;
    CCreatureMemorizedSpell* copy = nullptr;
    CPointerList& list = caster.GetMemorizedListForSpell(type, spell.GetSpellLevel());
    for (CPointerList::Position p = list.GetHeadPosition(); p && copy == nullptr;) {
        auto* entry = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        if (entry->m_resRef == name && (entry->m_flags & CCreatureMemorizedSpell::kReady) != 0) copy = entry;
    }
    if (disabled || copy == nullptr) {
        caster.m_pCastingSpell.reset();
        return false;
    }
    // The search above only proves that a ready copy exists; the spending is done here, by spell
    // and not by the entry found. It comes last so that a refused cast costs no copy.
    caster.SpendOrRestoreMemorizedSpell(spell, false);
    return true;
}

// One tick of the cast: 0 keeps counting, -1 ends the action, -2 fails it, and 1 means there is no
// spell to work on. The counter is read here but not advanced.
int16_t CastingStep(CGameSprite& caster, const SCastTarget& target, bool atPoint) {
    if (!caster.m_pCastingSpell) return 1;
    const CSpellFileRef& spell = *caster.m_pCastingSpell;
    const int level = caster.GetCasterLevel(spell, 1);
    const int index = CGameSprite::FindSpellAbility(spell, level);
    CSpellAbility ability;
    if (index < 0 || !ReadAbility(spell, index, ability)) return -2;
    caster.m_nCastingTime = ability.m_nCastingTime;
    // At an object the flag remembers that the aura was shown, and CastSpellAction reads it to
    // skip the approach and the start. At a point the zero counter decides instead.
    const bool showAura = atPoint ? caster.m_nCastingTick == 0 : caster.m_bCastingAuraShown == 0;
    if (showAura) {
        caster.ShowCastingAura(&spell, &ability, target.m_point, target.m_object);
        if (!atPoint) caster.m_bCastingAuraShown = 1;
        const int16_t sequence =
            ability.m_nCastingTime <= 2 ? CCreatureAnimation::SEQ_CAST : CCreatureAnimation::SEQ_CONJURE;
        if (caster.m_sequence != sequence) caster.SetSequence(sequence);
    }
    // Held where the counter stops, so that a long casting time still reaches its release.
    const int32_t limit = std::min<int32_t>((int32_t(ability.m_nCastingTime) * GetRoundLength()) >> 3, kLimitTop);
    // With a casting time of 4 and a round length of 100 the limit is 400 >> 3 = 50: ticks 0 to 49
    // wait, and tick 50 goes on to the failure roll. A casting time of 0 does not wait at all.
    if (caster.m_nCastingTick < limit) {
        if (caster.m_bSpellDisrupted) {
            if (!atPoint) caster.ShowFeedback(kFeedbackDisrupted, 0, 0, 0, -1, 0, CTextString());
            return -1;
        }
        // With a limit of 50 this is tick 38, twelve ticks before the release.
        if (caster.m_sequence == CCreatureAnimation::SEQ_CONJURE && caster.m_nCastingTick == limit - 12)
            if (CCreatureAnimation* animation = caster.m_animation.m_pAnimation.get()) animation->NextFrame();
        return 0;
    }
    // Scales 15 random bits to 0 to 99: 16384 gives 50 and 32767 gives 99. A failure stat of 0
    // therefore never fails a spell and one of 100 always does.
    const int roll = (EngineRand() & 0x7FFF) * 100 >> 15;
    const uint16_t type = spell.GetSpellType();
    const CCreatureStats& stats = *caster.m_derivedStats;
    const bool failed = (type == CGameSprite::kSpellTypeWizard && roll < stats.GetStat(51)) ||
                        (type == CGameSprite::kSpellTypePriest && roll < stats.GetStat(52));
    // Disruption is tested again because the test inside the count is not run on the tick that
    // reaches the limit.
    if (caster.m_bSpellDisrupted || failed) {
        if (caster.m_bSpellDisrupted && !atPoint)
            caster.ShowFeedback(kFeedbackDisrupted, 0, 0, 0, -1, 0, CTextString());
        Fizzle(caster);
        return -2;
    }
    Release(caster, spell, index, ability, level, target, atPoint);
    return -1;
}

void Fizzle(CGameSprite& caster) { caster.PlayFizzle(); }

}  // namespace casting

// Shared with item use, which plays it for a miscast.
void CGameSprite::PlayFizzle() { CMissileInstant::PlayFizzleAt(*this); }

namespace casting {

// The projectile is made first because effects of target kind 2 are loaded into it, and launched
// last because the launch gives up its ownership.
void Release(CGameSprite& caster, const CSpellFileRef& spell, int index, const CSpellAbility& ability, int level,
             const SCastTarget& target, bool atPoint) {
    caster.PlayCastingSound(&spell, &ability);
    // Create takes the stored number plus one, so a stored 0 asks for projectile 1.
    caster.m_pSpellMissile.reset(CMissile::Create(uint16_t(ability.m_nProjectile + 1), &caster, 1));
    caster.m_pSpellMissile->m_bSendHitTriggers = (FirstWord(ability) & kAbilityNoHitTriggers) == 0 ? 1 : 0;
    const uint16_t type = spell.GetSpellType();
    // At a point the effects carry the caster's own id as origin target, while the launch below is
    // given -1 for no object.
    const int32_t targetId = atPoint || target.m_object == nullptr ? caster.m_id : target.m_object->m_id;
    const int32_t number = ActionSpellNumber(caster.m_currentAction);
    const CCreatureStats& stats = *caster.m_derivedStats;
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        // The loop owns the effect until a case releases it. The cases that pass it by reference
        // leave it here, to be deleted at the end of the pass.
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(index, j, &caster));
        if (!effect) continue;
        CEffectBody& body = effect->m_body;
        body.m_nSourceX = caster.m_pos.x;
        body.m_nSourceY = caster.m_pos.y;
        effect->m_nSourceId = caster.m_id;
        effect->m_nOriginTargetId = targetId;
        body.m_nTargetX = target.m_point.x;
        body.m_nTargetY = target.m_point.y;
        body.m_sourceResource = spell.GetName();
        // The stats are percentages: a duration of 60 at 150 becomes 90, and 7 at 50 becomes 3
        // because the division drops the fraction. Other spell types keep their duration.
        if (body.m_nTiming == 0) {
            if (type == CGameSprite::kSpellTypeWizard)
                body.m_nDuration = body.m_nDuration * stats.GetStat(53) / 100;
            else if (type == CGameSprite::kSpellTypePriest)
                body.m_nDuration = body.m_nDuration * stats.GetStat(54) / 100;
        }
        // Runs after the percentage, so the level adjustment starts from the scaled duration.
        // Timing 3 gets it without any scaling.
        if (body.m_nTiming == 0 || body.m_nTiming == 3) AdjustSpellEffectForLevel(*effect, level, number);
        switch (body.m_nTargetType) {
        case 1:
            if (atPoint) {
                SendToRouter(new CMessageAddEffect(effect.release(), caster.m_id, caster.m_id));
            } else {
                // The effect lands on the caster and not on the object of the cast, so the origin
                // target set above is replaced.
                effect->m_nSourceId = caster.m_id;
                effect->m_nOriginTargetId = caster.m_id;
                caster.AddEffect(effect.release(), 1, 0, 1);
            }
            break;
        case 2: caster.m_pSpellMissile->AddEffect(effect.release()); break;
        case 3: caster.ApplyEffectToParty(*effect); break;
        case 4:
        case 5:
            // Kinds 4 and 5 differ only in the second argument. Without an area the effect is
            // dropped.
            if (caster.m_pArea) caster.m_pArea->ApplyEffectToCreatures(*effect, body.m_nTargetType == 5, 0, 0);
            break;
        default: break;
        }
    }
    CTextString shown;
    if (!atPoint && target.m_object != nullptr && target.m_object->GetObjectType() == CGameEntity::kTypeCreature)
        shown = static_cast<CGameSprite*>(target.m_object)->GetName();
    caster.ShowFeedback(kFeedbackCast, type != CGameSprite::kSpellTypeInnate ? 1 : 0, 0, 0, spell.GetNameStrref(), 0,
                        shown);
    const int32_t objectId = atPoint || target.m_object == nullptr ? -1 : target.m_object->m_id;
    // Emptying the member first keeps the reset at the next cast from deleting a projectile that
    // the area already owns.
    CMissile* missile = caster.m_pSpellMissile.release();
    // The area owns the projectile from its launch on; a launch that cannot place it deletes it.
    missile->Launch(caster.m_pArea, caster.m_id, objectId, target.m_point.x, target.m_point.y,
                    CMissile::GetTargetRadius(&caster), 0);
    caster.OnHostileEvent(atPoint ? kEventEndOfRound : kEventSpellCast);
    caster.OnHostileEvent(atPoint ? kEventSpellCast : kEventEndOfRound);
}

}  // namespace casting

// Runs again on each tick of the action. The visibility and facing tests are repeated every time,
// while the approach and the start belong to the ticks before the aura is shown.
int16_t CGameSprite::CastSpellAction(CGameEntity* target) {
    m_currentButton.m_spellResRef = CResourceName();
    if (m_actionTicks == 0) m_pSpellMissile.reset();
    if (target == nullptr) return -2;
    // An invisible caster may still target itself. For other creatures the test also runs during
    // the count, so a target that vanishes ends the cast.
    if (target != this && target->GetObjectType() == kTypeCreature &&
        (static_cast<CGameSprite*>(target)->m_derivedStats->m_dwStateFlags & kStateInvisible) != 0) {
        OnHostileEvent(kEventTargetGone);
        SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerTargetInvisible, m_currentAction.m_targetSpecifier),
                                            m_id, m_id));
        return -2;
    }
    const CPosition point = target->m_pos;
    if (m_nFacing != GetDirectionTo(point)) {
        SendToRouter(new CMessageFacePoint(point, m_id, m_id));
        return 0;
    }
    if (CVelGame* game = Game();
        game != nullptr && CDuskmantle::GetCompanionIndex(m_scriptName) == 0 && game->GetAppearanceVariable() == 1)
        game->ResetLeaderAnimation(0, 0);
    // Once the aura is up, range, sight and CanCastSpellAt are no longer tested, so a target that
    // walks away does not break the cast.
    if (!m_bCastingAuraShown) {
        std::unique_ptr<CSpellFileRef> temporary;
        const CResourceName name = ActionSpellName(m_currentAction);
        const CSpellFileRef* spell = m_pCastingSpell.get();
        if (spell == nullptr) {
            temporary = std::make_unique<CSpellFileRef>(name);
            if (!temporary->IsValid()) return -2;
            spell = temporary.get();
        }
        if (!IsOneOf(name, "SPIN108", "SPPR502") && !CanCastSpellAt(*spell, target, name)) return -2;
        const bool inSight = m_pArea != nullptr && m_pArea->HasLineOfSight(m_pos, point, m_sightTerrain, 0);
        if (!IsPointInSpellRange(*spell, point) || !inSight) {
            // A result of -1 lets the cast go on in this same tick; any other result is returned
            // as the action's own.
            const int16_t walked = MoveToObject(target);
            if (walked != -1) return walked;
        } else {
            SendToRouter(new CMessageStopAction(m_id, m_id));
        }
        // A counter of -1 means no casting is under way. Only a counter at 0 lets the start below
        // run, so one already past 0 holds it back.
        if (m_nCastingTick == -1) {
            m_bCastingStarted = 1;
            m_nCastingTick = 0;
        }
    }
    // The first casting step sets the aura flag, so the memorised copy is spent once even if the
    // counter is still 0 on the next call.
    if (m_nCastingTick == 0 && !m_bCastingAuraShown) {
        const CResourceName name = ActionSpellName(m_currentAction);
        const bool spend = m_currentAction.m_actionID == kActionCastSpell;
        if (!casting::StartCast(*this, target != this, spend, IsOneOf(name, "SPIN101", "SPIN103"))) return -2;
    }
    return casting::CastingStep(*this, SCastTarget{target, point}, false);
}

// Unlike the cast at an object, this one tests range and sight on every tick, also while the
// casting time is counted.
int16_t CGameSprite::CastSpellAtPointAction(CGameEntity*) {
    const CPosition point = m_currentAction.m_point;
    if (m_nFacing != GetDirectionTo(point)) {
        SendToRouter(new CMessageFacePoint(point, m_id, m_id));
        return 0;
    }
    if ((m_derivedStats->m_dwStateFlags & kStateSilenced) != 0) return -2;
    {
        std::unique_ptr<CSpellFileRef> temporary;
        const CSpellFileRef* spell = m_pCastingSpell.get();
        // The temporary must not be stored in m_pCastingSpell: that member being empty is what
        // lets the start below run.
        if (spell == nullptr) {
            temporary = std::make_unique<CSpellFileRef>(ActionSpellName(m_currentAction));
            if (!temporary->IsValid()) return -2;
            spell = temporary.get();
        }
        const bool inSight = m_pArea != nullptr && m_pArea->HasLineOfSight(m_pos, point, m_sightTerrain, 0);
        if (!IsPointInSpellRange(*spell, point) || !inSight) {
            const int16_t walked = MoveToPoint(point);
            if (walked != -1) return walked;
        } else {
            SendToRouter(new CMessageStopAction(m_id, m_id));
        }
        if (m_nCastingTick == -1) {
            m_bCastingStarted = 1;
            m_nCastingTick = 0;
        }
    }
    // The start runs once: its reference stands from then on.
    if (m_nCastingTick == 0 && !m_pCastingSpell) {
        const bool spend = m_currentAction.m_actionID == kActionCastSpellAtPoint;
        // A point counts as another target, so an invisible caster is revealed by every start, and
        // no spell is exempt from spending.
        if (!casting::StartCast(*this, true, spend, false)) return -2;
    }
    return casting::CastingStep(*this, SCastTarget{nullptr, point}, true);
}
