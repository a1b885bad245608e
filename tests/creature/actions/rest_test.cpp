// A creature's rest: its books memorised again by class, fatigue cleared, and the charges that
// rest brings back restored in its slots and in its bags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "creature/casting/creature_spells.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "writers/item_writer.h"

namespace rest_test {

// Slots: quick 0-1, pack 2-4, fist 5.
constexpr int kQuick = 0, kPack = 2, kFist = 5;
// The memorization records hold the priest levels first and the wizard levels after them, so the
// first wizard record comes right after the last priest one.
constexpr int kWizardList = CGameSprite::kPriestLevels;  // wizard level 1

// SetUp provides a wand that rest recharges, a scroll it does not and a bag holding one of each.
// Resting then makes a tired creature with spent spells and items, and the tests compare its state
// after a rest.
class RestTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                         "QUICK 11 0 2 0 0\nPACK 12 2 3 2 2\nFISTS 9 5 1 5 -1\n");
        Charged("VMWAND1", 0x800, 3);  // recharged by rest
        Charged("VMSCRL1", 0, 1);      // not
        // The bag's contents are a store of the same name: VMBAG1.itm is the item and VMBAG1.sto
        // what lies in it.
        SItemFile bag;
        bag.m_header.m_nItemType = 36;
        const std::vector<uint8_t> bagBytes = WriteItemFile(bag);
        Install("override/VMBAG1.itm", std::string(bagBytes.begin(), bagBytes.end()));
        CStoreFileContents store = MakeStore(5, 100, 50, 0);
        for (const char* name : {"VMWAND1", "VMSCRL1"}) {
            CStoreStockEntry e;
            e.m_name = CResourceName(name);
            e.m_nCount = 1;
            // The order matters: the charges test reads the wand as stock entry 0 and the scroll
            // as entry 1.
            store.m_stock.push_back(e);
        }
        const std::vector<uint8_t> storeBytes = WriteStoreFile(store);
        Install("override/VMBAG1.sto", std::string(storeBytes.begin(), storeBytes.end()));
        dimmInit();
        CRuleBook& rules = Game().GetRuleBook();
        // Loading the table and building the slot groups come after dimmInit, when ITMSLOTS is
        // installed. The groups are reset in between, so none keeps slots from an earlier load.
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
    }
    // Makes an item with a single ability, so its charges are usage count 0 throughout the tests.
    // The flags go on the ability, not on the item's header.
    void Charged(const char* name, uint32_t abilityFlags, uint16_t charges) {
        SItemFile item;
        item.m_header.m_nItemType = 35;
        CItemAbility use;
        use.m_nType = 3;
        use.m_nCharges = charges;
        use.m_dwFlags = abilityFlags;
        item.m_abilities = {use};
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    // The usage is the number of charges left on the first ability: 0 is a spent item, while a
    // full wand has 3.
    static void Put(CGameSprite& c, int slot, const char* name, uint16_t usage0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
    static void Slots(CGameSprite& c, int index, uint16_t slots, uint16_t kind) {
        auto record = std::make_unique<CCreatureSpellSlots>();
        // The remainder turns the running index into a level within its book: kWizardList and 0
        // both give level 0, the first.
        record->m_level = uint16_t(index % CGameSprite::kPriestLevels);
        record->m_kind = kind;
        record->m_slots = record->m_maxSlots = slots;
        c.m_memorizationInfo[size_t(index)] = std::move(record);
    }
    // The list holds pointers, so the spell is made with new; a local object would be gone when
    // this returns.
    static void Known(CGameSprite& c, CPointerList& list, const char* name) {
        auto* spell = new CCreatureSpell();
        spell->m_resRef = CResourceName(name);
        list.AddTail(spell);
    }
    static void Memorized(CPointerList& list, const char* name, bool ready) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(name);
        copy->m_flags = ready ? CCreatureMemorizedSpell::kReady : 0;
        list.AddTail(copy);
    }
    // Each copy as its name with "+" when ready.
    static std::vector<std::string> Book(CPointerList& list) {
        // Keeps the list's order, because the tests also check which copies became ready. GetNext
        // moves the position on, which is why the loop has no step of its own.
        std::vector<std::string> copies;
        for (CPointerList::Position p = list.GetHeadPosition(); p;) {
            const auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
            copies.push_back(std::string(copy->m_resRef.View()) + ((copy->m_flags & 1) ? "+" : ""));
        }
        return copies;
    }
    // A creature of the class: two wizard slots, three priest slots, a tired one with spent copies.
    test::CTracedSprite& Resting(uint8_t classId) {
        test::CTracedSprite& c = Traced(200, 150);
        c.m_objectSpecifier.m_class = classId;
        // Three wizard copies are memorised below against two slots, so a rest that readies as
        // many copies as there are slots differs visibly from one that readies them all.
        Slots(c, kWizardList, 2, CCreatureSpellSlots::kWizard);
        Slots(c, 0, 3, CCreatureSpellSlots::kPriest);
        Known(c, c.m_knownWizardSpells[0], "VMWI101");
        Known(c, c.m_knownWizardSpells[0], "VMWI102");
        Known(c, c.m_knownPriestSpells[0], "VMPR101");
        Memorized(c.m_memorizedWizardSpells[0], "VMWI101", false);
        Memorized(c.m_memorizedWizardSpells[0], "VMWI102", false);
        Memorized(c.m_memorizedWizardSpells[0], "VMWI102", false);
        Memorized(c.m_memorizedPriestSpells[0], "VMPR101", false);
        Memorized(c.m_memorizedInnateSpells[0], "VMIN101", false);
        c.m_storedStats.m_nFatigue = 9;
        // Rest takes 39 out of the list and leaves 12, which shows that the list is not simply
        // emptied.
        c.m_stateIconCells = {12, 39};
        // The wands cover a spent one, a partly used one with 1 of 3 charges, and a spent one in
        // the fist slot, which rest passes over.
        Put(c, kQuick, "VMWAND1", 0);
        Put(c, kPack, "VMWAND1", 1);
        Put(c, kPack + 1, "VMSCRL1", 0);
        Put(c, kPack + 2, "VMBAG1", 1);
        Put(c, kFist, "VMWAND1", 0);
        return c;
    }
};

TEST_F(RestTest, EachClassMemorisesItsBooksAgainAndRestWithoutSpellsLeavesThem) {
    struct Case {
        const char* what;
        uint8_t classId;
        int restore;
        std::vector<std::string> wizard, priest, innate;
    };
    // Class 19 gets 2 known spells times 2 slots, 4 ready wizard copies, and its priest book stays
    // spent. Class 21 gets 1 known spell times 3 slots, 3 priest copies. The fighter's books are
    // not rebuilt: up to the slot count, existing copies become ready, so its single priest copy
    // stays single despite 3 slots.
    const Case cases[] = {
        // Every known spell as many times as the level has slots.
        {"class 19", 19, 1, {"VMWI101+", "VMWI101+", "VMWI102+", "VMWI102+"}, {"VMPR101"}, {"VMIN101+"}},
        // The priest book rebuilt; the wizard book's first two copies ready, the third untouched.
        {"class 21", 21, 1, {"VMWI101+", "VMWI102+", "VMWI102"}, {"VMPR101+", "VMPR101+", "VMPR101+"}, {"VMIN101+"}},
        {"a fighter", 2, 1, {"VMWI101+", "VMWI102+", "VMWI102"}, {"VMPR101+"}, {"VMIN101+"}},
        {"without spells", 19, 0, {"VMWI101", "VMWI102", "VMWI102"}, {"VMPR101"}, {"VMIN101"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::CTracedSprite& c = Resting(k.classId);
        Game().m_worldTimer.m_gameTime = 9000;
        EXPECT_EQ(c.Rest(k.restore, 0), -1);
        EXPECT_EQ(Book(c.m_memorizedWizardSpells[0]), k.wizard);
        EXPECT_EQ(Book(c.m_memorizedPriestSpells[0]), k.priest);
        EXPECT_EQ(Book(c.m_memorizedInnateSpells[0]), k.innate);
        // Fatigue goes with either rest.
        EXPECT_EQ(c.m_storedStats.m_nFatigue, 0);
        EXPECT_EQ(c.m_stateIconCells, std::vector<int32_t>{12});
        EXPECT_EQ(c.m_nLastRestTime, 9000u);
        // Looks through the whole queue, as other effects may be queued as well. Target, opcode,
        // second parameter and timing must all match in one message.
        bool fatigueEffect = false;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i)))
                fatigueEffect |= m->m_targetId == c.m_id && m->m_effect->m_body.m_nOpcode == 93 &&
                                 m->m_effect->m_body.m_nParam2 == 1 && m->m_effect->m_body.m_nTiming == 1;
        EXPECT_TRUE(fatigueEffect);
        Router().DeleteQueuedMessages();
    }
}

TEST_F(RestTest, ChargesComeBackInSlotsAndBagsButNotForTheFistOrItemsRestDoesNotRecharge) {
    // Charges come back with either kind of rest; the argument decides about the spells alone, so
    // both rounds expect the same numbers.
    for (int restore : {1, 0}) {
        SCOPED_TRACE(restore);
        // The bag's store as shipped each time: its wand spent.
        CShop before;
        before.ConstructFromResRef(CResourceName("VMBAG1"));
        // The rest writes the bag's store back, so without this the second round would find the
        // wand already full and prove nothing.
        before.GetStockEntry(0)->m_nUsage[0] = 0;
        before.WriteToResource();
        test::CTracedSprite& c = Resting(2);
        c.m_bGlobal = 1;
        // The button points at the spent wand in the quick slot and starts with a count of 0, so
        // the 3 expected below has to come from the rest refreshing it.
        c.m_quickButtons.m_items[0].m_ref.m_kind = 2;
        c.m_quickButtons.m_items[0].m_ref.m_slot = kQuick;
        c.m_quickButtons.m_items[0].m_ref.m_abilityIndex = 0;
        c.m_quickButtons.m_items[0].m_count = 0;
        c.Rest(restore, 0);
        EXPECT_EQ(c.m_inventory[kQuick]->GetUsageCount(0), 3);
        // Filled up to the item's 3 charges, not increased by 3: it began with 1 and would
        // otherwise show 4.
        EXPECT_EQ(c.m_inventory[kPack]->GetUsageCount(0), 3);
        EXPECT_EQ(c.m_inventory[kPack + 1]->GetUsageCount(0), 0) << "the scroll keeps its spent charge";
        EXPECT_EQ(c.m_inventory[kFist]->GetUsageCount(0), 0) << "the fist slot is passed over";
        EXPECT_EQ(c.m_quickButtons.m_items[0].m_ref.m_slot, kQuick);
        EXPECT_EQ(c.m_quickButtons.m_items[0].m_count, 3) << "the quick item shows its charges";
        // Read again through the store reader: the bag's wand is full, its scroll is not.
        CShop after;
        after.ConstructFromResRef(CResourceName("VMBAG1"));
        ASSERT_EQ(after.GetStockEntryCount(), 2);
        EXPECT_EQ(after.GetStockEntry(0)->m_nUsage[0], 3);
        EXPECT_EQ(after.GetStockEntry(1)->m_nUsage[0], 0);
        Router().DeleteQueuedMessages();
    }
}

TEST_F(RestTest, TheRestActionsRestWithAndWithoutSpells) {
    for (const int16_t id : {int16_t(96), int16_t(243)}) {
        SCOPED_TRACE(id);
        test::CTracedSprite& c = Resting(2);
        c.SetCurrentAction(CScriptAction(id, 0));
        EXPECT_EQ(c.ExecuteAction(), -1);
        // A fighter has one priest copy, so the front one tells the two actions apart: 96 makes it
        // ready and 243 leaves it spent, though both clear the fatigue.
        EXPECT_EQ(Book(c.m_memorizedPriestSpells[0]).front(), id == 96 ? "VMPR101+" : "VMPR101");
        EXPECT_EQ(c.m_storedStats.m_nFatigue, 0);
        Router().DeleteQueuedMessages();
    }
}

}  // namespace rest_test
