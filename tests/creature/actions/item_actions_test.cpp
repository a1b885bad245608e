// The creature's item actions: drops into piles and containers, equipping and giving by name,
// the inventory handed to the party, and an item fetched out of a chest.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "creature/casting/creature_spells.h"
#include "game/object_id_table.h"
#include "messages/creature/message_give_item.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace item_actions_test {

// Slots: head 0, weapons 3-6, quiver 7-8, quick 9-10, pack 11-13, override 14, fists 15-16.
constexpr int kHead = 0, kWeapon = 3, kQuick = 9, kPack = 11, kOverride = 14, kFist = 15;

// Gives each test an area with a slot table, four small items, one spell and a party of one. Tests
// usually take a loaded creature from Carrier, act through Run or DropItemAtPoint, and then read
// the result from inventory slots and from the containers on the ground.
class ItemActionsTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The slot constants above must agree with this table. SLOT is a group's first slot and
        // LENGTH its size: WEAPONS has 3 and 4, giving slots 3 to 6, and PACK has 11 and 3, giving
        // 11 to 13.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        Item("IABLADE", 20, 0x4, true);
        Item("IARING", 10, 0x4, false);
        // Without flag 0x4 this item can't be dropped or given away. The fist below does have the
        // flag, so when a fist stays put the cause is not a missing flag.
        Item("IASTUCK", 10, 0, false);
        Item("IAFIST", 28, 0x4, true);
        SSpellFile spell;
        // Type 1 and level 2 match the wizard level 2 list that the spell test fills.
        spell.m_header.m_nSpellType = 1;
        spell.m_header.m_nLevel = 2;
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install("override/VMWI201.spl", std::string(bytes.begin(), bytes.end()));
        dimmInit();
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        // The groups are cleared before they are filled from the table just loaded, so no slots
        // from earlier rules remain among them.
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
        // The containers at a point are those the party could pick: a party member leads.
        test::CTracedSprite& leader = Traced(700, 550);
        Game().m_aPortraitIds[0] = leader.m_id;
        Game().m_nCharacterCount = 1;
        Game().m_selectedGroup.AddMember(leader);
        m_leader = &leader;
    }
    // Clears what SetUp put into the shared game object before the creatures go, so that neither
    // the group nor the portrait slot refers to a removed one. Containers reads m_area, so the
    // piles have to be deleted before the base class tears down.
    void TearDown() override {
        Game().m_selectedGroup.m_lstMembers.RemoveAll();
        Game().m_aPortraitIds[0] = -1;
        Game().m_nCharacterCount = 0;
        Router().DeleteQueuedMessages();
        RemoveObjects();
        // Containers returns its own vector, so deleting piles, which changes the area's lists,
        // does not disturb this loop.
        for (CGameContainer* pile : Containers()) pile->RemoveAndDelete();
        SpriteTest::TearDown();
    }
    void Item(const char* name, uint16_t type, uint32_t flags, bool weapon) { InstallItem(name, ItemRecord(type, flags, weapon)); }
    static void Put(CGameSprite& c, int slot, const char* name, uint32_t instanceFlags = 0) { PutItem(c, slot, name, instanceFlags); }
    // Fills one slot of each kind a test cares about. IARING is there four times: in the head
    // slot, a quick slot, the override slot, and a pack slot where instance flag 0x8 forbids
    // dropping it. Searches by name therefore show which copy is taken first.
    test::CTracedSprite& Carrier(int x = 200, int y = 150) {
        test::CTracedSprite& c = Traced(x, y);
        Put(c, kHead, "IARING");
        Put(c, kWeapon, "IABLADE");
        Put(c, kQuick, "IARING");
        Put(c, kPack, "IASTUCK");
        Put(c, kPack + 1, "IARING", 0x8);
        Put(c, kOverride, "IARING");
        Put(c, kFist, "IAFIST");
        c.m_inventory.m_selectedWeaponSlot = kWeapon;
        c.m_inventory.m_selectedAbility = 0;
        return c;
    }
    // Reads the pending list as well as the layer, because a pile made a moment ago may not have
    // been moved into the layer yet. Pending objects come last in the result, and the drop test
    // relies on that when it takes back() as the new pile.
    std::vector<CGameContainer*> Containers() {
        std::vector<CGameContainer*> found;
        // GetNext moves the position on inside the condition, so entries that are not containers,
        // or whose id finds no object, are passed over without stalling the loop.
        for (CPointerList* list : {&m_area->m_lLayer[1], &m_area->m_lPendingAdd[1]})
            for (CPointerList::Position p = list->GetHeadPosition(); p;)
                if (CGameEntity* o = FindObjectById(LayerId(list->GetNext(p))); o && o->GetObjectType() == ObjectKind::kContainer)
                    found.push_back(static_cast<CGameContainer*>(o));
        return found;
    }
    // Skips empty places, so the list says which items are there but not whether there are gaps. A
    // test about gaps must check m_items.size() as well.
    static std::vector<std::string> Contents(CGameContainer& container) {
        std::vector<std::string> items;
        for (int i = 0; i < int(container.m_items.size()); ++i)
            if (const CItemInstance* item = container.GetItem(i)) items.emplace_back(item->GetResRef().View());
        return items;
    }
    // The default point of (-1, -1) means that no place is given; a drop then goes underfoot.
    static CScriptAction Named(int16_t id, const char* text, int32_t p1 = 0, const CPosition& point = {-1, -1}) {
        CScriptAction action(id, point, p1, 0);
        action.m_parameter1 = p1;
        action.m_text1 = text;
        return action;
    }
    // Executes the action once and then delivers the messages it queued, so effects on other
    // objects are visible on return. The result is the one from before delivery.
    int16_t Run(test::CTracedSprite& c, const CScriptAction& action) {
        c.SetCurrentAction(action);
        const int16_t result = c.ExecuteAction();
        Router().ProcessMessages();
        return result;
    }
    test::CTracedSprite* m_leader = nullptr;
};

TEST_F(ItemActionsTest, ADropGoesToThePileUnderfootTheContainerAtThePointOrANewPileThere) {
    // A container already lies at (400, 300).
    CGameContainer* chest = CGameContainer::CreatePile(m_area.get(), CRectangle{380, 280, 420, 320});
    ASSERT_NE(chest, nullptr);
    ASSERT_EQ(Containers().size(), 1u);
    struct Case {
        const char* what;
        CPosition point;
        CRectangle newBox;  // of a new pile; empty when the drop goes into an existing container
    };
    // The carrier stands at (200, 150), so the underfoot pile reaches 16 left, 12 up, 17 right and
    // 13 down from there. A pile made at a given point reaches 10 each way: (600, 500) gives 590
    // to 610 and 490 to 510.
    const Case cases[] = {
        {"underfoot", {-1, -1}, {184, 138, 217, 163}},
        {"into the container there", {400, 300}, {}},
        {"a new pile at the point", {600, 500}, {590, 490, 610, 510}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::CTracedSprite& c = Carrier();
        // Counted before the drop, so the check below is about this case's pile alone.
        const size_t before = Containers().size();
        EXPECT_EQ(c.DropItemAtPoint(kHead, k.point.x, k.point.y), -1);
        Router().ProcessMessages();
        EXPECT_EQ(c.m_inventory[kHead], nullptr);
        CGameContainer* into = chest;
        if (!k.newBox.IsEmpty()) {
            ASSERT_EQ(Containers().size(), before + 1);
            into = Containers().back();
            EXPECT_EQ(into->m_rBox.left, k.newBox.left);
            EXPECT_EQ(into->m_rBox.top, k.newBox.top);
            EXPECT_EQ(into->m_rBox.right, k.newBox.right);
            EXPECT_EQ(into->m_rBox.bottom, k.newBox.bottom);
        }
        EXPECT_EQ(Contents(*into), std::vector<std::string>{"IARING"});
        // Each case must start with the chest as the sole container and with nothing in it, or the
        // exact content check would see rings from earlier cases.
        if (into != chest) into->RemoveAndDelete();
        chest->m_items.clear();
        // The chest stays over (400, 300) while it is empty.
        chest->m_bNewPile = 1;
    }
    chest->RemoveAndDelete();
}

TEST_F(ItemActionsTest, TheSelectedWeaponDroppedSelectsTheFistAndWhatMayNotBeDroppedStays) {
    test::CTracedSprite& c = Carrier();
    EXPECT_EQ(c.DropItemAtPoint(kWeapon, -1, -1), -1);
    EXPECT_EQ(c.m_inventory[kWeapon], nullptr);
    EXPECT_EQ(c.m_inventory.m_selectedWeaponSlot, kFist);
    struct Case {
        const char* what;
        int slot;
        int16_t result;
    };
    // -1 does not say that something was dropped: a refused item and an empty slot give it too,
    // and just the invalid slot -1 gives -2. That is why the loop compares the slot before and
    // after.
    const Case cases[] = {
        {"a fist", kFist, -1},       {"an empty slot", kWeapon, -1},   {"an item without flag 0x4", kPack, -1},
        {"no-drop bit", kPack + 1, -1}, {"slot -1", -1, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The check for a negative slot comes first so that the inventory is not indexed with -1.
        const bool held = k.slot >= 0 && c.m_inventory[k.slot] != nullptr;
        EXPECT_EQ(c.DropItemAtPoint(k.slot, -1, -1), k.result);
        if (k.slot >= 0) EXPECT_EQ(c.m_inventory[k.slot] != nullptr, held);
    }
    Router().ProcessMessages();
    // One pile holding just the blade shows that none of the refused drops left anything on the
    // ground.
    ASSERT_EQ(Containers().size(), 1u);
    EXPECT_EQ(Contents(*Containers().front()), std::vector<std::string>{"IABLADE"});
}

TEST_F(ItemActionsTest, DropEquipAndGiveByNameAnswerFailureForNamesNotCarried) {
    test::CTracedSprite& c = Carrier();
    test::CTracedSprite& friendly = Traced(260, 150);
    for (const int16_t id : {int16_t(9), int16_t(11)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Run(c, Named(id, "NOSUCH")), -2);
    }
    // 9 by name lays the ring at the point; 11 takes the blade off and puts it on again.
    EXPECT_EQ(Run(c, Named(9, "IARING", 0, {600, 500})), -1);
    EXPECT_EQ(c.m_inventory[kHead], nullptr);
    ASSERT_EQ(Containers().size(), 1u);
    EXPECT_EQ(Contents(*Containers().front()), std::vector<std::string>{"IARING"});
    EXPECT_EQ(Run(c, Named(11, "IABLADE", 1)), -1);
    EXPECT_EQ(Run(c, Named(11, "IABLADE", 0)), -1);

    // 15 hands the first ring over: it leaves the giver and arrives in the receiver's pack.
    CScriptAction give = Named(15, "IARING");
    friendly.GetObjectSpecifier().m_specific = 231;
    give.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 231, 0, 0, friendly.m_id);
    // Run is not used here because it would deliver the messages at once, and the queue has to be
    // inspected while the gift is still in it.
    c.SetCurrentAction(give);
    EXPECT_EQ(c.ExecuteAction(), -1);
    EXPECT_EQ(c.m_inventory[kQuick], nullptr);
    bool sent = false;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageGiveItem*>(Router().GetQueued(i)))
            sent = m->m_targetId == friendly.m_id && m->m_item->GetResRef() == CResourceName("IARING");
    EXPECT_TRUE(sent);
    Router().ProcessMessages();
    EXPECT_NE(friendly.FindItemSlotByResRef(CResourceName("IARING"), 0, false, false), -1);
    // A receiver that is not there takes nothing.
    friendly.m_bActive = 0;
    c.SetCurrentAction(give);
    EXPECT_EQ(c.ExecuteAction(), -2);
    EXPECT_NE(c.m_inventory[kOverride], nullptr);
}

TEST_F(ItemActionsTest, TheInventoryGoesToTheCharactersExceptFistsOverrideAndNoDropItems) {
    test::CTracedSprite& giver = Carrier();
    test::CTracedSprite& member = *m_leader;
    // Fills the first of the member's three pack slots, leaving two free. The giver has three
    // items that may go, so one must end up on the ground.
    Put(member, kPack, "IASTUCK");
    EXPECT_EQ(Run(giver, CScriptAction(224, 0)), -1);
    // The fist, the override weapon and what may not be dropped stay.
    for (int slot : {kFist, kOverride, kPack, kPack + 1}) EXPECT_NE(giver.m_inventory[slot], nullptr) << slot;
    for (int slot : {kHead, kWeapon, kQuick}) EXPECT_EQ(giver.m_inventory[slot], nullptr) << slot;
    EXPECT_EQ(giver.m_inventory.m_selectedWeaponSlot, kFist);
    std::vector<std::string> received;
    // Starts after the slot filled above, so just the items that came from the giver are listed.
    for (int slot = kPack + 1; slot < kPack + 3; ++slot)
        if (member.m_inventory[slot]) received.emplace_back(member.m_inventory[slot]->GetResRef().View());
    std::vector<std::string> ground;
    for (CGameContainer* pile : Containers())
        for (const std::string& name : Contents(*pile)) ground.push_back(name);
    // Two fit the member's pack; the third lies on the ground.
    EXPECT_EQ(received, (std::vector<std::string>{"IARING", "IABLADE"}));
    EXPECT_EQ(ground, std::vector<std::string>{"IARING"}) << "nothing is lost";
}

TEST_F(ItemActionsTest, TakingFromAContainerWalksToItTakesTheItemAndCompactsTheChest) {
    CGameContainer* chest = CGameContainer::CreatePile(m_area.get(), CRectangle{380, 280, 420, 320});
    ASSERT_NE(chest, nullptr);
    for (const char* name : {"IARING", "IABLADE", "IASTUCK"}) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        chest->m_items.push_back(std::move(item));
    }
    // Brings the new chest into the area's object lists before the creature searches for it.
    m_area->UpdateObjectLists();
    test::CTracedSprite& c = Traced(200, 150);
    // The search covers chests in sight, so the creature needs a usable sight table first.
    std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
    // Not in any chest in sight: failure.
    EXPECT_EQ(Run(c, Named(257, "NOSUCH")), -2);
    // Too far: the walk starts and the action goes on, the chest now its target.
    EXPECT_EQ(Run(c, Named(257, "IABLADE")), 1);
    EXPECT_EQ(c.GetCurrentAction().m_targetSpecifier.m_instanceID, chest->m_id);
    // Beside the chest: taken, and the chest closes the gap.
    c.m_pos = chest->m_ptUse;
    // The creature is put at the chest's use point instead of walking there, and the same action
    // is executed again. Run would set the action anew and lose the target found by the first
    // call.
    EXPECT_EQ(c.ExecuteAction(), -1);
    EXPECT_NE(c.FindItemSlotByResRef(CResourceName("IABLADE"), 0, false, false), -1);
    EXPECT_EQ(Contents(*chest), (std::vector<std::string>{"IARING", "IASTUCK"}));
    // Contents leaves out empty places, so the size is what proves that the gap was closed.
    EXPECT_EQ(chest->m_items.size(), 2u);
    chest->RemoveAndDelete();
}

TEST_F(ItemActionsTest, ASpentMemorisedSpellIsTheFirstReadyCopy) {
    test::CTracedSprite& c = Traced(200, 150);
    // The priest levels come first in the numbering of the lists and the wizard levels follow, so
    // wizard level 2 is one past the first wizard list.
    const int list = CGameSprite::kPriestLevels + 1;  // wizard level 2
    // Flag 1 marks a copy as ready and 0 as spent. Putting a spent copy first shows that the
    // action passes over it: the first run turns 0, 1, 1 into 0, 0, 1, the second uses the last
    // copy, and the third finds none and fails.
    for (uint32_t flags : {0u, 1u, 1u}) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName("VMWI201");
        copy->m_flags = flags;
        c.GetMemorizedList(list).AddTail(copy);
    }
    const auto ready = [&]() {
        std::vector<uint32_t> flags;
        CPointerList& l = c.GetMemorizedList(list);
        for (CPointerList::Position p = l.GetHeadPosition(); p;)
            flags.push_back(static_cast<CCreatureMemorizedSpell*>(l.GetNext(p))->m_flags);
        return flags;
    };
    EXPECT_EQ(Run(c, Named(147, "VMWI201")), -1);
    EXPECT_EQ(ready(), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(Run(c, Named(147, "VMWI201")), -1);
    EXPECT_EQ(Run(c, Named(147, "VMWI201")), -2) << "none ready";
    EXPECT_EQ(Run(c, Named(147, "NOSPELL")), -2);
}

}  // namespace item_actions_test
