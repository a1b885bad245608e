// The executor's own small cases: values set on the creature in one step, the effects and
// messages that carry a value to a creature, and the few that keep running for a tick or more.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_creature_state.h"
#include "messages/engine_message.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"
#include "messages/world/message_play_sound.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/vef_object.h"

namespace {

// Turns the parameters of the current action into changes on the creature or on the target handed
// in. Plain fields are written directly, while effects, item removals and sequences go through the
// router as messages with a sender and a receiver id. Several methods serve more than one action
// id and read it again to choose the variant. A result of -1 ends the action; 0 or 1 keeps it
// current, and StepAction calls it again on a later tick.
constexpr int16_t kApplyEffect23Set = 102;
constexpr int16_t kApplyEffect23Subtract = 104;
constexpr int16_t kSetCounter221 = 221;
constexpr int16_t kDestroyItemsByFlags = 280;
constexpr int16_t kSetKit = 274;
constexpr int16_t kSetFallenFlagA = 281;
constexpr int16_t kClearFallenFlagA = 283;
constexpr int16_t kRegisterScriptNameKeep = 383;
constexpr uint16_t kOpcodeStoredByte23F = 23;
constexpr uint16_t kOpcodeEffect53 = 53;
constexpr uint16_t kTimingInstantPermanent = 1;
constexpr uint32_t kFlagFallenA = 0x200;
constexpr uint32_t kFlagFallenB = 0x400;
constexpr uint32_t kFlag8000 = 0x8000;
constexpr int32_t kStatDerivedGold = 45;
constexpr int kFallenFeedback = 16;
constexpr int kRefreshAnyState = 255;
constexpr int16_t kAbilityRefItemSlot = 2;
constexpr int16_t kCounter221Low = 1;
constexpr int16_t kCounter221High = 5;
constexpr int32_t kReputationToClear = 10;
constexpr int32_t kReputationRestored = 100;

// Script parameters are anybody's numbers: arithmetic on them saturates instead of wrapping.
int32_t Saturate(int64_t value) {
    // Callers widen to 64 bits before they multiply or negate. Negating -2147483648 gives
    // 2147483648, which comes back as 2147483647.
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- targets ----

CGameEntity* CGameSprite::FindNearestTarget() {
    // A reference, so the instance id filled in below stays in the current action itself.
    CObjectSpecifier& specifier = m_currentAction.m_targetSpecifier;
    CGameEntity* found = specifier.FindNearestMatch(*this, false, false);
    if (found == nullptr) {
        SetTargetObject(-1);
        return nullptr;
    }
    // Names the found object in the action from now on; an id that is already there is left as it
    // is.
    if (specifier.m_instanceID == -1) specifier.m_instanceID = found->m_id;
    SetTargetObject(found->m_id);
    CGameSprite* creature = AsCreature(found);
    if (creature == nullptr) return found;
    // Null from here on means that the creature was found but is refused, being not present or
    // having a specifier list that matches this creature. Its id has already been stored by
    // SetTargetObject and stays stored.
    if (creature->m_bPresent == 0) return nullptr;
    if (creature->GetActiveStats().m_specifiers.AnyMatches(GetObjectSpecifier())) return nullptr;
    return found;
}

int16_t CGameSprite::SelectNearestTargetAction(CGameEntity*) {
    FindNearestTarget();
    return -1;
}

int16_t CGameSprite::JumpToTargetAction(CGameEntity* target) {
    // StepAction moves on to the next action for -2 just as for -1.
    if (target == nullptr) return -2;
    return JumpToPosition(target->m_pos.x, target->m_pos.y, 1, 0, 0);
}

// ---- flags, counters and values of the creature ----

int16_t CGameSprite::SetInterruptibleAction(CGameEntity*) {
    // Parameter 0 sets the flag and any other value clears it. While it is set, RunScriptsStep
    // runs no scripts, and StepAction holds back a waiting interrupt unless m_noScripts1 is set.
    if (m_currentAction.m_parameter1 == 0) m_storedStats.m_nFlags |= kFlagOrderPending;
    else m_storedStats.m_nFlags &= ~kFlagOrderPending;
    return -1;
}

int16_t CGameSprite::ClearActionsDeferredAction(CGameEntity*) {
    m_bClearActionsDeferred = 1;
    return -1;
}

int16_t CGameSprite::SetWorldScreenCreatureAction(CGameEntity*) {
    // The world screen's view follows the creature.
    if (CScreenWorld* world = EngineWorld()) world->m_nScrollLockId = m_id;
    return -1;
}

int16_t CGameSprite::RememberTargetSpecifierAction(CGameEntity*) {
    const CObjectSpecifier specifier = m_currentAction.m_targetSpecifier;
    SetObjectSpecifierEx(specifier, 0, 0);
    // The instance ids of these two copies do not last: StepAction writes the creature's own id
    // into both before it executes an action.
    m_secondSpecifier = specifier;
    m_storedSpecifier = specifier;
    return -1;
}

int16_t CGameSprite::SetScriptTimerAction(CGameEntity*) {
    // A parameter of 4 stores 60. A parameter of 200000000 would give 3000000000 and stores
    // 2147483647 instead.
    m_nScriptTimer = Saturate(int64_t(15) * m_currentAction.m_parameter1);
    m_nScriptTimerData = m_currentAction.m_parameter2;
    return -1;
}

int16_t CGameSprite::SetCounter221Action(CGameEntity*) {
    // Id 221 sets the counter and any other id adds to it. Both results are held within 1 to 5: a
    // counter of 4 raised by 3 is stored as 5, and setting 0 stores 1.
    const int64_t value = m_currentAction.m_actionID == kSetCounter221
                              ? int64_t(m_currentAction.m_parameter1)
                              : int64_t(m_nCounter221) + m_currentAction.m_parameter1;
    m_nCounter221 = int32_t(std::clamp<int64_t>(value, kCounter221Low, kCounter221High));
    return -1;
}

int16_t CGameSprite::TakeGoldAction(CGameEntity*) {
    const int32_t amount = m_currentAction.m_parameter1;
    CCreatureStats& stats = GetActiveStats();
    // An amount of 0 takes all the gold rather than none.
    if (amount == 0) {
        m_storedStats.m_nGold = 0;
        stats.SetStat(kStatDerivedGold, 0);
        return -1;
    }
    // The stored gold and the derived statistic are lowered separately, and each stops at 0. A
    // negative amount adds: 100 with an amount of -50 becomes 150. The two have different
    // ceilings, because the stored value is limited to the unsigned range and the statistic to the
    // signed one.
    const int64_t stored = std::max<int64_t>(int64_t(m_storedStats.m_nGold) - amount, 0);
    m_storedStats.m_nGold = uint32_t(std::min<int64_t>(stored, std::numeric_limits<uint32_t>::max()));
    stats.SetStat(kStatDerivedGold, Saturate(std::max<int64_t>(int64_t(stats.GetStat(kStatDerivedGold)) - amount, 0)));
    return -1;
}

int16_t CGameSprite::ReplaceOwnItemAction(CGameEntity*) { return ReplaceOwnItem(); }

int16_t CGameSprite::SetNameAction(CGameEntity*) {
    m_storedStats.m_nNameStrRef = uint32_t(m_currentAction.m_parameter1);
    m_storedStats.m_nTooltipStrRef = uint32_t(m_currentAction.m_parameter1);
    return -1;
}

int16_t CGameSprite::SetCreatureFlag8000Action(CGameEntity*) {
    m_storedStats.m_nFlags |= kFlag8000;
    return -1;
}

int16_t CGameSprite::SetKitAction(CGameEntity*) {
    CCreatureStats previous;
    // The statistics are copied before the kit changes, because both ability calls are given the
    // old values. Only 274 removes the old class abilities first; another id adds the new ones on
    // top.
    previous.Assign(GetActiveStats());
    if (m_currentAction.m_actionID == kSetKit) RemoveClassAbilities(previous);
    const uint32_t kit = uint32_t(m_currentAction.m_parameter1);
    // SetKit gets the value as it is, while the stored record gets its halves exchanged:
    // 0x00004000 is stored as 0x40000000.
    SetKit(kit);
    // The stored record keeps the high word first.
    m_storedStats.m_nKit = (kit >> 16) | (kit << 16);
    AddClassAbilities(previous, 1);
    return -1;
}

int16_t CGameSprite::AddKnownSpellAction(CGameEntity*) {
    AddKnownSpell(CResourceName(m_currentAction.m_text1), 1);
    return -1;
}

int16_t CGameSprite::SetFallenFlagAction(CGameEntity*) {
    const int32_t school = CRuleBook::GetKitSchool(GetKit());
    CCreatureStats previous;
    // The order matters: copy the statistics, remove the abilities, change the flag, then add the
    // abilities with the same copy. The flag is thus already in force when they are added back.
    previous.Assign(GetActiveStats());
    RemoveClassAbilities(previous);
    m_storedStats.m_nFlags |= m_currentAction.m_actionID == kSetFallenFlagA ? kFlagFallenA : kFlagFallenB;
    AddClassAbilities(previous, 1);
    ShowFeedback(kFallenFeedback, 0, 0, 0, school, 0, CTextString(""));
    return -1;
}

int16_t CGameSprite::ClearFallenFlagAction(CGameEntity*) {
    CVelGame* game = Game();
    const bool keepFlagA = m_currentAction.m_actionID == kClearFallenFlagA;
    // Below 10 the reputation is changed first and no flag or ability is touched on this tick.
    if (game != nullptr && game->GetScaledValue() < kReputationToClear) {
        game->ChangeReputation(kReputationRestored, true);
        // 284 comes back next tick to clear its flag under the restored reputation; 283 ends.
        return keepFlagA ? -1 : 0;
    }
    CCreatureStats previous;
    previous.Assign(GetActiveStats());
    RemoveClassAbilities(previous);
    // The bool is true for 283, which clears 0x200 here; the other id clears 0x400.
    m_storedStats.m_nFlags &= ~(keepFlagA ? kFlagFallenA : kFlagFallenB);
    AddClassAbilities(previous, 1);
    return -1;
}

int16_t CGameSprite::RegisterScriptNameAction(CGameEntity*) {
    if (m_bGlobal == 0) RegisterScriptName(m_currentAction.m_actionID == kRegisterScriptNameKeep ? 1 : 0);
    return -1;
}

// ---- effects ----

int16_t CGameSprite::ApplyEffect23Action(CGameEntity* target) {
    CGameSprite* creature = AsCreature(target);
    if (creature == nullptr) return -1;
    const int16_t id = m_currentAction.m_actionID;
    const int64_t value = m_currentAction.m_parameter1;
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeStoredByte23F);
    // Action 104 turns an amount of 3 into -3. Only 102 gives the second parameter 1; the other
    // ids leave it 0.
    record.m_nParam1 = Saturate(id == kApplyEffect23Subtract ? -value : value);
    record.m_nParam2 = id == kApplyEffect23Set ? 1 : 0;
    record.m_nTiming = kTimingInstantPermanent;
    CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, CActiveEffect::kNoPoint, -1);
    if (effect != nullptr) SendToRouter(new CMessageAddEffect(effect, m_id, creature->m_id));
    return -1;
}

int16_t CGameSprite::ApplyEffect53Action(CGameEntity*) {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeEffect53);
    record.m_nParam1 = m_currentAction.m_parameter1;
    record.m_nTiming = kTimingInstantPermanent;
    // Effect 23 is created with the creature's position and id, this one with no point and -1. The
    // creature is both sender and receiver of the message.
    CActiveEffect* effect = CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
    if (effect != nullptr) SendToRouter(new CMessageAddEffect(effect, m_id, m_id));
    return -1;
}

// ---- values carried by messages ----

int16_t CGameSprite::SetScriptValueAction(CGameEntity*) {
    SendToRouter(new CMessageSetTalkCount(m_currentAction.m_parameter1, m_id, m_id));
    return -1;
}

int16_t CGameSprite::SetByte179Action(CGameEntity*) {
    // Only the low eight bits are kept, so 257 becomes 1. The message carries the narrowed value,
    // which keeps it equal to the local field.
    m_byte179 = uint8_t(m_currentAction.m_parameter1);
    SendToRouter(new CMessageSetInteractionFlag(m_byte179, m_id, m_id));
    return -1;
}

int16_t CGameSprite::ExpireTimedEffectsAction(CGameEntity* target) {
    CGameSprite* creature = AsCreature(target);
    if (creature == nullptr) return -1;
    SendToRouter(new CMessageExpireEffects(m_currentAction.m_parameter1, m_id, creature->m_id));
    return -1;
}

int16_t CGameSprite::SetPostDialogueAction(CGameEntity*) {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CRuleBook& rules = game->GetRuleBook();
    const CTextString file = rules.GetPostDialogFile(m_scriptName);
    // A lookup that returns the table's default value falls back to MULTIG.
    m_dialog = file == rules.m_tabPDIALOG.GetDefault() ? CResourceName("MULTIG") : CResourceName(file);
    SetDialogName(m_dialog);
    if (IsApplicationSessionActive()) SendToRouter(new CMessageSetDialogName(m_dialog, m_id, m_id));
    return -1;
}

int16_t CGameSprite::DestroyItemsAction(CGameEntity*) {
    const CVelGame* game = Game();
    const CRuleBook* rules = game != nullptr ? &game->GetRuleBook() : nullptr;
    // Without a game the inventory's own slot count is used, and the test for fist slots below is
    // left out because it needs the rule book.
    const int32_t slots = rules != nullptr ? rules->GetItemSlotCount(CRuleBook::kAllItemSlotGroups) : m_inventory.GetSlotCount();
    const bool byFlags = m_currentAction.m_actionID == kDestroyItemsByFlags;
    const uint32_t wanted = uint32_t(m_currentAction.m_parameter1);
    for (int32_t slot = 0; slot < slots; ++slot) {
        if (!m_inventory.IsSlot(slot) || m_inventory[slot] == nullptr) continue;
        if (rules != nullptr && rules->GetItemSlotGroup(slot) == CCreatureInventory::kGroupFists) continue;
        const uint32_t flags = m_inventory[slot]->GetFlags();
        // Action 280 takes an item only if bit 0 of its flags is clear and every wanted bit is
        // set. With 0x6 wanted, flags 0xE go, while 0x2 and 0x7 stay. With 0 wanted, every item
        // with bit 0 clear goes.
        if (byFlags && ((flags & 1) != 0 || (flags & wanted) != wanted)) continue;
        SendToRouter(new CMessageRemoveSlotItem(int16_t(slot), m_id, m_id));
        // A quick button may refer to the slot by ability index 0, 1 or 2, so the count is
        // adjusted for each of them.
        for (int16_t ability = 0; ability < 3; ++ability) {
            CUsableAbilityRef button;
            button.m_kind = kAbilityRefItemSlot;
            button.m_slot = int16_t(slot);
            button.m_abilityIndex = ability;
            AdjustQuickButtonCount(button, 0, 1, 0);
        }
    }
    RefreshActionBar(kRefreshAnyState);
    return -1;
}

// ---- sequences, sounds, visuals and the move to another area ----

int16_t CGameSprite::PlaySequenceAction(CGameEntity*) {
    SendToRouter(new CMessageSetSequence(uint8_t(m_currentAction.m_parameter1), m_id, m_id));
    return -1;
}

int16_t CGameSprite::PlaySequenceOnTargetAction(CGameEntity* target) {
    CGameSprite* creature = AsCreature(target);
    if (creature == nullptr) return -1;
    // The wait is kept on the target, not on the creature that runs the action. Two creatures that
    // ask the same target therefore share one wait.
    return creature->PlaySequenceAndWait(int16_t(m_currentAction.m_parameter1));
}

int16_t CGameSprite::PlaySequenceAndWait(int16_t sequence) {
    // The first call starts the sequence and remembers what SetSequence returned, which may differ
    // from the one asked for. Later calls only poll, and the reset at the end lets the next action
    // start a sequence of its own.
    if (m_bWaitingForSequence == 0) {
        m_nAwaitedSequence = SetSequence(sequence);
        m_bWaitingForSequence = 1;
        return 1;
    }
    if (!IsSequenceFinished()) return 1;
    m_bWaitingForSequence = 0;
    m_nAwaitedSequence = -1;
    return -1;
}

bool CGameSprite::IsSequenceFinished() const {
    // A sequence that something else has replaced would never reach its end, so it counts as
    // finished; so does one without an animation to ask.
    if (m_sequence != m_nAwaitedSequence) return true;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return true;
    const bool lying = (GetStoredStateFlags() & kStateLyingDown) != 0 || m_nDrawLayer == kBackLayer;
    // For a creature that lies down or is on the back layer, sequences 1 and 10 are finished on
    // their first frame instead of their last.
    if ((m_nAwaitedSequence == 1 || m_nAwaitedSequence == 10) && lying) return animation->IsFirstFrame();
    return animation->IsLastFrame();
}

int16_t CGameSprite::WaitForSoundAction(CGameEntity*) {
    // The 0 also keeps StepAction from replacing the wait with a pending interrupt, which it does
    // only for a result of 1.
    return m_pSound != nullptr && m_pSound->IsPlaying(false) ? 0 : -1;
}

int16_t CGameSprite::PlaySoundAction(CGameEntity*) {
    PlaySound(CResourceName(m_currentAction.m_text1), 1);
    return -1;
}

void CGameSprite::PlaySound(const CResourceName& sound, int bound) {
    constexpr int kLooseChannel = 15;
    // A bound sound uses the creature's one sample, made on first use, so it cuts off the sound
    // before it and WaitForSoundAction can wait for it. A loose sound plays from a local sample
    // that ends with the block, hence the fire-and-forget setting before it plays.
    if (bound != 0) {
        if (m_pSound == nullptr) m_pSound = std::make_unique<CSoundSample>();
        m_pSound->Stop();
        m_pSound->SetResource(sound);
        m_pSound->SetChannel(GetSoundChannel(), m_pArea);
        m_pSound->PlayAt(m_pos.x, m_pos.y, 0, true);
    } else {
        CSoundSample once;
        once.SetResource(sound);
        once.SetChannel(kLooseChannel, m_pArea);
        once.SetFireAndForget(true);
        once.PlayAt(m_pos.x, m_pos.y, 0, true);
    }
    SendToRouter(new CMessagePlaySound(sound, false, m_id, m_id));
}

int16_t CGameSprite::MoveToAreaAction(CGameEntity*) {
    // In the creature's own area: the game's visible one may be another.
    if (!m_currentAction.m_text2.IsEmpty() && m_pArea != nullptr)
        PlayVisualEffect(m_currentAction.m_text2, m_pArea, m_pos, -1, CActiveEffect::kNoPoint, 0, false, 0);
    // The visual effect is started first, while m_pArea and m_pos still describe the place being
    // left.
    return MoveToArea(m_currentAction.m_text1, m_currentAction.m_point, m_currentAction.m_parameter1, 0, 0);
}

int16_t CGameSprite::DebugCycleAppearanceAction(CGameEntity*) {
    // Parameters 0 to 9 become the matching digit character: 3 gives '3'.
    if (CVelGame* game = Game()) game->CycleDebugAppearance(char('0' + uint8_t(m_currentAction.m_parameter1)));
    return -1;
}
