// A creature's belongings onto the ground: which slots stay, the one pile they go into, the gold
// as "MISC07", and the creatures that drop nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "effects/effect_block.h"
#include "creature/actions/sprite_fixture.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace drop_inventory_test {

// Slots: head 0, weapons 3-6, quick 9-10, pack 11-13, override 14, fists 15-16.
constexpr int kHead = 0, kWeapon = 3, kQuick = 9, kPackKeepsake = 11, kPackStuck = 12, kPackBound = 13,
              kOverride = 14, kFist = 15;

// Lays out 17 slots and one item for each rule of dropping, then lets creatures drop their things
// and reads the resulting piles.
class DropInventoryTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Each row gives a group, its first slot and its length: WEAPONS is group 14 over slots 3
        // to 6. OVERRIDE is group 13, one of the groups that are kept.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Flag 0x4 makes an item droppable. DRPKEEP adds 0x1, which matters for party members, and
        // DRPSTUCK has no flag, so it stays with everyone.
        Item("DRPBLADE", 20, 0x4, true);
        Item("DRPRING", 10, 0x4, false);
        Item("DRPKEEP", 10, 0x4 | 0x1, false);
        Item("DRPSTUCK", 10, 0, false);
        Item("DRPFIST", 28, 0x4, true);
        Item("MISC07", 0, 0x4, false);
        // A charm whose wearing gives an effect for as long as it is on.
        SItemFile charm;
        charm.m_header.m_nItemType = 7;
        charm.m_header.m_dwFlags = 0x4;
        CEffectBlock ward;
        InitEffectRecord(ward, 233);  // a proficiency of one star while worn
        ward.m_nTiming = 2;
        ward.m_nTargetType = 1;
        ward.m_nParam1 = 1;
        ward.m_nParam2 = 90;
        charm.m_headerEffects = {ward};
        const std::vector<uint8_t> bytes = WriteItemFile(charm);
        Install("override/DRPCHARM.itm", std::string(bytes.begin(), bytes.end()));
        dimmInit();
        // The rule book was built before the slot table was there.
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        // The groups are emptied before they are filled again, so no slot from the earlier table
        // is left among the new ones.
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
    }
    void Item(const char* name, uint16_t type, uint32_t flags, bool weapon) { InstallItem(name, ItemRecord(type, flags, weapon)); }
    static void Put(CGameSprite& c, int slot, const char* name, uint32_t instanceFlags = 0) { PutItem(c, slot, name, instanceFlags); }
    // A creature carrying something in every kind of slot, the blade selected, a quick-item button
    // and some gold.
    test::CTracedSprite& Carrier(int x = 200, int y = 150, uint32_t gold = 120) {
        // With the defaults it drops five things: the blade, the keepsake, the rings from head and
        // quick slot, and the gold. The tests below count on this set.
        test::CTracedSprite& c = Traced(x, y);
        Put(c, kHead, "DRPRING");
        Put(c, kWeapon, "DRPBLADE");
        Put(c, kQuick, "DRPRING");
        Put(c, kPackKeepsake, "DRPKEEP");
        Put(c, kPackStuck, "DRPSTUCK");
        // The same ring as on the head, but instance flag 0x8 binds this one to its carrier, so it
        // stays although its item may be dropped.
        Put(c, kPackBound, "DRPRING", 0x8);
        Put(c, kOverride, "DRPRING");
        Put(c, kFist, "DRPFIST");
        c.m_inventory.m_selectedWeaponSlot = kWeapon;
        c.m_inventory.m_selectedAbility = 0;
        // One button is filled in each of the three arrays, at a different place each time, so a
        // clearing that misses an array or an index shows up.
        c.m_quickButtons.m_items[0].m_ref.m_kind = 2;
        c.m_quickButtons.m_items[0].m_count = 3;
        c.m_quickButtons.m_weapons[1].m_ref.m_kind = 2;
        c.m_quickButtons.m_spells[2].m_ref.m_kind = 1;
        c.m_storedStats.m_nGold = gold;
        return c;
    }
    static std::set<int> Filled(const CGameSprite& c) {
        std::set<int> slots;
        for (int s = 0; s < c.m_inventory.GetSlotCount(); ++s)
            if (c.m_inventory[s]) slots.insert(s);
        return slots;
    }
    // The containers of the area's back layer, placed or about to be.
    std::vector<CGameContainer*> Piles() {
        // A new pile may still wait in the pending list, so both lists are searched. The id is
        // looked up and the object's type tested before the cast.
        std::vector<CGameContainer*> piles;
        for (CPointerList* list : {&m_area->m_lLayer[1], &m_area->m_lPendingAdd[1]})
            for (CPointerList::Position p = list->GetHeadPosition(); p;)
                if (CGameEntity* o = FindObjectById(LayerId(list->GetNext(p))); o && o->GetObjectType() == ObjectKind::kContainer)
                    piles.push_back(static_cast<CGameContainer*>(o));
        return piles;
    }
    // Resource name and count of each item in the pile.
    static std::vector<std::string> Contents(CGameContainer& pile) {
        // Sorted, so that the comparison does not depend on the order in which items reached the
        // pile. Gold shows up as its amount, as in "MISC07 120".
        std::vector<std::string> items;
        for (int i = 0; i < int(pile.m_items.size()); ++i)
            if (const CItemInstance* item = pile.GetItem(i))
                items.push_back(std::string(item->GetResRef().View()) + " " + std::to_string(item->m_nUsage[0]));
        std::sort(items.begin(), items.end());
        return items;
    }
    // Pending messages go first, as they may name objects removed next. The piles need their own
    // pass, and Piles returns a copied list, so they can be deleted while it is walked.
    void TearDown() override {
        Router().DeleteQueuedMessages();
        RemoveObjects();
        for (CGameContainer* pile : Piles()) pile->RemoveAndDelete();
        SpriteTest::TearDown();
    }
};

// Each case uses a fresh carrier and checks both sides: the slots still filled, and the pile's
// contents once the messages have been processed.
TEST_F(DropInventoryTest, DroppableItemsAndTheGoldGoIntoOnePileWhileTheKeptGroupsStay) {
    struct Case {
        int keep;
        bool member;
        std::set<int> stays;
        std::vector<std::string> pile;
    };
    // The fists and group 13 always stay, and so do items that cannot be dropped; the keep flag
    // spares the quick items and the backpack; a party member keeps items of flag 0x1.
    const std::set<int> always{kPackStuck, kPackBound, kOverride, kFist};
    // In the first case the blade, the keepsake and two rings go. Keep 1 holds back the quick ring
    // and the keepsake. For the member only the keepsake stays in addition.
    const Case cases[] = {
        {0, false, always, {"DRPBLADE 1", "DRPKEEP 1", "DRPRING 1", "DRPRING 1", "MISC07 120"}},
        {1, false, {kQuick, kPackKeepsake, kPackStuck, kPackBound, kOverride, kFist},
         {"DRPBLADE 1", "DRPRING 1", "MISC07 120"}},
        {0, true, {kPackKeepsake, kPackStuck, kPackBound, kOverride, kFist},
         {"DRPBLADE 1", "DRPRING 1", "DRPRING 1", "MISC07 120"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.keep) + (k.member ? " member" : ""));
        test::CTracedSprite& c = Carrier();
        // Only the party list is used. The portrait list would make the carrier the first
        // character, who drops nothing.
        if (k.member) Game().m_aPartyIds[1] = c.m_id;
        EXPECT_EQ(c.DropInventory(0, k.keep), -1);
        EXPECT_EQ(Filled(c), k.stays);
        EXPECT_EQ(c.m_inventory.m_selectedWeaponSlot, kFist) << "the fist is selected again";
        EXPECT_EQ(c.m_storedStats.m_nGold, 0u);
        // A cleared button has kind -1, so the three buttons of an array add up to -3.
        for (const CUsableAbility* buttons : {c.m_quickButtons.m_items, c.m_quickButtons.m_weapons,
                                              c.m_quickButtons.m_spells})
            EXPECT_EQ(buttons[0].m_ref.m_kind + buttons[1].m_ref.m_kind + buttons[2].m_ref.m_kind, -3);
        EXPECT_EQ(c.m_quickButtons.m_items[0].m_count, 0);
        // Everything travels to the one pile, fetched once.
        std::set<int32_t> receivers;
        // Read before the messages are processed. The set folds equal targets together, so one
        // entry means that every item goes to the same container.
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSetContainerItem*>(Router().GetQueued(i)))
                receivers.insert(m->m_targetId);
        ASSERT_EQ(Piles().size(), 1u);
        CGameContainer& pile = *Piles().front();
        EXPECT_EQ(receivers, std::set<int32_t>{pile.m_id});
        EXPECT_EQ(pile.m_nContainerType, CGameContainer::kTypePile);
        // Items travel as messages; the pile has its contents only after this.
        Router().ProcessMessages();
        EXPECT_EQ(Contents(pile), k.pile);
        // Membership, creature and pile are all undone, so the next case again starts with no pile
        // in the area.
        Game().m_aPartyIds[1] = -1;
        RemoveObjects();
        pile.RemoveAndDelete();
    }
}

// With flag 0x8 the worn charm stays and so does its effect; without it the charm is dropped and
// the effect goes too. The second charm in the pack drops both times.
TEST_F(DropInventoryTest, OnlyAWornItemIsTakenOffAsItGoes) {
    struct Case {
        uint32_t wornFlags;  // of the charm on the head; the one in the pack is droppable
        int effectsLeft;
    };
    // A charm in the pack was never on: its drop leaves the worn one's effect alone.
    for (const Case k : {Case{0x8, 1}, Case{0, 0}}) {
        SCOPED_TRACE(k.wornFlags);
        test::CTracedSprite& c = Traced(200, 150);
        Put(c, kHead, "DRPCHARM", k.wornFlags);
        Put(c, kPackKeepsake, "DRPCHARM");
        Put(c, kFist, "DRPFIST");
        // Placing an item in a slot puts no effect on the creature, so the charm is equipped by
        // hand; the ASSERT makes sure there is an effect to lose.
        c.m_inventory[kHead]->Equip(c, kHead, false);
        ASSERT_EQ(c.m_equippedEffects.GetCount(), 1);
        c.DropInventory(0, 0);
        EXPECT_EQ(c.m_equippedEffects.GetCount(), k.effectsLeft);
        EXPECT_EQ(c.m_inventory[kHead] != nullptr, k.wornFlags != 0);
        EXPECT_EQ(c.m_inventory[kPackKeepsake], nullptr);
        Router().DeleteQueuedMessages();
        RemoveObjects();
        for (CGameContainer* pile : Piles()) pile->RemoveAndDelete();
    }
}

// 120000 gold is split into stacks of at most 50000: two full ones and the remaining 20000.
TEST_F(DropInventoryTest, GoldBeyondOneStackIsSplitAndNothingWithoutGoldOrItemsMakesNoPile) {
    test::CTracedSprite& rich = Carrier(200, 150, 120000);
    rich.DropInventory(0, 0);
    Router().ProcessMessages();
    ASSERT_EQ(Piles().size(), 1u);
    const std::vector<std::string> contents = Contents(*Piles().front());
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "MISC07 50000"), 2);
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "MISC07 20000"), 1) << "none of the gold is lost";
    // The first pile has to go, or the check for no pile at all would find it.
    Piles().front()->RemoveAndDelete();

    test::CTracedSprite& poor = Traced(300, 150);
    // Carries nothing but a fist, which always stays, and no gold is given to it, so there is
    // nothing to make a pile for.
    Put(poor, kFist, "DRPFIST");
    EXPECT_EQ(poor.DropInventory(0, 0), -1);
    EXPECT_TRUE(Piles().empty()) << "no empty pile for a creature with nothing to drop";
}

TEST_F(DropInventoryTest, TheFirstCharacterAndACreatureOutsideAnAreaDropNothing) {
    test::CTracedSprite& first = Carrier(200, 150);
    // The first portrait with a count of 1 makes this creature the first character, and it keeps
    // both items and gold.
    Game().m_aPortraitIds[0] = first.m_id;
    Game().m_nCharacterCount = 1;
    const std::set<int> carried = Filled(first);
    first.DropInventory(0, 0);
    EXPECT_EQ(Filled(first), carried);
    EXPECT_EQ(first.m_storedStats.m_nGold, 120u);

    test::CTracedSprite& away = Carrier(300, 150);
    // The area pointer is taken away only for the call and then put back, so the creature is in
    // its area again when the fixture removes it.
    CGameArea* area = away.m_pArea;
    away.m_pArea = nullptr;
    away.DropInventory(0, 0);
    away.m_pArea = area;
    // Both creatures come from Carrier with the same slots filled, so the first one's set serves
    // for both.
    EXPECT_EQ(Filled(away), carried);
    EXPECT_TRUE(Piles().empty());
    EXPECT_EQ(Router().GetQueuedCount(), 0);
    Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

// First the place and size of a new pile in two engine modes, then the sharing of a pile by two
// creatures that lie close together.
TEST_F(DropInventoryTest, TheGroundPileIsTheOneUnderTheCreatureOrANewOneRoundItsCell) {
    // No container there: a new pile round the centre of the cell of (37, 30), (40, 30).
    struct Case {
        int mode;
        CRectangle box;
    };
    // Mode 1 reaches 8 x 6 out from (40, 30), giving 32 and 24, with right and bottom one further
    // at 49 and 37. Mode 3 doubles the reach to 16 x 12, giving 24, 18, 57 and 43.
    for (const Case k : {Case{1, {32, 24, 49, 37}}, Case{3, {24, 18, 57, 43}}}) {
        SCOPED_TRACE(k.mode);
        g_nEngineMode = k.mode;
        test::CTracedSprite& c = Traced(37, 30);
        const int32_t id = Game().GetOrCreateGroundPile(c.m_id);
        ASSERT_EQ(Piles().size(), 1u);
        CGameContainer& pile = *Piles().front();
        EXPECT_EQ(id, pile.m_id);
        EXPECT_EQ(pile.m_rBox.left, k.box.left);
        EXPECT_EQ(pile.m_rBox.top, k.box.top);
        EXPECT_EQ(pile.m_rBox.right, k.box.right);
        EXPECT_EQ(pile.m_rBox.bottom, k.box.bottom);
        EXPECT_TRUE(pile.m_ptUse.EqualsXY(40, 30));
        EXPECT_EQ(pile.m_bNewPile, 1);
        EXPECT_EQ(pile.m_nDrawLayer, 1);
        RemoveObjects();
        pile.RemoveAndDelete();
    }
    g_nEngineMode = 3;

    // A second creature dying where the first one's pile lies adds to it, as the party sees it.
    test::CTracedSprite& leader = Traced(500, 400);
    // The leader takes the first portrait, so neither of the two carriers is the first character
    // and both of them drop.
    Game().m_aPortraitIds[0] = leader.m_id;
    Game().m_nCharacterCount = 1;
    Game().m_selectedGroup.AddMember(leader);
    test::CTracedSprite& one = Carrier(200, 150);
    // Four to the right and two down from the first carrier, which is well inside the box of the
    // pile made there.
    test::CTracedSprite& other = Carrier(204, 152);
    one.DropInventory(0, 0);
    // The first drop is completed before the second begins, so the pile already lies there with
    // its contents.
    Router().ProcessMessages();
    other.DropInventory(0, 0);
    Router().ProcessMessages();
    ASSERT_EQ(Piles().size(), 1u);
    // Five entries from each carrier. The two amounts of gold stay separate entries and are not
    // merged.
    EXPECT_EQ(Contents(*Piles().front()).size(), 10u);
    EXPECT_EQ(Game().GetOrCreateGroundPile(-5), -1) << "an id that resolves to nothing";
    // The group still lists the leader, so it is emptied before TearDown removes the creature.
    Game().m_selectedGroup.m_lstMembers.RemoveAll();
    Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

}  // namespace drop_inventory_test
