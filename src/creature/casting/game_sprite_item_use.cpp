// Using an item's ability: at an object (action 34) or at the action's point (97). The use finds
// its item, refuses what may not be used, walks into reach, waits out the casting counter it
// shares with spells, then releases the ability's effects by their target kind and spends a use.
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_state.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_launch_projectile.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "rules/table_values.h"
#include "script/script_trigger.h"
#include "world/area/game_area.h"

namespace {

constexpr int16_t kUseTriggerTargetInvisible = 38;
constexpr int16_t kUseTriggerItemSpent = 9;
constexpr int32_t kUseEventTargetGone = 32;
constexpr int32_t kUseEventEndOfRound = 64;
constexpr int kFeedbackTargetHidden = 66;
constexpr int kFeedbackNoCharges = 65;
constexpr int32_t kStringCannotUseType = 9382;
constexpr uint32_t kCannotUseTypeColour = 0xBED7D7;
constexpr uint16_t kOpcodeEndInvisibilityUse = 136;
constexpr uint16_t kOpcodeEndSanctuary = 160;
constexpr int kStatSanctuary = 63;
constexpr int kStatSeeInvisible = 81;
constexpr int kStateBitMiscast = 134;
constexpr uint32_t kItemNoWait = 0x4000;
constexpr uint32_t kItemMayMiscast = 0x40;
constexpr uint32_t kAbilityHidesFromConcealed = 0x4000000;
constexpr uint16_t kAbilityHitTriggers = 0x400;
constexpr uint16_t kChargesUnusableAtZero = 3;
// An ability with this target type skips the distance test and is released with projectile 1 in
// place of its own.
constexpr uint8_t kTargetUnlimited = 3;
constexpr uint8_t kButtonTargetNoWait = 5;
constexpr uint16_t kItemTypeNoWaitOldModes = 9;
// Written into an effect's m_nResistanceFlags by target kind before the effect is handed on.
constexpr int32_t kDeliveredToUser = 2;
constexpr int32_t kDeliveredToArea = 4;

// The ability record as the item file holds it, with its first word.
struct SUsedAbility {
    CItemAbility m_ability;
    uint16_t m_firstWord = 0;
};

bool ReadUsedAbility(const CItemInstance& item, int index, SUsedAbility& out) {
    const uint8_t* record = item.GetAbility(index);
    if (record == nullptr) return false;
    out.m_ability = CItemAbility::FromBytes(record);
    // The low byte comes first: the bytes 00 04 give 0x0400, the bit tested for hit triggers.
    out.m_firstWord = uint16_t(record[0] | record[1] << 8);
    return true;
}

// Queues an effect from the user on itself. When no effect can be created, nothing is sent.
void SendUserEffect(CGameSprite& user, uint16_t opcode) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nTiming = 1;
    if (CActiveEffect* effect = CActiveEffect::Create(record, user.m_pos, user.m_id, CPosition{-1, -1}, -1))
        SendToRouter(new CMessageAddEffect(effect, user.m_id, user.m_id));
}

// The spell name stays at its default, and AdjustQuickButtonCount compares it too, so only buttons
// without a spell name can match.
CUsableAbilityRef ItemButton(int slot, int ability) {
    CUsableAbilityRef ref;
    ref.m_kind = 2;
    ref.m_slot = int16_t(slot);
    ref.m_abilityIndex = int16_t(ability);
    return ref;
}

}  // namespace

// Finds the item by slot number when the action's first text is empty, and otherwise by resource
// name. The slot and ability members are written only on success, so callers may read them only
// after a non-null result.
CItemInstance* CGameSprite::FindUsedItem(bool checkSecondName) {
    const CScriptAction& action = m_currentAction;
    int slot = -1;
    if (action.m_text1.IsEmpty()) {
        slot = action.m_parameter1;
        CItemInstance* item = slot == -1 ? nullptr : GetItemInSlot(slot);
        if (item == nullptr) return nullptr;
        // A slot can hold a different item by now; the second text, when given, must match the
        // name of what lies there.
        if (checkSecondName && !action.m_text2.IsEmpty() &&
            !(item->GetResRef() == CResourceName(static_cast<const char*>(action.m_text2))))
            return nullptr;
    } else {
        slot = FindItemSlotByResRef(CResourceName(static_cast<const char*>(action.m_text1)), 0, false, false);
        if (slot < 0) return nullptr;
    }
    CItemInstance* item = GetItemInSlot(slot);
    if (item == nullptr || item->GetAbility(action.m_parameter2) == nullptr) return nullptr;
    m_nUsedItemSlot = int16_t(slot);
    m_nUsedAbility = int16_t(action.m_parameter2);
    return item;
}

// Performs one full release at one target, with its own projectile and its own set of effects. It
// spends no use, so UseItemStep can call it again for extra targets.
void CGameSprite::ReleaseItemAbility(CItemInstance& item, int abilityIndex, CGameEntity* target,
                                     const CPosition& point) {
    SUsedAbility used;
    if (!ReadUsedAbility(item, abilityIndex, used)) return;
    const CItemAbility& ability = used.m_ability;
    const bool unlimited = ability.m_nTargetType == kTargetUnlimited;
    std::unique_ptr<CMissile> missile(
        CMissile::Create(unlimited ? uint16_t(1) : uint16_t(ability.m_nProjectile + 1), this, 1));
    // The opposite of spells: the bit asks for hit triggers.
    missile->m_bSendHitTriggers = (used.m_firstWord & kAbilityHitTriggers) != 0 ? 1 : 0;
    const int32_t targetId = target != nullptr ? target->m_id : -1;
    const bool partyUser = Game() != nullptr && Game()->GetCharacterSlotOfId(m_id) != -1;
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(item.CreateAbilityEffect(abilityIndex, j, this));
        if (!effect) continue;
        CEffectBody& body = effect->m_body;
        body.m_nSourceX = m_pos.x;
        body.m_nSourceY = m_pos.y;
        effect->m_nSourceId = m_id;
        effect->m_nOriginTargetId = targetId;
        body.m_nTargetX = point.x;
        body.m_nTargetY = point.y;
        switch (body.m_nTargetType) {
        case 1:
            body.m_nResistanceFlags = kDeliveredToUser;
            SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id));
            break;
        case 2:
            // Marks the effect as the user's own only if the item is used on the user and the
            // action's target specifier is blank, with an instance of -1 and default types.
            if (target == this && targetId == m_id && m_currentAction.m_targetSpecifier.m_instanceID == -1 &&
                m_currentAction.m_targetSpecifier.EqualsTypes(CObjectSpecifier()))
                body.m_nResistanceFlags = kDeliveredToUser;
            missile->AddEffect(effect.release());
            break;
        case 3:
            body.m_nResistanceFlags = kDeliveredToArea;
            ApplyEffectToParty(*effect);
            break;
        case 4:
        case 8:
            body.m_nResistanceFlags = kDeliveredToArea;
            if (m_pArea) m_pArea->ApplyEffectToCreatures(*effect, 0, 0, 0);
            break;
        case 5:
            body.m_nResistanceFlags = kDeliveredToArea;
            if (m_pArea) m_pArea->ApplyEffectToCreatures(*effect, 1, 0, 0);
            break;
        // A user in the party reaches the whole party. Any other user passes its own m_specific
        // value to the area as the filter.
        case 6:
            body.m_nResistanceFlags = kDeliveredToArea;
            if (partyUser)
                ApplyEffectToParty(*effect);
            else if (m_pArea)
                m_pArea->ApplyEffectToCreatures(*effect, 0, 1, m_objectSpecifier.m_specific);
            break;
        // Filters by the target's m_specific value instead of the user's, so a use at a point
        // applies nothing here.
        case 7:
            body.m_nResistanceFlags = kDeliveredToArea;
            if (m_pArea && target != nullptr)
                m_pArea->ApplyEffectToCreatures(*effect, 0, 1, target->GetObjectSpecifier().m_specific);
            break;
        // Travels with the projectile as kind 2 does, but is always marked as delivered to the
        // user.
        case 9:
            body.m_nResistanceFlags = kDeliveredToUser;
            missile->AddEffect(effect.release());
            break;
        default: break;
        }
    }
    const int32_t offset = CMissile::GetTargetRadius(this);
    // Sent before the launch because it reads the projectile's number, and the launch may delete
    // the projectile.
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, targetId, point.x, point.y, offset, m_id, m_id));
    // The area owns the projectile from its launch on; a launch that cannot place it deletes it.
    missile.release()->Launch(m_pArea, m_id, targetId, point.x, point.y, offset, 0);
}

// One tick of either use. -1 ends the action, -2 fails it, and 0 or 1 leaves it running. All
// refusals come before the release, so a refused use reaches neither the effects nor the spending
// of a use.
int16_t CGameSprite::UseItemStep(CGameEntity* target, bool atPoint) {
    m_nUsedAbility = 0;
    CGameSprite* creature = target != nullptr && target->GetObjectType() == kTypeCreature
                                ? static_cast<CGameSprite*>(target)
                                : nullptr;
    if (!atPoint) {
        if (target == nullptr) return -2;
        // A creature must have all four activity flags set; other kinds of object pass without
        // this test.
        if (creature != nullptr && !(creature->m_bActiveBySchedule && creature->m_bActive && creature->m_bActiveInArea &&
                                     creature->m_bActive3))
            return -2;
    }
    if (m_actionTicks == 0) m_pUsedItem = nullptr;
    // Found again every tick: between ticks the item may have been moved, spent or dropped, and a
    // pointer kept from an earlier tick would then name freed memory.
    m_pUsedItem = FindUsedItem(!atPoint);
    if (m_pUsedItem == nullptr) return -2;
    CItemInstance* item = m_pUsedItem;
    const int slot = m_nUsedItemSlot;
    const int abilityIndex = m_currentAction.m_parameter2;
    m_nUsedAbility = int16_t(abilityIndex);
    SUsedAbility used;
    if (!ReadUsedAbility(*item, abilityIndex, used)) return -2;
    const CItemAbility& ability = used.m_ability;
    const CPosition point = atPoint ? m_currentAction.m_point : target->m_pos;

    if (!atPoint && creature != nullptr && creature != this && (ability.m_dwFlags & kAbilityHidesFromConcealed) != 0) {
        const CCreatureStats& seen = *creature->m_derivedStats;
        // Either the stat or CanSeeInvisible is enough to lift the refusal, which covers sanctuary
        // as well as invisibility.
        const bool seesInvisible = GetActiveStats().GetStat(kStatSeeInvisible) != 0 || CanSeeInvisible();
        if (!seesInvisible && ((seen.m_dwStateFlags & kStateInvisible) != 0 || seen.TestStateFlag22() ||
                               seen.GetStat(kStatSanctuary) != 0)) {
            ShowFeedback(kFeedbackTargetHidden, 0, 0, 0, -1, 0, CTextString());
            // The stored order is forgotten only if it points at this same creature, so an order
            // at another target stays.
            if (CVelGame* game = Game(); game != nullptr && game->m_pendingTarget[2] == creature->m_id)
                game->ForgetLastOrderPoint();
            OnHostileEvent(kUseEventTargetGone);
            SendToRouter(new CMessageAddTrigger(
                CScriptTrigger(kUseTriggerTargetInvisible, m_currentAction.m_targetSpecifier), m_id, m_id));
            return -2;
        }
    }
    if (!atPoint) {
        int32_t value = -1;
        std::unique_ptr<CActiveEffect> restriction;
        // A keyed entry for the item's type forbids its use, and the user is shown a message. Uses
        // at a point skip this test.
        if (FindKeyedEntry(GetActiveStats().m_keyedEffects8, item->GetItemType(), value, restriction)) {
            SendToRouter(new CMessageDisplayStringRef(GetNameStrRef(), kStringCannotUseType, GetNameColour(),
                                                      kCannotUseTypeColour, -1, m_id, m_id));
            return -2;
        }
    }
    // An ability whose m_nCharges is 0 has no charges to run out of, so a usage count of 0 does
    // not refuse it.
    if (ability.m_nChargeDepletion == kChargesUnusableAtZero && item->GetUsageCount(abilityIndex) == 0 &&
        ability.m_nCharges != 0) {
        ShowFeedback(kFeedbackNoCharges, 0, 0, 0, -1, 0, CTextString());
        CScriptTrigger spent(kUseTriggerItemSpent, 0);
        spent.m_text1 = item->GetResRef().GetText();
        SendToRouter(new CMessageAddTrigger(spent, m_id, m_id));
        // The count cannot drop below zero, but a weapon or item button that stands at zero is
        // emptied by this call.
        AdjustQuickButtonCount(ItemButton(slot, abilityIndex), -1, 0, 0);
        RefreshActionBar(255);
        return -2;
    }

    // Reach in search-map cells.
    const int32_t dx = m_pos.x / 16 - point.x / 16;
    // Cells are 16 wide and 12 high, so each axis has its own divisor. From (160, 120) to (320,
    // 120) dx is -10 and dy is 0, a squared distance of 100.
    const int32_t dy = m_pos.y / 12 - point.y / 12;
    const int32_t distance = dx * dx + dy * dy;
    const int32_t userSize = (int32_t(CCreatureAnimation::GetAnimationSizeValue(m_animation)) - 1) >> 1;
    // Adds half of each size: values of 3 and 3 give 1 + 1 - 1 = 1. At a point or a plain object
    // only the user's half counts.
    const int32_t size =
        creature != nullptr && !atPoint
            ? userSize + ((int32_t(CCreatureAnimation::GetAnimationSizeValue(creature->m_animation)) - 1) >> 1) - 1
            : userSize;
    const bool unlimited = ability.m_nTargetType == kTargetUnlimited;
    const int32_t reach = int32_t(ability.m_nRange) + 1;
    // With size 1 and range 8 the reach is 10 cells to begin with. Once m_bUseInRange is set it is
    // 11, so a target stepping one cell back does not send the user walking again.
    bool outOfReach = !unlimited && (((size + reach) * (size + reach) < distance && m_bUseInRange == 0) ||
                                     (size + 1 + reach) * (size + 1 + reach) < distance);
    // Sight is required only towards another creature, and it overrides the distance test even for
    // unlimited abilities.
    if (!atPoint && creature != nullptr && creature != this &&
        (m_pArea == nullptr || !m_pArea->HasLineOfSight(creature->m_pos, m_pos, m_sightTerrain, GetVisualRange())))
        outOfReach = true;
    if (outOfReach) {
        const int16_t walked = atPoint ? MoveToPoint(point) : MoveToObject(target);
        // Arrival is turned into 1, which keeps the action running, so reach and sight are tested
        // afresh on the next tick.
        return walked == -1 ? 1 : walked;
    }
    if (HasPath()) SendToRouter(new CMessageStopAction(m_id, m_id));
    if (g_nEngineMode != 3) {
        // In these modes the first tick in reach turns the user and waits. After m_bUseInRange is
        // set, the turn is still sent but no longer holds the use back.
        if (m_bUseInRange == 0 && m_nFacing != GetDirectionTo(point)) {
            SendToRouter(new CMessageFacePoint(point, m_id, m_id));
            return 0;
        }
        SendToRouter(new CMessageFacePoint(point, m_id, m_id));
    }
    m_bUseInRange = 1;

    // A casting counter that is already running blocks the use: the flag stays 0 until the counter
    // is back at -1, and the block below then claims the counter for the item.
    if (m_actionTicks == 0 && m_nCastingTick != -1) m_bCastingAuraShown = 0;
    if (m_nCastingTick == -1) {
        m_bCastingAuraShown = 1;
        m_nCastingTick = 0;
    }
    int32_t speed = 2;
    if (g_nEngineMode == 3) {
        if ((item->GetFlags() & kItemNoWait) != 0 || m_currentButton.m_targetType == kButtonTargetNoWait) speed = 0;
    } else if (item->GetItemType() == kItemTypeNoWaitOldModes) {
        speed = 0;
    }
    // Speed is in tenths of a round: with a round of 100 ticks a speed of 2 waits 20 action ticks.
    // A speed of 0 removes this wait but not the one for the shared counter.
    if (m_actionTicks < speed * GetRoundLength() / 10 || m_bCastingAuraShown == 0) return 1;

    const bool atOther = atPoint || target != this;
    if (g_nEngineMode != 3) {
        if ((GetActiveStats().m_dwStateFlags & kStateInvisible) != 0 && atOther)
            SendUserEffect(*this, kOpcodeEndInvisibilityUse);
        if (GetActiveStats().GetStat(kStatSanctuary) != 0) SendUserEffect(*this, kOpcodeEndSanctuary);
    }
    // The slot may have changed while the user walked.
    item = FindUsedItem(!atPoint);
    m_pUsedItem = item;
    // Refilling used also updates ability, which is a reference into it.
    if (item == nullptr || !ReadUsedAbility(*item, abilityIndex, used)) return -2;
    if (g_nEngineMode == 3) {
        // In mode 3 an ability without effects counts as done. It returns before invisibility is
        // ended or a use is spent.
        if (used.m_ability.m_nEffectCount == 0) {
            OnHostileEvent(kUseEventEndOfRound);
            return -1;
        }
        if ((m_derivedStats->m_dwStateFlags & kStateInvisible) != 0 && atOther)
            SendUserEffect(*this, kOpcodeEndInvisibilityUse);
    }
    // The miscast returns before the spending below, so the item keeps its use.
    if (m_derivedStats->TestStateBit(kStateBitMiscast) && (item->GetFlags() & kItemMayMiscast) != 0) {
        PlayFizzle();
        return -2;
    }

    ReleaseItemAbility(*item, abilityIndex, atPoint ? nullptr : target, point);
    m_pSpellMissile.reset();
    // Each extra target gets a release of its own, but the whole action spends a single use. Ids
    // that no longer name an object are skipped.
    for (int32_t id : m_extraTargets) {
        CGameEntity* extra = FindObjectById(id);
        if (extra == nullptr) continue;
        if (atPoint)
            ReleaseItemAbility(*item, abilityIndex, nullptr, extra->m_pos);
        else
            ReleaseItemAbility(*item, abilityIndex, extra, extra->m_pos);
    }
    m_extraTargets.clear();

    if (const CRuleBook* rules = sprite_actions::GameRuleBook()) {
        const CTextTable& table = rules->m_tabITEMANIM;
        const CTextString sequence = table.GetAt(CTextString("SEQUENCE"), item->GetResRef().GetText());
        // Only the first character is read, so the sequence is a single digit: "12" would give 1.
        // A value equal to the table's default means the item has no entry.
        if (!sequence.IsEmpty() && !(sequence == table.GetDefault()))
            SendToRouter(new CMessageSetSequence(uint8_t(TextToInt(sequence.Left(1))), m_id, m_id));
    }
    const bool charged = used.m_ability.m_nCharges != 0;
    item->SetUsageCount(abilityIndex, item->GetUsageCount(abilityIndex) - 1);
    // The item pointer is not used after this call, and m_pUsedItem is emptied below.
    UseItemCharge(slot, abilityIndex);
    if (charged) {
        AdjustQuickButtonCount(ItemButton(slot, abilityIndex), -1, 0, 0);
        RefreshActionBar(255);
    }
    m_pUsedItem = nullptr;
    OnHostileEvent(kUseEventEndOfRound);
    return -1;
}

int16_t CGameSprite::UseItemAction(CGameEntity* target) { return UseItemStep(target, false); }

// The null target makes the step take its point from the action and skip the tests that concern a
// creature.
int16_t CGameSprite::UseItemAtPointAction(CGameEntity*) { return UseItemStep(nullptr, true); }
