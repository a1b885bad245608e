// The action bar's buttons as the creature builds them: from its items, its memorized spells and
// innate abilities, its weapon buttons and the buttons an effect left.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/game_options.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"

namespace {

constexpr int16_t kButtonSpell = CUsableAbilityRef::kKindSpell;
constexpr int16_t kButtonItem = CUsableAbilityRef::kKindItem;
// Values compared with an item ability's m_nType. A ranged ability gets a button only if its
// launcher is at hand; a launcher ability gets none of its own and leads to its ammunition
// instead.
constexpr uint8_t kAbilityRanged = 2;
constexpr uint8_t kAbilityLauncher = 4;
// The m_nLocation values a spell or item ability must carry to appear in the matching list. Spells
// and items have separate numberings: 2 and 4 are tested on spells, 1 and 3 on items.
constexpr uint16_t kLocationSpell = 2;
constexpr uint16_t kLocationInnate = 4;
constexpr int kLocationWeapon = 1;
constexpr int kLocationItem = 3;
constexpr uint16_t kItemTypeScroll = 11;
constexpr int32_t kOpcodeLearnSpell = 147;
constexpr uint32_t kButtonItemTwoHanded = 0x2;
// The first word's identification bits: usable only when identified, only when not.
constexpr uint8_t kNeedsIdentified = 0x1;
constexpr uint8_t kNeedsUnidentified = 0x2;
constexpr uint32_t kNoText = 0xFFFFFFFF;
constexpr uint32_t kForbiddenSpellText = 11555;

// False means the spell has no ability at that index or the bytes did not parse. Callers then skip
// the entry, because the contents of out cannot be relied on after a failed read.
bool ReadButtonSpellAbility(const CSpellFileRef& spell, int index, CSpellAbility& out) {
    const uint8_t* bytes = spell.GetAbility(index);
    if (bytes == nullptr) return false;
    CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
    return out.Read(reader);
}

bool ReadButtonItemAbility(const CItemInstance& item, int index, CItemAbility& out) {
    const uint8_t* bytes = item.GetAbility(index);
    if (bytes == nullptr) return false;
    out = CItemAbility::FromBytes(bytes);
    return true;
}

// The two bits are tested independently. With neither set the ability passes for any item; with
// 0x1 an unidentified item fails, and with 0x2 an identified one does.
bool PassesIdentification(const CItemInstance& item, const CItemAbility& ability) {
    if ((ability.m_nIdentifyRequirement & kNeedsIdentified) != 0 && !item.IsIdentified()) return false;
    if ((ability.m_nIdentifyRequirement & kNeedsUnidentified) != 0 && item.IsIdentified()) return false;
    return true;
}

// TOOLTIP's integer at the item's row and the column of the ability's number from 1; a missing
// row or a cell that is not a number reads as -1, which means the item's name.
uint32_t ButtonTooltip(const CItemInstance& row, int ability, uint32_t name) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return name;
    CTextString column;
    column.Format("%d", ability + 1);
    const CTextString cell = rules->m_tabTOOLTIP.GetAt(column, row.GetResRef().GetText());
    char* end = nullptr;
    const long value = std::strtol(cell.c_str(), &end, 10);
    // The whole cell must be a number: "12x" stops at the x and gives the name, as does an empty
    // cell, where strtol consumes nothing. An explicit -1 has the same result, so only other
    // integers replace the name.
    if (cell.IsEmpty() || end == cell.c_str() || *end != '\0' || value == -1) return name;
    return uint32_t(value);
}

// Builds an effect of the ability just to read its opcode; the unique_ptr frees it on return. If
// no effect can be made, the scroll counts as not teaching.
bool ScrollTeachesSpell(const CItemInstance& item, int ability) {
    const std::unique_ptr<CActiveEffect> effect(item.CreateAbilityEffect(ability, 0, nullptr));
    return effect != nullptr && effect->m_body.m_nOpcode == kOpcodeLearnSpell;
}

// The returned record still belongs to the list, so a caller can raise its count in place. Item
// records are passed over by the kind test, and null tells the caller to append a new record.
CUsableAbility* FindSpellButton(const CUsableAbilityList& list, const CResourceName& spell) {
    for (CPointerList::Position p = list.m_list.GetHeadPosition(); p != nullptr;) {
        auto* record = static_cast<CUsableAbility*>(list.m_list.GetNext(p));
        if (record->m_ref.m_kind == kButtonSpell && record->m_ref.m_spellResRef == spell) return record;
    }
    return nullptr;
}

// Leaves m_count and m_disabled alone, since those depend on the memorized copies and not on the
// spell file; callers set them. The spell's name doubles as its tooltip.
void FillSpellRecord(const CResourceName& name, const CSpellFileRef& spell, const CSpellAbility& ability,
                     CUsableAbility& out) {
    out.m_icon = ability.m_icon;
    out.m_nameRef = uint32_t(spell.GetNameStrref());
    out.m_ref.m_tooltipRef = out.m_nameRef;
    out.m_ref.m_kind = kButtonSpell;
    out.m_ref.m_spellResRef = name;
    out.m_ref.m_targetType = ability.m_nTargetType;
    out.m_ref.m_targetCount = ability.m_nTargetCount;
}

const CRuleBook* ButtonRules() { return GetActiveRuleBook(); }

// Without a rule book, or with an empty group, the result is -1, which the button code also uses
// in m_slot for no slot.
int FirstButtonSlotOf(const CRuleBook* rules, int group) {
    return rules != nullptr && rules->GetItemSlotCount(group) > 0 ? rules->GetItemSlot(group, 0) : -1;
}

bool InGroup(const CRuleBook* rules, int group, int slot) {
    return rules != nullptr && rules->FindItemSlotPosition(group, slot) >= 0;
}

}  // namespace

namespace buttons {

// The record of one item ability: icon, name, reference, tooltip, count and launcher.
void FillItemRecord(const CGameSprite& creature, const CItemInstance& item, int slot, int index,
                    const CItemAbility& ability, CUsableAbility& out);

void FillItemRecord(const CGameSprite& creature, const CItemInstance& item, int slot, int index,
                    const CItemAbility& ability, CUsableAbility& out) {
    out.m_icon = ability.m_useIcon;
    out.m_nameRef = uint32_t(item.GetNameStrref());
    out.m_ref.m_kind = kButtonItem;
    out.m_ref.m_slot = int16_t(slot);
    out.m_ref.m_abilityIndex = int16_t(index);
    out.m_ref.m_targetType = ability.m_nTargetType;
    out.m_ref.m_targetCount = ability.m_nTargetCount;
    out.m_ref.m_tooltipRef = ButtonTooltip(item, index, out.m_nameRef);
    // A count of 0 is stored for an item that neither stacks nor has charges. A stack limit above
    // 1 or a nonzero m_nCharges is enough to ask the item for the usage count of this ability.
    out.m_count = item.GetMaxStack() > 1 || ability.m_nCharges != 0 ? uint16_t(item.GetUsageCount(index)) : 0;
    int launcherSlot = -1;
    // The launcher's icon and name are added only for a ranged ability whose launcher is found;
    // otherwise the two fields keep what out already held. launcherSlot is there for the call and
    // is not read afterwards.
    if (ability.m_nType == kAbilityRanged)
        if (const CItemInstance* launcher = creature.GetLauncher(&ability, launcherSlot)) {
            out.m_launcherIcon = launcher->GetIconResRef();
            out.m_launcherNameRef = uint32_t(launcher->GetNameStrref());
        }
}

}  // namespace buttons

// Kind 3 collects item abilities, 2 memorized priest and wizard spells, 4 innate abilities;
// another kind gives an empty list. The result is never null. With stopAtFirst the search ends at
// the first button, which is enough to learn whether there is one at all.
std::unique_ptr<CUsableAbilityList> CGameSprite::GetButtonList(int kind, bool stopAtFirst) {
    auto list = std::make_unique<CUsableAbilityList>();
    const CRuleBook* rules = ButtonRules();
    const CCreatureStats& stats = GetActiveStats();
    if (kind == 3) {
        // Finds the first occupied slot of the other-hand group, or -1 if none is occupied. The
        // item there decides below whether two-handed items may offer their abilities.
        const int offHandSlot = [&] {
            const int count = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupOtherHand) : 0;
            for (int i = 0; i < count; ++i) {
                const int slot = rules->GetItemSlot(CCreatureInventory::kGroupOtherHand, i);
                if (GetItemInSlot(slot) != nullptr) return slot;
            }
            return -1;
        }();
        const CItemInstance* offHand = GetItemInSlot(offHandSlot);
        CVelGame* game = Game();
        // With this option on, items in the quick item slots are left out of the list; with it off
        // they are treated like items in other slots.
        const bool quickMapping = game != nullptr && game->GetOptions().m_bStupidQuickItemStuff != 0;
        for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
            // Items merely carried in the backpack give no buttons, so an item must sit in a slot
            // outside that group to be considered.
            if (InGroup(rules, CCreatureInventory::kGroupBackpack, slot)) continue;
            if (quickMapping && InGroup(rules, CCreatureInventory::kGroupQuickItems, slot)) continue;
            const CItemInstance* item = GetItemInSlot(slot);
            if (item == nullptr || !item->IsValid()) continue;
            // A two-handed item is passed over while the other hand holds something whose type
            // HasTwoHandedOrRangedWeapon does not accept. With that hand empty the item goes
            // through.
            if ((item->GetFlags() & kButtonItemTwoHanded) != 0 && offHand != nullptr &&
                !HasTwoHandedOrRangedWeapon(offHand->GetItemType()))
                continue;
            const int abilities = item->GetAbilityCount();
            for (int a = 0; a < abilities; ++a) {
                CItemAbility ability;
                if (!ReadButtonItemAbility(*item, a, ability)) continue;
                // Only the teaching ability is dropped. The loop goes on, so another ability of
                // the same scroll can still become a button.
                if (item->GetItemType() == kItemTypeScroll && ScrollTeachesSpell(*item, a)) continue;
                if (!PassesIdentification(*item, ability) || ability.m_nLocation != kLocationItem ||
                    ability.m_nType == kAbilityLauncher)
                    continue;
                if (ability.m_nType == kAbilityRanged && !HasLauncherFor(ability, nullptr)) continue;
                CUsableAbility record;
                buttons::FillItemRecord(*this, *item, slot, a, ability, record);
                list->Append(record);
                if (stopAtFirst) return list;
            }
        }
    } else if (kind == 2) {
        // Adds one book's spells to the list, level by level, and returns true only when
        // stopAtFirst ended it early. Copies of one spell share a button, so the list shows spells
        // with counts rather than single memorizations.
        const auto walk = [&](CPointerList* lists, int levels, bool priest) {
            const uint8_t castingDisabled = priest ? stats.m_bPriestCastingDisabled : stats.m_bWizardCastingDisabled;
            for (int level = 0; level < levels; ++level)
                for (CPointerList::Position p = lists[level].GetHeadPosition(); p != nullptr;) {
                    const auto* copy = static_cast<const CCreatureMemorizedSpell*>(lists[level].GetNext(p));
                    // A copy flagged kDisabled is ignored entirely. That differs from a copy that
                    // is merely not ready, which can still bring up its button, greyed out and
                    // with a count of 0.
                    if ((copy->m_flags & CCreatureMemorizedSpell::kDisabled) != 0) continue;
                    const CSpellFileRef spell(copy->m_resRef);
                    if (!spell.IsValid()) continue;
                    // The caster level picks which ability of the spell applies, so icon and
                    // target type can change as the creature advances. A negative index means no
                    // ability fits, and the copy is skipped.
                    const int index = FindSpellAbility(spell, GetCasterLevel(spell, priest ? 1 : 0));
                    CSpellAbility ability;
                    if (index < 0 || !ReadButtonSpellAbility(spell, index, ability)) continue;
                    const bool ready = (copy->m_flags & CCreatureMemorizedSpell::kReady) != 0;
                    CUsableAbility record;
                    FillSpellRecord(copy->m_resRef, spell, ability, record);
                    // A new button starts disabled if casting from this book is blocked or if its
                    // first copy is not ready. A ready copy found later can lift the second
                    // reason, but not the first.
                    record.m_disabled = castingDisabled != 0 || !ready ? 1 : 0;
                    // The wizard spell with this resource name stays in the list but is disabled,
                    // and its name and tooltip are replaced by a fixed text. The priest walk does
                    // not apply the rule.
                    const bool forbidden = !priest && copy->m_resRef == CResourceName("SPWI110");
                    if (forbidden) {
                        record.m_disabled = 1;
                        record.m_nameRef = record.m_ref.m_tooltipRef = kForbiddenSpellText;
                    }
                    // Take three copies, the first spent and two ready: the first appends the
                    // button disabled with count 0, the second raises it to 1 and enables it if
                    // casting is allowed, the third makes it 2. A spent copy that meets an
                    // existing button changes nothing.
                    if (CUsableAbility* existing = FindSpellButton(*list, copy->m_resRef)) {
                        if (ready) {
                            ++existing->m_count;
                            // The forbidden spell stays off whatever copy joins it.
                            if (!forbidden) existing->m_disabled = castingDisabled;
                        }
                        continue;
                    }
                    // The location is checked only for a spell with no button yet, since an
                    // existing button passed this test when it was appended.
                    if (ability.m_nLocation != kLocationSpell) continue;
                    record.m_count = ready ? 1 : 0;
                    list->Append(record);
                    if (stopAtFirst) return true;
                }
            return false;
        };
        if (walk(m_memorizedPriestSpells, kPriestLevels, true)) return list;
        // Taken between the two walks, so it holds the number of priest buttons, which is also the
        // index of the first wizard button appended after them. Swapping the walks or moving this
        // line would break that split.
        list->m_nExtra = list->GetCount();
        walk(m_memorizedWizardSpells, kWizardLevels, false);
    } else if (kind == 4) {
        CPointerList& innate = m_memorizedInnateSpells[0];
        for (CPointerList::Position p = innate.GetHeadPosition(); p != nullptr;) {
            const auto* copy = static_cast<const CCreatureMemorizedSpell*>(innate.GetNext(p));
            // Unlike memorized spells, a spent innate ability gets no button at all. That is why a
            // new record can start with a count of 1 and each further ready copy adds one.
            if ((copy->m_flags & CCreatureMemorizedSpell::kReady) == 0 ||
                (copy->m_flags & CCreatureMemorizedSpell::kDisabled) != 0)
                continue;
            const CSpellFileRef spell(copy->m_resRef);
            if (!spell.IsValid()) continue;
            const int index = FindSpellAbility(spell, GetCasterLevel(spell, 1));
            CSpellAbility ability;
            if (index < 0 || !ReadButtonSpellAbility(spell, index, ability)) continue;
            if (CUsableAbility* existing = FindSpellButton(*list, copy->m_resRef)) {
                ++existing->m_count;
                continue;
            }
            if (ability.m_nLocation != kLocationInnate) continue;
            CUsableAbility record;
            FillSpellRecord(copy->m_resRef, spell, ability, record);
            // Blocked innate casting greys the button out but leaves it in the list with its
            // count.
            record.m_disabled = stats.m_bInnateCastingDisabled;
            record.m_count = 1;
            list->Append(record);
            if (stopAtFirst) return list;
        }
    }
    return list;
}

// Lists the abilities of the item in a slot that belong to the given location; ability -1 means
// all of them, another value just that index. For the weapon location an override weapon comes
// first and the fists stand in for an empty slot, so the records may name a slot other than the
// one asked for.
std::unique_ptr<CUsableAbilityList> CGameSprite::GetItemAbilityList(int slot, int location, int ability) {
    auto list = std::make_unique<CUsableAbilityList>();
    if (!m_inventory.IsSlot(slot)) return list;
    const CRuleBook* rules = ButtonRules();
    if (location == kLocationWeapon && rules != nullptr) {
        const int position = rules->FindItemSlotPosition(CCreatureInventory::kGroupWeapons, slot);
        // Override slots pair with weapon slots by position: the weapon slot at position 1 is
        // replaced by the override slot at position 1. Weapon slots beyond the length of the
        // override group have no replacement.
        if (position >= 0 && position < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons)) {
            const int overrideSlot = rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, position);
            // The comparison with slot stops endless recursion if both groups name the same slot.
            // The new call passes -1 because an ability index meant for the covered weapon says
            // nothing about the override item.
            if (overrideSlot != slot && GetItemInSlot(overrideSlot) != nullptr)
                return GetItemAbilityList(overrideSlot, kLocationWeapon, -1);
        }
    }
    const CItemInstance* item = GetItemInSlot(slot);
    if (item == nullptr || !item->IsValid()) {
        const int fist = FirstButtonSlotOf(rules, CCreatureInventory::kGroupFists);
        // The fists' own slot empty ends here instead of asking itself again.
        if (location == kLocationWeapon && fist != slot) return GetItemAbilityList(fist, kLocationWeapon, -1);
        return list;
    }
    const int count = item->GetAbilityCount();
    const bool scroll = item->GetItemType() == kItemTypeScroll;
    const int first = ability == -1 ? 0 : ability;
    // For a scroll with three abilities, -1 gives the range 0 to 1, so only its first ability is
    // listed. An explicit index 2 on an item with two abilities gives first 2 and last 2, and the
    // loop does not run.
    const int last = ability == -1 ? (scroll ? std::min(count, 1) : count) : std::min(count, ability + 1);
    for (int a = first; a < last; ++a) {
        CItemAbility own;
        if (!ReadButtonItemAbility(*item, a, own) || !PassesIdentification(*item, own)) continue;
        // A launcher is shown through its ammunition: each fitting ability of each item in the
        // quiver slots yields a record. With an empty quiver the launcher adds nothing.
        if (own.m_nType == kAbilityLauncher) {
            const int quiver = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupQuiver) : 0;
            for (int q = 0; q < quiver; ++q) {
                const int ammoSlot = rules->GetItemSlot(CCreatureInventory::kGroupQuiver, q);
                const CItemInstance* ammo = GetItemInSlot(ammoSlot);
                if (ammo == nullptr || !ammo->IsValid()) continue;
                const int ammoCount = ammo->GetAbilityCount();
                // The requested index applies to the ammunition as well: with ability 0 only the
                // first ability of each ammunition item is looked at, with -1 the loop covers them
                // all.
                const int ammoLast = ability == -1 ? ammoCount : std::min(ammoCount, ability + 1);
                for (int b = first; b < ammoLast; ++b) {
                    CItemAbility shot;
                    if (!ReadButtonItemAbility(*ammo, b, shot) || !PassesIdentification(*ammo, shot)) continue;
                    // Passing the launcher itself asks whether this shot fits this weapon, so
                    // ammunition for another kind of launcher in the same quiver is left out.
                    if (shot.m_nLocation != location || shot.m_nType == kAbilityLauncher || !HasLauncherFor(shot, item))
                        continue;
                    CUsableAbility record;
                    record.m_icon = shot.m_useIcon;
                    record.m_nameRef = uint32_t(ammo->GetNameStrref());
                    record.m_ref.m_kind = kButtonItem;
                    // Slot and ability index point at the ammunition, not at the bow, so using the
                    // button refers to the item that is spent. The launcher appears only through
                    // its icon, its name and the tooltip.
                    record.m_ref.m_slot = int16_t(ammoSlot);
                    record.m_ref.m_abilityIndex = int16_t(b);
                    record.m_ref.m_targetType = shot.m_nTargetType;
                    record.m_ref.m_targetCount = shot.m_nTargetCount;
                    // The launcher's row names the shot: one bow can describe each of its arrows.
                    record.m_ref.m_tooltipRef = ButtonTooltip(*item, b, record.m_nameRef);
                    record.m_count = uint16_t(ammo->GetUsageCount(b));
                    record.m_launcherIcon = item->GetIconResRef();
                    record.m_launcherNameRef = uint32_t(item->GetNameStrref());
                    list->Append(record);
                }
            }
            continue;
        }
        if (own.m_nLocation != location) continue;
        if (own.m_nType == kAbilityRanged && !HasLauncherFor(own, nullptr)) continue;
        CUsableAbility record;
        buttons::FillItemRecord(*this, *item, slot, a, own, record);
        list->Append(record);
    }
    return list;
}

// Looks for the button of weapon slot n in a fixed order: an occupied override slot, the stored
// quick button, the item in the slot, then the fists. The last two are written back to the quick
// buttons, while an override weapon is only reported.
void CGameSprite::GetWeaponSlotAbility(int n, CUsableAbility& out) {
    const CRuleBook* rules = ButtonRules();
    const int overrides = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons) : 0;
    for (int i = 0; i < overrides; ++i) {
        const int slot = rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, i);
        if (GetItemInSlot(slot) == nullptr) continue;
        const std::unique_ptr<CUsableAbilityList> list = GetItemAbilityList(slot, kLocationWeapon, -1);
        if (!list->IsEmpty()) {
            out.Assign(*list->GetAt(0));
            return;
        }
        // Only the first occupied override slot counts. If its item offers no weapon ability, the
        // search goes on with the stored button, not with the next override slot.
        break;
    }
    // n must lie below both the number of weapon buttons in use and the size of the array;
    // otherwise an empty record is used, and the slot test further down leads on to the item or
    // the fists.
    const bool stored = n >= 0 && n < m_quickButtons.m_nWeapons && n < CQuickButtons::kWeapons;
    out.Assign(stored ? m_quickButtons.m_weapons[n] : CUsableAbility());
    // The bare hand stood in while the slot was empty; an item put there since (by the calling's
    // kit, a script, a give) takes the button back.
    const int32_t own = rules != nullptr && n >= 0 && n < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons)
                            ? rules->GetItemSlot(CCreatureInventory::kGroupWeapons, n)
                            : -1;
    const bool bareHand = out.m_ref.m_slot != -1 && rules != nullptr &&
                          rules->FindItemSlotPosition(CCreatureInventory::kGroupFists, out.m_ref.m_slot) >= 0;
    // Clearing the record makes the slot test on the next line fail, so the item now in the weapon
    // slot is looked up and stored in place of the fists.
    if (bareHand && own >= 0 && GetItemInSlot(own) != nullptr) out.Assign(CUsableAbility());
    if (out.m_ref.m_slot != -1) return;
    // On success fills out and saves it as button n, so that a later call finds it stored. An
    // empty list leaves out as it was, and the search can continue.
    const auto take = [&](int slot) {
        const std::unique_ptr<CUsableAbilityList> list = GetItemAbilityList(slot, kLocationWeapon, -1);
        if (list->IsEmpty()) return;
        out.Assign(*list->GetAt(0));
        SetUsableAbilityAt(n, out);
    };
    if (rules != nullptr && n >= 0 && n < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons))
        take(rules->GetItemSlot(CCreatureInventory::kGroupWeapons, n));
    if (out.m_ref.m_slot != -1 || rules == nullptr) return;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupFists); ++i)
        take(rules->GetItemSlot(CCreatureInventory::kGroupFists, i));
}

// An unset name, an invalid spell or one without a fitting ability leaves out untouched, so a
// caller should pass a record that is already in a sensible state.
void CGameSprite::FillSpellButton(const CResourceName& name, CUsableAbility& out) {
    if (!name.IsSet()) return;
    // The ready copies of the first book that holds the spell at all: priest, wizard, innate.
    const auto count = [&](CPointerList* lists, int levels, int& ready) {
        bool found = false;
        for (int level = 0; level < levels; ++level)
            for (CPointerList::Position p = lists[level].GetHeadPosition(); p != nullptr;) {
                const auto* copy = static_cast<const CCreatureMemorizedSpell*>(lists[level].GetNext(p));
                if (copy->m_resRef != name) continue;
                found = true;
                if ((copy->m_flags & CCreatureMemorizedSpell::kReady) != 0) ++ready;
            }
        return found;
    };
    int ready = 0;
    // The search stops at the first book holding a copy, even a spent one. If the priest book has
    // one spent copy and the wizard book two ready ones, ready stays 0.
    const bool found = count(m_memorizedPriestSpells, kPriestLevels, ready) ||
                       count(m_memorizedWizardSpells, kWizardLevels, ready) ||
                       count(m_memorizedInnateSpells, 1, ready);
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return;
    const int index = FindSpellAbility(spell, GetCasterLevel(spell, 1));
    CSpellAbility ability;
    if (index < 0 || !ReadButtonSpellAbility(spell, index, ability)) return;
    FillSpellRecord(name, spell, ability, out);
    out.m_count = uint16_t(ready);
    // Only a spell found in no book is disabled here. One whose copies are all spent stays enabled
    // with a count of 0, so the count has to be read along with the flag.
    out.m_disabled = found ? 0 : 1;
}

// Returns the ability's type and fills out, or returns 0 with out untouched if the item, the
// ability or a needed launcher is absent. Identification is not tested here.
int CGameSprite::FillItemButton(int slot, int ability, CUsableAbility& out) {
    if (slot == -1 || ability == -1) return 0;
    const CItemInstance* item = GetItemInSlot(slot);
    CItemAbility own;
    if (item == nullptr || !ReadButtonItemAbility(*item, ability, own)) return 0;
    // A launcher returns its type without filling the record, so a result other than 0 does not by
    // itself mean that out was written.
    if (own.m_nType == kAbilityLauncher) return own.m_nType;
    if (own.m_nType == kAbilityRanged && !HasLauncherFor(own, nullptr)) return 0;
    buttons::FillItemRecord(*this, *item, slot, ability, own, out);
    return own.m_nType;
}

// Sets a complete fallback first, with the fists' slot and no tooltip, and overwrites it only if
// the saved weapon and its ability can still be read. The early return therefore leaves a usable
// default.
void CGameSprite::FillDefaultWeaponButton(CUsableAbility& out) {
    out.Assign(CUsableAbility());
    out.m_icon = CResourceName("NOICON");
    out.m_count = 0;
    out.m_ref.m_kind = kButtonItem;
    out.m_ref.m_slot = int16_t(FirstButtonSlotOf(ButtonRules(), CCreatureInventory::kGroupFists));
    out.m_ref.m_abilityIndex = 1;
    out.m_ref.m_tooltipRef = kNoText;
    const CItemInstance* item = GetItemInSlot(m_savedWeaponSlot);
    CItemAbility own;
    if (item == nullptr || !ReadButtonItemAbility(*item, m_savedWeaponAbility, own)) return;
    out.m_icon = own.m_useIcon;
    out.m_ref.m_slot = int16_t(m_savedWeaponSlot);
    out.m_ref.m_abilityIndex = int16_t(m_savedWeaponAbility);
    out.m_ref.m_tooltipRef = ButtonTooltip(*item, m_savedWeaponAbility, uint32_t(item->GetNameStrref()));
    // Only a stackable weapon shows how many uses remain; for others the 0 set at the top stays.
    if (item->IsStackable()) out.m_count = uint16_t(item->GetUsageCount(m_savedWeaponAbility));
}

// Builds a new list on each call and returns an empty one when there are no choices, so callers
// need not test for null.
std::unique_ptr<CUsableAbilityList> CGameSprite::CopyChoiceButtons() const {
    auto list = std::make_unique<CUsableAbilityList>();
    if (m_pChoiceButtons == nullptr) return list;
    const CPointerList& choices = m_pChoiceButtons->m_list;
    for (CPointerList::Position p = choices.GetHeadPosition(); p != nullptr;)
        list->Append(*static_cast<const CUsableAbility*>(choices.GetNext(p)));
    return list;
}

// Refreshes only the two text references from the item now in the button's slot; icon, count and
// targets stay. An index out of range or an empty slot changes nothing.
void CGameSprite::UpdateQuickItemButton(int index) {
    if (index < 0 || index >= m_quickButtons.m_nItems || index >= CQuickButtons::kItems) return;
    CUsableAbility& button = m_quickButtons.m_items[index];
    const CItemInstance* item = button.m_ref.m_slot >= 0 ? GetItemInSlot(button.m_ref.m_slot) : nullptr;
    if (item == nullptr) return;
    button.m_nameRef = button.m_ref.m_tooltipRef = uint32_t(item->GetNameStrref());
}

// Only modes 0 and 8 are reconsidered; other values pass through. Without a readable ability on
// the selected weapon the mode becomes 7. Otherwise it is 8 for a ranged ability and 0 for the
// rest, so mode 8 with a sword in hand turns into 0. In engine mode 3 the result is 0 or 7 only.
void CGameSprite::NormalizeAttackMode(uint8_t& mode) {
    if (mode != 0 && mode != 8) return;
    const CItemInstance* weapon = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    CItemAbility own;
    const bool has = weapon != nullptr && ReadButtonItemAbility(*weapon, m_inventory.m_selectedAbility, own);
    if (g_nEngineMode == 3) mode = has ? 0 : 7;
    else mode = !has ? 7 : own.m_nType == kAbilityRanged ? 8 : 0;
}

void CGameSprite::RefreshActionBar(int state) {
    CVelGame* game = Game();
    // The bar shows the buttons of a single selected creature, so nothing happens unless this
    // creature is the whole selection.
    if (game == nullptr || game->m_selectedGroup.GetCount() != 1 || game->m_selectedGroup.GetFirstId() != m_id) return;
    CVelButtonArray& bar = game->GetButtonArray();
    const int32_t current = bar.m_nCurrentState;
    const bool picking = (current >= 101 && current <= 106) || current == 111;
    // State 255 leaves whatever state the bar is in, except the picking states 101 to 106 and 111.
    // A specific state is left only if it is the current one: 103 restores the previous state when
    // the bar is at 103 and does nothing at 104.
    if (state == 255 ? !picking : current == state) bar.RestorePreviousState();
}

int32_t CGameSprite::GetWeaponSlotCount() const {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    return rules != nullptr ? rules->GetWeaponSlotCount(m_objectSpecifier.GetClass(), GetKit(), *this) : 0;
}

void CGameSprite::RefreshQuickSlotButton(int slot) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    // The button bound to the slot takes the item's first usable ability, or is emptied.
    const auto refill = [&](CUsableAbility& button, int location) {
        // Asks for ability 0 alone. If that ability is at another location or fails the
        // identification test, the list is empty and the button is cleared, even if a later
        // ability would fit.
        std::unique_ptr<CUsableAbilityList> list = GetItemAbilityList(slot, location, 0);
        if (list && !list->IsEmpty()) button.Assign(*list->GetAt(0));
        else button = CUsableAbility();
    };
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons); ++i) {
        if (rules->GetItemSlot(CCreatureInventory::kGroupWeapons, i) != slot) continue;
        // The slot's position in its group is also the index of its button. The literals are the
        // weapon and item locations, 1 and 3.
        if (i < m_quickButtons.m_nWeapons && i < CQuickButtons::kWeapons) refill(m_quickButtons.m_weapons[i], 1);
        // A slot found in the weapon group ends the search even when its button is out of range,
        // so the quick item group is consulted only for other slots.
        return;
    }
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupQuickItems); ++i) {
        if (rules->GetItemSlot(CCreatureInventory::kGroupQuickItems, i) != slot) continue;
        if (i < m_quickButtons.m_nItems && i < CQuickButtons::kItems) refill(m_quickButtons.m_items[i], 3);
        return;
    }
}
