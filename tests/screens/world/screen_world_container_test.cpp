// The container panel over the real world screen: items between a chest and the looter's backpack,
// gold to the party, stack joins, a full backpack, the interface hold, and the scrolls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "game/party/selected_group.h"
#include "game/vel_game.h"
#include "script/script_action.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"
#include "screens/world_fixture.h"

namespace test {

namespace {

// Four backpack slots, 20 to 23, in group 12.
constexpr int kPack[] = {20, 21, 22, 23};
// The engine string of the full backpack.
constexpr int kInventoryFullRow = 0x3B;

// The count is what GetRawUsage(0) returns later and Pack prints as "x3". Items are identified
// unless other flags are passed; the caller owns the result and moves it into a slot or the chest.
std::unique_ptr<CItemInstance> MakeItem(const char* name, uint16_t count = 1, uint32_t flags = CItemInstance::kIdentified) {
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(CResourceName(name), count, 0, 0, 0, flags);
    return item;
}

std::string NameOf(const CItemInstance* item) { return item != nullptr ? item->GetResRef().GetText().c_str() : "-"; }

}  // namespace

class ContainerPanelTest : public WorldTest {
protected:
    void InstallFiles() override {
        // The PACK row reads group 12, first slot 20, length 4, which gives the slots 20 to 23 of
        // kPack. The tests index that array, so the table and the array must change together.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\nARMOR 1 1 1 1 1\nPACK 12 20 4 20 20\n");
        // The container type is the row number here: 0 is NONE, whose cells are "*", and 1 is
        // CHEST, the kind SetUp gives the chest.
        Install("override/CONTAINR.2da",
                "2DA V1.0\n*\n OPEN ICON CLOSE\nNONE * * *\nCHEST CHSTOPEN CHSTICON CHSTSHUT\n");
        WriteItem("MISC07", 50000);
        // A tonic takes lore to identify, so an unidentified one exists.
        WriteItem("TONIC", 10, 5);
        WriteItem("CLOAK", 1);
        const std::vector<CStringTableSource> sources = {{"", "", 0, 0, false}, {"The pack is full.", "", 0, 0, false}};
        const std::vector<uint8_t> table = WriteStringTable(sources);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
    }
    void SetUp() override {
        WorldTest::SetUp();
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
        rules.m_tabCONTAINR.Load("CONTAINR");
        m_area = LoadedArea(0, "AR0100");
        m_looter = Member(0, m_area);
        // The open order is a party order: it is taken from a selected member.
        m_looter->m_bSelected = 1;
        chest = CGameContainer::CreatePile(m_area, CRectangle{540, 540, 560, 560});
        ASSERT_NE(chest, nullptr);
        // CreatePile makes a ground pile; the type is changed afterwards to row 1 of CONTAINR,
        // which gives the icon CHSTICON and keeps the object out of the list of ground piles.
        chest->m_nContainerType = 1;
        // The clock is set running so that the tests can see the panel stop it and StopContainer
        // start it again.
        Game().m_worldTimer.m_bActive = 1;
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        // The remap has 0x3B + 1 = 60 entries, one for each engine string up to the full-pack
        // line. They lead to string 0, the blank one, except entry 59, which leads to string 1,
        // "The pack is full."
        std::vector<int32_t> engineStrings(size_t(kInventoryFullRow + 1), 0);
        engineStrings[kInventoryFullRow] = 1;
        m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(engineStrings.size()), engineStrings.data());
    }
    void WriteItem(const char* name, uint16_t maxStack, uint16_t lore = 0) {
        SItemFile item;
        item.m_header.m_nItemType = 34;
        item.m_header.m_nMaxStack = maxStack;
        item.m_header.m_nLoreToIdentify = lore;
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    void Open() {
        Game().m_nOpenContainerId = chest->m_id;
        Game().m_nContainerUserId = m_looter->m_id;
        World().StartContainer();
    }
    // The refresh message the transfer sent runs, as the next frame's messages do.
    void Settle() { m_app->GetMessageRouter().ProcessMessages(); }
    // Prints the four slots in order, with the stack size only when it is above 1: three tonics in
    // the first slot and nothing else read "TONICx3 - - -".
    std::string Pack() const {
        std::string out;
        for (int slot : kPack) {
            const CItemInstance* item = m_looter->GetItemInSlot(slot);
            out += (out.empty() ? "" : " ") + NameOf(item);
            if (item != nullptr && item->GetRawUsage(0) > 1) out += "x" + std::to_string(item->GetRawUsage(0));
        }
        return out;
    }
    // Leaves stack sizes out. A place that was emptied but kept prints as "-", while a removed one
    // prints nothing, so "- -" and "" tell an open panel's chest from the compacted one.
    std::string Chest() const {
        std::string out;
        for (const auto& item : chest->m_items) out += (out.empty() ? "" : " ") + NameOf(item.get());
        return out;
    }

    CGameArea* m_area = nullptr;
    CGameSprite* m_looter = nullptr;
    CGameContainer* chest = nullptr;
};

TEST_F(ContainerPanelTest, OpeningStopsTimeAndShowsThePanelClosingGivesItBack) {
    Open();
    EXPECT_EQ(World().m_bContainerPanelOpen, 1);
    EXPECT_EQ(Game().m_bPaused, 1);
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 0);
    EXPECT_EQ(Stack().find("WORLD_ACTIONBAR"), std::string::npos) << Stack();
    EXPECT_NE(Stack().find("WORLD_CONTAINER"), std::string::npos) << Stack();
    EXPECT_EQ(Eval("loot.containerIcon"), "CHSTICON");
    World().StopContainer();
    EXPECT_EQ(World().m_bContainerPanelOpen, 0);
    EXPECT_EQ(Game().m_bPaused, 0);
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 1);
    EXPECT_EQ(Stack().find("WORLD_CONTAINER"), std::string::npos) << Stack();
    EXPECT_NE(Stack().find("WORLD_ACTIONBAR"), std::string::npos) << Stack();

    // A kind whose cells read "*" names no icon; an unknown container none either.
    chest->m_nContainerType = 0;
    Open();
    EXPECT_EQ(Eval("loot.containerIcon"), "");
    World().StopContainer();
    // Without a looter time stops but no panel shows.
    Game().m_nOpenContainerId = chest->m_id;
    Game().m_nContainerUserId = -1;
    World().StartContainer();
    EXPECT_EQ(World().m_bContainerPanelOpen, 0);
    EXPECT_EQ(Game().m_bPaused, 1);
    // Needed although no panel opened: the start had already stopped time, and the checks after
    // the next Open expect the game to be running.
    World().StopContainer();
    // Nothing in the second conversation state.
    Game().m_nInterfaceState = CScreenWorld::kStateDialogB;
    Open();
    EXPECT_EQ(World().m_bContainerPanelOpen, 0);
    EXPECT_EQ(Game().m_bPaused, 0);
}

TEST_F(ContainerPanelTest, TheOpenActionOpensThePanelAtTheUsePoint) {
    chest->m_ptUse = {900, 900};
    m_looter->m_currentAction = CScriptAction(CSelectedGroup::kActionOpenContainer, chest->m_id);
    // The action returns -1 here, where the looter is too far away, as well as when it succeeds;
    // only the panel flag tells the two apart. In this test -2 comes back just for an id that is
    // no container.
    EXPECT_EQ(m_looter->OpenContainerAction(nullptr), -1);
    EXPECT_EQ(World().m_bContainerPanelOpen, 0) << "too far";
    chest->m_ptUse = m_looter->m_pos;
    chest->m_dwFlags = CGameContainer::kFlagLocked;
    m_looter->OpenContainerAction(nullptr);
    EXPECT_EQ(World().m_bContainerPanelOpen, 0) << "locked";
    chest->m_dwFlags = 0;
    EXPECT_EQ(m_looter->OpenContainerAction(nullptr), -1);
    EXPECT_EQ(World().m_bContainerPanelOpen, 1);
    EXPECT_EQ(Game().m_nOpenContainerId, chest->m_id);
    EXPECT_EQ(Game().m_nContainerUserId, m_looter->m_id);
    m_looter->m_currentAction = CScriptAction(CSelectedGroup::kActionOpenContainer, m_looter->m_id);
    EXPECT_EQ(m_looter->OpenContainerAction(nullptr), -2) << "not a container";
}

// A locked chest opens for a party that carries its key, in any member's pack; without the key, or
// with no key named, it stays shut. The lock itself stays: the key is needed each time.
TEST_F(ContainerPanelTest, ALockedChestOpensForThePartyCarryingItsKey) {
    chest->m_ptUse = m_looter->m_pos;
    chest->m_dwFlags = CGameContainer::kFlagLocked;
    CGameSprite* other = Member(1, m_area);
    struct SCase {
        const char* what;
        const char* key;       // the chest's key
        CGameSprite* carrier;  // who holds the cloak, the key here, in the first pack slot, or null
        int opened;
    };
    const SCase cases[] = {
        {"the looter carries the key", "CLOAK", m_looter, 1},
        {"another member carries it", "CLOAK", other, 1},
        {"nobody carries it", "CLOAK", nullptr, 0},
        {"no key opens it", "", m_looter, 0},
    };
    for (const SCase& c : cases) {
        // Both first slots are emptied before each case, otherwise the key from the case before
        // would still be in a pack and the third case would open.
        m_looter->m_inventory[kPack[0]] = nullptr;
        other->m_inventory[kPack[0]] = nullptr;
        if (c.carrier != nullptr) c.carrier->m_inventory[kPack[0]] = MakeItem("CLOAK");
        chest->m_key = CResourceName(c.key);
        m_looter->m_currentAction = CScriptAction(CSelectedGroup::kActionOpenContainer, chest->m_id);
        EXPECT_EQ(m_looter->OpenContainerAction(nullptr), -1) << c.what;
        EXPECT_EQ(World().m_bContainerPanelOpen, c.opened) << c.what;
        EXPECT_NE(chest->m_dwFlags & CGameContainer::kFlagLocked, 0u) << c.what;
        if (c.opened != 0) World().StopContainer();
    }
}

TEST_F(ContainerPanelTest, TheInterfaceHoldComesBackToItsStartAfterTenOpenings) {
    struct SCase {
        const char* what;
        bool hidden;
        uint8_t startCount;
    };
    const SCase cases[] = {
        {"shown, no hold", false, 0},
        {"shown, held by another", false, 2},
        {"hidden", true, 0},
        {"hidden, held by another", true, 1},
    };
    m_app->m_bInterfaceHiding = 1;
    for (const SCase& c : cases) {
        // A count above 0 stands for holds taken by others, so closing must give back just the
        // panel's own and not write zero. Ten rounds would turn a slip of one per opening into a
        // difference of ten.
        World().m_nHideSuspendCount = c.startCount;
        UISetInterfaceHidden(c.hidden ? 1 : 0);
        for (int i = 0; i < 10; ++i) {
            Open();
            EXPECT_FALSE(UIIsInterfaceHidden()) << c.what << ": the panel shows over a hidden interface";
            World().StopContainer();
        }
        EXPECT_EQ(World().m_nHideSuspendCount, c.startCount) << c.what;
    }
}

TEST_F(ContainerPanelTest, TakingItemsFromTheChest) {
    struct SCase {
        const char* what;
        std::vector<const char*> pack;  // "-" an empty slot
        uint32_t packFlags;             // of the backpack's items
        const char* take;
        uint16_t count;
        uint32_t takeFlags;
        std::string pack_after;
        std::string chest_after;
        int32_t gold;
        bool full;
    };
    constexpr uint32_t kId = CItemInstance::kIdentified;
    // The message box takes the line outside engine mode 3.
    g_nEngineMode = 1;
    // A backpack tonic starts as a stack of 2, and the tonic's maximum is 10: 2 + 3 = 5 joins,
    // while 2 + 9 = 11 does not and takes a slot of its own. The cloak's maximum is 1. Gold needs
    // no slot, so it goes to the party even when the pack is full.
    const SCase cases[] = {
        {"into the first empty slot", {"CLOAK", "-", "-", "-"}, kId, "TONIC", 3, kId, "CLOAK TONICx3 - -", "CLOAK - CLOAK", 0, false},
        {"a stack join", {"TONIC", "-", "-", "-"}, kId, "TONIC", 3, kId, "TONICx5 - - -", "CLOAK - CLOAK", 0, false},
        {"a join into a full backpack", {"CLOAK", "CLOAK", "CLOAK", "TONIC"}, kId, "TONIC", 3, kId,
         "CLOAK CLOAK CLOAK TONICx5", "CLOAK - CLOAK", 0, false},
        {"identified and unidentified do not merge", {"TONIC", "-", "-", "-"}, kId, "TONIC", 3, 0,
         "TONICx2 TONICx3 - -", "CLOAK - CLOAK", 0, false},
        {"a stack above the maximum does not merge", {"TONIC", "-", "-", "-"}, kId, "TONIC", 9, kId,
         "TONICx2 TONICx9 - -", "CLOAK - CLOAK", 0, false},
        {"items of no stack do not merge", {"CLOAK", "-", "-", "-"}, kId, "CLOAK", 1, kId, "CLOAK CLOAK - -", "CLOAK - CLOAK", 0,
         false},
        {"a full backpack keeps the item at its index", {"CLOAK", "CLOAK", "CLOAK", "CLOAK"}, kId, "TONIC", 3, kId,
         "CLOAK CLOAK CLOAK CLOAK", "CLOAK TONIC CLOAK", 0, true},
        {"gold with a full backpack", {"CLOAK", "CLOAK", "CLOAK", "CLOAK"}, kId, "MISC07", 75, kId,
         "CLOAK CLOAK CLOAK CLOAK", "CLOAK - CLOAK", 75, false},
    };
    for (const SCase& c : cases) {
        for (size_t i = 0; i < std::size(kPack); ++i)
            m_looter->m_inventory[kPack[i]] = std::string(c.pack[i]) == "-"
                                                  ? nullptr
                                                  : MakeItem(c.pack[i], std::string(c.pack[i]) == "TONIC" ? 2 : 1, c.packFlags);
        // The taken item lies between two cloaks, at index 1, so the string shows both that it
        // went and that its neighbours did not move.
        chest->m_items.clear();
        chest->m_items.push_back(MakeItem("CLOAK"));
        chest->m_items.push_back(MakeItem(c.take, c.count, c.takeFlags));
        chest->m_items.push_back(MakeItem("CLOAK"));
        Game().m_nPartyGold = 0;
        // Cleared for each case; otherwise the line from the full-backpack case would still be in
        // the box when the gold case checks that none came.
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0");
        Open();
        World().OnContainerButtonClick(1);
        // A transfer marks the chest busy until its refresh message has run, so Settle must come
        // before the second check. A refused click moves nothing and leaves the chest free.
        EXPECT_EQ(chest->m_bBusy, c.full ? 0 : 1) << c.what;
        Settle();
        EXPECT_EQ(chest->m_bBusy, 0) << c.what;
        EXPECT_EQ(Pack(), c.pack_after) << c.what;
        EXPECT_EQ(Game().m_nPartyGold, c.gold) << c.what;
        EXPECT_EQ(Chest(), c.chest_after) << c.what;
        EXPECT_EQ(Eval("worldMessageBoxText").find("The pack is full.") != std::string::npos, c.full) << c.what;
        // The other items kept their places under the pointer; closing the panel compacts.
        World().StopContainer();
        EXPECT_EQ(Chest(), c.full ? "CLOAK TONIC CLOAK" : "CLOAK CLOAK") << c.what;
    }
}

TEST_F(ContainerPanelTest, ClicksThatDoNothingAndTheBusyFlag) {
    chest->m_items.push_back(MakeItem("TONIC", 3));
    chest->m_items.push_back(MakeItem("CLOAK"));
    // Without the panel's container and looter a click does nothing.
    World().OnContainerButtonClick(0);
    EXPECT_EQ(Chest(), "TONIC CLOAK");
    Open();
    // The chest has two items, so places 2 and 9 are past its end, and -1, 30, 31 and 1000 belong
    // to neither the chest nor the four backpack buttons, which are 10 to 13.
    for (int button : {-1, 2, 9, 30, 31, 1000}) World().OnContainerButtonClick(button);
    EXPECT_EQ(Chest(), "TONIC CLOAK");
    // A second click before the first transfer's refresh waits.
    World().OnContainerButtonClick(0);
    // This click is dropped, not put off: after Settle the cloak is still in the chest, and it
    // takes a further click on button 1 to move it.
    World().OnContainerButtonClick(1);
    EXPECT_EQ(Pack(), "TONICx3 - - -");
    Settle();
    // The cloak stays in its place: the empty place before it takes nothing.
    World().OnContainerButtonClick(0);
    EXPECT_EQ(Pack(), "TONICx3 - - -");
    World().OnContainerButtonClick(1);
    Settle();
    EXPECT_EQ(Pack(), "TONICx3 CLOAK - -");
    EXPECT_EQ(Chest(), "- -");
    World().StopContainer();
    EXPECT_EQ(Chest(), "");
}

TEST_F(ContainerPanelTest, PuttingBackpackItemsIntoTheChest) {
    m_looter->m_inventory[kPack[1]] = MakeItem("CLOAK");
    m_looter->m_inventory[kPack[3]] = MakeItem("TONIC", 4);
    chest->m_items.push_back(MakeItem("CLOAK"));
    Open();
    World().OnContainerButtonClick(10);  // an empty backpack slot
    EXPECT_EQ(Chest(), "CLOAK");
    // Buttons from 10 on are the backpack places: 11 is slot 21 and 13 is slot 23. The two puts
    // follow each other with no Settle between them, so unlike taking, putting does not wait for a
    // refresh.
    World().OnContainerButtonClick(11);
    World().OnContainerButtonClick(13);
    EXPECT_EQ(Pack(), "- - - -");
    EXPECT_EQ(Chest(), "CLOAK CLOAK TONIC");
    // The first empty place of the chest is filled before its end.
    chest->m_items[0].reset();
    m_looter->m_inventory[kPack[0]] = MakeItem("CLOAK");
    World().OnContainerButtonClick(10);
    // The text is the same as before because the emptied place 0 has been filled again. An item
    // added at the end would have given "- CLOAK TONIC CLOAK".
    EXPECT_EQ(Chest(), "CLOAK CLOAK TONIC");
}

TEST_F(ContainerPanelTest, ScrollBoundsAndTheEnabledTests) {
    for (int mode : {3, 1}) {
        g_nEngineMode = mode;
        // q is the number of chest items in a row, 5 in mode 3 and 3 in mode 1. With 2q + 1 items,
        // 11 or 7, there are three rows and the last holds a single item.
        const int q = mode == 3 ? 5 : 3;
        chest->m_items.clear();
        for (int i = 0; i < 2 * q + 1; ++i) chest->m_items.push_back(MakeItem("CLOAK"));
        // The tests answer false while the panel is closed.
        EXPECT_FALSE(World().ContainerScrollEnabled(1));
        EXPECT_FALSE(World().GroupScrollEnabled(0));
        Open();
        // Three container rows: 0, 1 and 2.
        EXPECT_FALSE(World().ContainerScrollEnabled(-1)) << mode;
        EXPECT_TRUE(World().ContainerScrollEnabled(2)) << mode;
        EXPECT_FALSE(World().ContainerScrollEnabled(3)) << mode;
        World().OnContainerScroll(-1);
        EXPECT_EQ(World().GetTopContainerItem(), 0);
        // A scroll to a row that does not exist is ignored, not cut to the last row: the top stays
        // at 0 rather than going to 2q.
        World().OnContainerScroll(3);
        EXPECT_EQ(World().GetTopContainerItem(), 0);
        World().OnContainerScroll(2);
        EXPECT_EQ(World().GetTopContainerItem(), 2 * q);
        // Button 0 is now the row-2 item.
        chest->m_items.back()->SetResRef(CResourceName("TONIC"));
        // Button numbers count from the top item, so button 0 with a top of 2q is the last of the
        // 2q + 1 items, the one just renamed.
        World().OnContainerButtonClick(0);
        EXPECT_EQ(NameOf(m_looter->GetItemInSlot(kPack[0])), "TONIC") << mode;
        Settle();
        // Four backpack slots: rows of the page size (8 or 2).
        const int groupRows = mode == 3 ? 1 : 2;
        EXPECT_FALSE(World().GroupScrollEnabled(-1));
        // Four slots in pages of 8 make one page, and in pages of 2 they make two; groupRows - 1
        // is thus the last valid page and groupRows the first that is refused.
        EXPECT_EQ(World().GroupScrollEnabled(groupRows - 1), true) << mode;
        EXPECT_FALSE(World().GroupScrollEnabled(groupRows)) << mode;
        World().OnGroupScroll(groupRows);
        EXPECT_EQ(World().GetTopGroupItem(), 0);
        World().StopContainer();
        m_looter->m_inventory[kPack[0]].reset();
    }
    // The ground scroll of the first selected creature: ten items a step.
    EXPECT_FALSE(World().GroundScrollEnabled(0)) << "nobody selected";
    EXPECT_EQ(World().GetTopGroundItem(), 0);
    Game().m_selectedGroup.AddMember(*m_looter);
    // 21 items make pages 0 to 2, with one item on the last; page 2 starts at 2 * 10 = 20.
    m_looter->m_nGroundItemCount = 21;
    EXPECT_TRUE(World().GroundScrollEnabled(2));
    EXPECT_FALSE(World().GroundScrollEnabled(3));
    EXPECT_FALSE(World().GroundScrollEnabled(-1));
    World().OnGroundScroll(3);
    EXPECT_EQ(World().GetTopGroundItem(), 0);
    World().OnGroundScroll(2);
    EXPECT_EQ(World().GetTopGroundItem(), 20);
}

TEST_F(ContainerPanelTest, QuickLootFromAGroundPile) {
    World().StartGroundItems();
    EXPECT_EQ(Eval("quickLootToggle"), "1");
    EXPECT_NE(Stack().find("WORLD_QUICKLOOT"), std::string::npos);
    chest->m_items.push_back(MakeItem("MISC07", 40));
    chest->m_items.push_back(MakeItem("TONIC", 2));
    m_looter->m_inventory[kPack[0]] = MakeItem("TONIC", 1);
    // Only the first selected creature, a party member, loots.
    World().OnGroundButtonClick(0, chest->m_id, CResourceName("MISC07"));
    EXPECT_EQ(Game().m_nPartyGold, 0);
    // The selected mark that SetUp puts on the looter is not enough here: looting asks for the
    // first member of the selected group, which is filled separately.
    Game().m_selectedGroup.AddMember(*m_looter);
    // A stale list naming another item takes nothing.
    World().OnGroundButtonClick(0, chest->m_id, CResourceName("TONIC"));
    EXPECT_EQ(Game().m_nPartyGold, 0);
    World().OnGroundButtonClick(0, chest->m_id, CResourceName("MISC07"));
    EXPECT_EQ(Game().m_nPartyGold, 40);
    // No "-" is left: taking from the ground removes the place at once, while the container panel
    // keeps it until closing. The tonic has moved to place 0, which is why the next click uses 0
    // too.
    EXPECT_EQ(Chest(), "TONIC");
    World().OnGroundButtonClick(0, chest->m_id, CResourceName("TONIC"));
    Settle();
    EXPECT_EQ(Pack(), "TONICx3 - - -");
    EXPECT_EQ(Chest(), "");
    World().StopGroundItems();
    EXPECT_EQ(Eval("quickLootToggle"), "0");
    EXPECT_EQ(Stack().find("WORLD_QUICKLOOT"), std::string::npos);
}

TEST_F(ContainerPanelTest, TheLootTableListsTheChestBesideTheBackpack) {
    chest->m_items.push_back(MakeItem("TONIC", 2));
    chest->m_items.push_back(MakeItem("CLOAK"));
    m_looter->m_inventory[kPack[2]] = MakeItem("CLOAK");
    Open();
    // FillLootPanels is called directly, without a frame. The Lua tables count from 0 and keep the
    // places: the cloak in the third backpack slot is groupItems[2], and the empty first slot is
    // nil.
    World().FillLootPanels(Game());
    EXPECT_EQ(Eval("loot.containerItems[0] ~= nil and loot.containerItems[1] ~= nil and loot.containerItems[2] == nil"),
              "true");
    EXPECT_EQ(Eval("loot.groupItems[0] == nil and loot.groupItems[2] ~= nil"), "true");
    EXPECT_EQ(Eval("loot.containerItems[0].res"), "TONIC");
    EXPECT_EQ(Eval("loot.containerItems[0].count"), "2");
}

TEST_F(ContainerPanelTest, TheLootTableListsTheGroundPilesNearTheFirstSelectedCreature) {
    // The chest of the fixture is no pile: its item is not on the ground.
    chest->m_items.push_back(MakeItem("CLOAK"));
    CGameContainer* pile = CGameContainer::CreatePile(m_area, CRectangle{520, 470, 540, 490});
    CGameContainer* far = CGameContainer::CreatePile(m_area, CRectangle{1500, 1500, 1520, 1520});
    ASSERT_NE(pile, nullptr);
    ASSERT_NE(far, nullptr);
    pile->m_items.push_back(MakeItem("TONIC", 2, 0));
    // An empty place in the pile gets no entry in the list, but still counts for slotId: the cloak
    // behind it is entry 1 with slotId 2.
    pile->m_items.push_back(nullptr);
    pile->m_items.push_back(MakeItem("CLOAK"));
    far->m_items.push_back(MakeItem("TONIC", 1));
    Frame();
    EXPECT_EQ(Eval("next(loot.groundItems)"), "nil") << "nobody selected";
    Game().m_selectedGroup.AddMember(*m_looter);
    Frame();
    const std::string pileId = std::to_string(pile->m_id);
    EXPECT_EQ(Eval("loot.groundItems[0].item.res .. ' ' .. loot.groundItems[0].containerId .. ' ' .. "
                   "loot.groundItems[0].slotId"),
              "TONIC " + pileId + " 0");
    EXPECT_EQ(Eval("loot.groundItems[1].item.res .. ' ' .. loot.groundItems[1].slotId"), "CLOAK 2");
    // Two entries and no more: the tonic of the distant pile and the cloak in the chest are both
    // left out.
    EXPECT_EQ(Eval("loot.groundItems[2] == nil and loot.groundItems[3] == nil"), "true");
    // The identified cloak (flag bit 0) leads the creature's list; the tonic's stack is counted.
    ASSERT_EQ(m_looter->m_lootList.size(), 2u);
    // This list is ordered differently from groundItems in Lua, where the tonic comes first as it
    // does in the pile. An index from one list must not be used in the other.
    EXPECT_EQ(m_looter->m_lootList[0].m_resRef, CResourceName("CLOAK"));
    EXPECT_EQ(m_looter->m_lootList[0].m_nCount, 0) << "a cloak does not stack";
    EXPECT_EQ(m_looter->m_lootList[1].m_resRef, CResourceName("TONIC"));
    EXPECT_EQ(m_looter->m_lootList[1].m_nSlot, 0);
    EXPECT_EQ(m_looter->m_lootList[1].m_nCount, 2);
    EXPECT_EQ(m_looter->m_nGroundItemCount, 2);
    // Eleven items give pages 0 and 1: a stored page of 3 comes back to 1, then to 0 with ten.
    for (int i = 0; i < 9; ++i) pile->m_items.push_back(MakeItem("CLOAK"));
    m_looter->m_nGroundScroll = 3;
    Frame();
    EXPECT_EQ(m_looter->m_nGroundItemCount, 11);
    EXPECT_EQ(m_looter->m_nGroundScroll, 1);
    // The pile now has 12 places, 0 to 11, of which place 1 is empty. The eleventh entry, index
    // 10, is therefore the item in place 11.
    EXPECT_EQ(Eval("loot.groundItems[10].slotId"), "11");
    pile->m_items.pop_back();
    Frame();
    EXPECT_EQ(m_looter->m_nGroundScroll, 0);
    // A click on a listed item takes it from the pile into the backpack.
    World().OnGroundButtonClick(0, pile->m_id, CResourceName("TONIC"));
    Settle();
    Frame();
    EXPECT_EQ(Pack(), "TONICx2 - - -");
    EXPECT_EQ(Eval("loot.groundItems[0].item.res"), "CLOAK");
}

// Opening a trapped chest springs its trap on the opener once; the next opening is a plain one.
TEST_F(ContainerPanelTest, OpeningATrappedChestSpringsItsTrapOnce) {
    chest->m_ptUse = m_looter->m_pos;
    chest->m_nTrapped = 1;
    m_looter->m_currentAction = CScriptAction(CSelectedGroup::kActionOpenContainer, chest->m_id);
    std::vector<int> events;
    for (int opening = 0; opening < 2; ++opening) {
        // Emptied before each opening so that the count of one below covers this opening alone.
        chest->m_pendingTriggers.clear();
        EXPECT_EQ(m_looter->OpenContainerAction(nullptr), -1);
        Settle();
        EXPECT_EQ(World().m_bContainerPanelOpen, 1);
        // An opening leaves a single trigger: on the first one the sprung trap takes the place of
        // the opened event and is not added to it. The panel opens in both cases.
        ASSERT_EQ(chest->m_pendingTriggers.size(), 1u);
        events.push_back(chest->m_pendingTriggers[0]->m_triggerID);
        World().StopContainer();
    }
    EXPECT_EQ(events, (std::vector<int>{CGameContainer::kTriggerTrapSprung, CGameContainer::kTriggerOpened}));
    EXPECT_EQ(chest->m_nTrapped, 0);
}

}  // namespace test
