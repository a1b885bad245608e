// The thief's work on creatures: hiding in shadows (18) and picking pockets (25); each ends after
// one attempt.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/world/message_add_trigger.h"
#include "resources/names/resource_helpers.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"

namespace {

// These numbers index GetStat. Outside engine mode 3 the stealth chance averages 27 and 135, while
// mode 3 reads 27 alone. Stat 29 is the thief's skill when read from the thief and the resistance
// when read from the target.
constexpr int kStatStealth = 27;
constexpr int kStatPickPockets = 29;
constexpr int kStatStealthSecond = 135;
constexpr int32_t kNeverRobbed = 255;
// Above this draw a theft fails in engine modes 1 and 2, whatever the skills.
constexpr int32_t kPickPocketDrawLimit = 32440;
// Either bit set on an instance is enough to keep it out of a thief's hands.
constexpr uint32_t kInstanceNotStolen = 0x2 | 0x8;
constexpr uint32_t kItemDroppable = 0x4;
constexpr uint16_t kItemTypeBag = 36;
constexpr int kLootGroupOutsideParty = 11;
constexpr int kLootGroupParty = 12;
constexpr int16_t kTriggerAttacked = 2;
constexpr int16_t kTriggerPickPocketFailed = 93;
constexpr int32_t kHideBlockTicks = 90;
constexpr int kKitShadow = 33;

void Report(CGameSprite& creature, int id) { creature.ShowFeedback(id, 0, 0, 0, -1, 0, CTextString()); }

// The companion-bound items and whose they are, by the order of the installation's names.
constexpr const char* kCompanionItems[3] = {"MISC84", "MISC88", "MISC89"};

// An item counts as bound only while its own companion carries it: entry i of the item table pairs
// with entry i of the name table, and the same item on anyone else passes this test. An empty
// companion name leaves its item unbound. Both names are upper-cased, so the comparison ignores
// case.
bool IsCompanionBound(CGameSprite& owner, const CItemInstance& item) {
    for (int i = 0; i < 3; ++i) {
        CTextString companion = CGameSprite::s_companionNames[i];
        if (companion.IsEmpty() || !(item.GetResRef() == CResourceName(kCompanionItems[i]))) continue;
        CTextString name = owner.GetName();
        name.MakeUpper();
        companion.MakeUpper();
        if (name == companion) return true;
    }
    return false;
}

}  // namespace

// The stealth effect that keeps a hidden creature hidden until the game time given.
void SendHiddenEffect(CGameSprite& creature, uint32_t endTime) {
    // The duration field takes an absolute game time here, not a length, so the caller must add
    // the current time itself. If no effect could be created, nothing is sent.
    CEffectBlock record;
    InitEffectRecord(record, 20);
    record.m_nParam1 = 1;
    record.m_nTiming = 4096;
    record.m_nDuration = int32_t(endTime);
    if (CActiveEffect* effect = CActiveEffect::Create(record, creature.m_pos, creature.m_id, creature.m_pos, -1))
        SendToRouter(new CMessageAddEffect(effect, creature.m_id, creature.m_id));
}

// The nearest enemy the creature sees within the range, -1 when none.
int32_t NearestSeenEnemy(const CGameSprite& creature, int32_t range) {
    if (creature.m_pArea == nullptr) return -1;
    return creature.m_pArea->GetNearestObject(creature.m_id, creature.m_objectSpecifier.GetEnemySpecifier(), range,
                                              creature.GetTerrainTable(), true, 0, 0);
}

// The stealth chance of the creature in this engine mode.
int32_t StealthChance(const CGameSprite& creature) {
    const CCreatureStats& stats = creature.GetActiveStats();
    if (g_nEngineMode == 3) return stats.GetStat(kStatStealth);
    // Light scales down the average of the two stats, in integer steps. With light 30 and stats 60
    // and 40 the chance is 70 * 50 / 100 = 35; at light 100 it is 0 whatever the stats.
    return (100 - creature.GetLightValue()) * ((stats.GetStat(kStatStealth) + stats.GetStat(kStatStealthSecond)) / 2) /
           100;
}

int16_t CGameSprite::HideAction(CGameEntity*) {
    const CCreatureStats& stats = GetActiveStats();
    // A low roll is the good one, since the chance must reach it, which is why luck goes in
    // negated. Engine mode 3 leaves luck out.
    const int32_t roll = g_nEngineMode == 3 ? RandomBiasedIndex(100, 0) + 1
                                            : RandomBiasedIndex(100, -stats.GetStat(CCreatureStats::kStatLuck)) + 1;
    bool hidden = false;
    // A roll of 100 skips the whole block and so fails even with a chance of 100 or more.
    if (roll != 100) {
        // Locked in combat, the first selected creature's attempt ends without effect.
        if (sprite_actions::CombatLocked(m_id)) return -1;
        const int32_t enemy = NearestSeenEnemy(*this, GetVisualRange());
        // Bit 0x4000 is masked off before the comparison, so a kit value of 0x4021 still matches
        // 33 (0x21).
        const int32_t kit = int32_t(GetKit() & ~0x4000u) & 0xFFFF;
        // A seen enemy spoils the attempt except for the one exempt kit; a nonzero kept value 0
        // spoils it for everybody.
        hidden = stats.m_nKeptValues[0] == 0 && StealthChance(*this) >= roll && (enemy == -1 || kit == kKitShadow);
    }
    if (hidden) {
        SetModalState(3, 1);
        // The sound belongs to the change from visible to hidden, so m_bHidden must still hold its
        // old value here. A repeated success renews the effect without the sound.
        if (m_bHidden == 0) PlaySound(CResourceName("ACT_07"), 0);
        Report(*this, 17);
        // The effect ends three rounds from now. At time 1000 with a round length of 90 that is
        // 1270; the lower limit of 1 keeps the end time in the future when the round length is
        // zero or negative.
        SendHiddenEffect(*this, sprite_actions::GameTime() + 3 * uint32_t(std::max(1, GetRoundLength())));
        m_bHidden = 1;
    } else {
        // A failed attempt also ends hiding that was already running: the modal state and
        // m_bHidden are both reset, and the countdown is started before the action bar is
        // refreshed.
        SetModalState(0, 1);
        m_nStealthCountdown = kHideBlockTicks;
        RefreshActionBar(255);
        Report(*this, 13);
        m_bHidden = 0;
    }
    return -1;
}

int16_t CGameSprite::PickPocketAction(CGameEntity* object) {
    // 1
    CGameSprite* target = object != nullptr && object->GetObjectType() == ObjectKind::kCreature
                              ? static_cast<CGameSprite*>(object)
                              : nullptr;
    // A refused target gives -2, here and in the checks below, while an attempt that was carried
    // out gives -1.
    if (target == nullptr || !target->m_bActiveBySchedule || !target->m_bActive || !target->m_bActiveInArea ||
        !target->m_bActive3)
        return -2;
    if (GetActiveStats().m_nKeptValues[1] != 0) {
        Report(*this, 30);
        return -2;
    }
    if (target->GetObjectSpecifier().MatchesObjectType(m_objectSpecifier.GetEnemySpecifier())) {
        Report(*this, 31);
        return -2;
    }
    if (target->m_bInStore != 0) return -2;
    // 2
    const int32_t dx = std::abs(m_pos.x / 16 - target->m_pos.x / 16), dy = std::abs(m_pos.y / 12 - target->m_pos.y / 12);
    const int32_t far = std::max(dx, dy);
    // The limit is compared with the squared distance: 4 allows two cells, 9 allows three. Only
    // large animations in engine mode 3 get the wider reach.
    const int32_t reach =
        g_nEngineMode == 3 && CCreatureAnimation::GetAnimationSizeValue(target->m_animation) > 3 ? 9 : 4;
    if (far * far > reach || m_pArea == nullptr ||
        !m_pArea->HasLineOfSight(m_pos, target->m_pos, GetTerrainTable(), GetVisualRange())) {
        // Arriving is not the end of the theft. A finished walk (-1) is turned into 1 so that the
        // action goes on and comes back to the distance test; other results pass through.
        const int16_t walked = MoveToObject(target);
        return walked == -1 ? 1 : walked;
    }
    // The rule book may be null. Then none of the behaviour switches below applies, a failure
    // brings no feedback, and robbable refuses each slot.
    const CRuleBook* rules = sprite_actions::Rules();
    // 3
    if (rules != nullptr && rules->m_nPartyBehaviour[2] != 0) DropInvisibility();
    // 4
    const int32_t r = EngineRand() & 0x7FFF;
    // The draw of 0 to 32767 becomes a roll of 1 to 100. A draw of 32440 gives 99 and 32441 gives
    // 100, so the draw limit used in modes 1 and 2 amounts to failing on a 100.
    const int32_t roll = ((r * 100) >> 15) + 1;
    const int32_t skill = m_derivedStats->GetStat(kStatPickPockets);
    const int32_t resistance = target->GetActiveStats().GetStat(kStatPickPockets);
    // Engine mode 3 ignores the target's resistance: skill 80 succeeds on 1 to 79. In the other
    // modes skill 80 against resistance 30 succeeds on 1 to 49, and a resistance of 255 rules out
    // success.
    const bool failed = g_nEngineMode == 3 ? roll == 100 || roll >= skill
                                           : r > kPickPocketDrawLimit || roll >= GetActiveStats().GetStat(kStatPickPockets) - resistance ||
                                                 resistance == kNeverRobbed;
    // 5
    if (failed) {
        if (rules != nullptr && rules->m_nPartyBehaviour[0] != 0)
            SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerAttacked, GetObjectSpecifier()), m_id, target->m_id));
        if (rules != nullptr && rules->m_nPartyBehaviour[1] != 0) {
            Report(*this, 32);
            if (g_nEngineMode != 3)
                SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerPickPocketFailed, target->GetObjectSpecifier()),
                                                    target->m_id, target->m_id));
        }
        if (m_objectSpecifier.m_EA <= 30 && (target->IsInProtectedAction() || target->m_nHoldState != 0))
            SendToRouter(new CMessageInterruptDialog(0, m_id, target->m_id));
        return -1;
    }
    // 6
    const int count = target->m_inventory.GetSlotCount();
    const int weapon = target->m_inventory.m_selectedWeaponSlot;
    // With no weapon selected the launcher stays at -1, which matches no slot.
    const int launcher = weapon >= 0 ? target->GetLauncherSlot(weapon, target->m_inventory.m_selectedAbility) : -1;
    // The slot's group sets the least skill needed, and 0 marks a group that can't be robbed at
    // all. The weapon in use and its launcher are excluded before the item itself is looked at.
    const auto robbable = [&](int slot) {
        if (slot == weapon || slot == launcher || rules == nullptr) return false;
        const int32_t least = rules->GetStealSlotValue(rules->GetItemSlotGroup(slot));
        if (least == 0 || skill < least) return false;
        const CItemInstance* item = target->m_inventory[slot].get();
        return item != nullptr && (item->m_dwFlags & kInstanceNotStolen) == 0 && (item->GetFlags() & kItemDroppable) != 0 &&
               item->GetItemType() != kItemTypeBag && !IsCompanionBound(*target, *item);
    };
    // This has to come before the random start, because the search below divides by count.
    if (count <= 0) {
        Report(*this, 33);
        return -1;
    }
    const int start = RandomBelow(count);
    // The parity of the start picks the direction, and both directions visit each slot once. With
    // 5 slots, start 2 goes 2, 3, 4, 0, 1, and start 3 with step 4 goes 3, 2, 1, 0, 4.
    const int step = start % 2 == 0 ? 1 : count - 1;
    int found = -1;
    for (int i = 0, slot = start; i < count; ++i, slot = (slot + step) % count) {
        if (robbable(slot)) {
            found = slot;
            break;
        }
    }
    if (found == -1) {
        Report(*this, 33);
        return -1;
    }
    // 7
    CVelGame* game = Game();
    const bool inParty = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    // Thieves outside the party may come away with a little gold instead. The item that was found
    // then stays with the target, but a target with nothing to steal never gets this far.
    if (RandomBelow(3) == 0 && !inParty) {
        SendToRouter(new CMessageAddPartyGold(1 + RandomBelow(5), 1, 1, m_id, m_id));
        Report(*this, 35);
        return -1;
    }
    const int group = inParty ? kLootGroupParty : kLootGroupOutsideParty;
    int free = -1;
    // The rule book can't be null here: without it no slot would have been found above.
    for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
        const int32_t slot = rules->GetItemSlot(group, i);
        if (m_inventory.IsSlot(slot) && m_inventory[slot] == nullptr) {
            free = slot;
            break;
        }
    }
    if (free == -1) {
        Report(*this, 34);
        return -2;
    }
    // The thief gets a copy, made while the target's slot is still filled; the original is taken
    // away by the message that follows. Removing first would leave nothing to copy.
    auto loot = std::make_unique<CItemInstance>();
    loot->ConstructCopy(*target->m_inventory[found]);
    m_inventory[free] = std::move(loot);
    SendToRouter(new CMessageRemoveSlotItem(int16_t(found), m_id, target->m_id));
    Report(*this, 35);
    return -1;
}
