// A creature's rest: fatigue cleared, its spells memorised again and the charges that come back
// with rest restored, in its bags too.
#include <algorithm>
#include <memory>

#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"

namespace {

// Carries out a rest for one creature: clears its fatigue, makes its spells ready, refills the
// item charges that rest gives back, then refreshes the action bar and sends the new state. Rest
// first sets the counts on the quick spell buttons to 0, and the spell methods count them up
// again, one for each copy made ready. RestoreRestCharges walks the inventory and hands the
// contents of bags to RechargeStore. Carried items and bag contents go through the same helper, so
// one rule decides what is recharged.
constexpr uint16_t kOpcodeSetFatigue = 93;
constexpr int32_t kFatigueIcon = 39;
constexpr uint32_t kRechargedByRest = 0x800;
constexpr uint32_t kBagStoreType = 5;
// The classes whose books are rebuilt whole from what they know at every rest.
constexpr uint8_t kClassRebuildsWizardBook = 19;
constexpr uint8_t kClassRebuildsPriestBook = 21;

// Each ability of the item that rest recharges, with its charge count.
template <typename F>
void ForEachRestCharge(const CItemInstance& item, F&& f) {
    // Stops at three abilities because a stock entry is used here with three usage counts, 0 to 2.
    // A fourth ability would index past them.
    for (int i = 0; i < item.GetAbilityCount() && i < 3; ++i) {
        const uint8_t* record = item.GetAbility(i);
        if (record == nullptr) continue;
        const CItemAbility ability = CItemAbility::FromBytes(record);
        if ((ability.m_dwFlags & kRechargedByRest) != 0) f(i, int(ability.m_nCharges));
    }
}

// The bag's store items recharged; true when anything changed.
bool RechargeStore(CShop& store) {
    // A store of another type is left as it is, even when a bag item names it.
    if (store.GetStoreType() != kBagStoreType) return false;
    bool changed = false;
    for (int i = 0; i < store.GetStockEntryCount(); ++i) {
        CStoreStockEntry* entry = store.GetStockEntry(i);
        CItemInstance item;
        // The item is a throwaway, built so that the helper can read the ability records. The new
        // counts go into the stock entry, not into this item.
        item.ConstructFromRecord(entry->m_name, entry->m_nUsage[0], entry->m_nUsage[1], entry->m_nUsage[2],
                                 entry->m_nExpiry, entry->m_dwFlags);
        ForEachRestCharge(item, [&](int ability, int charges) {
            entry->m_nUsage[ability] = uint16_t(charges);
            // Set even when the count was already full, so true means that a rechargeable ability
            // was found, not that a number differs.
            changed = true;
        });
    }
    return changed;
}

}  // namespace

// Empties the list of one level and fills it again from the known spells, all copies ready. Both
// kinds share one numbering with the priest levels first: priest level 2 is list 2, wizard level 2
// is list kPriestLevels + 2.
void CGameSprite::RebuildMemorizedLevel(bool priest, int level) {
    const int index = priest ? level : kPriestLevels + level;
    CPointerList& list = GetMemorizedList(index);
    const auto button = [](const CResourceName& name) {
        CUsableAbilityRef ref;
        ref.m_kind = 1;
        ref.m_spellResRef = name;
        return ref;
    };
    while (!list.IsEmpty()) {
        // The list holds plain pointers, so the entry taken off it is owned here and freed at the
        // end of each turn, after its name has served to lower the button's count.
        std::unique_ptr<CCreatureMemorizedSpell> entry(static_cast<CCreatureMemorizedSpell*>(list.RemoveHead()));
        AdjustQuickButtonCount(button(entry->m_resRef), -1, 0, 0);
    }
    CCreatureSpellSlots* record = GetMemorizationRecord(index);
    // Without a record there are no slots, and the list stays empty.
    const int slots = record != nullptr ? record->m_slots : 0;
    uint32_t count = 0;
    for (int n = 0;; ++n) {
        const CCreatureSpell* knownEntry = priest ? GetKnownPriestSpell(level, n) : GetKnownWizardSpell(level, n);
        if (knownEntry == nullptr) break;
        const CResourceName* known = &knownEntry->m_resRef;
        // Each known spell gets as many copies as the level has slots: 3 known spells and 4 slots
        // make 12 entries, and 12 is the count stored in the record.
        for (int copy = 0; copy < slots; ++copy) {
            auto* entry = new CCreatureMemorizedSpell();
            entry->m_resRef = *known;
            entry->m_flags = CCreatureMemorizedSpell::kReady;
            list.AddTail(entry);
            ++count;
            AdjustQuickButtonCount(button(*known), 1, 0, 0);
        }
    }
    if (record != nullptr) record->m_memorizedCount = count;
}

// A negative ready means the whole list; otherwise the first ready entries are marked. With 2 and
// a list of 5, the last three keep their flags.
void CGameSprite::RestoreMemorizedLevel(CPointerList& list, int ready) {
    int n = 0;
    for (CPointerList::Position p = list.GetHeadPosition(); p && (ready < 0 || n < ready); ++n) {
        auto* entry = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        entry->m_flags |= CCreatureMemorizedSpell::kReady;
        CUsableAbilityRef ref;
        ref.m_kind = 1;
        ref.m_spellResRef = entry->m_resRef;
        // Adds one for an entry that was ready before as well. The total comes out right because
        // Rest sets the counts to 0 beforehand.
        AdjustQuickButtonCount(ref, 1, 0, 0);
    }
}

void CGameSprite::RestoreRestCharges() {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    CVelGame* game = Game();
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        CItemInstance* item = m_inventory[slot].get();
        // Empty slots and the fist slots are passed over.
        if (item == nullptr || rules->FindItemSlotPosition(CCreatureInventory::kGroupFists, slot) >= 0) continue;
        if (item->GetItemType() == CCreatureInventory::kItemTypeBag) {
            // A host's cached store is the one in use: it goes back to its resource on release.
            CShop* cached = game != nullptr ? game->FindCachedStore(item->GetResRef()) : nullptr;
            if (cached != nullptr) {
                RechargeStore(*cached);
            } else {
                CShop store;
                store.ConstructFromResRef(item->GetResRef());
                // This store goes away at the end of the branch, so its new counts last only by
                // being written back. The cached store above is changed in place and not written
                // here.
                if (RechargeStore(store)) store.WriteToResource();
            }
        }
        // A bag comes through here as well, for abilities of its own.
        const int quickPosition = rules->FindItemSlotPosition(CCreatureInventory::kGroupQuickItems, slot);
        ForEachRestCharge(*item, [&](int ability, int charges) {
            if (quickPosition >= 0) {
                CUsableAbilityRef ref;
                ref.m_kind = 2;
                ref.m_slot = int16_t(slot);
                ref.m_abilityIndex = int16_t(ability);
                // The button gets the difference, so this must come before SetUsageCount: with 1
                // charge left of 3 it adds 2, while after the new count is stored the difference
                // would be 0.
                AdjustQuickButtonCount(ref, charges - item->GetUsageCount(ability), 0, 0);
                item->SetUsageCount(ability, charges);
                std::unique_ptr<CUsableAbilityList> buttons = GetItemAbilityList(slot, 3, ability);
                // The button is filled again after the new count is stored. The ability is copied
                // because the list it comes from is freed at the end of this step, and the
                // position is checked against both button limits before the write.
                if (buttons && !buttons->m_list.IsEmpty() && quickPosition < m_quickButtons.m_nItems &&
                    quickPosition < CQuickButtons::kItems)
                    m_quickButtons.m_items[quickPosition].Assign(
                        *static_cast<CUsableAbility*>(buttons->m_list.GetHead()));
            } else {
                item->SetUsageCount(ability, charges);
            }
        });
    }
}

int16_t CGameSprite::Rest(int32_t restoreSpells, int32_t secondFlag) {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeSetFatigue);
    record.m_nParam1 = 0;
    record.m_nParam2 = 1;
    record.m_nTiming = 1;
    // No message goes out when no effect could be created. The stored fatigue is cleared directly
    // below in either case.
    if (CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, CPosition{-1, -1}, -1))
        SendToRouter(new CMessageAddEffect(effect, m_id, m_id));

    RemoveStateIconCell(kFatigueIcon);
    m_storedStats.m_nFatigue = 0;
    if (const CVelGame* game = Game()) m_nLastRestTime = game->GetGameTime();
    // Counted again below from every copy made ready.
    for (CUsableAbility& button : m_quickButtons.m_spells) button.m_count = 0;

    if (restoreSpells != 0) {
        const uint8_t classId = m_objectSpecifier.GetClass();
        // This class has its wizard levels rebuilt and its first innate list made ready in full,
        // and does not go through RestoreMemorizedSpells. The priest class below has its levels
        // rebuilt and then goes through it like the others.
        if (classId == kClassRebuildsWizardBook) {
            for (int level = 0; level < kWizardLevels; ++level) RebuildMemorizedLevel(false, level);
            RestoreMemorizedLevel(m_memorizedInnateSpells[0], -1);
        } else {
            if (classId == kClassRebuildsPriestBook)
                for (int level = 0; level < kPriestLevels; ++level) RebuildMemorizedLevel(true, level);
            RestoreMemorizedSpells();
        }
    }
    // Not tied to restoreSpells: the charges return even when the spells do not.
    RestoreRestCharges();

    RefreshActionBar(255);
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    // In a session the machine that owns the creature sends the update. Outside one it is sent
    // without asking who owns it.
    if (!session || IsOwnedLocally()) SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
    // The game message that a rest with the second flag sends is the game's own rest's business;
    // the actions never set it.
    (void)secondFlag;
    return -1;
}
