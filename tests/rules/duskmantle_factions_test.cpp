// The mode-3 rules' factions panel, empty-slot pictures and spell description, read back from a
// real script state.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_fixture.h"
#include "rules/duskmantle.h"
#include "rules/duskmantle_fixture.h"
#include "rules/items_fixture.h"

namespace {

using test::ItemsTest;
using test::RegisteredCreature;

// Checks what the rules object hands to the interface scripts: the joined factions, the picture of
// an empty inventory slot and the currentSpell record. The faction and spell tests run against the
// Lua state L, where small scripts stand in for the menus and read the tables back. Faction
// membership is driven through the global variables and the creature's stored flags. Tests that
// use L end by checking that its stack is empty, since a value left behind would pile up with each
// call.
class DuskmantleFactionsTest : public test::DuskmantleTestBase {
protected:
    // Values are matched to kFactionVariables by position; a shorter list would leave the
    // remaining variables as the previous call set them.
    void Factions(std::initializer_list<int32_t> values) {
        int i = 0;
        for (int32_t v : values) m_globals.SetInt(CDuskmantle::kFactionVariables[i++], v);
    }
    // The record table's joined factions as "kind frame/description" pairs read by the script.
    std::string Joined(CDuskmantle& q, const CGameSprite& creature) {
        lua_newtable(L);
        // PushFactionsTable adds its field to the table on top of the stack and has to leave that
        // table there, because lua_setglobal pops the top value as the record.
        q.PushFactionsTable(L, creature);
        lua_setglobal(L, "record");
        // Descriptions that are not negative are written in hexadecimal and others in decimal, so
        // 0xF00537 with frame 7 reads 7/F00537 and an unset description reads -1.
        Script("local f = record.factions assert(f.current == 1) local t = {} "
               "for i, e in ipairs(f.joinedFactions) do t[#t + 1] = e.frame .. '/' .. "
               "(e.description >= 0 and string.format('%X', e.description) or tostring(e.description)) end "
               "joined = table.concat(t, ' ')");
        lua_getglobal(L, "joined");
        // The text is copied before the pop, as Lua guarantees the pointer only while the value is
        // on the stack.
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }
};

TEST_F(DuskmantleFactionsTest, FactionInfoLeavesUnknownKindsAlone) {
    const struct {
        int kind;
        int32_t frame, description;
    } cases[] = {{0, 0, 0xF00536}, {2, 3, 0xF00539}, {3, 7, 0xF00537},  {4, 2, 0xF00538},
                 {5, 4, 0xF0053A}, {8, 5, 0xF0053B}, {9, 6, 0xF00534},  {12, 1, 0xF00535},
                 {1, -7, -9},      {13, -7, -9},     {255, -7, -9},     {-1, -7, -9}};
    for (const auto& c : cases) {
        // Start values that no known kind produces, so a kind the function does not handle shows
        // up as both of them unchanged.
        int32_t frame = -7, description = -9;
        CDuskmantle::GetFactionInfo(c.kind, frame, description);
        EXPECT_EQ(frame, c.frame) << c.kind;
        EXPECT_EQ(description, c.description) << c.kind;
    }
}

TEST_F(DuskmantleFactionsTest, TheRecordTableListsTheJoinedFactions) {
    CDuskmantle& q = Make();
    RegisteredCreature hero(2), companion(4);
    hero.creature.SetStoredFlags(0x58);
    Factions({6, 0, 0, 0, 0});
    EXPECT_EQ(Joined(q, hero.creature), "7/F00537");  // one faction, kind 3
    // Each variable adds its own faction, in the order of the variables: kinds 3, 4, 2, 5 and 8.
    // The fifth counts at 3 but not at 2, as the next set of values shows.
    Factions({6, 1, 1, 1, 3});
    EXPECT_EQ(Joined(q, hero.creature), "7/F00537 2/F00538 3/F00539 4/F0053A 5/F0053B");
    Factions({0, 0, 0, 0, 2});
    EXPECT_EQ(Joined(q, hero.creature), "0/F00536");  // none: kind 0
    // 0x50 lacks the 0x08 bit of 0x58, so the variables are passed over and the stored faction
    // byte 12 gives frame 1.
    hero.creature.SetStoredFlags(0x50);  // not every protagonist bit: its own byte
    hero.creature.m_storedStats.m_nFaction = 12;
    EXPECT_EQ(Joined(q, hero.creature), "1/F00535");
    // A faction byte without a kind of the panel keeps the defaults.
    companion.creature.m_storedStats.m_nFaction = 200;
    // Unlike kind 0, which has a description of its own, an unknown byte yields frame 0 with
    // description -1.
    EXPECT_EQ(Joined(q, companion.creature), "0/-1");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(DuskmantleFactionsTest, EmptySlotPicturesByGroupAndCompanion) {
    // One alternative index per group: group g takes 100 + g.
    std::vector<std::string> rows;
    for (int g : {7, 10, 11, 14, 15, 16, 18, 19, 20, 21}) {
        const std::string n = std::to_string(g);
        rows.push_back(n + " " + n + " " + n + " 1 " + std::to_string(100 + g) + " -1");
    }
    rows.push_back("22 40 1 114 -1");  // a later group sharing group 14's index loses to it
    Table("ITMSLOTS", "*", "GROUP SLOT LENGTH ALTINDEX KEY", rows);
    CDuskmantle& q = Make();
    const struct {
        const char* name;
        int slot;
        const char* icon;
    } cases[] = {
        {"WARDEN", 114, "IVISWRD"}, {"VEYRA", 114, "IVPIBOW"},   {"TOMAS", 114, "IVPITETH"}, {"WARDEN", 110, "IVIARW"},
        {"WARDEN", 107, "IVPIRING"}, {"WARDEN", 111, "IVQIITM"}, {"WARDEN", 118, "IVPITATT"}, {"VEYRA", 120, "IVPILENS"},
        {"CORVIN", 120, "IVSLOT"},  {"SEVRIN", 120, "IVPIEARL"}, {"WARDEN", 116, "IVPIEYER"}, {"SEVRIN", 116, "IVPIEARR"},
        {"STRANGER", 116, "IVPIEARR"}, {"WARDEN", 115, "IVPIHNDR"}, {"WARDEN", 121, "IVPICHST"}, {"WARDEN", 119, "IVPIWRST"},
        {"WARDEN", 999, "IVSLOT"},  {"WARDEN", -1, "IVSLOT"},
    };
    for (const auto& c : cases) {
        // The class is the same throughout, so the script name and slot alone account for the
        // differences. In slot 116 STRANGER gets the same picture as SEVRIN, while WARDEN has
        // another. IVSLOT is the fallback for a slot without a group, such as 999, and also for
        // CORVIN in slot 120.
        RegisteredCreature creature(2);
        creature.creature.m_scriptName = c.name;
        EXPECT_STREQ(q.GetInventorySlotIcon(creature.creature, c.slot), c.icon) << c.name << " " << c.slot;
    }
}

TEST_F(DuskmantleFactionsTest, SpellDescriptionFillsCurrentSpellAndOpensItsMenu) {
    CDuskmantle& q = Make();
    CDuskmantle::SButton& button = q.m_actionButtons[2];
    button.m_icon = CResourceName("SPIN104B");
    button.m_ref.m_spellResRef = CResourceName("SPIN104");
    button.m_nameRef = 1160;
    button.m_count = 2;
    // Stands in for the menu function and records the name it was given, so a call that never
    // happens leaves pushed at nil.
    Script("pushed = nil function Velmora_PushMenu(name) pushed = name end");
    q.ShowSpellDescription(2);
    Script("assert(pushed == 'SPELL_DESCRIPTION') "
           "assert(currentSpell.resref == 'SPIN104' and currentSpell.icon == 'SPIN104B') "
           "assert(currentSpell.name == 1160 and currentSpell.castableCount == 2 and currentSpell.index == 2)");
    // A button index from a script outside the bar touches nothing.
    Script("currentSpell = 'kept' pushed = nil");
    // 12 is the first index past the end of the bar.
    q.ShowSpellDescription(12);
    q.ShowSpellDescription(-1);
    Script("assert(currentSpell == 'kept' and pushed == nil)");
    // A failing menu call is ignored.
    Script("function Velmora_PushMenu() error('no menu') end");
    // Button 0 was never filled, yet currentSpell changes from the text 'kept' to a table with
    // index 0. The record is therefore written even when opening the menu fails.
    q.ShowSpellDescription(0);
    Script("assert(currentSpell.index == 0)");
    // The error message from the failed menu call has to be popped as well.
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
