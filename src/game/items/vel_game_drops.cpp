// The cursor's held item dropped onto a party member's slot, the backpack or a container slot.
// Every drop works on the caller's held pointer and hands what it frees to the deferred list: the
// cursor may still draw it this frame.
#include <strings.h>

#include <algorithm>

#include "core/app/engine_mode.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"

namespace drop_rules {

// Exchanges the cursor's item with a slot by one shared scheme: check the request, then split a
// stack for an empty hand, merge like stacks, or swap the two items. The three drop methods return
// 1 when the move was made and 0 when it was refused, and pass a text number out through error,
// where -1 means no text. PlaceItemInSlot runs the longest chain of checks, PlaceItemInBackpack a
// shorter one, and the container swap asks nothing about usability. ForwardItemDrop passes a drop
// on when another machine owns the target. GiveItemToCharacter works without a cursor and either
// stores its item or queues it for deletion.
constexpr int32_t kOutOfRange = 0xF00028;
constexpr int32_t kUnusable = 0xF00029;
constexpr int32_t kCannotRemove = 0xF0002E;
constexpr int32_t kOtherPlayers = 0xF00030;
constexpr int32_t kSecondLauncher = 0xF00031;
constexpr int32_t kNoBackpackRoom = 0xF0003A;
constexpr int32_t kQuickIdentify = 0xF0003C;
constexpr int32_t kCursed = 0xF0003D;
constexpr int32_t kLockedOwnForm = 0xF0003E;
constexpr int32_t kQuickNoAbility = 0xF00040;
constexpr int32_t kRangedOffHand = 0xF00042;
constexpr int32_t kNoCreature = 0xF00047;
constexpr int32_t kLockedOtherForm = 0xF00048;
constexpr int32_t kOffHandBlocked = 0xF0004A;
constexpr int32_t kWrongSlot = 0xF0004B;
constexpr int32_t kTwoHandedOffHand = 0xF00013;

// The kHeader bits are tested in the word GetFlags() returns, but kInstanceNoDrop in the
// instance's own m_dwFlags. The two words are not interchangeable.
constexpr uint32_t kHeaderTwoHanded = 0x2;
constexpr uint32_t kHeaderMovable = 0x4;
constexpr uint32_t kHeaderCursed = 0x10;
constexpr uint32_t kHeaderLocksOffHand = 0x2000;
constexpr uint32_t kInstanceNoDrop = 0x8;

// kAllSlots and kBackpack are group numbers for the rule book, not slot numbers. kFirstFree stands
// in place of a slot, so it has to be tested before the value is bounded or used as an index.
constexpr int kAllSlots = 23;
constexpr int kBackpack = 12;
constexpr uint16_t kFirstFree = 0x7FFF;
constexpr int kNoBackpackRoomLine = 40;

// Groups that take one item type, in the order they are tried.
struct STypedGroup {
    int group;
    int type;
};
// With the pair {2, 3} a slot of group 2 takes type 3. The search stops at the first group that
// holds the slot, so a slot found in two groups follows the earlier pair.
constexpr STypedGroup kTypedGroups[] = {{0, 1}, {2, 3}, {3, 4},   {4, 32},  {5, 6},  {6, 7},
                                        {7, 10}, {1, 2}, {9, 28}, {15, 6}, {18, 39}, {19, 77}};
// Outside engine mode 3 the race bits in their test order; the last match ends the list.
struct SRaceRefusal {
    uint32_t bit;
    uint8_t race;
};
constexpr SRaceRefusal kRaceRefusals[] = {{0x800000, 2}, {0x1000000, 4},  {0x2000000, 3},  {0x4000000, 5},
                                          {0x8000000, 1}, {0x10000000, 6}, {0x80000000, 7}};
// Consulted for group 11 only when the item's type has no slot column; a column replaces this
// list. The names below are vetoed either way.
constexpr int kQuickTypes[] = {0, 8, 9, 10, 11, 13, 35, 39, 40, 74, 75, 77};
constexpr const char* kNeverQuick[] = {"SCRL75", "MISC3P", "MISC86"};
constexpr const char* kNeverQuickMode3 = "SPWI105";
constexpr const char* kAreaRobe = "VOZIZORO";

bool Holds(const CRuleBook& rules, int group, int slot) { return rules.FindItemSlotPosition(group, slot) >= 0; }

bool Named(const CItemInstance& item, const char* name) {
    return strcasecmp(item.GetResRef().GetText().c_str(), name) == 0;
}

// The identified bit is part of the comparison, so an identified stack and an unidentified one of
// the same item stay apart. Expiry is left out because MergeStacks settles it.
bool SameKind(const CItemInstance& a, const CItemInstance& b) {
    return a.GetResRef() == b.GetResRef() && (a.m_dwFlags & CItemInstance::kIdentified) == (b.m_dwFlags & CItemInstance::kIdentified);
}

int Units(const CItemInstance& item) { return item.GetUsageCount(0); }

// A new held stack of count units split off the slot's.
CItemInstance* SplitStack(CItemInstance& from, int count, uint32_t flagsKept) {
    // The callers check first that the stack holds more than count units, so neither part ends up
    // empty: 10 units split by 3 leave 7 in the slot and 3 in the new stack. The new item belongs
    // to whoever receives the pointer.
    auto* part = new CItemInstance();
    // flagsKept is a mask over the source's instance flags: kIdentified carries over that one bit,
    // 0xFFFFFFFF carries over all of them.
    part->ConstructFromRecord(from.GetResRef(), uint16_t(count), 0, 0, from.GetExpiry(), from.m_dwFlags & flagsKept);
    from.SetUsageCount(0, Units(from) - count);
    return part;
}

// Moves up to count units of the held stack onto the slot's; both keep the smaller expiry.
// True when the held stack is used up.
bool MergeStacks(CItemInstance& into, CItemInstance& held, int count) {
    // A stack already above its maximum gives room 0 instead of a negative number, which would
    // otherwise take units away from it.
    const int room = std::max(0, int(into.GetMaxStack()) - Units(into));
    // With a maximum of 20, 17 units in the slot and 5 held, room is 3, so the slot ends at 20 and
    // 2 stay in the hand. A smaller count lowers the number moved further.
    const int moved = std::min({Units(held), room, count});
    into.SetUsageCount(0, Units(into) + moved);
    const uint16_t expiry = std::min(into.GetExpiry(), held.GetExpiry());
    into.SetExpiry(expiry);
    // On this path the held object still shows its old count. The caller has to dispose of it and
    // clear its pointer, or the units would exist twice.
    if (moved == Units(held)) return true;
    held.SetUsageCount(0, Units(held) - moved);
    held.SetExpiry(expiry);
    return false;
}

// Where the item-use table's row of the item refuses, its text; -1 when it allows. heldItem says
// whether the item is the held one; backpack whether the backpack drop asks.
int32_t ItemUseRefusal(const CRuleBook& rules, const CGameSprite& creature, const CItemInstance& item, bool heldItem,
                       bool backpack, bool nothingHeld, bool pocketSlot) {
    // The first row whose label matches the item's name, ignoring case, decides alone, since the
    // loop returns from it. An item without a row is allowed.
    const CTextTable& table = rules.m_tabITEM_USE;
    const CTextString name = item.GetResRef().GetText();
    for (int row = 0; row < table.GetRowCount(); ++row) {
        if (strcasecmp(table.GetRowLabel(row).c_str(), name.c_str()) != 0) continue;
        const int32_t flag = rules.GetItemUseFlag(row);
        const bool isUser = creature.m_scriptName == rules.GetItemUseUser(row);
        bool refused = false;
        if (!heldItem) {
            // For an item leaving its slot, flag 1 binds it to the row's user and flag 3 to
            // whoever has it. Flag 4 refuses only a pick-up with an empty hand from the backpack
            // or a pocket slot, so a swap against a held item gets through.
            refused = (flag == 1 && isUser) || flag == 3 || (flag == 4 && nothingHeld && (backpack || pocketSlot));
        } else if (!backpack) {
            // For the held item going to a pocket slot, flag 2 keeps out everyone but the row's
            // user and flag 6 keeps out that user. Other slots are not refused here.
            refused = (flag == 2 && !isUser && pocketSlot) || (flag == 6 && isUser && pocketSlot);
        } else {
            // The backpack has its own pair of flags: 5 admits only the row's user, 7 admits
            // everyone else.
            refused = (flag == 5 && !isUser) || (flag == 7 && isUser);
        }
        // Callers read -1 as permission, so a refusing row takes effect only through a text other
        // than -1.
        return refused ? rules.GetItemUseStrref(row) : -1;
    }
    return -1;
}

// Does nothing outside an active session or for a creature another machine owns, so callers can
// use it after a move without testing for multiplayer themselves.
void SendEquipment(const CGameSprite& creature) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network != nullptr && network->IsSessionActive() && creature.IsOwnedLocally())
        SendToRouter(new CMessageSpriteEquipment(&creature, creature.m_id, creature.m_id));
}

}  // namespace drop_rules

using namespace drop_rules;

// A null held means picking up from the slot; otherwise the item goes in and whatever it displaces
// comes back through held. A null creature is looked up by portrait and has to be local, while one
// passed in may be forwarded to its owner. count caps the units split or merged. Success is told
// by the return value alone, because error can carry a remark or the curse text along with a 1.
int CVelGame::PlaceItemInSlot(uint16_t portraitSlot, uint16_t slot, CItemInstance*& held, int32_t& error,
                              uint16_t count, uint8_t fromHost, CGameSprite* creature) {
    error = -1;
    const CRuleBook& rules = GetRuleBook();
    // The slot is bounded twice, here by the rule book's count and below by the creature's own
    // inventory, because the two sizes come from different places and the slot indexes the
    // inventory later.
    if (slot >= rules.GetItemSlotCount(kAllSlots)) {
        error = kOutOfRange;
        return 0;
    }
    // Remembered now because creature is overwritten below; the decision to forward needs to know
    // whether the caller supplied it.
    const bool lookedUp = creature == nullptr;
    if (lookedUp) {
        // The portrait place may have come from a peer: it is bounded before it indexes.
        creature = portraitSlot < kPortraitPlaces ? FindCreatureById(GetPartyId(portraitSlot)) : nullptr;
        if (creature == nullptr) {
            error = kNoCreature;
            return 0;
        }
        if (!creature->IsOwnedLocally()) {
            error = kOtherPlayers;
            return 0;
        }
    }
    if (slot >= creature->m_inventory.GetSlotCount()) {
        error = kOutOfRange;
        return 0;
    }
    CGameSprite& who = *creature;
    const CCreatureStats& stats = who.GetActiveStats();
    const bool overridden = stats.GetStat(CCreatureStats::kStatUseAnyItem) != 0;
    const CObjectSpecifier& specifier = who.m_objectSpecifier;

    // Usability: every failure is forgiven by the override flag; the minimum statistics are not.
    if (held != nullptr) {
        bool usable = true;
        // Refusing does not return. Later tests may overwrite the text, and the override can still
        // clear the result.
        const auto refuse = [&](int32_t text) {
            usable = false;
            error = text;
        };
        const CPointerList& effects = held->GetUsabilityEffects();
        // Each usability effect has to match the creature; one mismatch refuses, and an item
        // without such effects passes. GetNext also advances p.
        for (CPointerList::Position p = effects.GetHeadPosition(); p;)
            if (!static_cast<const CActiveEffect*>(effects.GetNext(p))->TargetMatchesIdsValue(who)) refuse(kUnusable);
        const uint32_t mask = held->GetUsabilityFlags();
        if (!CRuleBook::IsAlignmentUsable(mask, who.GetAlignment(who.m_objectSpecifier))) refuse(kUnusable);
        if (g_nEngineMode == 3) {
            int32_t text = -1;
            // In this mode CanUseItem judges race, faction, kit, class and scores together, and
            // already returns true under the override.
            if (!CanUseItem(who, held, text)) refuse(text != -1 ? text : kUnusable);
        } else {
            for (const SRaceRefusal& r : kRaceRefusals)
                if ((mask & r.bit) && specifier.m_race == r.race) refuse(kUnusable);
            // Kit and class are examined only while nothing has failed, so an earlier text is
            // kept.
            if (usable && (held->GetKitUsability() & who.GetKitUsabilityMask()) != 0) refuse(kUnusable);
            if (usable) {
                int first = 0, second = 0;
                specifier.GetClassComponents(first, second);
                // Passed on so that a ban on the first class component can be forgiven when the
                // creature also has a different second one.
                const bool hasSecond = first != second && specifier.HasClass(second);
                int32_t text = -1;
                if (!IsClassUsable(mask, specifier.GetClass(), first, second, hasSecond, text, who.GetStoredFlags()))
                    refuse(text);
            }
        }
        // error is reset with the flag so that a forgiven refusal is not reported beside a
        // success. The override covers this block only; slot rules, curses and effect bans below
        // still apply.
        if (overridden) {
            usable = true;
            error = -1;
        }
        if (!usable) return 0;
        // Each pair holds a failed test and its text. The comparison is strict, so a score of 9
        // meets a minimum of 9. The loop keeps the last failing text: with level and wisdom both
        // too low, the caller gets 0xF00039. Reordering the rows changes which text is shown.
        const std::pair<int32_t, int32_t> minimums[] = {
            {stats.GetAverageLevel(specifier.GetClass()) < held->GetMinLevel(), 0xF00037},
            {stats.GetStat(36) < held->GetMinStrength(), 0xF00038},
            {stats.GetStat(37) < held->GetMinStrengthBonus(), 0xF00038},
            {stats.GetStat(38) < held->GetMinIntelligence(), 0xF00036},
            {stats.GetStat(40) < held->GetMinDexterity(), 0xF00035},
            {stats.GetStat(39) < held->GetMinWisdom(), 0xF00039},
            {stats.GetStat(41) < held->GetMinConstitution(), 0xF00034}};
        bool short_ = false;
        for (const auto& [failed, text] : minimums)
            if (failed) {
                short_ = true;
                error = text;
            }
        // Charisma comes after the loop, so its text wins over the other minimums.
        if (stats.GetStat(42) < held->GetMinCharisma()) {
            error = 0xF00033;
            return 0;
        }
        if (short_) return 0;
    }

    // Slot kinds: the first group holding the slot decides. Failures from here on are collected;
    // a later check's text replaces an earlier one.
    bool allowed = true;
    // Recording without returning lets the later checks run even after a refusal, and some of them
    // have effects of their own: the curse and removal checks mark the item in the slot as
    // identified.
    const auto fail = [&](int32_t text) {
        allowed = false;
        error = text;
    };
    // An empty hand gives -1 for both type and column; the group rules below test held before they
    // rely on either.
    const int type = held ? held->GetItemType() : -1;
    const int column = held ? rules.GetItemTypeSlot(type) : -1;
    const auto first = [&](int group) { return rules.GetItemSlot(group, 0); };
    // The slot column, when the type has one, replaces every type list.
    const auto fits = [&](int group, bool listed) {
        // A column is compared with the group's first slot, which stands for the whole group: a
        // type whose column is the first slot of group 5 fits all slots of that group, whatever
        // its listed type. An empty hand fits everywhere.
        return held == nullptr || (column != -1 ? column == first(group) : listed);
    };
    const int companion = g_nEngineMode == 3 ? CDuskmantle::GetCompanionIndex(who.m_scriptName.c_str()) : -1;
    const bool inRobeArea = who.m_pArea && CDuskmantle::IsAreaGroupAR0201(who.m_pArea->m_resName);
    // equipping marks the groups whose items are put on and taken off by the move itself. Groups
    // 10, 11 and 14 leave it false, so placing an item there does not equip it.
    bool equipping = false;
    bool decided = false;
    for (const STypedGroup& g : kTypedGroups) {
        if (!Holds(rules, g.group, slot)) continue;
        decided = equipping = true;
        if (!fits(g.group, type == g.type)) fail(kWrongSlot);
        break;
    }
    if (!decided && Holds(rules, 10, slot)) {
        decided = true;
        if (!fits(10, type == 5 || type == 31 || type == 14)) fail(kWrongSlot);
    }
    if (!decided && Holds(rules, 8, slot)) {
        decided = equipping = true;
        // Without a column the type decides: listed weapon types face the two-handed and ranged
        // tests, and type 12 is the one other type admitted.
        if (held != nullptr && column == -1) {
            const bool weapon = (type >= 16 && type <= 27) || type == 29 || type == 30 || type == 76;
            if (weapon) {
                if (held->GetFlags() & kHeaderTwoHanded) fail(kTwoHandedOffHand);
                for (int i = 0; i < held->GetAbilityCount(); ++i) {
                    const uint8_t* ability = held->GetAbility(i);
                    // The first byte of an ability record is its kind. A single ability of kind 2
                    // or 4 is enough to refuse, and its text replaces the two-handed one.
                    if (ability && (ability[0] == 2 || ability[0] == 4)) fail(kRangedOffHand);
                }
            } else if (type != 12) {
                fail(kWrongSlot);
            }
        } else if (held != nullptr && column != first(8)) {
            fail(kWrongSlot);
        }
        if (held != nullptr) {
            const CItemInstance* main = who.GetItemInSlot(first(9));
            // A two-handed item in the first slot of group 9 blocks the off hand by itself,
            // whereas one in group 14 does so only when it is also cursed.
            if (main && (main->GetFlags() & kHeaderTwoHanded)) fail(kOffHandBlocked);
            for (int i = 0; i < rules.GetItemSlotCount(14); ++i) {
                const CItemInstance* weapon = who.GetItemInSlot(rules.GetItemSlot(14, i));
                // Both bits have to be present: flags of 0x2 masked with 0x12 give 0x2, which does
                // not block, while 0x12 does.
                if (weapon && (weapon->GetFlags() & (kHeaderTwoHanded | kHeaderCursed)) == (kHeaderTwoHanded | kHeaderCursed))
                    fail(kOffHandBlocked);
            }
        }
    }
    if (!decided && Holds(rules, 14, slot)) {
        decided = true;
        if (held != nullptr) {
            if (column != -1) {
                if (column != first(14)) fail(kWrongSlot);
            } else if (!((type >= 15 && type <= 30) || type == 76)) {
                fail(kWrongSlot);
            }
            // Items of these three types may not be doubled within group 14. The target slot is
            // left out of the search because its item is about to be exchanged.
            if (type == 15 || type == 18 || type == 27)
                for (int i = 0; i < rules.GetItemSlotCount(14); ++i) {
                    const int other = rules.GetItemSlot(14, i);
                    const CItemInstance* there = other != slot ? who.GetItemInSlot(other) : nullptr;
                    if (there && there->GetItemType() == type) fail(kSecondLauncher);
                }
            if (g_nEngineMode == 3) {
                // Refuses in both directions: companion 6 takes type 76 and nothing else here, and
                // the others take everything but type 76.
                if ((type == 76) != (companion == 6)) fail(kWrongSlot);
                if (Named(*held, kAreaRobe) && !inRobeArea) fail(kUnusable);
            }
        }
    }
    if (!decided && Holds(rules, 11, slot)) {
        decided = true;
        if (held != nullptr) {
            // A quick item needs at least one ability even when its column fits, and the name
            // vetoes that follow can only turn ok off.
            bool ok = fits(11, std::find(std::begin(kQuickTypes), std::end(kQuickTypes), type) != std::end(kQuickTypes)) &&
                      held->GetAbilityCount() > 0;
            for (const char* name : kNeverQuick) ok = ok && !Named(*held, name);
            if (g_nEngineMode == 3 && Named(*held, kNeverQuickMode3)) ok = false;
            if (!ok) fail(kWrongSlot);
        }
    }
    if (!decided && g_nEngineMode == 3) {
        if (Holds(rules, 16, slot)) {
            decided = equipping = true;
            if (!fits(16, companion == 0 ? type == 74 : type == 75)) fail(kWrongSlot);
        } else if (Holds(rules, 20, slot)) {
            decided = equipping = true;
            if (!fits(20, type == (companion == 4 ? 40 : companion == 5 ? 7 : 75))) fail(kWrongSlot);
        } else if (Holds(rules, 21, slot)) {
            decided = equipping = true;
            // Group 21 returns at once instead of collecting, so its text cannot be replaced and
            // the later checks that mark items as identified do not run.
            if (!fits(21, type == 2)) {
                error = kWrongSlot;
                return 0;
            }
            if (held && Named(*held, kAreaRobe) && !inRobeArea) {
                error = kUnusable;
                return 0;
            }
        }
    }

    // Items and types the creature's effects forbid.
    if (held != nullptr) {
        // The lookup by item name comes first and the one by type runs only if it finds nothing.
        // The entry's value becomes the text, and the drop ends here.
        int32_t value = -1;
        std::unique_ptr<CActiveEffect> effect;
        if (FindResourceEntry(stats.m_resourceEffects7, held->GetResRef(), value, effect) ||
            FindKeyedEntry(stats.m_keyedEffects8, held->GetItemType(), value, effect)) {
            error = value;
            return 0;
        }
    }

    CItemInstance* const inSlot = who.GetItemInSlot(slot);
    // The override weapon's slot locks the weapon slots while it is filled.
    if (const CItemInstance* locking = who.GetItemInSlot(first(13)); locking && held) {
        // Applies when something is held; an empty hand may still lift items out of these slots.
        // Group 8 is locked only if the locking item carries kHeaderLocksOffHand.
        const bool locked = Holds(rules, 14, slot) || Holds(rules, 10, slot) ||
                            ((locking->GetFlags() & kHeaderLocksOffHand) && Holds(rules, 8, slot));
        if (locked) fail(who.GetAnimationId() == who.GetStoredAnimationId() ? kLockedOwnForm : kLockedOtherForm);
    }

    if (held != nullptr) {
        int32_t text = -1;
        if (HasExclusiveItemConflict(who, slot, held, text)) {
            error = text;
            return 0;
        }
    }

    // Groups 11, 12 and 13 count as pocket slots for the item-use table, whose flags 2, 4 and 6
    // depend on it.
    const bool pocketSlot = Holds(rules, 11, slot) || Holds(rules, kBackpack, slot) || Holds(rules, 13, slot);
    if (inSlot != nullptr) {
        // The table is asked twice, once for the item leaving and once for the one arriving, as
        // different flags apply to each direction.
        const int32_t text = ItemUseRefusal(rules, who, *inSlot, false, false, held == nullptr, pocketSlot);
        if (text != -1) fail(text);
    }
    if (held != nullptr) {
        const int32_t text = ItemUseRefusal(rules, who, *held, true, false, false, pocketSlot);
        if (text != -1) fail(text);
    }
    if (inSlot != nullptr) {
        // The defaults stand for allowed and silent, and the call changes them only where a
        // companion rule applies. A remark without a refusal still reaches the caller as text.
        int32_t result = 1, remark = -1;
        GetCompanionSlotRemark(who, slot, inSlot, held, result, remark);
        if (result == 0) fail(remark);
        else if (remark != -1) error = remark;
    }
    // This remark never refuses; it only supplies a text, replacing an earlier one.
    if (held != nullptr) {
        int32_t remark = -1;
        GetCompanionWeaponRemark(who, slot, inSlot, held, 0, remark);
        if (remark != -1) error = remark;
    }

    if (inSlot != nullptr) {
        const uint32_t flags = inSlot->GetFlags();
        if (flags & kHeaderCursed) {
            // The exception needs all three bits of 0x58 together with the stored object number.
            // It lifts the refusal but the item is still marked as identified.
            const bool excepted = g_nEngineMode == 3 && (who.GetStoredFlags() & 0x58) == 0x58 && m_nCursedRemovalObject == 419;
            inSlot->m_dwFlags |= CItemInstance::kIdentified;
            if (!excepted) fail(kCursed);
        }
        // Outside mode 3 the item needs the movable bit and must not carry kInstanceNoDrop. For a
        // cursed item that also fails here, this text replaces kCursed.
        if (g_nEngineMode != 3 && (!(flags & kHeaderMovable) || (inSlot->m_dwFlags & kInstanceNoDrop))) {
            inSlot->m_dwFlags |= CItemInstance::kIdentified;
            fail(kCannotRemove);
        }
    }

    if (held != nullptr && Holds(rules, 11, slot)) {
        // Bit 1 of the requirement asks for an identified item and bit 2 for an unidentified one.
        // A missing record has its own text, which replaces the wrong-slot text set by the group
        // rule.
        const uint8_t* record = held->GetAbilityCount() > 0 ? held->GetAbility(0) : nullptr;
        if (record == nullptr) {
            fail(kQuickNoAbility);
        } else {
            const uint8_t identify = CItemAbility::FromBytes(record).m_nIdentifyRequirement;
            if (((identify & 1) && !held->IsIdentified()) || ((identify & 2) && held->IsIdentified())) fail(kQuickIdentify);
        }
    }

    // A cursed item may be dropped in. The move goes on with kCursed as its text, so a caller must
    // not read a set error as failure.
    if (held != nullptr && (held->GetFlags() & kHeaderCursed)) {
        held->m_dwFlags |= CItemInstance::kIdentified;
        error = kCursed;
    }
    if (!allowed) return 0;

    // Only a creature supplied by the caller can get here with another owner. fromHost suppresses
    // forwarding, so a drop handed down that way is carried out on this machine.
    if (!lookedUp && !fromHost && !who.IsOwnedLocally()) return ForwardItemDrop('P', who.m_id, slot, held, error, count);

    // The move.
    CCreatureInventory& inventory = who.m_inventory;
    // Splitting needs more units than asked for: 20 units with count 5 leave 15 in the slot, while
    // a count of 0xFFFF fails the test and the swap below lifts the whole stack.
    if (held == nullptr && inSlot != nullptr && inSlot->IsStackable() && Units(*inSlot) > count) {
        held = SplitStack(*inSlot, count, CItemInstance::kIdentified);
    } else if (held != nullptr && inSlot != nullptr && inSlot->IsStackable() && SameKind(*inSlot, *held)) {
        // A partial merge leaves the rest in the hand and still counts as success. Deletion is
        // queued before the pointer is cleared, as afterwards nothing else would refer to the
        // stack.
        if (MergeStacks(*inSlot, *held, count)) {
            QueueObjectForDeletion(held);
            held = nullptr;
        }
    } else {
        const int fists = first(9);
        // The selection must not keep pointing at a slot whose item changes, so it falls back to
        // the first slot of group 9 and ability 0.
        if (inventory.m_selectedWeaponSlot == slot) {
            // Slots that do not equip are skipped by the unequip further down, so the weapon in
            // use is taken off here. Its usable-ability place is the distance from the first slot
            // of group 14; a slot before that has none.
            if (!equipping && inSlot != nullptr) {
                const int position = slot - first(14);
                if (position >= 0) who.SetUsableAbilityAt(position, CUsableAbility());
                inSlot->Unequip(who, slot, false, false);
            }
            inventory.m_selectedWeaponSlot = int16_t(fists);
            inventory.m_selectedAbility = 0;
        } else if (CItemInstance* weapon = who.GetItemInSlot(inventory.m_selectedWeaponSlot); weapon && inSlot) {
            // The item leaving may be the launcher of the selected weapon's ability. That weapon
            // is then unequipped while the launcher is still in its slot, because the comparison
            // depends on finding it there.
            if (const uint8_t* record = weapon->GetAbility(inventory.m_selectedAbility)) {
                const CItemAbility ability = CItemAbility::FromBytes(record);
                int launcherSlot = -1;
                if (who.GetLauncher(&ability, launcherSlot) == inSlot)
                    weapon->Unequip(who, inventory.m_selectedWeaponSlot, false, false);
            }
        }
        // The order matters: the old item leaves the slot, is unequipped, the new one goes in and
        // is equipped, and only then does held change. taken owns the old item meanwhile. In group
        // 8 HasTwoHandedOrRangedWeapon can suppress the unequip.
        std::unique_ptr<CItemInstance> taken = std::move(inventory[slot]);
        if (equipping && taken && !(Holds(rules, 8, slot) && who.HasTwoHandedOrRangedWeapon(taken->GetItemType())))
            taken->Unequip(who, slot, false, false);
        inventory[slot].reset(held);
        if (equipping && held) held->Equip(who, slot, false);
        // release() hands ownership to the cursor's pointer; otherwise the item would be destroyed
        // at the end of this block.
        held = taken.release();
        who.m_bEffectsChanged = 1;
        who.RefreshState(1);
    }
    // A creature outside the party has no place, hence the test. The equipment message is sent
    // after the move so that it is built from the new state.
    const int place = FindCharacterSlot(who.m_id);
    if (place >= 0) RefreshPortraitOnScreens(place);
    SendEquipment(who);
    return 1;
}

// Takes an item into group 12, or lifts one out when held is null. Unlike PlaceItemInSlot it
// forwards even a creature found by portrait, and does so before the item checks, leaving those to
// the owner. The item need not be usable by the creature.
int CVelGame::PlaceItemInBackpack(uint16_t portraitSlot, CItemInstance*& held, uint16_t slot, int32_t& error,
                                  uint16_t count, uint8_t fromHost, int mergeFirst) {
    error = -1;
    const CRuleBook& rules = GetRuleBook();
    if (slot != kFirstFree && !Holds(rules, kBackpack, slot)) {
        error = kOutOfRange;
        return 0;
    }
    CGameSprite* creature = portraitSlot < kPortraitPlaces ? FindCreatureById(GetPartyId(portraitSlot)) : nullptr;
    if (creature == nullptr) {
        error = kNoCreature;
        return 0;
    }
    CGameSprite& who = *creature;
    if (slot != kFirstFree && slot >= who.m_inventory.GetSlotCount()) {
        error = kOutOfRange;
        return 0;
    }
    if (!fromHost && !who.IsOwnedLocally()) return ForwardItemDrop('g', who.m_id, slot, held, error, count);

    int result = 1;
    // finish captures result by reference, so a refusal has to set it to 0 first. Refusals pass
    // through here too, and the creature is refreshed either way.
    const auto finish = [&] {
        who.m_bEffectsChanged = 1;
        who.RefreshState(1);
        return result;
    };
    const auto announce = [&] {
        const int place = FindCharacterSlot(who.m_id);
        if (place >= 0) RefreshPortraitOnScreens(place);
        SendEquipment(who);
    };

    if (slot != kFirstFree && held != nullptr) {
        const CItemInstance* bag = who.GetItemInSlot(slot);
        // Dropping on a bag puts the item into the bag's store instead of swapping with the bag.
        // If the store refuses, the cursor keeps its item and error holds the store's text.
        if (bag && bag->GetItemType() == CCreatureInventory::kItemTypeBag) {
            if (AddItemToBagStore(bag->GetResRef(), *held, error)) {
                QueueObjectForDeletion(held);
                held = nullptr;
                announce();
            } else {
                result = 0;
            }
            return finish();
        }
    }

    uint16_t target = slot;
    // With a maximum of 20, 8 held and stacks of 17 and 10, the first takes 3; the remaining 5 fit
    // the second, which becomes the target and is merged below. A stack found this way overrides
    // even an explicitly named slot. Units already spread stay where they are if a later check
    // refuses the rest.
    if (mergeFirst && held != nullptr && held->IsStackable()) {
        for (int i = 0; i < rules.GetItemSlotCount(kBackpack); ++i) {
            const int s = rules.GetItemSlot(kBackpack, i);
            CItemInstance* stack = who.GetItemInSlot(s);
            if (!stack || !SameKind(*stack, *held) || Units(*stack) >= stack->GetMaxStack()) continue;
            if (Units(*stack) + Units(*held) <= stack->GetMaxStack()) {
                target = uint16_t(s);
                break;
            }
            // The result can be ignored: the sum exceeds the maximum, so there is less room than
            // held units and some always stay in the hand.
            MergeStacks(*stack, *held, Units(*held));
        }
    }
    if (target == kFirstFree) {
        for (int i = 0; i < rules.GetItemSlotCount(kBackpack) && target == kFirstFree; ++i) {
            const int s = rules.GetItemSlot(kBackpack, i);
            // IsSlot comes first because the rule book may list a slot that this creature's
            // inventory does not have.
            if (who.m_inventory.IsSlot(s) && !who.GetItemInSlot(s)) target = uint16_t(s);
        }
        if (target == kFirstFree) {
            SendToRouter(new CMessagePlaySoundSetEntry(kNoBackpackRoomLine, 0, 0, -1, who.m_id, who.m_id));
            error = kNoBackpackRoom;
            result = 0;
            return finish();
        }
    }

    CItemInstance* const inSlot = who.GetItemInSlot(target);
    if (inSlot != nullptr) {
        // The checks from here on return at the first refusal instead of collecting texts as
        // PlaceItemInSlot does. Both last flags are true where they apply, since the backpack
        // counts as a pocket.
        const int32_t text = ItemUseRefusal(rules, who, *inSlot, false, true, held == nullptr, true);
        if (text != -1) {
            error = text;
            result = 0;
            return finish();
        }
    }
    if (held != nullptr) {
        const int32_t text = ItemUseRefusal(rules, who, *held, true, true, false, true);
        if (text != -1) {
            error = text;
            result = 0;
            return finish();
        }
    }
    if (inSlot != nullptr) {
        int32_t allowed = 1, remark = -1;
        GetCompanionSlotRemark(who, target, inSlot, held, allowed, remark);
        // The remark is stored before allowed is examined, so a refusal carries it out as its
        // text.
        if (remark != -1) error = remark;
        if (allowed == 0) {
            result = 0;
            return finish();
        }
    }
    if (held != nullptr) {
        int32_t remark = -1;
        GetCompanionWeaponRemark(who, target, inSlot, held, 0, remark);
        if (remark != -1) error = remark;
    }
    // The curse bit is not consulted for the backpack; only the movable and no-drop rules hold an
    // item here.
    if (g_nEngineMode != 3 && inSlot != nullptr &&
        (!(inSlot->GetFlags() & kHeaderMovable) || (inSlot->m_dwFlags & kInstanceNoDrop))) {
        error = kCannotRemove;
        result = 0;
        return finish();
    }

    if (held == nullptr && inSlot != nullptr && inSlot->IsStackable() && Units(*inSlot) > count) {
        // All instance flags go along with the split-off part, whereas the equipment and container
        // drops keep just the identified bit.
        held = SplitStack(*inSlot, count, 0xFFFFFFFF);
    } else if (held != nullptr && inSlot != nullptr && inSlot->IsStackable() && SameKind(*inSlot, *held) &&
               Units(*inSlot) < inSlot->GetMaxStack()) {
        // Reached only when the slot's stack has room; a full one falls through to the swap, so
        // the two stacks change places.
        if (MergeStacks(*inSlot, *held, count)) {
            QueueObjectForDeletion(held);
            held = nullptr;
        }
    } else {
        // Backpack items are carried, not worn: nothing to equip or take off.
        CItemInstance* taken = who.m_inventory[target].release();
        who.m_inventory[target].reset(held);
        held = taken;
    }
    announce();
    return finish();
}

// An unknown id or an object that is not a container returns 0 and leaves error as the caller set
// it. The type test has to come before the static_cast.
int CVelGame::SwapItemWithContainerSlot(int32_t containerId, uint16_t slot, CItemInstance*& held, int32_t& error,
                                        uint16_t count, uint8_t fromHost) {
    CGameEntity* object = FindObjectById(containerId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return 0;
    auto& container = *static_cast<CGameContainer*>(object);
    if (!fromHost && !container.IsOwnedLocally()) return ForwardItemDrop('G', containerId, slot, held, error, count);

    CItemInstance* inSlot = container.GetItem(slot);
    // count works as in the other drops: more units than asked for are split, otherwise the whole
    // stack is lifted by the last branch.
    if (held == nullptr && inSlot != nullptr && inSlot->IsStackable() && Units(*inSlot) > count) {
        held = SplitStack(*inSlot, count, CItemInstance::kIdentified);
    } else if (held != nullptr && inSlot != nullptr && inSlot->IsStackable() && SameKind(*inSlot, *held)) {
        if (MergeStacks(*inSlot, *held, count)) {
            QueueObjectForDeletion(held);
            held = nullptr;
        }
    } else {
        // The slot's item leaves the container for the cursor; the owner's machine places the held
        // one (here too, when this machine owns it) from the message's copy.
        std::unique_ptr<CItemInstance> taken;
        // A slot past the end of the list has nothing to give back, so taken stays null and the
        // cursor ends up empty.
        if (slot < container.m_items.size()) taken = std::move(container.m_items[slot]);
        // The old item is already in taken, so clearing the slot cannot destroy it. A
        // default-built item in the message stands for an empty slot.
        if (held == nullptr) {
            container.SetItem(slot, nullptr);
            CItemInstance empty;
            SendToRouter(new CMessageSetContainerItem(empty, int16_t(slot), 0, containerId, containerId));
        } else {
            SendToRouter(new CMessageSetContainerItem(*held, int16_t(slot), 0, containerId, containerId));
            QueueObjectForDeletion(held);
        }
        // Assigned last because the message and the deletion above still need the old pointer.
        held = taken.release();
    }
    error = -1;
    return 1;
}

// letter names the kind of drop: P for an equipment slot, g for the backpack, G for a container.
// id is the creature or container concerned.
int CVelGame::ForwardItemDrop(char letter, int32_t id, uint16_t slot, CItemInstance*& held, int32_t& error,
                              uint16_t count) {
    // The owner decides; a refusal, or an owner that cannot be asked, leaves the cursor's item.
    CMultiplayerMessages* messages = GetApplicationMessages();
    if (messages == nullptr) {
        error = kOtherPlayers;
        return 0;
    }
    int32_t value = -1;
    // Slot and count travel as signed 16-bit numbers. kFirstFree, 0x7FFF, is the largest such
    // value and survives unchanged, while a count of 0xFFFF becomes -1.
    const uint8_t result = messages->RequestPacketIR(uint8_t(letter), id, int16_t(slot), held, value, int16_t(count));
    // A refusal without a text of the owner's says whose the thing is.
    error = result == 0 && value == -1 ? kOtherPlayers : value;
    return result;
}

// Takes over item in all cases: it ends in the inventory or in the deletion queue, so the caller
// must not use it as its own afterwards.
void CVelGame::GiveItemToCharacter(CItemInstance* item, int32_t id) {
    using namespace drop_rules;
    if (item == nullptr) return;
    // Only items that may be carried enter an inventory this way.
    constexpr uint32_t kHeaderCarriable = 0x1;
    CGameSprite* creature = (item->GetFlags() & kHeaderCarriable) ? FindCreatureById(id) : nullptr;
    if (creature == nullptr) {
        QueueObjectForDeletion(item);
        return;
    }
    const CRuleBook& rules = GetRuleBook();
    CCreatureInventory& inventory = creature->m_inventory;
    // The first empty backpack slot wins. Without one, the last slot holding an item that lacks
    // the carriable bit is used and that item is given up. If all hold carriable items, the new
    // one is discarded.
    int into = -1, displaced = -1;
    for (int i = 0; i < rules.GetItemSlotCount(kBackpack); ++i) {
        const int slot = rules.GetItemSlot(kBackpack, i);
        if (!inventory.IsSlot(slot) || Holds(rules, CCreatureInventory::kGroupFists, slot)) continue;
        const CItemInstance* there = inventory[slot].get();
        if (there == nullptr) {
            into = slot;
            break;
        }
        if (!(there->GetFlags() & kHeaderCarriable)) displaced = slot;
    }
    if (into < 0) into = displaced;
    if (into < 0) {
        QueueObjectForDeletion(item);
        return;
    }
    // Released before the reset, because replacing the unique_ptr directly would destroy the old
    // item at once instead of deferring it.
    if (inventory[into] != nullptr) QueueObjectForDeletion(inventory[into].release());
    inventory[into].reset(item);
    SendEquipment(*creature);
}
