// The attack action and the swing: reach, the round's rhythm, the strikes and what a hit sends.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/combat/attack_rules.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_script_state.h"
#include "messages/creature/message_creature_state.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "resources/names/resource_helpers.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"

namespace {

// Shared by two counters in AttackAction. Both are incremented before the comparison, so 150 calls
// pass and the 151st gives up with -2.
constexpr int32_t kGiveUpAfter = 150;
// Not dispatched here: AttackAction stores it in m_nLastAttackAction while the creature is still
// walking into reach, in place of the attack's own id.
constexpr int16_t kActionApproach = 22;
constexpr int16_t kTriggerTargetGone = 38;
constexpr int16_t kTriggerWeaponUnusable = 9;
constexpr int16_t kTriggerHitBy = 32;
constexpr int16_t kTriggerAttackedBy = 2;

// With no game there is no party, so every id counts as an outsider; the callers below rely on
// this and pass a null game without checking.
bool IsPartyMember(const CVelGame* game, int32_t id) { return game != nullptr && game->GetCharacterSlotOfId(id) != -1; }

// Only animation ids whose top four bits match the burrowing type can be hidden; a creature
// without an animation counts as present.
bool IsBurrowedAway(CGameSprite& creature) {
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    return animation != nullptr && (creature.GetAnimationId() & 0xF000) == CGameSprite::kBurrowingType &&
           animation->IsEmerged() == 0;
}

// The last order point is dropped only if it still refers to this creature, so an order given for
// another target in the meantime survives.
void ForgetAttackTarget(CVelGame* game, int32_t id) {
    if (game != nullptr && game->m_pendingTarget[2] == id) game->ForgetLastOrderPoint();
}

// The argument order matters: the object is what the trigger names, then come the sender and the
// creature whose scripts receive it. AttackAction passes its own id for both to notify itself.
void SendTrigger(int16_t id, const CObjectSpecifier& object, int32_t sourceId, int32_t targetId) {
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(id, object), sourceId, targetId));
}

// The effect of that opcode on the attacker itself, at its own position.
void SendSelfEffect(CGameSprite& attacker, uint16_t opcode) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nTiming = 1;
    if (CActiveEffect* effect = CActiveEffect::Create(record, attacker.m_pos, attacker.m_id, attacker.m_pos, -1))
        SendToRouter(new CMessageAddEffect(effect, attacker.m_id, attacker.m_id));
}

// Pairs a weapon's resource name with its swing sound. PlayWeaponSwingSound searches these pairs
// before it looks at the item type, so an entry here overrides the "SWI_" code.
struct SSwingSound {
    const char* weapon;
    const char* sound;
};
constexpr SSwingSound kNamedSwings[] = {
    {"ANKHEG1", "ANKHG06"}, {"ANKHEG2", "ANKHG05"}, {"BASIL1", "BASIL06"},  {"BASIL2", "BASIL05"},
    {"BASILG1", "GBASI05"}, {"BASILG2", "GBASI06"}, {"BASILG3", "GBASI07"}, {"ETTERC1", "ETTER05"},
    {"ETTERC2", "ETTER06"}, {"WYVERN1", "WYVER05"}, {"WYVERN2", "WYVER06"}, {"WOLFWI1", "WWOLF07"},
    {"WOLFWI2", "WWOLF06"},
};

// The "SWI_" code of an item type; null for none, "" for types that take the sound set's entry.
const char* SwingCode(int type) {
    // Null and "" must stay distinct: types 24 and 28 return null and make no sound, while an
    // unlisted type such as 12 returns "" and falls back to the sound set.
    switch (type) {
    case 15: return "02";
    case 16:
    case 17:
    case 19:
    case 22:
    case 25: return "01";
    case 18: return "05";
    case 20:
    case 21:
    case 26:
    case 30: return "04";
    case 23: return "07";
    case 27: return "03";
    case 29: return "06";
    case 24:
    case 28: return nullptr;
    default: return "";
    }
}

}  // namespace

// A target that is not a creature becomes null in the cast, and AttackAction then handles it like
// a target that has gone: trigger 38 and -2.
int16_t CGameSprite::AttackTargetAction(CGameEntity* target) { return AttackAction(dynamic_cast<CGameSprite*>(target)); }

// Runs one step of the attack. It first rules out targets and weapons that cannot be used, then
// either calls Swing when IsInAttackReach allows it or walks closer with MoveToObject. The checks
// are ordered: target is not dereferenced before the gone test, nor weapon before its null test.
int16_t CGameSprite::AttackAction(CGameSprite* target) {
    CVelGame* game = Game();
    const int16_t id = m_currentAction.m_actionID;
    const bool quiet = attack::IsQuietAttack(id);
    // Without an area there is nothing to measure or walk on, so the action waits with 0 and
    // counts the calls until the limit.
    if (m_pArea == nullptr) {
        if (++m_nNoAreaTicks > kGiveUpAfter) return -2;
        return 0;
    }
    CCreatureAnimation* targetAnimation = target != nullptr ? target->m_animation.m_pAnimation.get() : nullptr;
    // One failed condition is enough. The null test comes first because the other conditions read
    // through target.
    const bool gone = target == nullptr || (targetAnimation != nullptr && targetAnimation->GetListType() == 2) ||
                      !target->m_bActiveBySchedule || !target->m_bActive || !target->m_bActiveInArea ||
                      !target->m_bActive3 || target->m_pArea == nullptr;
    if (gone) {
        OnHostileEvent(32);
        // The trigger takes its object from the action's own specifier, since target may be null
        // at this point.
        SendTrigger(kTriggerTargetGone, m_currentAction.m_targetSpecifier, m_id, m_id);
        return -2;
    }
    if (target == this) return -2;
    const uint32_t targetState = target->GetActiveStats().m_dwStateFlags;
    // A dead target ends the action with -1, whereas a missing one gives -2 and a trigger. The
    // pending order on it is dropped too.
    if (targetState & kStateDead) {
        ForgetAttackTarget(game, target->m_id);
        OnHostileEvent(32);
        sprite_actions::SendToSelf(*this, new CMessageStopAction());
        return -1;
    }
    // Only the class monk may go on striking a lying target with a fist slot; for other classes
    // the action ends here with -1.
    const int selected = m_inventory.m_selectedWeaponSlot;
    if ((targetState & kStateLyingDown) && attack::SlotInGroup(selected, CCreatureInventory::kGroupFists) &&
        m_objectSpecifier.m_class != attack::kClassMonk) {
        ForgetAttackTarget(game, target->m_id);
        OnHostileEvent(32);
        return -1;
    }
    target->SetHoldState(0, 0);

    // IsSlot guards the index, so an invalid selection becomes a null weapon instead of a read
    // outside the inventory.
    CItemInstance* weapon = m_inventory.IsSlot(selected) ? m_inventory[selected].get() : nullptr;
    bool found = false;
    const CItemAbility ability = attack::AbilityOf(weapon, m_inventory.m_selectedAbility, &found);
    // AbilityOf hands back a default ability when the index is absent, so found has to be tested:
    // the attack stops rather than going on with that default. The damage ranges are recomputed
    // before leaving.
    if (weapon == nullptr || !found) {
        ComputeWeaponDamageRanges();
        OnHostileEvent(1);
        return -2;
    }
    // Two cases make the weapon unusable: the selected ability is that of a launcher, which does
    // not strike by itself, or it has depletion mode 3 and its uses have reached 0. An ability
    // with m_nCharges 0 skips the usage test.
    if (ability.m_nType == attack::kLauncher ||
        (ability.m_nChargeDepletion == 3 && ability.m_nCharges != 0 &&
         weapon->GetUsageCount(m_inventory.m_selectedAbility) == 0)) {
        CScriptTrigger trigger(kTriggerWeaponUnusable, 0);
        // The trigger carries the weapon's resource name, so a script can tell which item failed.
        trigger.m_text1 = weapon->GetResRef().GetText();
        SendToRouter(new CMessageAddTrigger(trigger, m_id, m_id));
        return -2;
    }
    // Feedback and battle cry belong to the start of the action, so later ticks skip them.
    const bool firstRun = m_actionTicks == 0;
    if (firstRun && !quiet) ShowFeedback(feedback::kAttackBegins, 0, 0, 0, target->GetNameStrRef(), 0, CTextString());
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if ((id == 400 || id == 401) && animation != nullptr) animation->SetRunMode(1, 1);
    PlayBattleMusic(*target);
    if (firstRun && (id == 3 || id == 400)) SendBattleCry();

    // Being in reach clears the approach counter and stops any remaining path, so that the
    // creature does not keep walking while it strikes.
    if (IsInAttackReach(ability, *target)) {
        m_nApproachFailures = 0;
        if (HasPath()) sprite_actions::SendToSelf(*this, new CMessageStopAction());
        // Swing leaves -2 when a round closes. Changing it to -1 makes the Swing call below open
        // the next round; as this happens only in reach, no new round starts during an approach.
        if (m_nAttackRoundTick == -2) m_nAttackRoundTick = -1;
        const int16_t result = Swing(target);
        // After Swing the tick is 0 when a round has just opened and -2 when one has just closed.
        // Either raises event 64, and action 105 ends there. The first run is exempt, otherwise
        // 105 could finish on opening its first round.
        if (m_nAttackRoundTick <= 0 && !firstRun) {
            OnHostileEvent(64);
            if (id == 105) return -1;
        }
        m_nLastAttackAction = id;
        return result;
    }
    // A -1 from the movement would end the whole attack, so it is turned into 1 and the next call
    // tests the reach again.
    int16_t r = MoveToObject(target);
    if (r == -1) r = 1;
    m_nLastAttackAction = kActionApproach;
    // The increment sits behind the sight test, so only calls without line of sight count. Getting
    // in reach resets the counter; blocked calls need not be consecutive to add up.
    if (!m_pArea->HasLineOfSight(m_pos, target->m_pos, GetSightTerrainTable(), GetDefaultVisualRange()) &&
        ++m_nApproachFailures > kGiveUpAfter)
        return -2;
    return r;
}

// With the limiting option on, music needs a party member on either side of the fight. A missing
// game counts as the option being off.
void CGameSprite::PlayBattleMusic(const CGameSprite& target) {
    const CVelGame* game = Game();
    if (m_pArea != nullptr && (game == nullptr || !game->m_options.m_bLimitBattleMusic || IsPartyMember(game, m_id) ||
                               IsPartyMember(game, target.m_id)))
        m_pArea->PlaySong(3, 3, 1);
}

void CGameSprite::SendBattleCry() {
    const CVelGame* game = Game();
    const int32_t cry = game != nullptr ? game->m_options.m_nBattleCry : 0;
    // Setting 1 silences the cry, and setting 2 thins it out for party members only: a roll of
    // 5461 passes (5461 * 6 = 32766) and 5462 does not (32772), about one in six over a 15-bit
    // range. Other creatures are not rolled for.
    const bool chance = cry != 2 || !IsPartyMember(game, m_id) || EngineRand() * 6 < 32768;
    if (cry != 1 && chance) sprite_actions::SendToSelf(*this, new CMessagePlaySoundSetEntry(10, 0, 0, 0, m_id, m_id));
}

bool CGameSprite::IsInAttackReach(const CItemAbility& ability, const CGameSprite& target) {
    if (m_pArea == nullptr) return false;
    const bool ranged = ability.m_nType == attack::kRanged;
    int32_t reach = ability.m_nRange + 1;
    // A missile reaches as far as the better of its own range and that of its launcher's first
    // ability; without a launcher its own range stands.
    if (ranged) {
        int launcherSlot = -1;
        if (const CItemInstance* launcher = GetLauncher(&ability, launcherSlot))
            reach = std::max<int32_t>(reach, attack::AbilityOf(launcher, 0, nullptr).m_nRange + 1);
    }
    // The cut to 8 bits is needed, because PersonalSpaces can wrap. Two creatures of personal
    // space 1 give 0 + 0 - 1 = 255; with range 1 the sum is 2 + 255 = 257, which becomes a reach
    // of 1.
    reach = int32_t(uint8_t(reach + attack::PersonalSpaces(*this, target)));
    // Melee measures by the larger axis, so a target one cell off diagonally is at 1, while a
    // ranged attack measures straight and gets 2 for the same cell.
    const int32_t distance = attack::CellDistanceSquared(m_pos, target.m_pos, ranged);
    // Both sides are squared, which avoids a root. During a strike one more cell is tolerated:
    // with reach 1 the attack starts at a squared distance of 1 but holds up to 4, so a small step
    // by the target does not break it off.
    const bool inReach = distance <= reach * reach || (m_bInAttackRound && distance <= (reach + 1) * (reach + 1));
    return inReach && m_pArea->HasLineOfSight(m_pos, target.m_pos, GetSightTerrainTable(), GetVisualRange());
}

void CGameSprite::PlayAttackSequence(int16_t sequence) {
    // Asking for the sequence already set does nothing, so phases that repeat a request do not
    // restart the animation.
    if (m_sequence == sequence) return;
    sprite_actions::SendToSelf(*this, new CMessageSetSequence(uint8_t(sequence), m_id, m_id));
    // The strike sees its own sequence at once: the next phase of this tick reads it. The message
    // still applies it, finding it current.
    if (!m_bSequenceUnapplied) m_nAppliedSequence = m_sequence;
    // The mark goes up after the old sequence has been saved. A second change before the message
    // is applied therefore keeps the first saved value, the one really applied last.
    m_bSequenceUnapplied = 1;
    m_sequence = sequence;
}
// Advances the round by one tick: choose the hand, open a round if the tick is -1, get the phase
// code from the animation and act on it. Only code 9 leaves the switch and reaches the strike; the
// other codes prepare it or close the round and return.
int16_t CGameSprite::Swing(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (IsBurrowedAway(*target)) return -2;
    CCreatureStats& s = GetActiveStats();
    const bool quiet = attack::IsQuietAttack(m_currentAction.m_actionID);

    int slot = m_inventory.m_selectedWeaponSlot;
    int abilityIndex = m_inventory.m_selectedAbility;
    int offSlot = -1;
    CItemInstance* offItem = attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupOtherHand, &offSlot);
    // An override weapon with flag 0x2000 cancels the off-hand swing. This must precede the next
    // test, which would otherwise move slot to the off hand.
    if (attack::SlotInGroup(slot, CCreatureInventory::kGroupOverrideWeapons) && m_inventory.IsSlot(slot) &&
        m_inventory[slot] && (m_inventory[slot]->GetFlags() & 0x2000) != 0)
        m_bOffhandSwing = 0;
    // The flag is only a request from an earlier phase. It is honoured when the off hand holds
    // something other than a shield and the main weapon leaves that hand free; then slot and
    // ability 0 replace the selection for everything below.
    if (m_bOffhandSwing && offItem != nullptr && offItem->GetItemType() != attack::kItemTypeShield) {
        const CItemInstance* main = m_inventory.IsSlot(slot) ? m_inventory[slot].get() : nullptr;
        if (HasTwoHandedOrRangedWeapon(main != nullptr ? main->GetItemType() : 0)) {
            m_bOffhandSwing = 0;
        } else {
            slot = offSlot;
            abilityIndex = 0;
        }
    }
    // A burrowed attacker has to surface first. The call returns before the round is touched, and
    // the next test keeps it waiting while the emerging sequence is current.
    if (IsBurrowedAway(*this)) {
        PlayAttackSequence(CCreatureAnimation::SEQ_EMERGE);
        return 1;
    }
    if (m_sequence == CCreatureAnimation::SEQ_EMERGE) return 1;

    CItemInstance* weapon = m_inventory.IsSlot(slot) ? m_inventory[slot].get() : nullptr;
    // Falling back to the fists also rewrites slot, so later group tests and charge use refer to
    // the fists. The result can still be null, in which case AbilityOf supplies the default
    // ability.
    if (weapon == nullptr) {
        ComputeWeaponDamageRanges();
        weapon = attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupFists, &slot);
        abilityIndex = 0;
    }
    if (weapon != nullptr) m_partyStatistics.CountWeaponUse(weapon->GetResRef());
    const CItemAbility ability = attack::AbilityOf(weapon, abilityIndex, nullptr);
    if (ability.m_nType == attack::kLauncher) return -2;
    const bool ranged = ability.m_nType == attack::kRanged;
    int launcherSlot = -1;
    CItemInstance* launcher = ranged ? GetLauncher(&ability, launcherSlot) : nullptr;

    if (GetDirectionTo(target->m_pos) != m_nFacing)
        sprite_actions::SendToSelf(*this, new CMessageFacePoint(target->m_pos, m_id, m_id));
    CItemInstance::STypeFlagsAndEnchantment values;
    if (weapon != nullptr) weapon->GetTypeFlagsAndEnchantment(values);
    // Describes the strike by item type, flags and enchantment, merged with the attacker's
    // properties that match this target and slot. The same record is later compared with the
    // target's protections.
    CProtectionRecord query;
    query.m_nKind = uint16_t(values.m_nType);
    query.m_dwFlags = uint32_t(values.m_nFlags);
    query.m_nLevel = uint32_t(values.m_nEnchantment);
    MergeMatchingAttackEntries(s.m_attackProperties, target->m_objectSpecifier, slot, uint16_t(values.m_nType), query);

    // Opens a round. The speed factor less stat 78 is floored at 0, a random amount is added and 3
    // taken off: factor 5, stat 1 and a roll of 4 give 4 + 4 - 3 = 5. The result is held within 0
    // to 10 and sets the timing for the whole round.
    if (m_nAttackRoundTick == -1) {
        m_nAttackRoundTick = 0;
        int32_t speed = std::max<int32_t>(0, int32_t(ability.m_nSpeedFactor) - s.GetStat(78));
        speed += RandomBiasedIndex(6, -s.GetStat(32));
        m_nAttackSpeed = int16_t(std::clamp<int32_t>(speed - 3, 0, 10));
        m_bSwingNow = 0;
        m_bOffhandSwing = 0;
        // The missile is created at the start of the round and kept in m_pReadyMissile; if it is
        // still there when code 15 closes the round, it is dropped.
        if (ranged) m_pReadyMissile.reset(CMissile::Create(uint16_t(ability.m_nProjectile + 1), this, 1));
    }

    const int32_t attacks = s.GetStat(8);
    // Values above 5 encode half attacks: 7 gives 2 strike phases, one full and one made every
    // other round, so three strikes in two rounds. 6 gives a single alternating one.
    const int32_t strikes = attacks > 5 ? attacks - 5 : attacks;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    uint8_t code = 0;
    // With no attacks or no animation the code stays 0, which makes the creature idle in the ready
    // sequence.
    if (attacks > 0 && animation != nullptr)
        code = animation->GetCombatRoundCode(uint8_t(strikes), uint8_t(m_nAttackSpeed), uint8_t(m_nAttackRoundTick));
    m_nLastPhaseCode = code;

    switch (code) {
    case 0:
        m_bInAttackRound = 0;
        if (m_sequence != 0 && m_sequence != 5 && m_sequence != 7 && m_sequence != 8)
            PlayAttackSequence(CCreatureAnimation::SEQ_READY);
        return 1;
    // The melee wind-up: sound, sequence and the target's memory of its attacker come before any
    // roll. Ranged attacks have no such phase.
    case 6:
        if (ranged) return 1;
        PlayAttackSequence(CCreatureAnimation::SEQ_ATTACK);
        PlayWeaponSwingSound(weapon, launcher);
        SendToRouter(new CMessageSetRememberedObject(m_objectSpecifier, m_id, target->m_id));
        return 1;
    case 7:
        m_bInAttackRound = 1;
        if (ranged) {
            if (m_bSwingNow) PlayAttackSequence(CCreatureAnimation::SEQ_SHOOT);
        } else {
            PlayAttackSequence(CCreatureAnimation::SEQ_ATTACK);
        }
        return 0;
    case 8: m_bInAttackRound = 0; return 0;
    // Closes the round. The -2 stays until AttackAction finds the target in reach and turns it
    // into -1.
    case 15:
        m_bInAttackRound = 0;
        if (m_sequence != 0 && m_sequence != 7 && m_sequence != 8) PlayAttackSequence(CCreatureAnimation::SEQ_READY);
        m_pReadyMissile.reset();
        m_nAttackRoundTick = -2;
        return 1;
    case 9: break;
    default: {
        // Codes from 10 up announce strike number p before code 9 carries it out: code 11 gives p
        // = 2. They only set the flags that the strike reads later; codes 1 to 5 give p below 1
        // and do nothing.
        const int p = int(code) - 9;
        if (p <= 0) return 0;
        if (attacks <= 5) {
            if (p > attacks) {
                m_bSwingNow = 0;
                m_bInAttackRound = 0;
                m_bOffhandSwing = 0;
            } else {
                m_bInAttackRound = 1;
                m_bSwingNow = 1;
                // The last of several strikes goes to the off hand: with 3 attacks that is p = 3,
                // and a single attack stays in the main hand. The slot was already chosen above,
                // so the flag takes effect on the next call.
                if (p == attacks) m_bOffhandSwing = attacks > 1 ? 1 : 0;
            }
        } else if (p < attacks - 5) {
            m_bInAttackRound = 1;
            m_bSwingNow = 1;
            // The last full strike goes to the off hand, for example p = 2 with attacks 8. With 7
            // the only full strike is p = 1, and an override weapon keeps it in the main hand.
            if (p == attacks - 6)
                m_bOffhandSwing =
                    attacks == 7 && attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupOverrideWeapons, nullptr)
                        ? 0
                        : 1;
        } else if (p == attacks - 5) {
            // The alternating strike: an even counter swings, an odd one does not, and the counter
            // advances either way. It belongs to the main hand.
            m_bInAttackRound = 1;
            m_bOffhandSwing = 0;
            m_bSwingNow = m_nHalfAttackCount % 2 == 0 ? 1 : 0;
            ++m_nHalfAttackCount;
        } else {
            m_bSwingNow = 0;
            m_bInAttackRound = 0;
            m_bOffhandSwing = 0;
        }
        // A shot is animated only if it will be fired, while a melee swing is shown even when no
        // roll follows. Sound and sequence are skipped if the attack sequence is already running,
        // as after code 6.
        if (ranged) {
            if (m_bSwingNow) PlayAttackSequence(CCreatureAnimation::SEQ_SHOOT);
        } else if (m_sequence != CCreatureAnimation::SEQ_ATTACK) {
            PlayWeaponSwingSound(weapon, launcher);
            PlayAttackSequence(CCreatureAnimation::SEQ_ATTACK);
        }
        return 0;
    }
    }

    // The strike.
    m_bInAttackRound = 1;
    SendToRouter(new CMessageSetRememberedObject(m_objectSpecifier, m_id, target->m_id));
    if (s.m_dwStateFlags & kStateInvisible) SendSelfEffect(*this, 136);
    if (s.GetStat(63) != 0) SendSelfEffect(*this, 160);
    const int offhand = m_bOffhandSwing;
    if (ranged) {
        StrikeRanged(target, weapon, launcher, abilityIndex, ability, query, offhand);
    } else {
        PlayAttackSequence(CCreatureAnimation::SEQ_ATTACK);
        // With m_bSwingNow at 0 the movement is shown but nothing is rolled.
        if (m_bSwingNow) {
            ++m_nStrikes;
            int critical = 0;
            if (RollToHit(target, weapon, abilityIndex, critical, offhand)) {
                // The hit trigger goes out before the protections are checked, so scripts learn of
                // a hit that does no harm. A protected target gets neither the damage nor the hit
                // effects.
                SendTrigger(kTriggerHitBy, m_objectSpecifier, m_id, target->m_id);
                if (ProtectionListMatches(target->GetActiveStats().m_protections, query)) {
                    if (!quiet) ShowFeedback(feedback::kWeaponIneffective, 0, 0, 0, 0, 0, CTextString());
                } else {
                    CActiveEffect* damage =
                        RollDamage(weapon, launcher, abilityIndex, critical, target->m_objectSpecifier,
                                   target->m_nFacing, GetDirectionTo(target->m_pos), target, offhand);
                    // RollDamage may yield nothing; the hit effects below are delivered
                    // regardless.
                    if (damage != nullptr) SendToRouter(new CMessageAddEffect(damage, m_id, target->m_id));
                    DeliverHitEffects(target, weapon, slot, abilityIndex, ability);
                }
            }
        }
    }
    // Lowers the usage count of the ability really used, off hand included, and adjusts the
    // matching quick button by the same amount. This comes before UseItemCharge, which may remove
    // the weapon.
    if (m_bSwingNow && ability.m_nCharges != 0 && weapon != nullptr) {
        weapon->SetUsageCount(abilityIndex, weapon->GetUsageCount(abilityIndex) - 1);
        CUsableAbilityRef button;
        button.m_kind = 2;
        button.m_slot = int16_t(slot);
        button.m_abilityIndex = int16_t(abilityIndex);
        AdjustQuickButtonCount(button, -1, 0, 0);
        RefreshActionBar(255);
    }
    // The weapon may be gone after this: nothing below reads it.
    if (UseItemCharge(slot, abilityIndex) == 1) OnHostileEvent(1);
    // Sent for a miss as well as a hit, unlike trigger 32.
    SendTrigger(kTriggerAttackedBy, m_objectSpecifier, m_id, target->m_id);
    InterruptTargetByAttack(target);
    return 0;
}

// Sends what a hit carries besides damage: the attacker's own on-hit effects, then those of the
// weapon's ability, and lastly the target's retaliation against the attacker.
void CGameSprite::DeliverHitEffects(CGameSprite* target, CItemInstance* weapon, int slot, int abilityIndex,
                                    const CItemAbility& ability) {
    const CCreatureStats& s = GetActiveStats();
    const bool fists = attack::SlotInGroup(slot, CCreatureInventory::kGroupFists);
    // Stamps source and target on an effect before it is sent. It is applied to copies or newly
    // created effects, so the attacker's stored list keeps its entries unchanged.
    auto aim = [&](CActiveEffect& e) {
        e.m_body.m_nSourceX = m_pos.x;
        e.m_body.m_nSourceY = m_pos.y;
        e.m_nSourceId = m_id;
        e.m_nOriginTargetId = target->m_id;
        e.m_body.m_nTargetX = target->m_pos.x;
        e.m_body.m_nTargetY = target->m_pos.y;
    };
    for (CPointerList::Position p = s.m_effects2.GetHeadPosition(); p;) {
        const CActiveEffect* entry = s.m_effects2.Next(p);
        // Entries with bit 0x4 apply to fist strikes only.
        if ((entry->m_body.m_nSpecial & 0x4) != 0 && !fists) continue;
        if (CActiveEffect* copy = entry->Copy()) {
            aim(*copy);
            SendToRouter(new CMessageAddEffect(copy, m_id, target->m_id));
        }
    }
    if (weapon != nullptr)
        for (int i = 0; i < ability.m_nEffectCount; ++i) {
            CActiveEffect* effect = weapon->CreateAbilityEffect(abilityIndex, i, this);
            if (effect == nullptr) continue;
            aim(*effect);
            // Ownership of the effect passes on here; it must not be used afterwards.
            DeliverByTargetType(effect, target);
        }
    // Creature-file byte 0x94, bit 0x2: the target strikes back at whoever hits it.
    if (g_nEngineMode == 3 && (target->m_storedStats.m_nAuraFlags & 0x2) != 0) {
        CEffectBlock record;
        InitEffectRecord(record, 12);
        record.m_nParam2 = 0x100000;
        record.m_nPower = 1;
        record.m_nDiceCount = 1;
        record.m_nDiceSides = 6;
        // Sender and receiver are swapped: the target is the source and the attacker takes the one
        // six-sided die.
        if (CActiveEffect* effect = CActiveEffect::Create(record, m_pos, target->m_id, m_pos, -1))
            SendToRouter(new CMessageAddEffect(effect, target->m_id, m_id));
    }
}

// Takes ownership of the effect. Types 1, 2 and 9 send the original itself and return; the group
// types send copies and fall through to the delete. A new case that sends the original must return
// too, or the effect would be deleted while in a message.
void CGameSprite::DeliverByTargetType(CActiveEffect* effect, CGameSprite* target) {
    CVelGame* game = Game();
    const int type = effect->m_body.m_nTargetType;
    auto copyTo = [&](CGameSprite& to) {
        if (CActiveEffect* copy = effect->Copy()) SendToRouter(new CMessageAddEffect(copy, m_id, to.m_id));
    };
    // Ids are gathered first and resolved one at a time, so entries that are not creatures, or no
    // longer resolve, are passed over.
    auto areaCreatures = [&](auto&& wanted) {
        if (m_pArea == nullptr) return;
        std::vector<int32_t> ids;
        m_pArea->CollectObjectIds(ids);
        for (int32_t id : ids)
            if (CGameSprite* c = FindCreatureById(id); c != nullptr && wanted(*c)) copyTo(*c);
    };
    auto party = [&]() {
        if (game == nullptr) return;
        for (int i = 0; i < game->m_nCharacterCount; ++i)
            if (CGameSprite* member = FindCreatureById(game->GetCharacterListId(i))) copyTo(*member);
    };
    // Flag 4 of the source flags marks an effect delivered to a group.
    if (type >= 3 && type <= 8) effect->m_body.m_nSourceFlags |= 0x4;
    // The group flag has to be set before this point, because the copies are taken from the effect
    // inside the cases.
    switch (type) {
    case 1:
    case 9: SendToRouter(new CMessageAddEffect(effect, m_id, m_id)); return;
    case 2: SendToRouter(new CMessageAddEffect(effect, m_id, target->m_id)); return;
    case 3: party(); break;
    case 4: areaCreatures([](CGameSprite&) { return true; }); break;
    case 5: areaCreatures([&](CGameSprite& c) { return !IsPartyMember(game, c.m_id); }); break;
    // The attacker's side: the party if it belongs to it, otherwise the creatures in the area with
    // the same m_specific value.
    case 6:
        if (IsPartyMember(game, m_id)) party();
        else areaCreatures([&](CGameSprite& c) { return c.m_objectSpecifier.m_specific == m_objectSpecifier.m_specific; });
        break;
    case 7:
        areaCreatures([&](CGameSprite& c) { return c.m_objectSpecifier.m_specific == target->m_objectSpecifier.m_specific; });
        break;
    // Differs from type 4 only in leaving out the attacker.
    case 8: areaCreatures([&](CGameSprite& c) { return &c != this; }); break;
    default: break;
    }
    // Also reached by an unknown type, which is delivered to nobody.
    delete effect;
}

void CGameSprite::PlayWeaponSwingSound(CItemInstance* weapon, CItemInstance* launcher) {
    if (g_nEngineMode == 3 || (GetActiveStats().m_dwStateFlags & 0x1000) != 0 || weapon == nullptr) return;
    const CResourceName name = weapon->GetResRef();
    for (const SSwingSound& entry : kNamedSwings)
        if (name.EqualsText(entry.weapon)) {
            PlaySwing(CResourceName(entry.sound), 14);
            return;
        }
    // A launcher, when given, decides the sound instead of its ammunition.
    const CItemInstance* typed = launcher != nullptr ? launcher : weapon;
    const char* code = SwingCode(typed->GetItemType());
    if (code == nullptr) return;
    if (*code == 0) {
        PlaySoundSetSwing();
        return;
    }
    std::string sound = std::string("SWI_") + code;
    static constexpr const char* kLetters[] = {"A", "B", "C", "D", ""};
    // Scales a 15-bit roll to 0 to 4: 20000 * 5 = 100000, shifted right by 15 is 3, so "D". Index
    // 4 adds no letter, so a crossbow's sound may be plain "SWI_03".
    sound += kLetters[(EngineRand() * 5) >> 15];
    PlaySwing(CResourceName(sound), 4);
}

// The sound set's swing line: the first line of the group the game keeps loaded for it (kind 12),
// one line on for animations of kind 12 and two for kind 13 when the creature has those lines.
void CGameSprite::PlaySoundSetSwing() {
    constexpr int kSwingSpeechKind = 12;
    const CVelGame* game = Game();
    // Tests the range before the entry is read, so a negative or too large line is simply missing.
    const auto hasLine = [this](int line) {
        return line >= 0 && line < m_nSoundSetCount && SoundSetCacheEntry(line).m_sound.GetResourceName().IsSet();
    };
    int line = game != nullptr ? game->GetRuleBook().m_nSpeechFirst[kSwingSpeechKind] : 0;
    const int kind = GetAnimationId() >> 12;
    // Kind 12 adds 1 and kind 13 adds 2; if the shifted line is missing, the first one is kept.
    if ((kind == 12 || kind == 13) && hasLine(line + kind - 11)) line += kind - 11;
    if (!hasLine(line)) {
        // Clears the remembered sound, so that an earlier swing is not taken for this one.
        m_lastSwingSound = CResourceName();
        return;
    }
    PlaySwing(SoundSetCacheEntry(line).m_sound.GetResourceName(), GetSoundChannel());
}

// All swing sounds end here, which keeps the remembered name and channel in step with what is
// played at the creature's position.
void CGameSprite::PlaySwing(const CResourceName& sound, int channel) {
    m_lastSwingSound = sound;
    m_nLastSwingChannel = channel;
    m_swingSound.SetResource(sound);
    m_swingSound.SetChannel(channel, m_pArea);
    m_swingSound.PlayAt(m_pos.x, m_pos.y, 0, true);
}

