// The store screen through its script class, with real Lua over the real screen and a tavern of
// ours written by the store writer: the panel chooser, the marking rules, stealing's three steps,
// the room kind and buying with and without the gold for it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "resources/text/string_table.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "support/temp_dir.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "screens/panels/screen_store.h"
#include "screens/world_fixture.h"
#include "support/lua_case_runner.h"
#include "support/test_paths.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "ui/script_calls/world_script_calls.h"
#include "writers/dialogue_writer.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace test {

namespace {

// The store's popups recorded beside the case runner.
constexpr const char* kStoreRunner = R"lua(
popups = {}
function popupInfo(reference) popups[#popups + 1] = reference end
)lua";

std::string StoreSampleFile(const std::string& relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every constitution drinks 4 at a time up to 20.
std::string IntoxicationTable() {
    std::string table = "2DA V1.0\n0\n PER UNUSED LIMIT\n";
    for (int row = 1; row <= 25; ++row) table += std::to_string(row) + " 4 0 20\n";
    return table;
}

CActiveEffect* EffectOf(uint16_t opcode) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    return CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
}

// A tavern that buys, sells, identifies and lets thieves steal, with rooms of kinds 1 and 3.
constexpr uint32_t kTavernFlags = 0x1 | 0x2 | 0x4 | 0x8;
constexpr uint32_t kRoomPrices[4] = {5, 20, 50, 200};

}  // namespace

class StoreTest : public WorldTest {
protected:
    void InstallFiles() override {
        Install("override/ITMSLOTS.2da", StoreSampleFile("sample/override/ITMSLOTS.2da"));
        // Prices at the store's own markups: the two modifiers add up to 100 percent.
        Install("override/REPMODST.2da", "2DA V1.0\n50\n MOD\n");
        Install("override/CHRMODST.2da", "2DA V1.0\n50\n MOD\n");
        WriteItem("TONIC01", 9, 10, 1);
        WriteItem("EDGE01", 19, 40, 1);
        WriteItem("SHAFT01", 5, 1, 40);
        WriteItem("CRUCIAL1", 19, 40, 1, 0x4 | 0x1);  // critical: ITM flag bit 0
        CStoreFileContents store = MakeStore(1, 100, 50, 10, 20, kTavernFlags);
        store.SetHeaderU32(store_file::kNameText, 1055);
        store.SetHeaderU32(store_file::kRoomFlags, 0x5);
        for (int kind = 0; kind < 4; ++kind) store.SetHeaderU32(store_file::kRoomPrices + 4 * size_t(kind), kRoomPrices[kind]);
        auto ware = [](const char* name, uint32_t count, bool infinite) {
            CStoreStockEntry e;
            e.m_name = CResourceName(name);
            e.m_nCount = count;
            e.m_nUsage[0] = 1;
            e.m_dwFlags = 1;
            e.m_dwInfinite = infinite ? 1 : 0;
            return e;
        };
        store.m_stock = {ware("TONIC01", 1, true), ware("EDGE01", 3, false), ware("SHAFT01", 5, false)};
        store.m_purchased = {9, 19};
        store.m_cures = {{CResourceName("SPPR102"), 30}, {CResourceName("SPPR201"), 40}};
        CStoreDrink ale;
        ale.m_nName = 1055;
        ale.m_nPrice = 3;
        store.m_drinks = {ale};
        const std::vector<uint8_t> bytes = WriteStoreFile(store);
        Install("override/TAVERN99.sto", std::string(bytes.begin(), bytes.end()));
    }
    void SetUp() override {
        WorldTest::SetUp();
        g_nEngineMode = 0;
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
        rules.m_tabREPMODST.Load("REPMODST");
        rules.m_tabCHRMODST.Load("CHRMODST");
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        OpenScriptPackage(L);
        BindPushObject(L, m_app->GetEngineStore(), "CScreenStore");
        lua_setglobal(L, "storeScreen");
        ASSERT_EQ(luaL_dostring(L, kLuaCaseRunner), LUA_OK) << lua_tostring(L, -1);
        ASSERT_EQ(luaL_dostring(L, kStoreRunner), LUA_OK) << lua_tostring(L, -1);
        CGameArea* area = LoadedArea(0, "AR0100");
        m_thief = Member(0, area);
        m_thief->m_objectSpecifier.m_class = 4;
        m_keeper = NewCreature();
        m_keeper->AddToArea(area, CPosition{520, 520}, 0, 0);
        area->UpdateObjectLists();
        Game().m_nPartyGold = 100;
        Game().m_nReputation = 100;
        Store().SetStore(CResourceName("TAVERN99"), m_keeper->m_id, m_thief->m_id);
        ASSERT_NE(Store().m_pStore, nullptr);
        ASSERT_EQ(Store().m_pStore->GetStockEntryCount(), 3);
    }
    void WriteItem(const char* name, uint16_t type, uint32_t price, uint16_t maxStack, uint32_t flags = 0x4) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_nPrice = price;
        item.m_header.m_nMaxStack = maxStack;
        item.m_header.m_dwFlags = flags;
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    CScreenStore& Store() { return *m_app->GetEngineStore(); }
    std::string Check(const std::string& cases) {
        const std::string chunk = "return check({" + cases + "})";
        if (luaL_dostring(L, chunk.c_str()) != LUA_OK) return lua_tostring(L, -1);
        return lua_tostring(L, -1);
    }
    int BackpackCount(const char* name) const {
        int count = 0;
        const CRuleBook& rules = m_app->GetGame()->GetRuleBook();
        for (int i = 0; i < rules.GetItemSlotCount(12); ++i) {
            const CItemInstance* item = m_thief->GetItemInSlot(rules.GetItemSlot(12, i));
            if (item != nullptr && item->GetResRef() == CResourceName(name)) ++count;
        }
        return count;
    }

    CGameSprite* m_thief = nullptr;
    CGameSprite* m_keeper = nullptr;
};

// The tavern's chooser, its four buttons and the queries that read them, a button index past the
// four, the menu names, the room kind left unchecked and the steps of IsStealEnabled.
TEST_F(StoreTest, ChooserButtonsRoomsAndStealing) {
    EXPECT_EQ(Check(R"(
      {'button 0 panel', function() return storeScreen:GetPanelButtonPanelId(0) end, 8},
      {'button 1 panel', function() return storeScreen:GetPanelButtonPanelId(1) end, 2},
      {'button 2 panel', function() return storeScreen:GetPanelButtonPanelId(2) end, 4},
      {'button 3 panel', function() return storeScreen:GetPanelButtonPanelId(3) end, 7},
      {'button 1 sequence', function() return storeScreen:GetPanelButtonSequence(1) end, 0},
      {'button 3 sequence', function() return storeScreen:GetPanelButtonSequence(3) end, 6},
      {'button 0 tooltip', function() return storeScreen:GetPanelButtonToolTip(0) end, 0xF003C4},
      {'button 2 enabled', function() return storeScreen:GetPanelButtonEnabled(2) end, 1},
      {'panel 7 button', function() return storeScreen:GetPanelButtonId(7) end, 3},
      {'panel 9 button', function() return storeScreen:GetPanelButtonId(9) end, -1},
      {'button 4 panel', function() return storeScreen:GetPanelButtonPanelId(4) end, -1},
      {'button 4 sequence', function() return storeScreen:GetPanelButtonSequence(4) end, 0},
      {'button 4 tooltip', function() return storeScreen:GetPanelButtonToolTip(4) end, -1},
      {'button 4 enabled', function() return storeScreen:GetPanelButtonEnabled(4) end, 0},
      {'button -1 panel', function() return storeScreen:GetPanelButtonPanelId(-1) end, -1},
      {'chooser keys', function() return table.concat(storeChooserButtons, ',') end, 'buydrinks,buysell,identify,rentroom'},
      {'menu 2', function() return storeScreen:GetMenuName(2) end, 'STORE_BUYSELL'},
      {'menu 9', function() return storeScreen:GetMenuName(9) end, 'STORE_DONATE'},
      {'menu 3', function() return storeScreen:GetMenuName(3) end, nil},
      {'menu 6', function() return storeScreen:GetMenuName(6) end, nil},
      {'store name', function() return storeScreen:GetStoreName() end, 1055},
      {'not a container', function() return storeScreen:IsContainer() end, false},
      {'no bag', function() return storeScreen:IsCloseBagButtonClickable() end, false},
      {'done always', function() return storeScreen:IsDoneButtonClickable() end, true},
      {'cancel as done', function() return storeScreen:IsMainCancelButtonClickable() == storeScreen:IsMainDoneButtonClickable() end, true},
      {'room 1 offered', function() return storeScreen:IsRoomTypeClickable(1) end, true},
      {'room 2 not offered', function() return storeScreen:IsRoomTypeClickable(2) end, false},
      {'room 5 never', function() return storeScreen:IsRoomTypeClickable(5) end, false},
      {'no room yet', function() return storeScreen:IsRentRoomButtonClickable() end, false},
      {'room 3 cost', function() storeScreen:SetRoomType(3) return storeScreen:GetRoomCost() end, 50},
      {'room 3 text', function() return store.roomText ~= nil end, true},
      {'room 7 kept', function() store.roomText = 'kept' storeScreen:SetRoomType(7) return storeScreen:GetRoomType() end, 7},
      {'room 7 cost', function() return storeScreen:GetRoomCost() end, 0},
      {'room 7 rentable', function() return storeScreen:IsRentRoomButtonClickable() end, true},
      {'room 7 text untouched', function() return store.roomText end, 'kept'},
      {'room 7 rents nothing', function() storeScreen:OnRentRoomButtonClick() return #popups end, 0},
      {'thief may steal', function() return storeScreen:IsStealEnabled() end, true},
      {'donate panel nothing', function() storeScreen:UpdateDonatePanel() storeScreen:UpdateStealPanel() return storeScreen:GetRoomType() end, 7},
    )"),
              "");
    EXPECT_EQ(Game().m_nPartyGold, 100);

    // Without stealing in the store's flags, for a fighter, and for a thief another player controls.
    Store().m_pStore->SetHeader(store_file::kFlags, kTavernFlags & ~0x8u);
    EXPECT_EQ(Check("{'no bit 8', function() return storeScreen:IsStealEnabled() end, false}"), "");
    Store().m_pStore->SetHeader(store_file::kFlags, kTavernFlags);
    m_thief->m_objectSpecifier.m_class = 2;
    EXPECT_EQ(Check("{'fighter', function() return storeScreen:IsStealEnabled() end, false}"), "");
    m_thief->m_objectSpecifier.m_class = 4;
    m_thief->m_ownerPlayerId = 2;
    OpenSession(true, 1, 2);
    EXPECT_EQ(Check("{'another player', function() return storeScreen:IsStealEnabled() end, false}"), "");
    Network().m_bSessionActive = 0;

    // A button whose panel has no menu: no tooltip, sequence 0, though it shows.
    Store().m_anPanelIds[0] = 3;
    EXPECT_EQ(Check(R"(
      {'panel 3 tooltip', function() return storeScreen:GetPanelButtonToolTip(0) end, -1},
      {'panel 3 sequence', function() return storeScreen:GetPanelButtonSequence(0) end, 0},
      {'panel 3 menu', function() return storeScreen:GetMenuName(storeScreen:GetPanelButtonPanelId(0)) end, nil},
    )"),
              "");

    // Without a store resource name the buttons answer as buttons without a panel.
    Store().CloseStore();
    EXPECT_EQ(Check(R"(
      {'closed panel', function() return storeScreen:GetPanelButtonPanelId(0) end, -1},
      {'closed sequence', function() return storeScreen:GetPanelButtonSequence(0) end, 0},
      {'closed tooltip', function() return storeScreen:GetPanelButtonToolTip(0) end, -1},
    )"),
              "");
}

// Marking: the counts held at the maximum compared unsigned, the value following the count held,
// unmarking back to one at the unit price, indexes outside the list, one healing spell at most.
TEST_F(StoreTest, MarkingAndCounts) {
    EXPECT_EQ(Check(R"(
      {'listed', function() storeScreen:UpdateBuySellPanel() return #store.storeItems end, 3},
      {'edge price', function() return store.storeItems[2].value end, 40},
      {'edge max', function() return store.storeItems[2].maxCount end, 3},
      {'tonic label plain', function() return store.storeItems[1].label:find('%(') end, nil},
      {'mark edge', function() storeScreen:SelectStoreItem(1, true) return storeScreen:GetStoreCost() end, 40},
      {'edge above max', function() storeScreen:SetStoreItemCount(1, 7) return store.storeItems[2].amountSelected end, 3},
      {'edge negative', function() storeScreen:SetStoreItemCount(1, -1) return store.storeItems[2].amountSelected end, 3},
      {'held value priced', function() storeScreen:SelectStoreItem(1, true) return storeScreen:GetStoreCost() end, 120},
      {'unmark resets', function() storeScreen:SelectStoreItem(1, false) storeScreen:SelectStoreItem(1, true) return storeScreen:GetStoreCost() end, 40},
      {'outside list', function() storeScreen:SelectStoreItem(9, true) storeScreen:SetStoreItemCount(-2, 2) return storeScreen:GetStoreCost() end, 40},
      {'outside still refreshes', function() store.storeItems = nil storeScreen:SelectStoreItem(9, true) return #store.storeItems end, 3},
    )"),
              "");
    const CScreenStore::SEntry& edge = Store().m_storeItems[1];
    EXPECT_EQ(edge.m_nCount, 1);
    Store().SetStoreItemCount(1, 5);
    EXPECT_EQ(Store().m_storeItems[1].m_nCount, 3);
    EXPECT_EQ(Store().m_storeItems[1].m_nTotal, 120);

    // Two cures: marking the second after the first keeps one; unmarking leaves none.
    EXPECT_EQ(Check(R"(
      {'one spell', function() storeScreen:UpdateBuySpellPanel() storeScreen:SelectSpellItem(0, true) storeScreen:SelectSpellItem(1, true) return storeScreen:GetSpellCost() end, 40},
      {'first unmarked', function() return store.healingSpells[1].highlight end, 0},
      {'none marked', function() storeScreen:SelectSpellItem(1, false) return storeScreen:IsBuySpellButtonClickable() end, false},
      {'no spell cost', function() return storeScreen:GetSpellCost() end, 0},
    )"),
              "");
}

// Two marked wares with counts buy for the store total; gold below it pops the refusal up and buys
// nothing.
TEST_F(StoreTest, BuyingChargesTheStoreTotalOrRefuses) {
    EXPECT_EQ(Check(R"(
      {'tonic', function() storeScreen:UpdateBuySellPanel() storeScreen:SelectStoreItem(0, true) storeScreen:SetStoreItemCount(0, 2) return storeScreen:GetStoreCost() end, 20},
      {'edge', function() storeScreen:SelectStoreItem(1, true) storeScreen:SetStoreItemCount(1, 2) storeScreen:SelectStoreItem(1, true) return storeScreen:GetStoreCost() end, 100},
      {'fits', function() return storeScreen:IsBuyItemButtonClickable() end, true},
    )"),
              "");
    // The panel's refresh after a count prices the counts held.
    const uint32_t total = Store().m_nStoreTotal;
    EXPECT_EQ(total, 100u);

    Game().m_nPartyGold = int32_t(total) - 1;
    EXPECT_EQ(Check("{'refused', function() storeScreen:OnBuyItemButtonClick() return table.concat(popups, ',') end, '15729507'}"), "");
    EXPECT_EQ(Game().m_nPartyGold, int32_t(total) - 1);
    EXPECT_EQ(BackpackCount("EDGE01"), 0);
    EXPECT_EQ(BackpackCount("TONIC01"), 0);

    Game().m_nPartyGold = 150;
    EXPECT_EQ(Check("{'bought', function() storeScreen:OnBuyItemButtonClick() return storeScreen:GetStoreCost() end, 0}"), "");
    EXPECT_EQ(Game().m_nPartyGold, 150 - int32_t(total));
    EXPECT_EQ(BackpackCount("EDGE01"), 2);
    EXPECT_EQ(BackpackCount("TONIC01"), 2);
    EXPECT_EQ(Store().m_pStore->GetStockCount(1), 1u);
}

// Selling a marked good pays the store's buying price and puts the good into the store; a stolen
// good in a store that does not take stolen goods pops the refusal up and stays with its owner.
TEST_F(StoreTest, SellingPaysAndAStolenGoodIsRefused) {
    const CRuleBook& rules = Game().GetRuleBook();
    const int first = rules.GetItemSlot(12, 0), second = rules.GetItemSlot(12, 1);
    m_thief->m_inventory[first] = std::make_unique<CItemInstance>();
    m_thief->m_inventory[first]->ConstructFromRecord(CResourceName("EDGE01"), 1, 0, 0, 0, CItemInstance::kIdentified);
    m_thief->m_inventory[second] = std::make_unique<CItemInstance>();
    m_thief->m_inventory[second]->ConstructFromRecord(CResourceName("TONIC01"), 1, 0, 0, 0,
                                                      CItemInstance::kIdentified | 0x4);
    EXPECT_EQ(Check(R"(
      {'goods', function() storeScreen:UpdateBuySellPanel() return #store.groupItems end, 2},
      {'edge offered', function() storeScreen:SelectGroupItem(0, true) return storeScreen:GetGroupCost() == store.groupItems[1].value end, true},
      {'sellable', function() return storeScreen:IsSellItemButtonClickable() end, true},
    )"),
              "");
    const uint32_t offered = Store().m_nGroupTotal;
    ASSERT_GT(offered, 0u);
    const uint32_t edges = Store().m_pStore->GetStockCount(1);
    Store().OnSellItemButtonClick();
    EXPECT_EQ(Game().m_nPartyGold, 100 + int32_t(offered));
    EXPECT_EQ(BackpackCount("EDGE01"), 0);
    EXPECT_EQ(Store().m_pStore->GetStockCount(1), edges + 1);

    EXPECT_EQ(Check(R"(
      {'stolen refused', function() storeScreen:SelectGroupItem(0, true) storeScreen:OnSellItemButtonClick() return table.concat(popups, ',') end, '15729537'},
    )"),
              "");
    EXPECT_EQ(BackpackCount("TONIC01"), 1);
    EXPECT_EQ(Game().m_nPartyGold, 100 + int32_t(offered));
}

// Pick pockets 60 against a steal failure of 25 takes the marked ware on rolls 1-35 of the seeded
// generator, stolen-marked and without gold; a failure of 100 always catches the thief, who alerts
// the proprietor, silences it, and leaves a store that serves nobody on the next visit either.
TEST_F(StoreTest, TheftRollsAgainstTheChanceAndAFailureClosesTheStore) {
    // The seed whose first roll of the thief's d100 is the given one.
    const auto seedFor = [](int roll) {
        for (uint32_t seed = 1; seed < 100000; ++seed) {
            EngineSeed(seed);
            if (EngineRand() % 100 + 1 == roll) return seed;
        }
        return 0u;
    };
    const auto steal = [&](int roll, uint32_t failure) {
        Store().m_pStore->SetHeader(store_file::kCapacityWord, failure);
        Store().UpdateBuySellPanel();
        Store().SelectStoreItem(1, true);
        EXPECT_TRUE(Store().IsStealItemButtonClickable()) << roll;
        EngineSeed(seedFor(roll));
        Store().OnStealItemButtonClick();
    };
    ASSERT_TRUE(m_thief->GetActiveStats().SetStat(29, 60));
    for (int roll : {1, 35}) {
        const int before = BackpackCount("EDGE01");
        const uint32_t stock = Store().m_pStore->GetStockCount(1);
        steal(roll, 25);
        ASSERT_TRUE(Store().IsOpen()) << "roll " << roll;
        EXPECT_EQ(BackpackCount("EDGE01"), before + 1) << "roll " << roll;
        EXPECT_EQ(Store().m_pStore->GetStockCount(1), stock - 1) << "roll " << roll;
    }
    EXPECT_EQ(Game().m_nPartyGold, 100);
    const CItemInstance* loot = m_thief->GetItemInSlot(Game().GetRuleBook().GetItemSlot(12, 0));
    ASSERT_NE(loot, nullptr);
    EXPECT_NE(loot->m_dwFlags & 0x4, 0u);

    steal(36, 25);
    EXPECT_FALSE(Store().IsOpen());
    EXPECT_EQ(BackpackCount("EDGE01"), 2);
    EXPECT_EQ(m_keeper->m_bTalkable, 0);
    // The next visit re-reads the written store: its flags word is 0 and only the drinks and the rooms,
    // which the flags word does not hold, remain.
    Store().SetStore(CResourceName("TAVERN99"), m_keeper->m_id, m_thief->m_id);
    ASSERT_NE(Store().m_pStore, nullptr);
    EXPECT_EQ(Store().m_pStore->GetFlags(), 0u);
    EXPECT_EQ(Check("{'drinks and rooms', function() return table.concat(storeChooserButtons, ',') end, 'buydrinks,rentroom'}"), "");

    // A steal failure of 100 catches the thief even on a roll of 1.
    Store().m_pStore->SetHeader(store_file::kFlags, kTavernFlags);
    steal(1, 100);
    EXPECT_FALSE(Store().IsOpen());
    EXPECT_EQ(BackpackCount("EDGE01"), 2);
}

// The services' tables of ours: reputation 10's requirement is 50 (and a reaction of one shown point), 11's is
// 0; constitution 10 drinks 4 at a time up to 20; raising at level 1 costs 333.
class StoreServicesTest : public StoreTest {
protected:
    void InstallFiles() override {
        StoreTest::InstallFiles();
        std::string reputati = "2DA V1.0\n0\n C0 C1 C2 C3 C4 C5 C6 C7 C8\n";
        for (int row = 1; row <= 20; ++row)
            reputati += std::to_string(row) + " 0 0 0 0 10 0 0 0 " + (row == 10 ? "50" : "0") + "\n";
        Install("override/Reputati.2da", reputati);
        Install("override/IntoxCON.2da", IntoxicationTable());
        Install("override/RaisDead.2da", "2DA V1.0\n0\n COST\n1 333\n2 400\n");
        // A temple whose two raising cures the character's level prices.
        CStoreFileContents raising = MakeStore(3, 100, 50, 10, 20, 0x20);
        raising.m_cures = {{CResourceName("SPPR504"), 1}, {CResourceName("SPPR712"), 1}};
        const std::vector<uint8_t> temple = WriteStoreFile(raising);
        Install("override/TEMPLE99.sto", std::string(temple.begin(), temple.end()));
        // A curse removal whose first effect is a spell protection by SPLPROT row 0.
        SSpellFile cure;
        cure.m_header.m_nSpellType = 2;
        cure.m_header.m_nLevel = 3;
        cure.m_abilities = {CSpellAbility()};
        CEffectBlock protection;
        InitEffectRecord(protection, 324);
        cure.m_abilityEffects = {{protection}};
        const std::vector<uint8_t> spell = WriteSpellFile(cure);
        Install("override/SPPR307.spl", std::string(spell.begin(), spell.end()));
    }
    void SetUp() override {
        StoreTest::SetUp();
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabReputati.Load("Reputati");
        rules.m_tabIntoxCON.Load("IntoxCON");
        rules.m_tabRaisDead.Load("RaisDead");
    }
    std::string Popups() {
        luaL_dostring(L, "local t = table.concat(popups, ',') popups = {} return t");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    std::string StoreText(const char* field) {
        lua_getglobal(L, "store");
        lua_getfield(L, -1, field);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        return text;
    }
};

TEST_F(StoreServicesTest, ServicesChargeOnceOrRefuse) {
    CRuleBook& rules = Game().GetRuleBook();
    // Identifying: two marked items at 100 each against 150 gold, then with the gold.
    Store().m_pStore->SetHeader(store_file::kIdentifyPrice, 100);
    Store().m_pStore->SetHeader(store_file::kFlags, Store().m_pStore->GetFlags() | 0x80);
    for (int i = 0; i < 2; ++i) {
        auto& slot = m_thief->m_inventory[rules.GetItemSlot(12, i)];
        slot = std::make_unique<CItemInstance>();
        slot->ConstructFromRecord(CResourceName(i == 0 ? "EDGE01" : "TONIC01"), 1, 0, 0, 0, 0);
        slot->m_dwFlags &= ~CItemInstance::kIdentified;  // no lore is needed, so the record marks it
    }
    Game().m_nPartyGold = 150;
    Store().UpdateIdentifyPanel();
    ASSERT_EQ(Store().m_identifyItems.size(), 2u);
    Store().SelectIdentifyItem(0, true);
    Store().SelectIdentifyItem(1, true);
    Store().OnIdentifyItemButtonClick();
    EXPECT_EQ(Popups(), "15729506");
    EXPECT_EQ(Game().m_nPartyGold, 150);
    EXPECT_FALSE(m_thief->GetItemInSlot(rules.GetItemSlot(12, 0))->IsIdentified());
    Game().m_nPartyGold = 250;
    Store().OnIdentifyItemButtonClick();
    EXPECT_EQ(Game().m_nPartyGold, 50);
    EXPECT_TRUE(m_thief->GetItemInSlot(rules.GetItemSlot(12, 1))->IsIdentified());
    const std::string separator = "\n-----------------------------------\n";
    const std::string once = StoreText("identifyText");
    size_t separators = 0;
    for (size_t at = once.find(separator); at != std::string::npos; at = once.find(separator, at + 1)) ++separators;
    EXPECT_EQ(separators, 2u);

    // Cures: one mark at a time; the raise after a raise-dead cost of 333 at 499; mode 3's wounds.
    m_thief->SetStoredMaxHitPoints(20);
    struct SUseful {
        int mode;
        const char* spell;
        int16_t hitPoints;
        bool dead;
        bool useful;
    };
    for (const SUseful& c : {SUseful{3, "SPPR202", 12, false, false}, SUseful{3, "SPPR202", 11, false, true},
                             SUseful{3, "SPPR202", 1, true, false}, SUseful{3, "SPPR502", 20, false, false},
                             SUseful{3, "SPPR502", 0, true, true}, SUseful{3, "SPPR102", 20, false, false},
                             SUseful{0, "SPPR712", 0, true, true}, SUseful{0, "SPPR401", 12, false, false},
                             SUseful{0, "SPPR401", 11, false, true}, SUseful{0, "SPPR103", 20, false, false}}) {
        g_nEngineMode = c.mode;
        m_thief->m_storedStats.m_nHitPoints = c.hitPoints;
        m_thief->m_storedStats.m_nStateFlags = c.dead ? 0x800 : 0;
        EXPECT_EQ(Store().IsSpellUseful(0, CResourceName(c.spell)), c.useful) << c.mode << " " << c.spell << " " << c.hitPoints;
    }
    g_nEngineMode = 0;
    Store().UpdateBuySpellPanel();
    ASSERT_EQ(Store().m_spellItems.size(), 2u);
    Store().SelectSpellItem(0, true);
    Store().SelectSpellItem(1, true);
    EXPECT_EQ(Store().m_spellItems[0].m_bSelected + Store().m_spellItems[1].m_bSelected, 1);
    EXPECT_EQ(Store().m_nSpellTotal, 40u);
    Store().m_pStore->SetHeader(store_file::kFlags, Store().m_pStore->GetFlags() | 0x20);
    Store().SetStore(CResourceName("TEMPLE99"), m_keeper->m_id, m_thief->m_id);
    m_thief->GetActiveStats().m_nLevel1 = 1;
    Store().UpdateBuySpellPanel();
    ASSERT_EQ(Store().m_spellItems.size(), 2u);
    EXPECT_EQ(Store().m_spellItems[0].m_nTotal, 333);
    EXPECT_EQ(Store().m_spellItems[1].m_nTotal, 499);
    Store().SetStore(CResourceName("TAVERN99"), m_keeper->m_id, m_thief->m_id);

    // Donations at reputation 10: below the requirement, at it (a reaction), and at 11 (no
    // requirement, so no reaction however much is given).
    Game().m_nPartyGold = 500;
    for (const auto& [amount, reputationAfter] : {std::pair{49, 100}, std::pair{50, 110}, std::pair{60, 110}}) {
        UISetScriptText("storeDonateAmountEdit", std::to_string(amount).c_str());
        const int32_t gold = Game().m_nPartyGold;
        Store().OnDonateButtonClick();
        EXPECT_EQ(Game().m_nPartyGold, gold - amount) << amount;
        EXPECT_EQ(Game().m_nReputation, reputationAfter) << amount;
    }

    // Drinks up to the intoxication limit: at the limit the text grows and nothing is charged.
    m_thief->m_storedStats.m_nCON = 10;
    m_thief->m_storedStats.m_nIntoxication = 16;
    const int32_t gold = Game().m_nPartyGold;
    Store().OnBuyDrinkButtonClick(0);
    EXPECT_EQ(m_thief->m_storedStats.m_nIntoxication, 20);
    EXPECT_EQ(Game().m_nPartyGold, gold - 3);
    const std::string before = StoreText("drinkText");
    Store().OnBuyDrinkButtonClick(0);
    EXPECT_EQ(m_thief->m_storedStats.m_nIntoxication, 20);
    EXPECT_EQ(Game().m_nPartyGold, gold - 3);
    EXPECT_EQ(StoreText("drinkText"), before + FetchString(CScreenStore::kTextTooDrunk).c_str() + "\n\n");

    // A room of kind 3 in mode 3: one rest period of 36,000 ticks reports HOUR 8 and HP 30.
    // The party wakes in the store.
    g_nEngineMode = 3;
    g_pVastelHollin->SelectEngine(&Store());
    const uint32_t clock = Game().GetGameTime();
    Store().m_nRoomType = 3;
    Store().RestParty();
    // The rest at an inn keeps the store screen, so no stop of the world costs the clock a tick.
    EXPECT_EQ(Game().GetGameTime() - clock, 36000u);
    EXPECT_EQ(Store().m_nRoomType, 0);
    EXPECT_EQ(g_pVastelHollin->GetActiveEngine(), &Store());
    CTextMap& tokens = g_pVastelHollin->GetStringTable().GetTokens();
    EXPECT_STREQ(tokens.GetOrAdd(CTextString("HOUR")).c_str(), "8");
    EXPECT_STREQ(tokens.GetOrAdd(CTextString("HP")).c_str(), "30");
    EXPECT_EQ(StoreText("roomText"), FetchString(CScreenStore::kTextRested).c_str());
    g_nEngineMode = 0;
}

// Outside mode 3 a character the curse removal's first effect protects is not offered it, cursed
// or not; mode 3 asks only whether the character is cursed.
TEST_F(StoreServicesTest, TheCurseRemovalAsksTheSpellProtectionFirstOutsideModeThree) {
    CRuleBook& rules = Game().GetRuleBook();
    struct {
        const char* what;
        int mode;
        int32_t protectionStat;  // SPLPROT row 0: 257 holds for all but the caster, 256 only for it
        bool cursed, useful;
    } const cases[] = {
        {"protected and cursed", 0, 257, true, false},
        {"not protected and cursed", 0, 256, true, true},
        {"not protected, no curse", 0, 256, false, false},
        {"mode 3 does not ask the protection", 3, 257, true, true},
        {"mode 3 without a curse", 3, 257, false, false},
    };
    for (const auto& c : cases) {
        g_nEngineMode = c.mode;
        rules.m_tabSPLPROT.ParseText(("2DA V1.0\n0\n STAT VALUE RELATION\n0 " + std::to_string(c.protectionStat) +
                                      " 0 0\n")
                                         .c_str());
        m_thief->m_timedEffects.DeleteAll();
        if (c.cursed) m_thief->m_timedEffects.AddTail(EffectOf(283));  // a curse
        EXPECT_EQ(Store().IsSpellUseful(0, CResourceName("SPPR307")), c.useful) << c.what;
    }
    g_nEngineMode = 0;
}

// In mode 3 a critical item (ITM flag bit 0) is offered for sale like any other; elsewhere only
// a store with flag bit 15 takes it.
TEST_F(StoreTest, ACriticalItemSellsInModeThreeOrToAStoreThatTakesThem) {
    const int first = Game().GetRuleBook().GetItemSlot(12, 0);
    m_thief->m_inventory[first] = std::make_unique<CItemInstance>();
    m_thief->m_inventory[first]->ConstructFromRecord(CResourceName("CRUCIAL1"), 1, 0, 0, 0, CItemInstance::kIdentified);
    const uint32_t flags = Store().m_pStore->GetFlags();
    struct {
        const char* what;
        int mode;
        uint32_t extraFlags;
        bool valid;
    } const cases[] = {
        {"mode 3", 3, 0, true},
        {"mode 1", 1, 0, false},
        {"mode 1, a store that takes critical items", 1, 0x8000, true},
    };
    for (const auto& c : cases) {
        g_nEngineMode = c.mode;
        Store().m_pStore->SetHeader(store_file::kFlags, flags | c.extraFlags);
        Store().RebuildGroupItems();
        ASSERT_EQ(Store().m_groupItems.size(), 1u) << c.what;
        EXPECT_EQ(Store().m_groupItems[0].m_bValid, c.valid ? 1 : 0) << c.what;
    }
    g_nEngineMode = 0;
}

// In a session the host's visit holds a use of the store in its cache, and a ware bought there
// counts the cached copy down too, so that the next visitor loads what is left; closing lets the
// use go.
TEST_F(StoreTest, TheHostsCachedCopyFollowsAPurchase) {
    Store().CloseStore();
    OpenSession(true);
    Store().SetStore(CResourceName("TAVERN99"), m_keeper->m_id, m_thief->m_id);
    CShop* cached = Game().FindCachedStore(CResourceName("TAVERN99"));
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(cached, Store().m_pStore.get());
    const uint32_t before = cached->GetStockCount(1);
    Store().UpdateBuySellPanel();
    Store().SelectStoreItem(1, true);
    Store().OnBuyItemButtonClick();
    EXPECT_EQ(BackpackCount("EDGE01"), 1);
    EXPECT_EQ(Store().m_pStore->GetStockCount(1), before - 1);
    EXPECT_EQ(cached->GetStockCount(1), before - 1);
    m_app->GetMessageRouter().DeleteQueuedMessages();
    Store().CloseStore();
    EXPECT_EQ(Game().FindCachedStore(CResourceName("TAVERN99")), nullptr);
}

// Closing the visit writes the store back in the newer version, with what was bought counted
// down, as an independent reader of store files sees it.
TEST_F(StoreTest, ClosingWritesTheStoreBackWithTheBoughtStockCountedDown) {
    Store().UpdateBuySellPanel();
    Store().SelectStoreItem(1, true);
    Store().SetStoreItemCount(1, 2);
    Store().OnBuyItemButtonClick();
    ASSERT_EQ(BackpackCount("EDGE01"), 2);
    Store().CloseStore();
    CResource* resource = dimmFindResource(CResourceName("TAVERN99"), 1014, false);
    ASSERT_NE(resource, nullptr);
    const uint8_t* data = dimmLoadRaw(resource);
    ASSERT_NE(data, nullptr);
    test::TempDir dir;
    const std::string file = dir / "TAVERN99.sto";
    ASSERT_TRUE(test::WriteFile(file, std::string(data, data + resource->m_nSize)));
    const std::string command = "python3 " + test::SourceDir() + "/tests/rules/read_store_stock.py " + file;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, pipe)) out += line;
        EXPECT_EQ(pclose(pipe), 0) << out;
    }
    EXPECT_EQ(out, "STOR V1.1\nTONIC01 1\nEDGE01 1\nSHAFT01 5\n");
}

// Availability conditions: a ware whose condition holds for the customer is listed before the
// wares without one; a ware whose condition fails, or does not compile, is not listed.
class StoreConditionTest : public StoreTest {
protected:
    void InstallFiles() override {
        StoreTest::InstallFiles();
        const CStringTableSource strings[] = {{""}, {"True()"}, {"False()"}, {"NoSuchTrigger("}, {"Word is the ford is low."}};
        const std::vector<uint8_t> tlk = WriteStringTable(strings);
        Install("dialog.tlk", std::string(tlk.begin(), tlk.end()));
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4020 False()\n0x4023 True()\n");
        CStoreFileContents store = MakeStore(0, 100, 50, 10, 20, 0x3);
        const auto ware = [](const char* name, int32_t condition) {
            CStoreStockEntry e;
            e.m_name = CResourceName(name);
            e.m_nCount = 2;
            e.m_nUsage[0] = 1;
            e.m_dwFlags = 1;
            e.m_nSaleText = condition;
            return e;
        };
        store.m_stock = {ware("TONIC01", -1), ware("EDGE01", 2), ware("SHAFT01", 1), ware("TONIC01", 3), ware("EDGE01", 0)};
        // A drink that always brings the tavern's one rumour.
        store.m_drinks = {{CResourceName(""), 1, 2, 100}};
        const char rumours[8] = {'R', 'U', 'M', 'R', '9', '9', 0, 0};
        std::memcpy(store.m_header + (store_file::kTavernRumours - store_file::kHeaderBlockStart), rumours, sizeof rumours);
        CDialogueBuilder rumour;
        rumour.StateTrigger("True()");
        rumour.State(4, 0);
        const std::vector<uint8_t> dialogue = rumour.Write();
        Install("override/RUMR99.dlg", std::string(dialogue.begin(), dialogue.end()));
        Install("override/IntoxCON.2da", IntoxicationTable());
        const std::vector<uint8_t> bytes = WriteStoreFile(store);
        Install("override/GATED99.sto", std::string(bytes.begin(), bytes.end()));
    }
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        Game().GetRuleBook().m_tabIntoxCON.Load("IntoxCON");
    }
};

TEST_F(StoreConditionTest, HoldingWaresFirstAndFailingOnesDropped) {
    ASSERT_STREQ(FetchString(1).c_str(), "True()");
    Store().SetStore(CResourceName("GATED99"), m_keeper->m_id, m_thief->m_id);
    ASSERT_EQ(Store().m_pStore->GetStockEntry(1)->m_nSaleText, 2);
    Store().RebuildStoreItems();
    std::vector<std::pair<std::string, int>> listed;
    for (const CScreenStore::SEntry& e : Store().m_storeItems)
        listed.emplace_back(std::string(e.m_pItem->GetResRef().GetText()), e.m_nIndex);
    // An empty condition text counts as none.
    const std::vector<std::pair<std::string, int>> expected = {{"SHAFT01", 2}, {"TONIC01", 0}, {"EDGE01", 4}};
    EXPECT_EQ(listed, expected);

    // The drink's rumour follows it in the drinks' text.
    Store().OnBuyDrinkButtonClick(0);
    lua_getglobal(L, "store");
    lua_getfield(L, -1, "drinkText");
    EXPECT_STREQ(lua_tostring(L, -1), "Word is the ford is low.\n\n");
    lua_pop(L, 2);
}

}  // namespace test

namespace store_bag_test {

// A bag of the customer's (a container item whose own store has room for two units) opened on the
// buy/sell panel: its contents take the goods' place, a purchase goes into it until it is full,
// and closing it brings the goods back and writes the bag's store back with what went in.
class StoreBagTest : public test::StoreTest {
protected:
    void InstallFiles() override {
        StoreTest::InstallFiles();
        WriteItem("BAG01", 36, 15, 1);
        CStoreFileContents bag = MakeStore(5, 100, 100, 0, 0, 0x3);
        CStoreStockEntry kept;
        kept.m_name = CResourceName("TONIC01");
        kept.m_nCount = 1;
        kept.m_nUsage[0] = 1;
        kept.m_dwFlags = 1;
        bag.m_stock = {kept};
        bag.SetHeaderU32(store_file::kCapacityWord, 2u << 16);
        bag.m_purchased = {5, 9};
        const std::vector<uint8_t> bytes = WriteStoreFile(bag);
        Install("override/BAG01.sto", std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(StoreBagTest, TheBagTakesTheGoodsPlaceUntilItIsFullAndIsWrittenBackWhenClosed) {
    const CRuleBook& rules = Game().GetRuleBook();
    m_thief->m_inventory[rules.GetItemSlot(12, 0)] = std::make_unique<CItemInstance>();
    m_thief->m_inventory[rules.GetItemSlot(12, 0)]->ConstructFromRecord(CResourceName("BAG01"), 1, 0, 0, 0,
                                                                          CItemInstance::kIdentified);
    EXPECT_EQ(Check(R"(
      {'the bag among the goods', function() storeScreen:UpdateBuySellPanel() return store.groupItems[1].item.isBag .. store.groupItems[1].item.res end, '1BAG01'},
      {'no bag open', function() return storeScreen:IsCloseBagButtonClickable() end, false},
      {'opened', function() storeScreen:OpenBag(store.groupItems[1].item.res) return storeScreen:IsCloseBagButtonClickable() end, true},
      {'its contents as the goods', function() storeScreen:UpdateBuySellPanel() return #store.groupItems .. ' ' .. store.groupItems[1].numInStock end, '1 1'},
      {'one arrow fits', function() storeScreen:SelectStoreItem(2, true) return storeScreen:IsBuyItemButtonClickable() end, true},
      {'bought into it', function() storeScreen:OnBuyItemButtonClick() storeScreen:UpdateBuySellPanel() return #store.groupItems end, 2},
      {'full', function() storeScreen:SelectStoreItem(2, true) return storeScreen:IsBuyItemButtonClickable() end, false},
      {'closed', function() storeScreen:OnCloseBagButtonClick() return storeScreen:IsCloseBagButtonClickable() end, false},
      {'the goods again', function() return #store.groupItems .. store.groupItems[1].item.res end, '1BAG01'},
    )"),
              "");
    EXPECT_EQ(BackpackCount("SHAFT01"), 0) << "the arrow went to the customer instead of the bag";
    EXPECT_EQ(Store().m_pStore->GetStockCount(2), 4u);
    CShop written;
    written.LoadFromResource(CResourceName("BAG01"));
    EXPECT_EQ(written.GetStockEntryCount(), 2);
    EXPECT_GE(written.FindItemIndex(CResourceName("SHAFT01"), false, false), 0) << "the bag was not written back";
}

}  // namespace store_bag_test
