// The inventory screen over a real game, world screen and script state: the slot numbering, where
// a held item goes, which slots exist, the Use button and the learn popup, the ground pages, the
// reach of a held item, the move sounds and the pause on entry.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "creature/casting/creature_spells.h"
#include "creature/drawing/character_table_entries.h"
#include "creature/state/color_choices.h"
#include "rules/creature_stats.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_store.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "messages/world/message_container.h"
#include "screens/panels/screen_character.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"
#include "screens/world_fixture.h"
#include "core/types/random.h"
#include "writers/sound_writer.h"
#include "support/wave_capture.h"
#include "support/temp_dir.h"
#include "media/sound/sound_mixer.h"

namespace test {

namespace {

// The sample's slot table with every group the screen names: screen slots (ALTINDEX) are the item
// slots up to the backpack; the ground has no item slots; the companions' groups sit at 50-57.
constexpr const char* kSlotTable =
    "2DA V1.0\n-1\n"
    "            GROUP SLOT LENGTH ALTINDEX KEY\n"
    "HEAD        6     0    1      0        0\n"
    "BODY        1     1    1      1        1\n"
    "BELT        2     2    1      2        2\n"
    "RINGS       7     3    2      3        3\n"
    "AMULET      0     5    1      5        5\n"
    "CLOAK       4     6    1      6        6\n"
    "BOOTS       3     7    1      7        7\n"
    "GLOVES      5     8    1      8        8\n"
    "OTHER_HAND  8     9    1      9        9\n"
    "WEAPONS     14    10   4      10       10\n"
    "QUIVERS     10    14   3      14       14\n"
    "QUICK_ITEMS 11    17   3      17       17\n"
    "BACKPACK    12    20   16     20       20\n"
    "OVERRIDE    13    36   1      36       36\n"
    "FISTS       9     37   1      37       -1\n"
    "HAND        15    38   1      50       38\n"
    "EARRIGHT    16    39   1      51       39\n"
    "TATTOO      18    40   3      52       40\n"
    "WRIST       19    43   1      55       43\n"
    "EARLEFT     20    44   1      56       44\n"
    "CHEST       21    45   1      57       45\n"
    "GROUND      22    -1   4      40       -1\n";
constexpr int kFirstWeapon = 10, kFistSlot = 37, kPack = 20, kGroundSlot = 40;

// Type 61 names its own sounds; type 62's "0" falls back to the built-in ones; type 60 goes to the
// backpack by its slot column.
constexpr const char* kItemTypes =
    "2DA V1.0\n-1\n"
    "     DROPSOUND TAKESOUND SLOT\n"
    "60   *         *         12\n"
    "61   SOX_D     SOX_T     -1\n"
    "62   0         0         -1\n";

// Intelligence 1: wizard spells up to level 1, two per level.
constexpr const char* kIntMod = "2DA V1.0\n0\n   CHANCE MAXLEVEL MAXSPELLS\n0  0      0        0\n1  35     1        2\n";

constexpr uint16_t kLearnSpell = 147, kReadJournal = 319;

// The engine strings the tests read, each with a text of its own.
constexpr int32_t kNotices[] = {CScreenInventory::kTextPaused,       CScreenInventory::kTextItemReturned,
                                CScreenInventory::kTextPileLocked,   CScreenInventory::kTextPileTrapFound,
                                CScreenInventory::kTextPileTrapped,  CScreenInventory::kTextAlreadyKnown,
                                CScreenInventory::kTextKitForbids,   CScreenInventory::kTextLevelFull,
                                CScreenInventory::kTextLevelTooHigh, CScreenInventory::kTextLearned,
                                CScreenInventory::kTextLearnFailedUnknown, CScreenInventory::kTextJournalRead,
                                CScreenInventory::kTextOutOfReach, CScreenInventory::kTextBackpackFull,
                                // Forbidden wizard and priest casting.
                                0xF000CC, 0xF000A5};

std::string NoticeText(int32_t reference) {
    char text[16];
    snprintf(text, sizeof text, "N%06X", unsigned(reference));
    return text;
}

CEffectBlock Effect(uint16_t opcode, const char* resource = "") {
    CEffectBlock block;
    block.m_nOpcode = opcode;
    block.m_nTargetType = 1;
    block.m_resource = CResourceName(resource);
    return block;
}

}  // namespace

class InventoryTest : public WorldTest {
protected:
    void InstallFiles() override {
        Install("override/ITMSLOTS.2da", kSlotTable);
        Install("override/ITEMTYPE.2da", kItemTypes);
        Install("override/INTMOD.2da", kIntMod);
        Install("override/STYLBONU.2da",
                "2DA V1.0\n0\n DAMAGE_RIGHT DAMAGE_LEFT THAC0_RIGHT THAC0_LEFT AC_BASE AC_MISSILE SPEED CRITICALROLL\n"
                "SINGLEWEAPON-0 0 0 0 0 -1 0 0 1\n");
        Install("override/MxSplPrs.2da", "2DA V1.0\n0\n   1 2 3\n5  3 2 1\n");
        Install("override/HPCONBon.2da", "2DA V1.0\n0\n   WARRIOR OTHER MIN_ROLL\n16 2 1 1\n");
        Install("override/MxSplWIS.2da", "2DA V1.0\n0\n   1 2 3\n17 1 0 0\n18 2 1 0\n");
        Install("override/NUMWSLOT.2da", "2DA V1.0\n0\n        SLOTS\nMAGE    4\nFIGHTER 4\n");
        CItemAbility melee;
        melee.m_nType = 1;
        melee.m_nLocation = 1;
        WriteItem("EDGE01", 20, 1, 0, {melee});
        WriteItem("MISC07", 0, 50000);
        WriteItem("CROWN", 1, 1, 0x1);
        WriteItem("IBOW01", 15);
        WriteItem("SHAFT01", 5, 40);
        WriteItem("SHAFT02", 5, 40);
        // Arrows shot from a bow: a ranged ability whose launcher is the bow (kind 1).
        CItemAbility shot;
        shot.m_nType = 2;
        shot.m_nLocation = 1;
        shot.m_nLauncherRequired = 1;
        WriteItem("ARROW", 5, 40, 0, {shot});
        WriteItem("PLATE", 2);
        WriteItem("TONIC01", 9);
        WriteItem("gberry", 9);
        WriteItem("SATCHEL", 36);
        WriteItem("HORN", 38);
        WriteItem("CHAT", 9, 1, 0x800);
        WriteItem("SELF", 9, 1, 0x4000);
        WriteItem("TATT", 39);
        WriteItem("EAR", 74);
        WriteItem("HELM", 7);
        WriteItem("RING", 10);
        WriteItem("CHAIN", 40);
        WriteItem("BOXED", 60);
        WriteItem("SOCK", 61);
        WriteItem("SPUR", 62);
        WriteItem("AMUL", 1);
        WriteItem("FIST", 28);
        WriteItem("DIARY", 11, 1, 0, {{}, {}}, {{Effect(kReadJournal)}});
        for (const auto& [name, spell] : std::map<std::string, std::string>{
                 {"SCRDART", "SPWI101"}, {"SCRHIGH", "SPWI301"}, {"SCRBAN", "SPWI102"}}) {
            WriteItem(name.c_str(), 11, 1, 0, {{}, {}}, {{}, {Effect(kLearnSpell, spell.c_str())}});
        }
        WriteItem("WAND", 35, 1, 0, {{}}, {}, 3, 2);
        WriteSpell("SPWI101", 1, 0);
        WriteSpell("SPWI301", 3, 0);
        WriteSpell("SPWI102", 1, 0x40);
        std::vector<CStringTableSource> sources = {{"", "", 0, 0, false}};
        const int32_t last = CScreenInventory::kTextLevelTooHigh & 0xFFFF;
        std::vector<int32_t> remap(size_t(last + 1), 0);
        for (int32_t reference : kNotices) {
            remap[size_t(reference & 0xFFFF)] = int32_t(sources.size());
            sources.push_back({NoticeText(reference).c_str(), "", 0, 0, false});
        }
        // The drops' refusals 0xF00028 .. 0xF0004B.
        for (int32_t reference = 0xF00028; reference <= 0xF0004B; ++reference) {
            remap[size_t(reference & 0xFFFF)] = int32_t(sources.size());
            sources.push_back({NoticeText(reference).c_str(), "", 0, 0, false});
        }
        m_remap = remap;
        const std::vector<uint8_t> table = WriteStringTable(sources);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
    }
    void SetUp() override {
        WorldTest::SetUp();
        g_nEngineMode = 0;
        m_app->m_pEngineInventory = std::make_unique<CScreenInventory>();
        for (const char* name : {"INVENTORY", "POPUP_INFO"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
        rules.m_tabITEMTYPE.Load("ITEMTYPE");
        rules.m_tabINTMOD.Load("INTMOD");
        rules.m_tabNUMWSLOT.Load("NUMWSLOT");
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
        m_area = LoadedArea(0, "AR0100");
        m_member = Member(0, m_area);
        m_member->m_objectSpecifier.m_class = 1;
        m_member->SetStoredStat(38, 1);
        m_member->GetActiveStats().SetStat(38, 1);
        m_member->SetStoredHitPoints(10);
        Put(kFistSlot, "FIST");
        Game().m_worldTimer.m_bActive = 1;
    }
    void WriteItem(const char* name, uint16_t type, uint16_t maxStack = 1, uint32_t flags = 0,
                   std::vector<CItemAbility> abilities = {}, std::vector<std::vector<CEffectBlock>> effects = {},
                   uint16_t chargeDepletion = 0, uint16_t charges = 0) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_nMaxStack = maxStack;
        item.m_header.m_icon = CResourceName(std::string("I") + name);
        // Every item may be taken out of its slot (header flag 0x4).
        item.m_header.m_dwFlags = flags | 0x4;
        for (CItemAbility& ability : abilities) {
            if (ability.m_nType != 0) continue;
            ability.m_nType = 3;
            ability.m_nLocation = 3;
            ability.m_nTargetType = 5;
            ability.m_nChargeDepletion = chargeDepletion;
            ability.m_nCharges = charges;
        }
        item.m_abilities = std::move(abilities);
        item.m_abilityEffects = std::move(effects);
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    void WriteSpell(const char* name, uint32_t level, uint32_t exclusion) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = 1;
        spell.m_header.m_nLevel = level;
        spell.m_header.m_dwExclusion = exclusion;
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    static std::unique_ptr<CItemInstance> Make(const char* name, uint16_t count = 1,
                                               uint32_t flags = CItemInstance::kIdentified) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, 0, flags);
        return item;
    }
    CItemInstance* Put(int slot, const char* name, uint16_t count = 1, uint32_t flags = CItemInstance::kIdentified,
                       CGameSprite* who = nullptr) {
        CGameSprite* creature = who != nullptr ? who : m_member;
        creature->m_inventory[slot] = Make(name, count, flags);
        return creature->m_inventory[slot].get();
    }
    void Hold(const char* name, uint16_t count = 1, uint32_t flags = CItemInstance::kIdentified) {
        Inv().m_pTempItem = Make(name, count, flags);
    }
    void SetCompanion(int index) {
        const char* name = CDuskmantle::GetCompanionScriptName(index);
        m_member->m_scriptName = name != nullptr ? name : "";
    }
    CScreenInventory& Inv() { return *m_app->GetEngineInventory(); }
    std::string Notice() { return Eval("TEXT_inventoryError"); }

    CGameArea* m_area = nullptr;
    CGameSprite* m_member = nullptr;
    std::vector<int32_t> m_remap;
};

TEST_F(InventoryTest, SlotNamesFollowTheGroupsAndTheirFormats) {
    const std::vector<std::pair<int, const char*>> cases = {
        {10, "weapon0"}, {13, "weapon3"},  {14, "quiver0"},       {17, "personal0"},  {19, "personal2"},
        {1, "armor0"},   {0, "helmet0"},   {3, "ring0"},          {4, "ring1"},       {5, "amulet0"},
        {6, "cloak0"},   {7, "boots0"},    {8, "gauntlets0"},     {9, "shield0"},     {2, "belt0"},
        {20, "group0"},  {35, "group15"},  {50, "hand0"},         {51, "earringright0"}, {54, "tattoo2"},
        {55, "wrist0"},  {56, "earringleft0"}, {57, "chest0"},    {43, "ground3"},
        // The fist, the unused group and numbers outside every group have no name.
        {37, ""},        {36, ""},         {99, ""},              {-1, ""},
    };
    for (const auto& [slot, name] : cases) EXPECT_EQ(std::string(Inv().GetSlotName(slot).c_str()), name) << slot;
}

TEST_F(InventoryTest, TheFirstWeaponSlotStandsForTheFistUntilAWeaponIsHeld) {
    // No weapon: the first weapon entry addresses and shows the fist.
    EXPECT_EQ(Inv().GetSlotAltIndex(kFirstWeapon, false), kFistSlot);
    EXPECT_EQ(Inv().GetSlotAltIndex(kFirstWeapon, true), kFirstWeapon);
    ASSERT_NE(Inv().GetSlotItem(kFirstWeapon), nullptr);
    EXPECT_TRUE(Inv().GetSlotItem(kFirstWeapon)->GetResRef().EqualsText("FIST"));
    // A weapon in the third entry: the first entry addresses itself and shows that weapon.
    Put(12, "EDGE01");
    EXPECT_EQ(Inv().GetSlotAltIndex(kFirstWeapon, false), kFirstWeapon);
    EXPECT_TRUE(Inv().GetSlotItem(kFirstWeapon)->GetResRef().EqualsText("EDGE01"));
    EXPECT_EQ(Inv().GetSlotItem(11), nullptr);
    // Other slots map straight through; the ground and unknown numbers have no item slot.
    EXPECT_EQ(Inv().GetSlotAltIndex(kPack + 3, false), kPack + 3);
    EXPECT_EQ(Inv().GetSlotAltIndex(51, false), 39);
    EXPECT_EQ(Inv().GetSlotAltIndex(kGroundSlot, false), -1);
    EXPECT_EQ(Inv().GetSlotAltIndex(99, false), -1);
}

TEST_F(InventoryTest, TheHeldItemsTargetSlotByTypeAndCompanion) {
    EXPECT_EQ(Inv().GetTargetSlotForItem(), 0) << "nothing held";
    struct SCase {
        const char* held;
        int mode;
        int companion;
        std::vector<std::pair<int, const char*>> filled;  // item slots
        int target;
    };
    const std::vector<SCase> cases = {
        {"PLATE", 0, -1, {}, 1},
        {"PLATE", 0, -1, {{1, "PLATE"}}, 1},  // a filled group offers its last entry
        {"AMUL", 0, -1, {}, 5},
        {"RING", 0, -1, {{3, "RING"}}, 4},
        {"RING", 0, -1, {{3, "RING"}, {4, "RING"}}, 4},  // all filled: the last entry
        {"EDGE01", 0, -1, {{10, "EDGE01"}}, 11},
        {"TONIC01", 0, -1, {}, 17},
        {"HELM", 0, -1, {}, 0},
        {"BOXED", 0, -1, {}, kPack},
        {"SHAFT01", 0, -1, {{14, "SHAFT02"}}, 15},
        // The quiver's last entry: the highest entry that takes the held arrows.
        {"SHAFT01", 0, -1, {{14, "SHAFT02"}, {15, "SHAFT01"}}, 16},
        {"SHAFT01", 0, -1, {{14, "SHAFT02"}, {15, "SHAFT01"}, {16, "SHAFT02"}}, 15},
        {"SHAFT01", 0, -1, {{14, "SHAFT02"}, {15, "SHAFT02"}, {16, "SHAFT02"}}, 16},
        {"TATT", 0, -1, {}, 52},
        // Tattoos full: the overflow goes to a free quick item.
        {"TATT", 0, -1, {{40, "TATT"}, {41, "TATT"}, {42, "TATT"}}, 17},
        {"CHAIN", 0, -1, {}, -1},
        {"EAR", 0, -1, {}, -1},
        {"HELM", 3, 5, {}, 56},
        {"HELM", 3, 4, {}, 0},
        {"CHAIN", 3, 4, {}, 56},
        {"CHAIN", 3, 1, {}, -1},
        {"EAR", 3, 0, {}, 51},
        {"EAR", 3, 0, {{39, "EAR"}}, 17},
    };
    for (const SCase& c : cases) {
        g_nEngineMode = c.mode;
        SetCompanion(c.companion);
        for (int slot = 0; slot < 46; ++slot)
            if (slot != kFistSlot) m_member->m_inventory[slot].reset();
        for (const auto& [slot, name] : c.filled) Put(slot, name);
        Hold(c.held);
        EXPECT_EQ(Inv().GetTargetSlotForItem(), c.target) << c.held << " mode " << c.mode << " companion " << c.companion;
    }
}

TEST_F(InventoryTest, CompanionsHaveTheirOwnJewelleryAndWeaponSlots) {
    g_nEngineMode = 3;
    // Screen slots of rings 3 and 4, hand 50, earrings 51 and 56, tattoos 52-54, wrist 55, chest 57.
    auto bits = [](std::initializer_list<int> slots) {
        uint32_t mask = 0;
        for (int slot : slots) mask |= 1u << (slot % 32);
        return mask;
    };
    const std::vector<std::pair<int, uint32_t>> cases = {
        {0, bits({52, 53, 54, 55, 3, 4, 57, 56, 50, 51})},
        {1, bits({52, 53, 54, 55, 3, 4, 57, 56, 50, 51})},
        {2, bits({3, 4, 50, 55, 57})},
        {3, bits({3, 4, 50, 55, 57, 51, 56})},
        {4, bits({56, 3, 4, 57})},
        {5, bits({56, 3, 4, 50, 55, 57})},
        {6, 0},
        {7, bits({52, 53, 54, 3, 4, 50, 55, 57})},
        {-1, 0xFFFFFFFFu},
    };
    for (const auto& [companion, mask] : cases) {
        SetCompanion(companion);
        EXPECT_EQ(Inv().GetCompanionSlotMask(), mask) << companion;
    }
    // The protagonist with the ringless animation loses the second ring.
    SetCompanion(0);
    m_member->SetStoredAnimationId(0xF051);
    EXPECT_EQ(Inv().GetCompanionSlotMask() & bits({4}), 0u);
    // A companion of index 6 has none of those slots; the backpack stays; weapon slots beyond the
    // class's count do not exist.
    SetCompanion(6);
    for (int slot : {3, 4, 50, 51, 52, 55, 56, 57}) EXPECT_FALSE(Inv().IsSlotAvailable(slot)) << slot;
    EXPECT_TRUE(Inv().IsSlotAvailable(kPack));
    EXPECT_TRUE(Inv().IsSlotAvailable(11));
    EXPECT_FALSE(Inv().IsSlotAvailable(12)) << "two quick weapons for this companion";
    g_nEngineMode = 0;
    EXPECT_TRUE(Inv().IsSlotAvailable(56)) << "outside mode 3 every jewellery slot exists";
}

TEST_F(InventoryTest, UseKindsOfItemsAsTheirSlotAllowsThem) {
    struct SCase {
        const char* item;
        int mode;
        uint32_t flags;
        int kind;
    };
    const std::vector<SCase> cases = {
        {"TONIC01", 0, 1, 0},  {"gberry", 0, 1, 2},   {"SATCHEL", 0, 1, 3}, {"HORN", 0, 1, 4},
        {"CHAT", 0, 1, 5},     {"SELF", 0, 1, 7},     {"SCRDART", 0, 1, 1}, {"DIARY", 0, 1, 6},
        {"DIARY", 3, 1, -1},   {"EDGE01", 0, 1, -1},
        // Unidentified items are not used; a recharging item without charges waits.
        {"TONIC01", 0, 0, -1}, {"WAND", 0, 1, -1},
        // The learn checks: a level above the member's reach, a spell its kit forbids.
        {"SCRHIGH", 0, 1, -1},
    };
    // The options were read in engine mode 3, where every scroll is offered by default.
    Game().m_options.m_bAllLearnSpellInfo = 0;
    for (const SCase& c : cases) {
        g_nEngineMode = c.mode;
        Put(kPack, c.item, 1, c.flags);
        m_member->m_inventory[kPack]->m_dwFlags = c.flags;
        if (std::string(c.item) == "WAND") m_member->m_inventory[kPack]->SetUsageCount(0, 0);
        EXPECT_EQ(Inv().GetItemUseKind(kPack), c.kind) << c.item << " mode " << c.mode;
    }
    g_nEngineMode = 0;
    m_member->SetKit(0x40);
    Put(kPack, "SCRBAN");
    EXPECT_EQ(Inv().GetItemUseKind(kPack), -1) << "the kit forbids the spell";
    Game().m_options.m_bAllLearnSpellInfo = 1;
    EXPECT_EQ(Inv().GetItemUseKind(kPack), 1) << "the option offers every scroll";
    // Not a mage: no learning; the ground never uses items; no item no kind.
    m_member->m_objectSpecifier.m_class = 2;
    EXPECT_EQ(Inv().GetItemUseKind(kPack), -1);
    EXPECT_FALSE(Inv().CanUseItemInSlot(kGroundSlot, 0));
    EXPECT_EQ(Inv().GetItemUseKind(kPack + 1), -1);
}

TEST_F(InventoryTest, LearningRefusalsKeepTheScrollAndShowThePopupAFrameLater) {
    auto known = std::make_unique<CCreatureSpell>();
    known->m_resRef = CResourceName("SPWI101");
    known->m_kind = 1;
    struct SCase {
        const char* scroll;
        uint32_t kit;
        bool knowsDart;
        int32_t popup;
    };
    const std::vector<SCase> cases = {
        {"SCRDART", 0, true, CScreenInventory::kTextAlreadyKnown},
        {"SCRHIGH", 0, false, CScreenInventory::kTextLevelTooHigh},
        {"SCRBAN", 0x40, false, CScreenInventory::kTextKitForbids},
    };
    m_member->m_knownWizardSpells[0].AddTail(known.release());
    Inv().SelectEngine(&Inv());
    for (const SCase& c : cases) {
        m_member->SetKit(c.kit);
        CItemInstance* scroll = Put(kPack, c.scroll, 3);
        Run("TEXT_popup_info = 0");
        UIPopMenu("POPUP_INFO");
        Inv().LearnSpellFromScroll(kPack);
        EXPECT_EQ(scroll->GetUsageCount(0), 3) << c.scroll;
        Inv().OnFrameUpdate();
        EXPECT_FALSE(UIIsMenuOnStack("POPUP_INFO")) << c.scroll << ": not in the same frame";
        Inv().OnFrameUpdate();
        EXPECT_TRUE(UIIsMenuOnStack("POPUP_INFO")) << c.scroll;
        EXPECT_EQ(Eval("TEXT_popup_info"), std::to_string(c.popup)) << c.scroll;
    }
    // A full level: two other spells of level 1 known already.
    m_member->m_knownWizardSpells[0].DeleteAllObjects();
    for (const char* name : {"SPWI105", "SPWI106"}) {
        auto spell = std::make_unique<CCreatureSpell>();
        spell->m_resRef = CResourceName(name);
        m_member->m_knownWizardSpells[0].AddTail(spell.release());
    }
    m_member->SetKit(0);
    CItemInstance* scroll = Put(kPack, "SCRDART", 3);
    Inv().LearnSpellFromScroll(kPack);
    EXPECT_EQ(scroll->GetUsageCount(0), 3);
    EXPECT_EQ(Inv().m_nLearnFailText, CScreenInventory::kTextLevelFull);
}

TEST_F(InventoryTest, AHeldItemReachesMembersWithin512PixelsCountingHeightFourThirds) {
    const std::vector<std::tuple<int, int, bool>> cases = {
        {512, 0, true}, {513, 0, false}, {0, 384, true}, {0, 385, false}, {-512, 0, true}, {300, 300, true},
        {400, 300, false},
    };
    for (const auto& [dx, dy, reach] : cases) EXPECT_EQ(CScreenInventory::IsWithinReach(dx, dy), reach) << dx << "," << dy;
    CGameSprite* near = Member(1, m_area, {500 + 512, 500});
    CGameSprite* far = Member(2, m_area, {500, 500 + 385});
    CGameArea* other = LoadedArea(1, "AR0200");
    Member(3, other, {500, 500});
    EXPECT_TRUE(Inv().CanReachHeldItemOwner(2)) << "an item without an owner reaches everyone";
    Hold("EDGE01");
    Inv().m_nTempItemOwner = 0;
    EXPECT_TRUE(Inv().CanReachHeldItemOwner(1));
    EXPECT_FALSE(Inv().CanReachHeldItemOwner(2));
    EXPECT_FALSE(Inv().CanReachHeldItemOwner(3)) << "another area";
    near->GetActiveStats().m_dwStateFlags |= 0x800;
    EXPECT_FALSE(Inv().CanReachHeldItemOwner(1)) << "the dead take nothing";
    (void)far;
}

TEST_F(InventoryTest, MoveSoundsByTypeTableOrBuiltInNames) {
    struct SCase {
        const char* item;
        int mode;
        const char* take;
        const char* drop;
    };
    const std::vector<SCase> cases = {
        {"SOCK", 0, "SOX_T", "SOX_D"},      {"SPUR", 0, "GAM_21A", "GAM_21B"}, {"AMUL", 0, "GAM_14A", "GAM_14B"},
        {"TATT", 0, "INT_12K", "INT_12K1"}, {"CHAIN", 0, "Z_METAL3", "Z_METAL4"}, {"TONIC01", 0, "GAM_38A", "GAM_38B"},
        {"TONIC01", 3, "Z_DRINK1", "Z_DRINK2"}, {"SPUR", 3, "INT_12R", "INT_12R1"}, {"AMUL", 3, "GAM_14A", "GAM_14B"},
    };
    for (const SCase& c : cases) {
        g_nEngineMode = c.mode;
        const auto item = Make(c.item);
        EXPECT_EQ(std::string(CScreenInventory::GetItemMoveSound(*item, true).c_str()), c.take) << c.item << c.mode;
        EXPECT_EQ(std::string(CScreenInventory::GetItemMoveSound(*item, false).c_str()), c.drop) << c.item << c.mode;
    }
}

TEST_F(InventoryTest, GroundPagesEndAtTheLastItemAndLockedPilesSayWhyOnce) {
    // A pile counts as under a selected member's feet.
    m_member->Select();
    const int32_t pileId = Game().GetOrCreateGroundPile(m_member->m_id);
    auto* pile = static_cast<CGameContainer*>(FindObjectById(pileId));
    ASSERT_NE(pile, nullptr);
    m_area->UpdateObjectLists();
    EXPECT_EQ(Inv().GetGroundPileId(0, false), pileId) << "the pile at the member's feet";
    EXPECT_EQ(Inv().GetMaxGroundPage(), 0) << "an empty pile has page 0";
    for (int i = 0; i < 8; ++i) pile->SetItem(i, Make("TONIC01"));
    // Eight items on pages of four: pages 0 and 1, no empty page 2.
    EXPECT_EQ(Inv().GetMaxGroundPage(), 1);
    Inv().OnGroundPage(1);
    EXPECT_EQ(Inv().GetCurrentGroundPage(), 1);
    Inv().OnGroundPage(1);
    EXPECT_EQ(Inv().GetCurrentGroundPage(), 1) << "no page past the items";
    EXPECT_NE(Inv().GetSlotItem(kGroundSlot + 3), nullptr);
    Inv().OnGroundPage(-5);
    EXPECT_EQ(Inv().m_nGroundOffset, 0) << "below 0 lands on 0";
    pile->SetItem(8, Make("EDGE01"));
    EXPECT_EQ(Inv().GetMaxGroundPage(), 2);
    Inv().OnGroundPage(2);
    EXPECT_TRUE(Inv().GetSlotItem(kGroundSlot)->GetResRef().EqualsText("EDGE01"));
    EXPECT_EQ(Inv().GetSlotItem(kGroundSlot + 1), nullptr);

    struct SCase {
        uint32_t flags;
        int16_t trapped;
        int16_t detected;
        int32_t notice;
    };
    const std::vector<SCase> cases = {
        {CGameContainer::kFlagLocked, 0, 0, CScreenInventory::kTextPileLocked},
        {0, 1, 1, CScreenInventory::kTextPileTrapFound},
        {0, 1, 0, CScreenInventory::kTextPileTrapped},
    };
    for (const SCase& c : cases) {
        pile->m_dwFlags = c.flags;
        pile->SetTrapped(c.trapped);
        pile->SetTrapDetected(c.detected);
        Inv().ResetGroundState();
        Run("TEXT_inventoryError = ''");
        EXPECT_EQ(Inv().GetGroundPileId(0, false), -1);
        EXPECT_EQ(Notice(), NoticeText(c.notice));
        Run("TEXT_inventoryError = ''");
        EXPECT_EQ(Inv().GetGroundPileId(0, false), -1);
        EXPECT_EQ(Notice(), "") << "once until the cache clears";
    }
}

TEST_F(InventoryTest, EnteringPausesARunningWorldAndLeavingResumesOnlyThatPause) {
    ASSERT_FALSE(World().CheckIfPaused());
    Inv().EngineActivated();
    EXPECT_TRUE(World().CheckIfPaused());
    EXPECT_EQ(Notice(), NoticeText(CScreenInventory::kTextPaused));
    EXPECT_TRUE(UIIsMenuOnStack("INVENTORY"));
    Inv().EngineDeactivated();
    EXPECT_FALSE(World().CheckIfPaused());
    EXPECT_FALSE(UIIsMenuOnStack("INVENTORY"));

    World().TogglePauseGame(1, true, 0, true, 0);
    ASSERT_TRUE(World().CheckIfPaused());
    Run("TEXT_inventoryError = ''");
    Inv().EngineActivated();
    EXPECT_EQ(Notice(), "");
    Inv().EngineDeactivated();
    EXPECT_TRUE(World().CheckIfPaused()) << "paused before, paused after";

    // An item returned on leaving is told on the next entry, once.
    Inv().m_bItemReturned = 1;
    Inv().EngineActivated();
    EXPECT_EQ(Notice(), NoticeText(CScreenInventory::kTextItemReturned));
    EXPECT_EQ(Inv().m_bItemReturned, 0);
    Inv().EngineDeactivated();

    // A new game drops the held item of the old one (deleted, not leaked).
    Hold("EDGE01");
    Inv().m_nTempItemOwner = 0;
    Inv().OnGameStarted();
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Inv().m_nTempItemOwner, -1);
}

TEST_F(InventoryTest, TheWeightBoxWarnsAboveFourFifthsAndOverTheLimit) {
    // Digits 6 x 8, the unit mark 4 x 8, the background 80 x 40.
    const CScreenInventory::FrameSizeOf sizes = [](const CTextString& name, int frame, int& w, int& h) {
        if (name == "CONTBACK") {
            w = 80;
            h = 40;
        } else {
            w = frame == 10 ? 4 : 6;
            h = 8;
        }
        return true;
    };
    const CRectangle box{100, 200, 200, 260};
    struct SCase {
        int32_t weight;
        const char* digits;
    };
    for (const SCase& c : std::vector<SCase>{{80, "NUMBER"}, {81, "NUMBER2"}, {100, "NUMBER2"}, {101, "NUMBER3"}}) {
        const auto cells = CScreenInventory::LayoutEncumbrance(box, c.weight, 100, false, sizes);
        ASSERT_GE(cells.size(), 4u);
        EXPECT_EQ(std::string(cells[1].m_name.c_str()), c.digits) << c.weight;
        EXPECT_EQ(cells[1].m_rect.left, 102);
        EXPECT_EQ(cells[1].m_rect.top, 202);
        // The limit in plain digits, its unit mark at the far right, 2 pixels in.
        EXPECT_EQ(std::string(cells.back().m_name.c_str()), "NUMBER");
        EXPECT_EQ(cells.back().m_nFrame, 10);
        EXPECT_EQ(cells.back().m_rect.right, 198);
        EXPECT_EQ(cells.back().m_rect.bottom, 258);
    }
    // Weight 95: digits 9 and 5, then the unit mark right after them.
    auto cells = CScreenInventory::LayoutEncumbrance(box, 95, 0, true, sizes);
    EXPECT_EQ(std::string(cells[1].m_name.c_str()), "NUMBER3") << "above a limit of 0";
    EXPECT_EQ(cells[1].m_nFrame, 9);
    EXPECT_EQ(cells[2].m_nFrame, 5);
    EXPECT_EQ(cells[3].m_nFrame, 10);
    EXPECT_EQ(cells[3].m_rect.left, 114);
    // The background centred, frame 1 with a full backpack; a quarter of its size in mode 3.
    EXPECT_EQ(cells[0].m_nFrame, 1);
    EXPECT_EQ(cells[0].m_rect.left, 110);
    EXPECT_EQ(cells[0].m_rect.top, 210);
    g_nEngineMode = 3;
    cells = CScreenInventory::LayoutEncumbrance(box, 95, 0, true, sizes);
    EXPECT_EQ(cells[0].m_nFrame, 0);
    EXPECT_EQ(cells[0].m_rect.right - cells[0].m_rect.left, 20);
    EXPECT_EQ(cells[0].m_rect.bottom - cells[0].m_rect.top, 10);
    EXPECT_EQ(cells[0].m_nFlags, 0x8000u);
}

TEST_F(InventoryTest, MovesTellTheirNoticesAndTurnGoldIntoPartyGold) {
    Inv().SelectEngine(&Inv());
    // A backpack drop clears the line, a pending notice included.
    Hold("TONIC01");
    Run("TEXT_inventoryError = 'old'");
    Inv().m_nPendingNotice = CScreenInventory::kTextPaused;
    EXPECT_TRUE(Inv().MoveItem(kPack, true, 0xFFFF, false));
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    EXPECT_TRUE(m_member->GetItemInSlot(kPack)->GetResRef().EqualsText("TONIC01"));
    EXPECT_EQ(Notice(), "");
    EXPECT_EQ(Inv().m_nPendingNotice, 0);
    EXPECT_EQ(Inv().m_nTempItemOwner, -1);
    // Picking it up: held, with its owner and origin.
    EXPECT_TRUE(Inv().MoveItem(kPack, true, 0xFFFF, false));
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Inv().m_nTempItemOwner, 0);
    EXPECT_EQ(Inv().m_nTempItemSlot, kPack);
    // An equipment drop shows the notice waiting for it.
    Inv().m_pTempItem = Make("AMUL");
    Inv().m_nPendingNotice = CScreenInventory::kTextPaused;
    EXPECT_TRUE(Inv().MoveItem(5, true, 0xFFFF, false));
    EXPECT_EQ(Notice(), NoticeText(CScreenInventory::kTextPaused));
    // A refused drop shows its refusal and leaves everything as it was.
    Hold("PLATE");
    EXPECT_FALSE(Inv().MoveItem(3, true, 0xFFFF, false));
    EXPECT_TRUE(Inv().m_pTempItem->GetResRef().EqualsText("PLATE"));
    EXPECT_EQ(m_member->GetItemInSlot(3), nullptr);
    EXPECT_EQ(Notice().substr(0, 3), "NF0") << Notice();
    // The same refusal not interactive clears the line.
    EXPECT_FALSE(Inv().MoveItem(3, false, 0xFFFF, false));
    EXPECT_EQ(Notice(), "");
    // Held gold goes to the party even from a call that moves nothing.
    const int32_t gold = Game().m_nPartyGold;
    Hold("MISC07", 120);
    EXPECT_FALSE(Inv().MoveItem(-1, true, 0xFFFF, true));
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Game().m_nPartyGold, gold + 120);
}

TEST_F(InventoryTest, TakingTheSelectedWeaponFallsBackToTheFist) {
    Inv().SelectEngine(&Inv());
    Put(kFirstWeapon, "EDGE01");
    ASSERT_TRUE(m_member->SelectWeaponSlot(kFirstWeapon, 0, 1, 1));
    ASSERT_EQ(m_member->m_inventory.m_selectedWeaponSlot, kFirstWeapon);
    EXPECT_TRUE(Inv().MoveItem(kFirstWeapon, true, 0xFFFF, false));
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_TRUE(Inv().m_pTempItem->GetResRef().EqualsText("EDGE01"));
    EXPECT_EQ(m_member->m_inventory.m_selectedWeaponSlot, kFistSlot);
    // Put back, it is the selected weapon again with its button.
    EXPECT_TRUE(Inv().MoveItem(kFirstWeapon, true, 0xFFFF, false));
    EXPECT_EQ(m_member->m_inventory.m_selectedWeaponSlot, kFirstWeapon);
    EXPECT_EQ(m_member->m_quickButtons.m_weapons[0].m_ref.m_slot, kFirstWeapon);
}

TEST_F(InventoryTest, ArrowsIntoTheQuiverSelectItForTheBowAndOutOfItClearTheBowsButton) {
    Inv().SelectEngine(&Inv());
    constexpr int kBowSlot = kFirstWeapon + 1, kQuiverSlot = 14;
    Put(kBowSlot, "IBOW01");
    Hold("ARROW", 20);
    EXPECT_TRUE(Inv().MoveItem(kQuiverSlot, true, 0xFFFF, false));
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(m_member->GetLauncherSlot(kQuiverSlot, 0), kBowSlot);
    EXPECT_EQ(m_member->m_inventory.m_selectedWeaponSlot, kQuiverSlot) << "the arrows in select the quiver";
    EXPECT_EQ(m_member->m_quickButtons.m_weapons[1].m_ref.m_slot, kQuiverSlot) << "the bow's button shoots them";
    // Taken out again: the bow's button no longer names the empty quiver.
    EXPECT_TRUE(Inv().MoveItem(kQuiverSlot, true, 0xFFFF, false));
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(m_member->GetItemInSlot(kQuiverSlot), nullptr);
    EXPECT_NE(m_member->m_quickButtons.m_weapons[1].m_ref.m_slot, kQuiverSlot);
}

TEST_F(InventoryTest, ForbiddenCastingLeavesItsNoticeOnceForTheNextMoveOfAMemberOfTheClass) {
    const auto apply = [&](int32_t kind) {
        CEffectBlock block;
        block.m_nOpcode = 145;
        block.m_nParam2 = kind;
        std::unique_ptr<CActiveEffect> effect(CActiveEffect::Create(block, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
        EXPECT_NE(effect, nullptr);
        effect->ApplyEffect(m_member);
        return effect;
    };
    // The member is a mage (class 1): the priest kind forbids, but says nothing to it.
    Inv().SelectEngine(&Inv());
    auto priest = apply(1);
    EXPECT_EQ(m_member->m_derivedStats->m_bPriestCastingDisabled, 1);
    EXPECT_EQ(Inv().m_nPendingNotice, 0);
    auto wizard = apply(0);
    EXPECT_EQ(m_member->m_derivedStats->m_bWizardCastingDisabled, 1);
    EXPECT_EQ(Inv().m_nPendingNotice, 0xF000CC);
    // Only its first application leaves the notice; the flag comes with every one.
    Inv().m_nPendingNotice = 0;
    m_member->m_derivedStats->m_bWizardCastingDisabled = 0;
    wizard->ApplyEffect(m_member);
    EXPECT_EQ(m_member->m_derivedStats->m_bWizardCastingDisabled, 1);
    EXPECT_EQ(Inv().m_nPendingNotice, 0);
    // The next equipment move shows it in place of its own.
    apply(0);
    Hold("AMUL");
    EXPECT_TRUE(Inv().MoveItem(5, true, 0xFFFF, false));
    EXPECT_EQ(Notice(), NoticeText(0xF000CC));
    EXPECT_EQ(Inv().m_nPendingNotice, 0);
    // With another screen up no notice waits.
    m_app->SelectEngine(m_app->GetEngineWorld());
    apply(0);
    EXPECT_EQ(Inv().m_nPendingNotice, 0);
}

TEST_F(InventoryTest, LeavingReturnsTheHeldItemByTheFirstWayThatWorks) {
    m_member->Select();
    Inv().SelectEngine(&Inv());
    auto leave = [&](const char* name, int origin, uint32_t flags = CItemInstance::kIdentified) {
        Inv().m_pTempItem = Make(name, 1, flags);
        Inv().m_nTempItemOwner = 0;
        Inv().m_nTempItemSlot = origin;
        Inv().OnLeaveEngine();
        EXPECT_EQ(Inv().m_pTempItem, nullptr) << name;
        EXPECT_EQ(Inv().m_nTempItemOwner, -1);
        EXPECT_EQ(Inv().m_bItemReturned, 1);
    };
    // 1: its empty origin.
    leave("AMUL", 5);
    EXPECT_TRUE(m_member->GetItemInSlot(5)->GetResRef().EqualsText("AMUL"));
    // 2: the origin taken, the first empty backpack slot.
    leave("RING", 5);
    EXPECT_TRUE(m_member->GetItemInSlot(kPack)->GetResRef().EqualsText("RING"));
    // 3: a full backpack, the ground pile.
    for (int i = 1; i < 16; ++i) Put(kPack + i, "TONIC01");
    leave("HELM", 5);
    // The pile's owner places the item through the message router.
    m_app->GetMessageRouter().ProcessMessages();
    const int32_t pileId = Inv().GetGroundPileId(0, true);
    ASSERT_NE(pileId, -1);
    auto* pile = static_cast<CGameContainer*>(FindObjectById(pileId));
    ASSERT_FALSE(pile->m_items.empty());
    EXPECT_TRUE(pile->m_items.back()->GetResRef().EqualsText("HELM"));
    // 4: no pile to take it (a locked one): an item that must stay takes the place of one that
    // may go; 5: any other item is deleted.
    pile->m_dwFlags |= CGameContainer::kFlagLocked;
    Inv().ResetGroundState();
    leave("CROWN", 5);
    EXPECT_TRUE(m_member->GetItemInSlot(kPack)->GetResRef().EqualsText("CROWN"));
    EXPECT_EQ(pile->m_items.size(), 1u);
    leave("TONIC01", 5);
    // The next entry says an item was returned.
    Inv().EngineActivated();
    EXPECT_EQ(Notice(), NoticeText(CScreenInventory::kTextItemReturned));
    Inv().EngineDeactivated();
}

TEST_F(InventoryTest, GivingTheHeldItemToAMemberInReach) {
    Inv().SelectEngine(&Inv());
    CGameSprite* near = Member(1, m_area, {600, 500});
    Member(2, m_area, {500, 1000});
    Inv().m_pTempItem = Make("TONIC01");
    Inv().m_nTempItemOwner = 0;
    Inv().m_nTempItemSlot = kPack;
    EXPECT_FALSE(Inv().GiveHeldItemTo(2, true));
    EXPECT_EQ(Notice(), NoticeText(CScreenInventory::kTextOutOfReach));
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_TRUE(Inv().GiveHeldItemTo(1, true));
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Inv().m_nTempItemOwner, -1);
    EXPECT_EQ(Notice(), "");
    EXPECT_TRUE(near->GetItemInSlot(kPack)->GetResRef().EqualsText("TONIC01"));
    // Back to its owner: the first empty backpack slot, none when it is full.
    for (int i = 0; i < 16; ++i) Put(kPack + i, "TONIC01");
    Inv().m_pTempItem = Make("RING");
    Inv().m_nTempItemOwner = 0;
    EXPECT_FALSE(Inv().GiveHeldItemTo(0, true));
    EXPECT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Notice(), NoticeText(CScreenInventory::kTextBackpackFull));
}

TEST_F(InventoryTest, TheCharactersTableCarriesTheSlotsTheMenuDraws) {
    Inv().SelectEngine(&Inv());
    Put(kPack, "TONIC01", 3);
    Run("id = " + std::to_string(m_member->m_id));
    Inv().RefreshCharacterTable();
    const std::string entry = "characters[id].equipment";
    EXPECT_EQ(Eval(entry + "[20].slotName"), "group0");
    EXPECT_EQ(Eval(entry + "[20].item.res"), "TONIC01");
    EXPECT_EQ(Eval(entry + "[20].useMode"), "0") << "drunk with Use";
    EXPECT_EQ(Eval(entry + "[20].valid"), "1");
    EXPECT_EQ(Eval(entry + "[21].empty"), "0") << "the backpack has no empty-slot image";
    EXPECT_EQ(Eval(entry + "[0].empty"), "1");
    EXPECT_EQ(Eval(entry + "[0].item.icon"), "STONHELM");
    // The first weapon slot shows the fist while no weapon is held.
    EXPECT_EQ(Eval(entry + "[10].item.res"), "FIST");
    // A held item lights the slots that take it.
    Hold("AMUL");
    Inv().RefreshCharacterTable();
    EXPECT_EQ(Eval(entry + "[20].highlight"), "2");
    EXPECT_EQ(Eval(entry + "[40].slotName"), "ground0");
}

TEST_F(InventoryTest, TheCharacterTableHoldsTheRecordSheet) {
    Run("id = " + std::to_string(m_member->m_id) +
        " function t(key) if key == 'NUM_ATTACKS_LABEL' then return 'Attacks' end return 7 end");
    CCreatureStats& s = *m_member->m_derivedStats;
    s.SetStat(36, 18);
    s.SetStat(37, 50);
    s.SetStat(8, 7);
    m_member->m_storedStats.m_nSTR = 18;
    m_member->m_storedStats.m_nSTRExtra = 50;
    m_member->m_storedStats.m_colors[6] = 250;
    m_member->m_secondSpecifier.m_alignment = 0x12;
    m_member->m_secondSpecifier.m_gender = 9;
    m_member->BuildCharacterTable();
    const std::string c = "characters[id]";
    struct SCase {
        const char* expression;
        const char* value;
    };
    for (const SCase& k : {SCase{".attr.str.current", "18"}, SCase{".attr.str.extra", "50"}, SCase{".attr.str.extraBase", "50"},
                           SCase{".attr.dex.extra", "nil"}, SCase{".attr.str.strRef", "15729850"},
                           SCase{".gender", "4294967295"}, SCase{".alignment", "15729723"},
                           SCase{".alignmentHelp", "15729059"}, SCase{".THAC0.offhand", "nil"},
                           SCase{".damage.minOffhand", "nil"}, SCase{".proficiencies.numAttacks.current", "3/2"},
                           SCase{".colors.hair", "-1"}, SCase{".proficiencies.currentScript", "None"},
                           SCase{".HP.current", "10"}, SCase{".PC", "0"}, SCase{".equipment[0].item.icon", "STONHELM"},
                           SCase{".equipment[10].abilities", "nil"}, SCase{".equipment[10].useMode", "nil"},
                           SCase{".alignmentFrame", "nil"}})
        EXPECT_EQ(Eval(c + k.expression), k.value) << k.expression;
    // The attacks line takes the script's label; a label that is no text is empty.
    EXPECT_NE(Eval(c + ".proficiencies.details").find("Attacks: 3/2\n"), std::string::npos);
    EXPECT_EQ(UIScriptLabel(L, "PROFICIENCIES_LABEL"), "");
    // Strength 17 has no exceptional part whatever is stored.
    s.SetStat(36, 17);
    m_member->m_storedStats.m_nSTR = 17;
    m_member->BuildCharacterTable();
    EXPECT_EQ(Eval(c + ".attr.str.extra"), "0");
    EXPECT_EQ(Eval(c + ".attr.str.extraBase"), "0");
    // A listed hair colour gives its place in the list.
    m_member->m_storedStats.m_colors[6] = uint8_t(GetColorRangeTable(6)[3]);
    m_member->BuildCharacterTable();
    EXPECT_EQ(Eval(c + ".colors.hair"), "3");
    // A mage's intelligence lines follow the constitution entry: the highest level and the
    // spells per level, as text under no reference.
    m_member->m_secondSpecifier.m_class = 1;
    m_member->BuildCharacterTable();
    const std::string ability = c + ".proficiencies.ability";
    EXPECT_EQ(Eval(ability + "[8].current"), ": 1");
    EXPECT_EQ(Eval(ability + "[8].strRef"), "4294967295");
    EXPECT_EQ(Eval(ability + "[9].current"), ": 2");
    EXPECT_EQ(Eval(c + ".proficiencies.weaponStyleBonus"), "nil");
    // A priest of level 5 with wisdom 18 lists the wisdom's bonus per spell level that has one;
    // wisdom 16 has none and lists nothing.
    CRuleBook& rules = Game().GetRuleBook();
    rules.m_tabMxSplPrs.Load("MxSplPrs");
    rules.m_tabMxSplWIS.Load("MxSplWIS");
    m_member->m_secondSpecifier.m_class = 3;
    s.m_nLevel1 = 5;
    for (const int wisdom : {18, 16}) {
        s.SetStat(39, wisdom);
        m_member->BuildCharacterTable();
        const std::string details = Eval(c + ".proficiencies.details");
        EXPECT_EQ(details.find(": Level 1: +2\n: Level 2: +1\n") != std::string::npos, wisdom == 18) << details;
        EXPECT_EQ(details.find("Level 3") != std::string::npos, false);
        if (wisdom != 18) {
            EXPECT_EQ(Eval(ability + "[9]"), "nil");
            continue;
        }
        EXPECT_EQ(Eval(ability + "[9].strRef"), std::to_string(0xF00475));
        EXPECT_EQ(Eval(ability + "[10].current"), "Level 1: +2");
        EXPECT_EQ(Eval(ability + "[10].strRef"), std::to_string(0xF00476));
        EXPECT_EQ(Eval(ability + "[12]"), "nil");
    }
    // A single weapon whose style has bonuses lists each that is not 0 under the style's header.
    rules.m_tabSTYLBONU.Load("STYLBONU");
    Put(kFirstWeapon, "EDGE01");
    m_member->m_inventory.m_selectedWeaponSlot = kFirstWeapon;
    m_member->m_inventory.m_selectedAbility = 0;
    m_member->BuildCharacterTable();
    EXPECT_EQ(Eval(c + ".proficiencies.weaponStyleBonus"), ": -1\n: +1\n");
    const std::string details = Eval(c + ".proficiencies.details");
    EXPECT_EQ(details.substr(details.size() - 12), "\n\n: -1\n: +1\n") << details;

    // The constitution entry's class: a dual-classed creature's first component, else the fighter
    // for a triple-class block, else the class itself (the warrior column gives +2, the other +1).
    rules.m_tabHPCONBon.Load("HPCONBon");
    s.SetStat(41, 16);
    struct SConCase {
        uint8_t classId;
        uint32_t triple, flags;
        const char* bonus;
    };
    m_member->m_secondSpecifier.m_instanceID = m_member->m_id;
    const uint32_t oldFlags = m_member->m_storedStats.m_nFlags;
    for (const SConCase& k : {SConCase{1, 0, 0, "+1"}, SConCase{1, 1, 0, "+2"}, SConCase{7, 0, 0, "+2"},
                              SConCase{7, 1, 0x08, "+1"}, SConCase{7, 0, 0x08, "+1"}}) {
        m_member->m_secondSpecifier.m_class = k.classId;
        s.m_bTripleClass = k.triple;
        m_member->m_storedStats.m_nFlags = oldFlags | k.flags;
        m_member->BuildCharacterTable();
        EXPECT_EQ(Eval(ability + "[7].current"), k.bonus) << int(k.classId) << " " << k.triple << " " << k.flags;
        EXPECT_EQ(Eval(ability + "[7].strRef"), std::to_string(0xF003FC));
    }
    m_member->m_storedStats.m_nFlags = oldFlags;
    s.m_bTripleClass = 0;
}

// An animation that answers its body part's resource name and nothing else.
class CNamedBody : public CCreatureAnimation {
public:
    explicit CNamedBody(const char* name) : m_name(name) {}
    void GetPartResRef(CTextString& name, int32_t) override { name = m_name; }
    CTextString m_name;
};

TEST_F(InventoryTest, EngineMode3TakesTheAlignmentFromTheVariablesAndThePortraitFromThePartName) {
    g_nEngineMode = 3;
    Run("id = " + std::to_string(m_member->m_id));
    m_member->m_secondSpecifier.m_alignment = 0x11;
    struct SCase {
        const char* part;
        const char* portrait;
    };
    // Three characters from position 4, never past the name's end.
    for (const SCase& k : {SCase{"MWARDENX", "STPDEN"}, SCase{"MWARDE", "STPDE"}, SCase{"MWAR", "STP"}, SCase{"", "STP"}}) {
        m_member->m_animation.m_pAnimation = std::make_unique<CNamedBody>(k.part);
        m_member->BuildCharacterTable();
        EXPECT_EQ(Eval("characters[id].qrmPortrait"), k.portrait) << k.part;
    }
    EXPECT_EQ(Eval("characters[id].alignmentFrame"), "0");
    // With the three protagonist bits the game's Law and Good choose the row: Law 20 gives the
    // high digit 1, Good -30 the low digit 3.
    m_member->m_storedStats.m_nFlags |= 0x58;
    Game().m_globalVariables->SetInt("Law", 20);
    Game().m_globalVariables->SetInt("Good", -30);
    m_member->BuildCharacterTable();
    EXPECT_EQ(Eval("characters[id].alignment"), std::to_string(0xF00439));
    EXPECT_EQ(Eval("characters[id].alignmentFrame"), "2");
    g_nEngineMode = 0;
}

TEST_F(InventoryTest, ThePartySharesOfLargeValuesDoNotWrap) {
    EXPECT_EQ(CGameSprite::GetPartyShare(50'000'000u, 100'000'000u), 50u);
    EXPECT_EQ(CGameSprite::GetPartyShare(4'000'000'000u, 4'000'000'000u), 100u);
    EXPECT_EQ(CGameSprite::GetPartyShare(7, 0), 0u);
    CGameSprite* other = Member(1, m_area);
    m_member->m_partyStatistics.m_nGameKillsXP = 45'000'000;
    other->m_partyStatistics.m_nGameKillsXP = 45'000'000;
    Run("id = " + std::to_string(m_member->m_id));
    m_member->BuildCharacterTable();
    EXPECT_EQ(Eval("characters[id].Stats.partygamexp.current"), "50");
    EXPECT_EQ(Eval("characters[id].Stats.gamexpvalue.current"), "45000000");
    EXPECT_EQ(Eval("characters[id].Stats.partychapkills.current"), "0");
}

TEST_F(InventoryTest, SpellEntriesCountTheMemorizedAndCastableCopies) {
    m_member->m_secondSpecifier.m_class = 1;
    ASSERT_TRUE(m_member->AddKnownWizardSpell(CResourceName("SPWI101"), 0));
    for (const uint32_t flags : {0u, CCreatureMemorizedSpell::kReady}) {
        auto* copy = new CCreatureMemorizedSpell;
        copy->m_resRef = CResourceName("SPWI101");
        copy->m_flags = flags;
        m_member->m_memorizedWizardSpells[0].AddTail(copy);
    }
    Run("id = " + std::to_string(m_member->m_id));
    m_member->BuildCharacterTable();
    const std::string entry = "characters[id].mageSpells[1][1]";
    EXPECT_EQ(Eval(entry + ".resref"), "SPWI101");
    EXPECT_EQ(Eval(entry + ".memorizedCount"), "2");
    EXPECT_EQ(Eval(entry + ".castableCount"), "1");
    EXPECT_EQ(Eval(entry + ".memorizedIndex"), "1");
    EXPECT_EQ(Eval(entry + ".level"), "0");
    EXPECT_EQ(Eval("characters[id].mageDetails[1].slotsRemaining"), "1");
    EXPECT_EQ(Eval("#characters[id].mageSpells"), "9");
    EXPECT_EQ(Eval("#characters[id].priestSpells"), "7");
    EXPECT_EQ(Eval("characters[id].hasMageBook"), "true");
    EXPECT_EQ(Eval("characters[id].hasShamanBook"), "false");
}

TEST_F(InventoryTest, TheLootTableStartsAtZeroAndClampsItsPage) {
    m_member->Select();
    const int32_t pileId = Game().GetOrCreateGroundPile(m_member->m_id);
    auto* pile = static_cast<CGameContainer*>(FindObjectById(pileId));
    ASSERT_NE(pile, nullptr);
    m_area->UpdateObjectLists();
    for (int i = 0; i < 11; ++i) {
        pile->SetItem(i, Make(i == 5 ? "CROWN" : "TONIC01"));
        // Bit 0 puts a record at the list's head.
        pile->m_items[size_t(i)]->m_dwFlags = i == 5 ? 1u : 0u;
    }
    m_member->m_nGroundScroll = 3;
    m_member->BuildLootTable();
    EXPECT_EQ(Eval("loot.groundItems[0].item.res"), "TONIC01");
    EXPECT_EQ(Eval("loot.groundItems[0].slotId"), "0");
    EXPECT_EQ(Eval("loot.groundItems[10].slotId"), "10");
    EXPECT_EQ(Eval("loot.groundItems[11]"), "nil");
    EXPECT_EQ(m_member->m_nGroundScroll, 1) << "eleven records make pages 0 and 1";
    ASSERT_EQ(m_member->m_lootList.size(), 11u);
    EXPECT_TRUE(m_member->m_lootList.front().m_resRef.EqualsText("CROWN")) << "a flagged record leads";
}

TEST_F(InventoryTest, TheActionBarReturnsToItsStateUnlessASpellIsBeingChosen) {
    m_member->Select();
    CVelButtonArray& bar = Game().GetButtonArray();
    struct SCase {
        int32_t current, asked;
        bool restored;
    };
    for (const SCase& k : {SCase{102, 255, false}, SCase{111, 255, false}, SCase{106, 255, false}, SCase{100, 255, true},
                           SCase{107, 255, true}, SCase{5, 5, true}, SCase{5, 6, false}}) {
        bar.m_nPreviousState = 1;
        bar.m_nCurrentState = k.current;
        m_member->RefreshActionBar(k.asked);
        EXPECT_EQ(bar.m_nCurrentState, k.restored ? 1 : k.current) << k.current << " " << k.asked;
    }
    // Only the one selected creature acts.
    CGameSprite* other = Member(1, m_area);
    other->Select();
    bar.m_nCurrentState = 5;
    m_member->RefreshActionBar(255);
    EXPECT_EQ(bar.m_nCurrentState, 5);
}

// A change to the selected member (an item expiring on the hour) refreshes its record for the
// scripts; a change to another creature leaves it.
TEST_F(InventoryTest, AChangeToTheSelectedMemberRefreshesItsRecordAndNoOtherDoes) {
    Inv().SelectEngine(&Inv());
    Run("currentID = 0 characters = {}");
    Inv().OnCharacterChanged(m_member->m_id + 1000);
    EXPECT_EQ(Eval("currentID"), "0");
    EXPECT_EQ(Eval("characters[" + std::to_string(m_member->m_id) + "]"), "nil");
    Inv().OnCharacterChanged(m_member->m_id);
    EXPECT_EQ(Eval("currentID"), std::to_string(m_member->m_id));
    EXPECT_EQ(Eval("characters[currentID].equipment[0].item.icon"), "STONHELM");
}

// ---- the menu's script functions over Slot items ----

// The screen played through the menu "INVENTORY" with Slot items named by screen slot, pointer
// events going through the application's event pump. The backpack takes screen slots 0-15 here, so
// slot_inv_3 and slot_inv_5 are two backpack places; slot_inv_6 has no Slot item and
// slot_inv_99 is a Slot item for no place of the screen.
class InventoryScriptTest : public InventoryTest {
protected:
    void InstallFiles() override {
        InventoryTest::InstallFiles();
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n"
                "         GROUP SLOT LENGTH ALTINDEX KEY\n"
                "WEAPONS  14    10   4      20       10\n"
                "BACKPACK 12    20   16     0        20\n"
                "FISTS    9     37   1      37       -1\n"
                "GROUND   22    -1   4      40       -1\n");
    }
    void SetUp() override {
        InventoryTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        UIClearMenus();
        LoadMenuText(m_menus,
                     "menu { name 'INVENTORY'"
                     " slot { name 'slot_inv_3' area 10 10 40 40 slotinfo \"characters[id].equipment[3]\" }"
                     " slot { name 'slot_inv_5' area 60 10 40 40 slotinfo \"characters[id].equipment[5]\" }"
                     " slot { name 'slot_inv_99' area 110 10 40 40 action \"return Velmora_SwapSlot(99)\" }"
                     " slot { name 'slot_inv_40' area 160 10 40 40 slotinfo \"characters[id].equipment[40]\" } }"
                     " menu { name 'POPUP_INFO' label { area 0 0 1 1 } }");
        Run("function getInventoryBam(entry) return '' end");
        ASSERT_TRUE(UIPushMenu("INVENTORY"));
        Inv().SelectEngine(&Inv());
        m_app->m_pActiveEngine = &Inv();
        Run("id = " + std::to_string(m_member->m_id));
        Inv().RefreshCharacterTable();
    }
    void TearDown() override {
        ResetMenuGlobals();
        m_app->m_pActiveEngine = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        InventoryTest::TearDown();
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.clicks = 1;
        }
        SDL_PushEvent(&e);
        m_app->PumpEvents();
    }
    CItemInstance* Pack(int entry) { return m_member->GetItemInSlot(kPack + entry); }

    UIMenuTextStore m_menus;
};

// Pressed on slot_inv_3, the ring goes with the pointer (SwapSlot answered 1: the drag record shows
// the held item); released over slot_inv_5 it lands there (2) and the drag ends.
TEST_F(InventoryScriptTest, ADragFromOneSlotToAnotherMovesTheItem) {
    Put(kPack + 3, "RING");
    Inv().RefreshCharacterTable();
    Run("answers = {} local swap = Velmora_SwapSlot "
        "function Velmora_SwapSlot(n) local a = swap(n) answers[#answers + 1] = n .. ':' .. a return a end");
    Mouse(SDL_MOUSEMOTION, 20, 20);
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    EXPECT_EQ(g_pfnUiDrag, &UISlotDrag);
    EXPECT_EQ(g_pUiDragItem, UILookupItem("slot_inv_3"));
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Pack(3), nullptr);
    EXPECT_EQ(std::string(g_uiDrag.m_szImage.c_str()), "IRING");
    Mouse(SDL_MOUSEMOTION, 45, 25);
    Mouse(SDL_MOUSEMOTION, 70, 20);
    Mouse(SDL_MOUSEBUTTONUP, 70, 20);
    EXPECT_EQ(Eval("table.concat(answers, ',')"), "3:1,5:2");
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    ASSERT_NE(Pack(5), nullptr);
    EXPECT_TRUE(Pack(5)->GetResRef().EqualsText("RING"));
    EXPECT_EQ(Pack(3), nullptr);
    EXPECT_EQ(g_pfnUiDrag, nullptr);
}

// Laid on the ground page and taken up again: the pile at the member's feet holds it between.
TEST_F(InventoryScriptTest, AnItemLaidOnTheGroundIsTakenUpAgain) {
    Put(kPack + 3, "RING");
    Inv().RefreshCharacterTable();
    Mouse(SDL_MOUSEMOTION, 20, 20);
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    Mouse(SDL_MOUSEMOTION, 170, 20);
    Mouse(SDL_MOUSEBUTTONUP, 170, 20);
    EXPECT_EQ(Inv().m_pTempItem, nullptr) << Notice();
    // The pile takes the item through a message; the frame after draws it there.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(Eval("tostring(characters[id].equipment[40].item.res)"), "nil");
    Inv().OnFrameUpdate();
    EXPECT_EQ(Eval("characters[id].equipment[40].item.res"), "RING");
    Mouse(SDL_MOUSEBUTTONDOWN, 170, 20);
    Mouse(SDL_MOUSEMOTION, 70, 20);
    Mouse(SDL_MOUSEBUTTONUP, 70, 20);
    ASSERT_NE(Pack(5), nullptr);
    EXPECT_TRUE(Pack(5)->GetResRef().EqualsText("RING"));
    m_app->GetMessageRouter().ProcessMessages();
    Inv().OnFrameUpdate();
    EXPECT_EQ(Eval("tostring(characters[id].equipment[40].item.res)"), "nil");
}

// Only a bag the member carries opens as a store, its name read as a resource name (upper case).
TEST_F(InventoryScriptTest, OnlyACarriedBagOpens) {
    Put(kPack + 6, "SATCHEL");
    Run("Velmora_OpenInventoryContainer('CROWN') Velmora_OpenInventoryContainer(nil)");
    EXPECT_EQ(World().m_bStoreVisitBag, 0);
    Run("Velmora_OpenInventoryContainer('satchel')");
    EXPECT_EQ(World().m_bStoreVisitBag, 1);
    if (CScreenStore* store = m_app->GetEngineStore()) EXPECT_TRUE(store->m_store.EqualsText("SATCHEL"));
}

// A split takes the count from the stack and drags it from the slot's place with its number; 0 or
// less splits nothing, and neither does a slot without a Slot item.
TEST_F(InventoryScriptTest, ASplitDragsThatManyOfTheStack) {
    Put(kPack + 3, "SHAFT01", 10);
    Inv().RefreshCharacterTable();
    for (const char* call : {"Velmora_SplitItemStack(3, 0, '')", "Velmora_SplitItemStack(3, -2, '')",
                             "Velmora_SplitItemStack(6, 4, '')"}) {
        Run(call);
        EXPECT_EQ(Inv().m_pTempItem, nullptr) << call;
        EXPECT_EQ(g_pfnUiDrag, nullptr) << call;
        EXPECT_EQ(Pack(3)->GetRawUsage(0), 10) << call;
    }
    Run("Velmora_SplitItemStack(3, 4, '')");
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Inv().m_pTempItem->GetRawUsage(0), 4);
    EXPECT_EQ(Pack(3)->GetRawUsage(0), 6);
    EXPECT_EQ(g_pfnUiDrag, &UISlotDrag);
    EXPECT_EQ(g_pUiDragMenu, UIFindMenu("INVENTORY", 0, 0));
    EXPECT_EQ(g_pUiDragItem, UILookupItem("slot_inv_3"));
    EXPECT_EQ(g_uiDrag.m_nCount, 4);
    EXPECT_EQ(std::string(g_uiDrag.m_szImage.c_str()), "ISHAFT01");
    EXPECT_EQ(g_uiDrag.m_nX, 10);
    EXPECT_EQ(g_uiDrag.m_nWidth, 40);
    // Dropped on the next slot by a press there.
    Mouse(SDL_MOUSEMOTION, 70, 20);
    Mouse(SDL_MOUSEBUTTONDOWN, 70, 20);
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    ASSERT_NE(Pack(5), nullptr);
    EXPECT_EQ(Pack(5)->GetRawUsage(0), 4);
}

// Slot numbers from a script: one without a Slot item, one of no place of the screen, and the
// identify and use functions on such slots do nothing and answer 0.
TEST_F(InventoryScriptTest, SlotsTheMenuOrTheScreenDoesNotHaveAnswerZero) {
    Put(kPack + 6, "RING");
    Put(kPack + 3, "RING", 1, 0);
    Inv().RefreshCharacterTable();
    EXPECT_EQ(Eval("Velmora_SwapSlot(6)"), "0");
    EXPECT_TRUE(Pack(6) != nullptr);
    EXPECT_EQ(Eval("Velmora_SwapSlot(99)"), "0");
    EXPECT_EQ(Eval("Velmora_SwapSlot(-1)"), "0");
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    EXPECT_EQ(Eval("tostring(Velmora_GetScrollIdentifyEnabled(99))"), "false");
    EXPECT_EQ(Eval("Velmora_GetUseButtonText(99, 0)"), "");
    Run("Velmora_OnUseButtonClick(99, 0) Velmora_OnScrollIdentify(99) Velmora_OnSpellIdentify(99)");
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    // A held item offered to a portrait without a member stays with the pointer, shown there (0);
    // to its owner it goes back into the backpack (2).
    Hold("AMUL");
    Inv().m_nTempItemOwner = 0;
    EXPECT_EQ(Eval("Velmora_SwapWithPortrait(5)"), "0");
    EXPECT_EQ(std::string(g_uiDrag.m_szImage.c_str()), "IAMUL");
    EXPECT_EQ(Eval("Velmora_SwapWithPortrait(0)"), "2");
    EXPECT_EQ(Inv().m_pTempItem, nullptr);
    // SwapSlot on a real slot: picked up (1), put back (2).
    EXPECT_EQ(Eval("Velmora_SwapSlot(3)"), "1");
    EXPECT_EQ(Eval("Velmora_SwapSlot(3)"), "2");
    EXPECT_TRUE(Pack(3)->GetResRef().EqualsText("RING"));
}

// The record's item re-check after a change of class: a weapon beyond the new class's weapon
// slots leaves for the backpack, or for the ground pile when the backpack is full; what the member
// may still hold stays.
TEST_F(InventoryTest, TheRecordsItemCheckMovesWhatTheMemberMayNoLongerHold) {
    m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
    CScreenCharacter& record = *m_app->GetEngineCharacter();
    Put(kFirstWeapon, "EDGE01");
    Put(kFirstWeapon + 1, "EDGE01");
    record.OnPortraitLClick(0);
    record.CheckAllItemSlots();
    EXPECT_NE(m_member->GetItemInSlot(kFirstWeapon), nullptr) << "a mage keeps four weapon slots";

    // A class without weapon slots: both weapons go, into the backpack while it has room.
    for (CObjectSpecifier* specifier : {&m_member->m_objectSpecifier, &m_member->m_storedSpecifier, &m_member->m_secondSpecifier})
        specifier->m_class = 4;
    for (int slot = kPack + 1; slot < kPack + 16; ++slot) Put(slot, "MISC07");
    record.CheckAllItemSlots();
    EXPECT_EQ(m_member->GetItemInSlot(kFirstWeapon), nullptr);
    EXPECT_EQ(m_member->GetItemInSlot(kFirstWeapon + 1), nullptr);
    ASSERT_NE(m_member->GetItemInSlot(kPack), nullptr);
    EXPECT_TRUE(m_member->GetItemInSlot(kPack)->GetResRef().EqualsText("EDGE01"));
    // The pile's owner places the item from the messages.
    const std::vector<const CMessageSetContainerItem*> placing = Queued<CMessageSetContainerItem>();
    ASSERT_EQ(placing.size(), 2u) << "the item, then the pile's re-sync";
    const int32_t pileId = placing[0]->m_targetId;
    EXPECT_EQ(placing[1]->m_targetId, pileId);
    m_app->GetMessageRouter().ProcessMessages();
    auto* pile = static_cast<CGameContainer*>(FindObjectById(pileId));
    ASSERT_NE(pile, nullptr);
    ASSERT_NE(pile->GetItem(0), nullptr) << "the full backpack sends the second to the ground";
    EXPECT_TRUE(pile->GetItem(0)->GetResRef().EqualsText("EDGE01"));
}

// An arrow taken up asks every member what it would give: the two members with a bow tie on the
// best score and both light up, the one without stays dark; with no bow anywhere nobody does, and
// engine mode 3 asks nobody.
TEST_F(InventoryTest, AHeldItemLightsUpTheMembersItSuitsBest) {
    Game().GetRuleBook().m_tabITEMTYPE.ParseText("2DA V1.0\n-1\n     DROPSOUND TAKESOUND SLOT\n5    0         0         10\n");
    Inv().SelectEngine(&Inv());
    CGameSprite* second = Member(1, m_area, {520, 500});
    CGameSprite* third = Member(2, m_area, {540, 500});
    const auto highlights = [&] {
        std::string text;
        for (CGameSprite* member : {m_member, second, third}) {
            char entry[24];
            snprintf(entry, sizeof entry, "%d:%08X ", int(member->m_bPortraitHighlight),
                     member->m_bPortraitHighlight ? unsigned(member->m_nPortraitHighlightColour) : 0u);
            text += entry;
        }
        return text;
    };
    struct SCase {
        int mode;
        bool bows;
        const char* expected;
    };
    for (const SCase& c : {SCase{0, true, "1:5500FFFF 1:5500FFFF 0:00000000 "}, SCase{0, false, "0:00000000 0:00000000 0:00000000 "},
                           SCase{3, true, "0:00000000 0:00000000 0:00000000 "}}) {
        g_nEngineMode = c.mode;
        for (CGameSprite* member : {m_member, second}) {
            if (c.bows) Put(kFirstWeapon + 1, "IBOW01", 1, CItemInstance::kIdentified, member);
            else member->m_inventory[kFirstWeapon + 1].reset();
        }
        Inv().m_pTempItem.reset();
        Put(kPack, "ARROW", 20);
        ASSERT_TRUE(Inv().MoveItem(kPack, false, 0xFFFF, false));
        ASSERT_NE(Inv().m_pTempItem, nullptr);
        EXPECT_EQ(highlights(), c.expected) << "mode " << c.mode << " bows " << c.bows;
    }
}

// The remarks of engine mode 3 as the mixer starts them: the empty hand's remark of the member's
// companion, the remark of companion 6 on an item a slot refuses and on one that does not fit, and
// none for a weapon that does not fit.
class InventoryRemarkTest : public InventoryTest {
protected:
    void InstallFiles() override {
        InventoryTest::InstallFiles();
        const std::vector<uint8_t> wave = WriteRiffWave(std::vector<int16_t>(2205, 4000), 1, 22050);
        for (const char* name : {"SMRI2", "SMRT1", "SMRT2", "SMRT3", "SMRT4"})
            Install(std::string("override/") + name + ".wav", std::string(wave.begin(), wave.end()));
        WriteItem("SMTRINK1", 1);
    }
    void SetUp() override {
        m_wave = std::make_unique<WaveCapture>(m_output);
        InventoryTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(OpenFullVolumeMixer()) << "the wave device did not open";
        g_nEngineMode = 3;
        m_app->m_pGameRules = std::make_unique<CDuskmantle>(&Game().GetRuleBook());
    }
    // The voices started since the last call.
    std::string Started() {
        const std::vector<CSoundMixer::SVoiceRecord> voices = m_app->GetSoundMixer()->GetVoiceRecords();
        std::string names;
        for (size_t i = m_nSeen; i < voices.size(); ++i) names += voices[i].m_name + ",";
        m_nSeen = voices.size();
        return names;
    }
    size_t m_nSeen = 0;
    TempDir m_output;
    std::unique_ptr<WaveCapture> m_wave;
};

TEST_F(InventoryRemarkTest, CompanionsRemarkOnAnEmptyHandAndOnItemsTheyCannotTake) {
    Inv().SelectEngine(&Inv());
    Started();
    SetCompanion(2);
    EXPECT_FALSE(Inv().MoveItem(kFirstWeapon, true, 0xFFFF, false));
    EXPECT_EQ(Started(), "SMRI2,") << "the empty hand";
    EXPECT_FALSE(Inv().MoveItem(kFirstWeapon, false, 0xFFFF, false));
    EXPECT_EQ(Started(), "") << "not asked by the player";

    SetCompanion(6);
    EngineSeed(1);
    Hold("SMTRINK1");
    EXPECT_FALSE(Inv().MoveItem(3, true, 0xFFFF, false)) << "companion 6 has no ring slots";
    EXPECT_EQ(Started(), "SMRT2,") << "41 & 3";
    EXPECT_FALSE(Inv().MoveItem(1, true, 0xFFFF, false)) << "no armour";
    const std::string refused = Started();
    EXPECT_EQ(refused.size(), 6u) << refused;
    EXPECT_EQ(refused.substr(0, 4), "SMRT") << "one of the four remarks on the trinket";
    ASSERT_NE(Inv().m_pTempItem, nullptr);
    Hold("EDGE01");
    EXPECT_FALSE(Inv().MoveItem(1, true, 0xFFFF, false));
    EXPECT_EQ(Started(), "") << "a weapon that does not fit draws no remark";
}

}  // namespace test
