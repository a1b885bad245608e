// The global script functions on menus, items, lists, texts, options, keys, files and the clocks,
// run in the engine's script state over fixture menus: each group is a table of script cases in
// order (name, what the case answers, what it must answer), and the engine state the scripts
// cannot see is checked around them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app_fixture.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_instances.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"
#include "writers/string_table_writer.h"

namespace test {
namespace {

// Renders what a case answers as text ("nil", "true", "ud" for a light user value with an
// address, "null" for one without, numbers without a fraction when whole), results joined by
// commas; cases run in order, and every mismatch or error is reported by name.
constexpr const char* kCaseRunner = R"(
log = {}
function record(text) log[#log + 1] = text end
function takeLog() local text = table.concat(log, ',') log = {} return text end
local function show(v)
    if v == nil then return 'nil' end
    if type(v) == 'userdata' then
        local text = tostring(v)
        return (text:find('0x0*$') or text:find('%(nil%)$')) and 'null' or 'ud'
    end
    if type(v) == 'number' and v == math.floor(v) then return string.format('%d', v) end
    if type(v) == 'table' then
        local parts = {}
        for i, e in ipairs(v) do parts[i] = show(e) end
        return '{' .. table.concat(parts, ',') .. '}'
    end
    return tostring(v)
end
function r(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
    return table.concat(parts, ',')
end
function runCases(cases)
    local failures = {}
    for _, c in ipairs(cases) do
        local ok, got = pcall(c[2])
        if not ok then
            failures[#failures + 1] = c[1] .. ': ' .. tostring(got)
        elseif got ~= c[3] then
            failures[#failures + 1] = c[1] .. ': answered [' .. tostring(got) .. '], expected [' .. c[3] .. ']'
        end
    end
    return table.concat(failures, '\n')
end
)";

// Fixture menus whose details differ just enough to tell answers apart. 'dup' exists in B at x 7
// and in C at x 9, so its area shows which menu was searched first. 'CELLS' and 'cells', or
// fieldText and FIELDTEXT, differ only in letter case. The handlers call record() from
// kCaseRunner, so that script must have run before a menu opens. Menu P carries a panel and a
// state, and the two lists in L differ in direction and scroll speed.
constexpr const char* kMenus = R"(
menu { name 'A' onopen 'record("open A")' onclose 'record("close A")' offset 3 4 size 100 50
  button { name 'aButton' area 10 20 30 40 bam 'CELLS' sequence 0 clickable 1 text 'Press' }
  label { name 'aLabel' area 0 0 5 5 icon 'ICONA' text 'Plain' }
  button { name 'off' area 50 0 10 10 clickable 0 text 1 }
  edit { name 'field' area 0 30 50 10 var 'fieldText' }
  template { label { name 'cell' area 0 0 8 8 clickable 1 } name 'proto' }
  text { name 'para' area 0 0 30 10 text 'some words to wrap' text font 'TESTFONT' text point 12 }
}
menu { name 'B' onopen 'record("open B")' onclose 'record("close B")'
  label { name 'dup' area 7 0 1 1 bam 'cells' sequence 2 }
  edit { name 'otherField' area 0 0 1 1 var 'FIELDTEXT' }
}
menu { name 'C' label { name 'dup' area 9 0 1 1 } }
menu { name 'P' panel 2 state 3 onopen 'record("open P")' label { area 0 0 1 1 } }
menu { name 'L'
  list { column { width 100 label { area 0 0 10 10 } } name 'rows' area 0 0 50 40 rowheight 10 }
  list { column { width 100 label { area 0 0 10 10 } } name 'wide' area 0 50 50 40 rowwidth 12 scrollbar speed 2 }
}
menu { name 'BG1' onopen 'record("open BG1")' onclose 'record("close BG1")' label { area 0 0 1 1 } }
menu { name 'BG2' onopen 'record("open BG2")' onclose 'record("close BG2")' label { area 0 0 1 1 } }
)";

// Starts the application over a small installation with two languages, loads the case runner and
// the fixture menus, and gives the tests RunCases and Item. A test typically prepares engine state
// in C++, runs its script cases, then checks from C++ what a script cannot see.
class GlobalFunctions : public AppTest {
protected:
    // The files are written before Start(), so the start-up already finds both languages, the
    // labels and the 2da files. The case runner is loaded before the menus because their handlers
    // use its record().
    void SetUp() override {
        AppTest::SetUp();
        // String 1 for the items that show a string reference; string 2 shows a token.
        std::vector<CStringTableSource> strings(4), german(2);
        // The index in the vector is the number a script passes to Velmora_FetchString. The German
        // table holds only 0 and 1, enough for string 1 to change its text with the language.
        strings[0].m_text = "none";
        strings[1].m_text = "Numbered";
        strings[2].m_text = "Hello <WHO>";
        strings[2].m_bTokens = true;
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, the 'b' and 'e' of "ber" would become part of \xBC. The two bytes are a
        // lower-case ü in UTF-8, which the upper-casing case expects back as C3 9C.
        strings[3].m_text = "\xC3\xBC" "ber alles";
        german[0].m_text = "nichts";
        german[1].m_text = "Nummeriert";
        const auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
        ASSERT_TRUE(WriteFile(m_install / "lang/en_US/dialog.tlk", bytes(WriteStringTable(strings))));
        ASSERT_TRUE(WriteFile(m_install / "lang/de_DE/dialog.tlk", bytes(WriteStringTable(german))));
        // The labels of the sample's UI scripts in each language's folder (a loose copy in scripts/
        // would come before them).
        ASSERT_TRUE(WriteFile(m_install / "lang/en_US/override/L_en_US.lua", "uiLabels = { GREETING = 'Hello', GREETING_TIP = 'Tip' }\n"));
        // The file keeps the name L_en_US.lua in the German folder too, so only the folder in use
        // decides which labels are loaded.
        ASSERT_TRUE(WriteFile(m_install / "lang/de_DE/override/L_en_US.lua",
                              "uiLabels = { GREETING = 'Hallo', GREETING_TIP = 'Tipp' }\n"));
        // These two files are the complete answer expected for the type '2da', so another 2da file
        // in this installation would change that case.
        ASSERT_TRUE(WriteFile(m_install / "override/ONE.2da", "2DA V1.0\n0\nA\n"));
        ASSERT_TRUE(WriteFile(m_install / "override/TWO.2da", "2DA V1.0\n0\nA\n"));
        Start();
        Activate(m_screen);
        PutMenuDrawPictures();
        RunLua(kCaseRunner);
        LoadMenuText(m_store, kMenus);
    }
    // The menu state and the key-waiting flag are globals that outlive the fixture object; a
    // stacked menu or a pending key from one test would otherwise be seen by the next.
    void TearDown() override {
        ResetMenuGlobals();
        g_bUiWaitingForKey = 0;
        AppTest::TearDown();
    }

    // Runs the cases of the script text (a table `cases`) and answers the failures, empty when none.
    std::string RunCases(const std::string& cases) {
        // The text must assign the global `cases`, because the appended line reads it by that
        // name. It starts on a new line so that a comment at the end of the cases cannot swallow
        // it.
        const std::string text = cases + "\nreturn runCases(cases)";
        // A script that does not compile, or fails outside a case, is answered as text like a
        // failed case, so comparing with "" reports it. Errors inside a case do not come this way:
        // runCases catches them with pcall and goes on with the next case. Either path here pops
        // the one value left on the stack.
        if (luaL_dostring(L, text.c_str()) != LUA_OK) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from null; "no answer" also keeps the result from passing as success.
        std::string failures = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "no answer";
        lua_pop(L, 1);
        return failures;
    }
    // Finds a loaded item by name. A missing one is recorded as a failure, and a blank static item
    // is answered in its place, so the caller can go on using the reference and the test ends with
    // a message, not a crash.
    CUIMenuItem& Item(const char* name) {
        CUIMenuItem* item = UILookupItem(name);
        EXPECT_NE(item, nullptr) << name;
        static CUIMenuItem s_none;
        return item != nullptr ? *item : s_none;
    }

    CRecordingEngine m_screen;
    UIMenuTextStore m_store;
};

// The cases depend on their order, as each works on the stack the one before it left.
// PushMenu('P') without panel and state finds nothing, so 'open P' is recorded once and a single
// pop returns to A. Later A lies both under and above B: the named pop removes both copies, but
// its onclose runs once. The last case leaves a transition from B to C under way, which the checks
// at the end read.
TEST_F(GlobalFunctions, MenusAndTheStack) {
    // Gives the scripts the engine's own sizes as globals, so the screen size case holds at
    // whatever logical resolution the test runs.
    UISetScriptInt("screenWidth", g_nLogicalWidth);
    UISetScriptInt("screenHeight", g_nLogicalHeight);
    LogCapture log;
    EXPECT_EQ(RunCases(R"(cases = {
  {'an unknown menu is not pushed', function() Velmora_PushMenu('NOPE') return r(Velmora_GetCurrentScreenName(), takeLog()) end, ','},
  {'popping an empty stack does nothing', function() Velmora_PopMenu() return r(Velmora_GetCurrentScreenName(), takeLog()) end, ','},
  {'no top menu, no pointer position', function() return r(Velmora_GetMousePosition()) end, ''},
  {'a push by name without regard to case', function() Velmora_PushMenu('a') return r(Velmora_GetCurrentScreenName(), takeLog()) end, 'A,open A'},
  {'panel and state name the menu', function() Velmora_PushMenu('P') Velmora_PushMenu('P', 2, 3) return r(Velmora_GetCurrentScreenName(), takeLog()) end, 'P,open P'},
  {'on the stack: 1 or nil', function() return r(Velmora_IsMenuOnStack('A'), Velmora_IsMenuOnStack('B'), Velmora_IsMenuOnStack()) end, '1,nil,nil'},
  {'a named pop of a menu not stacked', function() Velmora_PopMenu('B') return r(Velmora_GetCurrentScreenName(), takeLog()) end, 'P,'},
  {'a pop without arguments takes the top', function() Velmora_PopMenu() return r(Velmora_GetCurrentScreenName()) end, 'A'},
  {'a named pop takes every copy, closing once', function() Velmora_PushMenu('B') Velmora_PushMenu('A') takeLog() Velmora_PopMenu('A') return r(Velmora_GetCurrentScreenName(), Velmora_IsMenuOnStack('A'), takeLog()) end, 'B,nil,close A'},
  {'a menu area', function() return r(Velmora_GetMenuArea('a')) end, '3,4,100,50'},
  {'no menu: four non-numbers', function() return r(Velmora_GetMenuArea('NOPE')) end, 'nil,nil,nil,nil'},
  {'an offset, or nothing', function() return r(Velmora_GetOffset('A')) .. '|' .. r(Velmora_GetOffset('NOPE')) end, '3,4|'},
  {'an offset set in part', function() Velmora_SetOffset('A', 11) local x, y = Velmora_GetOffset('A') Velmora_SetOffset('A', nil, 12) return r(x, y, Velmora_GetOffset('A')) end, '11,4,11,12'},
  {'the logical screen size', function() local w, h = Velmora_GetScreenSize() return r(w == screenWidth, h == screenHeight) end, 'true,true'},
  {'the background opens and closes', function() Velmora_SetBackground('BG1') Velmora_SetBackground('BG2') return takeLog() end, 'open BG1,close BG1,open BG2'},
  {'no background: cleared without onclose', function() Velmora_SetBackground(nil) Velmora_SetBackground('BG1') Velmora_SetBackground() return takeLog() end, 'open BG1'},
  {'the overlay likewise', function() Velmora_SetOverlay('BG2') Velmora_SetOverlay(nil) return takeLog() end, 'open BG2'},
  {'a transition needs a top and a target', function() Velmora_TransitionMenu('C') return r(Velmora_GetTransitionInProgress(), Velmora_GetCurrentScreenName()) end, 'true,B'},
})"),
              "");
    EXPECT_FALSE(log.Contains("ATTEMPT TO PUSH")) << "an unknown menu is no error to the scripts";
    EXPECT_FALSE(log.Contains("ATTEMPT TO POP"));
    // Clearing the background and overlay from a script must leave null pointers here, not merely
    // skip the onclose handlers.
    EXPECT_EQ(g_pUiBackgroundMenu, nullptr);
    EXPECT_EQ(g_pUiOverlayMenu, nullptr);
    // While the transition runs, the scripts still see B as the current screen; both ends are
    // compared with the loaded menus themselves.
    EXPECT_EQ(g_uiTransition.m_pFrom, UIFindMenu("B", 0, 0));
    EXPECT_EQ(g_uiTransition.m_pTo, UIFindMenu("C", 0, 0));
}

// A transition with only a target pushes it; with only a top menu pops it. The pointer is given
// relative to the top menu's size centred on the screen.
TEST_F(GlobalFunctions, TransitionsWithoutAPairAndThePointer) {
    // Menu A is 100 x 50, so a pointer at the screen's centre is at 50,25 inside it. The menu's
    // offset of 3,4 plays no part, or the answer would be 47,21.
    m_app->m_ptPointer = CPosition{g_nLogicalWidth / 2, g_nLogicalHeight / 2};
    EXPECT_EQ(RunCases(R"(cases = {
  {'a target alone is pushed', function() Velmora_TransitionMenu('A') return r(Velmora_GetTransitionInProgress(), Velmora_GetCurrentScreenName(), takeLog()) end, 'false,A,open A'},
  {'the screen centre in the top menu', function() return r(Velmora_GetMousePosition()) end, '50,25'},
  {'a top alone is popped', function() Velmora_TransitionMenu('NOPE') return r(Velmora_GetTransitionInProgress(), Velmora_GetCurrentScreenName(), takeLog()) end, 'false,,close A'},
})"),
              "");
}

// The push order decides the answers: A is on top, then C, then B. So 'dup' is C's item at x 9,
// and 'CELLS' without a sequence is A's button, while sequence 2 is met only in B, written there
// in lower case.
TEST_F(GlobalFunctions, Items) {
    UIPushMenu("B");
    UIPushMenu("C");
    UIPushMenu("A");
    RunLua("takeLog()");
    // Later cases use areas changed by earlier ones. The button ends at 7,20 with size 30 x 44 and
    // menu A at offset 5,6, which gives the on-screen area 5 + 7 = 12, 6 + 20 = 26, 30 x 44. Cases
    // moved or added in between change these numbers.
    EXPECT_EQ(RunCases(R"(cases = {
  {'an unknown item is a light user value holding nothing', function() local v = Velmora_FindUIItemByName('NOPE') return r(type(v), v) end, 'userdata,null'},
  {'a known item', function() return r(Velmora_FindUIItemByName('aButton') == nameToItem.aButton) end, 'true'},
  {'the highest stacked menu wins, without regard to case', function() return r(Velmora_GetMenuItemByName('DUP') == Velmora_FindUIItemByName('dup'), Velmora_GetArea('dup')) end, 'true,9,0,1,1'},
  {'no such item in the stack', function() return r(Velmora_GetMenuItemByName('nope')) end, 'nil'},
  {'by bam, any sequence', function() return r(Velmora_FindItemWithBam('CELLS') == nameToItem.aButton) end, 'true'},
  {'by bam and sequence', function() return r(Velmora_FindItemWithBam('CELLS', 2) ~= nil, Velmora_FindItemWithBam('CELLS', 5)) end, 'true,nil'},
  {'an icon only without a sequence', function() return r(Velmora_FindItemWithBam('icona') == nameToItem.aLabel, Velmora_FindItemWithBam('ICONA', 0)) end, 'true,nil'},
  {'by text, and a string reference by its text', function() return r(Velmora_FindItemWithText('press') == nameToItem.aButton, Velmora_FindItemWithText('NUMBERED') == nameToItem.off, Velmora_FindItemWithText('x')) end, 'true,true,nil'},
  {'clickable as a truth value', function() return r(Velmora_IsItemEnabled(nameToItem.aButton), Velmora_IsItemEnabled(nameToItem.off), Velmora_IsItemEnabled(Velmora_FindUIItemByName('NOPE'))) end, 'true,false,false'},
  {'an item area', function() return r(Velmora_GetArea('aButton')) end, '10,20,30,40'},
  {'no item: the menu of the name', function() return r(Velmora_GetArea('A')) end, '3,4,100,50'},
  {'neither: four non-numbers', function() return r(Velmora_GetArea('NOPE')) end, 'nil,nil,nil,nil'},
  {'a name and an x change only x', function() Velmora_SetArea('aButton', 7) return r(Velmora_GetArea('aButton')) end, '7,20,30,40'},
  {'each value only when present', function() Velmora_SetArea('aButton', nil, nil, nil, 44) return r(Velmora_GetArea('aButton')) end, '7,20,30,44'},
  {'a menu area set through its name', function() Velmora_SetArea('A', 5, 6) return r(Velmora_GetMenuArea('A')) end, '5,6,100,50'},
  {'an item on the screen: the menu at the top left, its offset, the item', function() return r(Velmora_GetAreaScreen('aButton')) end, '12,26,30,44'},
  {'no item on the screen: nothing', function() return r(Velmora_GetAreaScreen('NOPE')) end, ''},
  {'no edit field holds the keyboard', function() return r(Velmora_TextEditHasFocus()) end, '0'},
  {'a value for every stacked field of the variable', function() Velmora_EnterEdit('typed', 'fieldtext') return r(fieldText, FIELDTEXT) end, 'typed,typed'},
})"),
              "");
}

// An item reaches the functions as a light user value: only one that names an item that lives
// (loaded, or an instance not destroyed) is taken; any other value is no item.
TEST_F(GlobalFunctions, OnlyItemsThatLiveAreTakenAsItems) {
    UIPushMenu("A");
    // Two instances of one template that differ only in their id, 4 and 5, so that one can be
    // destroyed while the other stays as the counter-example.
    CUIMenuItem* kept = UIInstanceTemplate("proto", 0, 0, 0, 0, 4, true);
    CUIMenuItem* gone = UIInstanceTemplate("proto", 0, 0, 0, 0, 5, true);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    lua_pushlightuserdata(L, kept);
    lua_setglobal(L, "kept");
    lua_pushlightuserdata(L, gone);
    lua_setglobal(L, "gone");
    // Destroyed only after its address was stored in a global: the script now holds the address of
    // an item that is gone, which must be recognised without relying on what lies there.
    UIDestroyInstanceById("proto", 5);
    // A valid address that belongs to no item; the variable lives until the test ends, so no item
    // can be placed there meanwhile.
    int notAnItem = 0;
    lua_pushlightuserdata(L, &notAnItem);
    lua_setglobal(L, "stranger");
    // Empties the queue first, so that the count at the end covers only what the click cases post.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(RunCases(R"(cases = {
  {'an instance that lives', function() return r(Velmora_IsItemEnabled(kept)) end, 'true'},
  {'a destroyed instance', function() return r(Velmora_IsItemEnabled(gone)) end, 'false'},
  {'an address of something else', function() return r(Velmora_IsItemEnabled(stranger)) end, 'false'},
  {'not a light user value', function() return r(Velmora_IsItemEnabled('cell'), Velmora_IsItemEnabled({})) end, 'false,false'},
  {'no clicks for them', function() Velmora_ClickItem(gone) Velmora_ClickItem(stranger) Velmora_ClickItem(Velmora_FindUIItemByName('NOPE')) return '' end, ''},
})"),
              "");
    SDL_PumpEvents();
    // With a null buffer SDL_PeepEvents only counts. Press and release are neighbouring event
    // types, so the range holds exactly these two.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP), 0);
}

TEST_F(GlobalFunctions, FocusTextHeightAndInstances) {
    UIPushMenu("L");
    UIPushMenu("A");
    CUIMenuItem& rows = Item("rows");
    // Both values enter the expected places below. The scroll of -5 shifts the instances in
    // 'rows', and the selected row stands in when a script passes -1 as the row: index 2 gives 3 +
    // 2 x 13 - 5 = 24.
    rows.m_nScrollOffset = -5;
    rows.m_nSelectedRow = 3;
    // The script's global currentAnimationID supplies the id of each animation instance: 9 for the
    // first four, 10 for the one destroyed again at the end. InstanceAtPoint with one argument too
    // few creates nothing, since counting from the top puts the values in the wrong places; no
    // instance 8 may appear in the list below.
    EXPECT_EQ(RunCases(R"(cases = {
  {'the focus', function() Velmora_SetFocus('aButton') Velmora_SetFocus('NOPE') return '' end, ''},
  {'a height that holds the text', function() Velmora_ScaleToText('para') local _, _, _, h = Velmora_GetArea('para') return r(h > 11, h == Velmora_GetContentHeight('TESTFONT', 30, 'some words to wrap', 12, 0, 0)) end, 'true,true'},
  {'an instance at menu coordinates', function() Velmora_InstanceAtPoint('proto', 7, 30, 40) return '' end, ''},
  {'arguments are taken from the top', function() Velmora_InstanceAtPoint('proto', 8, 30) return '' end, ''},
  {'instances in list rows and columns', function()
      currentAnimationID = 9
      Velmora_InstanceAnimation('proto', 'ignored', 2, 3, 20, 10, 'rows', 2)
      Velmora_InstanceAnimation('proto', 'ignored', 2, 3, 20, 10, 'rows', -1)
      Velmora_InstanceAnimation('proto', 'ignored', 2, 3, 20, 10, 'wide', 2)
      Velmora_InstanceAnimation('proto', 'ignored', 2, 3, 20, 10, 'NOPE', 2)
      currentAnimationID = 10
      Velmora_InstanceAnimation('proto', 'ignored', 1, 1, 5, 5, 'NOPE', 1)
      return '' end, ''},
  {'destroying one id', function() Velmora_DestroyAnimation('proto', 10) return '' end, ''},
})"),
              "");
    // Setting the focus to an unknown name came second and must not have taken it from the button.
    EXPECT_EQ(g_pUiNavItem, &Item("aButton"));
    std::vector<std::string> instances;
    // Walks the item chain of menu A, since instances join the menu of their template even when
    // they are placed by a list in menu L. Each is written as id@x,y widthxheight, in chain order.
    // The instance for the unknown list 'NOPE' keeps the plain 2,3 it was given.
    for (const CUIMenuItem* item = UIFindMenu("A", 0, 0)->m_pItems; item != nullptr; item = item->m_pNext)
        if (item->m_szTemplateName == "proto")
            instances.push_back(std::to_string(item->m_nInstanceId) + "@" + std::to_string(item->m_nX) + "," +
                                std::to_string(item->m_nY) + " " + std::to_string(item->m_nWidth) + "x" +
                                std::to_string(item->m_nHeight));
    // Row 1 of the row list: 3 + 1 x (10 + 3) and its scroll; the selected row 3 is index 2; the
    // column list puts column 1 at 2 + 1 x (10 + 2), below its top 50.
    EXPECT_EQ(instances, (std::vector<std::string>{"7@30,40 8x8", "9@2,11 20x10", "9@2,24 20x10", "9@14,53 20x10",
                                                   "9@2,3 20x10"}));
}

// Every stacked List scrolls by delta x its speed x 15, never above its top nor past its content;
// the scroll top is a place in the content, the last page at most.
TEST_F(GlobalFunctions, ListsScrollInsideTheirContent) {
    UIPushMenu("L");
    CUIMenuItem& rows = Item("rows");
    CUIMenuItem& wide = Item("wide");
    // One row drives both lists, which differ in speed: a delta of -1 moves 'rows' by 15 and
    // 'wide' by 30. Both are 40 high, so content of 100 allows offsets from 0 down to -60. From
    // -50 the moves would reach -65 and -80, and both stop at -60; from -10 a delta of 1 would
    // give 5 and 20, and both stop at 0. Content of 20 fits and does not scroll.
    struct SCase {
        int32_t content, start, delta, rows, wide;
    };
    const SCase cases[] = {
        {100, 0, -1, -15, -30}, {100, -50, -1, -60, -60}, {100, -10, 1, 0, 0}, {20, 0, -1, 0, 0}, {100, -20, 0, -20, -20},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.content) + " " + std::to_string(c.start) + " " + std::to_string(c.delta));
        rows.m_nContentHeight = wide.m_nContentHeight = c.content;
        rows.m_nScrollOffset = wide.m_nScrollOffset = c.start;
        RunLua(("Velmora_ScrollLists(" + std::to_string(c.delta) + ")").c_str());
        EXPECT_EQ(rows.m_nScrollOffset, c.rows);
        EXPECT_EQ(wide.m_nScrollOffset, c.wide);
    }
    // A place y in the content becomes the offset -y, held to the same limits: 30 gives -30, while
    // 80 would give -80 and stops at -60.
    struct STop {
        int32_t content, y, offset;
    };
    // Content shorter than the list stays at the top (0), not below it.
    const STop tops[] = {{100, 30, -30}, {100, 80, -60}, {100, 0, 0}, {20, 0, 0}, {20, 15, 0}};
    for (const STop& t : tops) {
        SCOPED_TRACE(std::to_string(t.content) + " " + std::to_string(t.y));
        rows.m_nContentHeight = t.content;
        // 7 is no expected result in the table, so a call that changes nothing fails even where 0
        // is expected.
        rows.m_nScrollOffset = 7;
        RunLua(("Velmora_SetScrollTop('rows', " + std::to_string(t.y) + ")").c_str());
        EXPECT_EQ(rows.m_nScrollOffset, t.offset);
    }
    RunLua("Velmora_SetScrollTop('NOPE', 5)");
}

TEST_F(GlobalFunctions, TextsOptionsKeysFilesAndClocks) {
    // Known clock values for the case that reads them: the frame counter comes back as it is, and
    // a game time of 5 is answered as 300 ticks, 60 for each unit.
    m_app->m_nFrameCounter = 77;
    CVelGame& game = *m_app->GetGame();
    game.GetWorldTimer().m_gameTime = 5;
    LogCapture log;
    // The script is a raw C++ string, so '\xC3\x9C' reaches Lua as written and Lua turns it into
    // the two bytes of Ü. The option case runs one entry through its whole life: the caller's
    // default 7 comes back before it is set and again after it is removed. Where select('#', ...)
    // is compared with 0, the function must answer no value at all, which is different from
    // answering nil.
    EXPECT_EQ(RunCases(R"(cases = {
  {'a string', function() return r(Velmora_FetchString(1), Velmora_FetchString(1, 0)) end, 'Numbered,Numbered'},
  {'upper-cased as UTF-8', function() return r(Velmora_FetchString(3, 1)) end, '\xC3\x9CBER ALLES'},
  {'a token', function() Velmora_SetToken('WHO', 'world') return r(Velmora_FetchString(2)) end, 'Hello world'},
  {'a text is higher in a narrow width, and nothing without a font', function()
      local wide = Velmora_GetContentHeight('TESTFONT', 400, 'a b c d e f', 12, 0, 0)
      local narrow = Velmora_GetContentHeight('TESTFONT', 20, 'a b c d e f', 12, 0, 0)
      return r(wide > 0, narrow > wide, Velmora_GetContentHeight('NOFONT', 400, 'a', 12, 0, 0)) end, 'true,true,0'},
  {'an option: default, set, removed', function()
      local before = Velmora_GetINIValue('Test', 'Number', 7)
      Velmora_SetINIValue('Test', 'Number', '42')
      local set = Velmora_GetINIValue('Test', 'Number', 7)
      Velmora_RemoveINIEntry('Test', 'Number')
      return r(before, set, Velmora_GetINIValue('Test', 'Number', 7), Velmora_GetINIString('Test', 'Missing', 'fallback')) end, '7,42,7,fallback'},
  {'an option text of at most 511 characters', function() Velmora_SetINIValue('Test', 'Long', string.rep('x', 600)) return r(#Velmora_GetINIString('Test', 'Long', '')) end, '511'},
  {'key names', function() return r(Velmora_GetKeyName(13), Velmora_GetKeyName(97)) end, 'Return,A'},
  {'waiting for a key', function() Velmora_StartKeybind(3) local waiting = Velmora_InKeybind() Velmora_StopKeybind() return r(waiting, Velmora_InKeybind()) end, 'true,false'},
  {'files of a type as {name} from 1', function() return r(Velmora_GetFilesOfType('2da'), Velmora_GetFilesOfType('nothing')) end, '{{ONE},{TWO}},{}'},
  {'a script file by name, and none', function() Velmora_DoFile('includes') Velmora_DoFile('NOPE') return '' end, ''},
  {'a log line', function() Velmora_Log('hello') return '' end, ''},
  {'the frame counter and the game ticks', function() return r(Velmora_GetFrameCounter(), Velmora_GetGameTicks(), Velmora_GetClockTicks() >= 0) end, '77,300,true'},
  {'sounds, addresses and the panels with nothing to do', function()
      Velmora_PlaySound('NOSOUND') Velmora_PlaySound() Velmora_LaunchURL('http://localhost/')
      return r(select('#', Velmora_HighlightJournalButton(1)), select('#', Velmora_SelectSpecial()),
               select('#', Velmora_DoTacticAction(2))) end, '0,0,0'},
  {'a movie without its resource or item', function() Velmora_PlayMovie('NOMOVIE', 'aButton') Velmora_PlayMovie() return '' end, ''},
})"),
              "");
    EXPECT_TRUE(log.Contains("LUA: hello"));
    // The movie case named this button as its target; a resource that is not found must leave no
    // movie on it.
    EXPECT_EQ(Item("aButton").m_pMovie, nullptr);
    // The game ticks are 32 unsigned bits.
    game.GetWorldTimer().m_gameTime = 0x7FFFFFFF;
    // 2147483647 x 60 is 60 short of a multiple of 2^32, so the low 32 bits are 4294967296 - 60 =
    // 4294967236. A signed reading would answer -60.
    EXPECT_EQ(RunCases("cases = {{'wrapped', function() return r(Velmora_GetGameTicks()) end, '4294967236'}}"), "");
}

// With the application's logging flag the scripts' own log function gets the line too.
TEST_F(GlobalFunctions, TheLoggingFlagAlsoCallsTheScriptsLog) {
    // The script's log() collects what it receives. 'quiet' is written while the flag is off and
    // must not arrive; 'loud' must. Afterwards log() is replaced by one that raises an error, and
    // Velmora_Log has to survive that too. The final 'loud' alone proves both sides.
    RunLua("lines = {} function log(text) lines[#lines + 1] = text end");
    RunLua("Velmora_Log('quiet')");
    m_app->m_bLoggingOn = 1;
    RunLua("Velmora_Log('loud')");
    RunLua("function log() error('broken log') end");
    RunLua("Velmora_Log('still fine')");
    EXPECT_EQ(RunCases("cases = {{'lines', function() return table.concat(lines, ',') end, 'loud'}}"), "");
}

// The key id is the slot + 1; the key leaves every other slot. Ids outside the 500 slots change
// nothing.
TEST_F(GlobalFunctions, KeysBindToTheirSlotsOnly) {
    CVelGame& game = *m_app->GetGame();
    // Key 'k' starts in slot 5 and is then bound to id 1, which is slot 0. Slot 5 must be emptied,
    // while 'j' in slot 6 shows that other keys are not touched.
    game.m_keyBindingCodes[5] = 'k';
    game.m_keyBindingCodes[6] = 'j';
    RunLua("Velmora_SetKey(string.byte('k'), 1)");
    EXPECT_EQ(game.m_keyBindingCodes[0], 'k');
    EXPECT_EQ(game.m_keyBindingCodes[5], 0);
    EXPECT_EQ(game.m_keyBindingCodes[6], 'j');
    // 500 is the highest valid id and lands in the last slot, 499.
    RunLua("Velmora_SetKey(string.byte('q'), 500)");
    EXPECT_EQ(game.m_keyBindingCodes[499], 'q');
    // The whole table is kept for comparison, not just one slot. The refused calls bind 'k', which
    // slot 0 holds by now, so a call that cleared the old slot before checking the id would show
    // up as a difference.
    const std::vector<int32_t> before(std::begin(game.m_keyBindingCodes), std::end(game.m_keyBindingCodes));
    // The ids cover both edges (0 and 501), negatives, the smallest 32-bit int, from which 1
    // cannot be subtracted without overflow, a number too large for 32 bits, and a text that is no
    // number.
    for (const char* id : {"0", "501", "-1", "-2147483648", "1e12", "'x'"}) {
        SCOPED_TRACE(id);
        RunLua((std::string("Velmora_SetKey(string.byte('k'), ") + id + ")").c_str());
        EXPECT_EQ(std::vector<int32_t>(std::begin(game.m_keyBindingCodes), std::end(game.m_keyBindingCodes)), before);
    }
}

// A change of language: the options, the catalog's language folders, the strings, the labels of
// the language's own L_en_US and every text and tooltip; a failing updateTokens is logged. Only a
// language the catalog found is taken.
TEST_F(GlobalFunctions, ALanguageSwitchRetranslatesTheMenus) {
    // 'greeting' takes its text and tooltip from keys of uiLabels, while 'shown' gets its text
    // from a Lua expression. A language switch must replace the first kind and leave the second an
    // expression.
    LoadMenuText(m_store, "menu { name 'T' label { name 'greeting' area 0 0 9 9 text 'GREETING' tooltip 'GREETING_TIP' }"
                          " label { name 'shown' area 0 0 9 9 text lua 'shownText' } }");
    // Joins three texts with slashes: the label, its tooltip and string 1. The first two come from
    // the language's Lua file and the third from its string table, so a switch that reloads only
    // one source is seen at once.
    const auto texts = [&] {
        CUIMenuItem& item = Item("greeting");
        return std::string(UIValueAsText(item.m_pText).c_str()) + "/" + UIValueAsText(item.m_pTooltip).c_str() + "/" +
               FetchString(1).c_str();
    };
    ASSERT_EQ(texts(), "Hello/Tip/Numbered");
    ASSERT_STREQ(dimmGetLanguage(), "en_US");
    // Makes the script hook fail during the first switch. The checks after it show that the error
    // is logged and the new language is in force all the same.
    RunLua("function updateTokens() error('no tokens here') end");
    {
        LogCapture log;
        RunLua("Velmora_SetLanguage('de_DE', 0)");
        EXPECT_TRUE(log.Contains("Error calling updateTokens()"));
        EXPECT_TRUE(log.Contains("Error: ")) << "the message follows";
        EXPECT_TRUE(log.Contains("no tokens here"));
    }
    EXPECT_EQ(texts(), "Hallo/Tipp/Nummeriert");
    EXPECT_STREQ(dimmGetLanguage(), "de_DE");
    // The choice must also reach the stored options. The second argument, 0 here, ends up as the
    // subtitles option.
    EXPECT_STREQ(GetOption("Language", "Text"), "de_DE");
    EXPECT_STREQ(GetOption("Program Options", "Display Subtitles"), "0");
    EXPECT_EQ(Item("shown").m_pText->m_nKind, UIValue::kExpression) << "a text shown by an expression stays one";

    RunLua("function updateTokens() end");
    // Codes that must be refused: an unknown language, values with path parts that would lead to
    // an existing folder, a missing value and a number. Each call passes 1 for the subtitles, so
    // the option staying "0" shows that nothing is written before the code is accepted.
    for (const char* code : {"'xx_XX'", "'../de_DE'", "'de_DE/override'", "'en_US/..'", "nil", "5"}) {
        SCOPED_TRACE(code);
        RunLua((std::string("Velmora_SetLanguage(") + code + ", 1)").c_str());
        EXPECT_STREQ(dimmGetLanguage(), "de_DE");
        EXPECT_STREQ(GetOption("Language", "Text"), "de_DE");
        EXPECT_STREQ(GetOption("Program Options", "Display Subtitles"), "0");
        EXPECT_EQ(texts(), "Hallo/Tipp/Nummeriert");
    }
    // A found language without regard to letter case.
    RunLua("Velmora_SetLanguage('EN_us', 1)");
    // The catalog's own spelling is kept, not the 'EN_us' the script passed.
    EXPECT_STREQ(dimmGetLanguage(), "en_US");
    EXPECT_STREQ(GetOption("Program Options", "Display Subtitles"), "1");
    EXPECT_EQ(texts(), "Hello/Tip/Numbered");
}

// Synthetic input is posted into the media library's queue at window coordinates and handled on
// the next pump like real input: a press and a release at an item's centre click its button.
TEST_F(GlobalFunctions, SyntheticClicksAndKeysArriveThroughTheEventQueue) {
    m_screen.m_nWants = 2;
    // G has an alignment, a size and an offset, so that each of them takes part in the place of
    // the click. K lies below it and has to remain when Escape later pops the top.
    LoadMenuText(m_store, "menu { name 'K' label { area 0 0 1 1 } }"
                          "menu { name 'G' align center center size 200 100 offset 3 4"
                          " button { name 'go' area 20 10 40 30 action 'record(\"go\")' } }");
    UIPushMenu("K");
    UIPushMenu("G");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The record is emptied first, because the check after the pump expects 'go' and nothing
    // before it.
    RunLua("takeLog() Velmora_ClickItem(nameToItem.go)");
    // LogicalToWindow changes its arguments in place; x and y are copies here, so the caller's
    // values stay in logical coordinates.
    const auto window = [&](int x, int y) {
        m_app->GetDisplayMode()->LogicalToWindow(x, y);
        return std::to_string(x) + "," + std::to_string(y);
    };
    // Describes the queued events of a type range as text, such as "press 1 x,y" for the left
    // button or "down 32" for a key code. It peeks and does not remove, so the same events are
    // still there for the following Pump(). At most 8 are read, more than any step here posts.
    const auto queued = [](Uint32 first, Uint32 last) {
        SDL_Event events[8];
        const int count = SDL_PeepEvents(events, 8, SDL_PEEKEVENT, first, last);
        std::vector<std::string> seen;
        for (int i = 0; i < count; ++i) {
            const SDL_Event& e = events[i];
            if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
                seen.push_back(std::string(e.type == SDL_MOUSEBUTTONDOWN ? "press " : "release ") +
                               std::to_string(e.button.button) + " " + std::to_string(e.button.x) + "," +
                               std::to_string(e.button.y));
            else
                seen.push_back(std::string(e.type == SDL_KEYDOWN ? "down " : "up ") + std::to_string(e.key.keysym.sym));
        }
        return seen;
    };
    // The item's centre: the centred menu, its offset, the item's place and half its size.
    const int cx = int(g_nLogicalWidth) / 2 - 100 + 3 + 20 + 20, cy = int(g_nLogicalHeight) / 2 - 50 + 4 + 10 + 15;
    // Added up, the centre lies 57 left of and 21 above the middle of the screen: -100 + 3 + 20 +
    // 20 and -50 + 4 + 10 + 15. On an 800 x 600 logical screen that is 343,279.
    const std::string at = window(cx, cy);
    EXPECT_EQ(queued(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP), (std::vector<std::string>{"press 1 " + at, "release 1 " + at}));
    // The call only posts events. An action already recorded here would mean the click ran inside
    // the script call and not through the input path.
    EXPECT_EQ(RunCases("cases = {{'not before the pump', takeLog, ''}}"), "");
    Pump();
    EXPECT_EQ(RunCases("cases = {{'clicked on the pump', takeLog, 'go'}}"), "");
    EXPECT_TRUE(m_screen.Take().empty()) << "the menu took the click";

    RunLua("Velmora_ClickScreen()");
    const std::string centre = window(int(g_nLogicalWidth) / 2, int(g_nLogicalHeight) / 2);
    EXPECT_EQ(queued(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP),
              (std::vector<std::string>{"press 1 " + centre, "release 1 " + centre}));
    // The screen clicks were only to be seen in the queue; they are dropped so that the next
    // Pump() does not handle them as well.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // A key name gives its key (space is 32). A text that names no key gives the key of its first
    // character, so 'abc' is 'a', code 97. An empty text posts nothing, which leaves four events
    // from three calls.
    RunLua("Velmora_PressKeyboardButton('space') Velmora_PressKeyboardButton('abc') Velmora_PressKeyboardButton('')");
    EXPECT_EQ(queued(SDL_KEYDOWN, SDL_KEYUP), (std::vector<std::string>{"down 32", "up 32", "down 97", "up 97"}));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // From the top: the last argument is the key.
    RunLua("Velmora_PressKeyboardButton('abc', 'escape')");
    EXPECT_EQ(queued(SDL_KEYDOWN, SDL_KEYUP), (std::vector<std::string>{"down 27", "up 27"}));
    Pump();
    EXPECT_FALSE(UIIsMenuOnStack("G")) << "Escape pops the top menu";
    EXPECT_TRUE(UIIsMenuOnStack("K"));
}

// The clicks and hovers at world points: through the visible area's view, divided by its zoom,
// into window coordinates; a point the view does not show posts nothing.
TEST_F(GlobalFunctions, WorldPointsBecomeClicksAndHoversWhereTheViewShowsThem) {
    CVelGame* game = m_app->GetGame();
    ASSERT_NE(game, nullptr);
    auto area = std::make_unique<CGameArea>();
    CVelmora& view = area->m_cViewport;
    // With this view at 200,100 and a zoom of 2, the world point 300,180 lands at (300 - 200) / 2
    // = 50 and (180 - 100) / 2 = 40, and 260,120 at 30,10. The point 10,10 lies left of and above
    // the view.
    view.m_rView = CRectangle{0, 0, 600, 400};
    view.m_fZoom = 2.0f;
    view.m_nAreaWidth = 2000;
    view.m_nAreaHeight = 1500;
    view.SetViewPosition(200, 100, true);
    // Checked first, because the expected coordinates below rest on the view really being at this
    // position.
    ASSERT_TRUE(view.GetViewPosition().EqualsXY(200, 100));
    // The game gets a plain pointer while the test keeps ownership, so the slot has to be cleared
    // before `area` goes out of scope.
    game->m_apAreas[0] = area.get();
    game->SetVisibleArea(0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Five calls, three events: one click gives a press and a release, one hover a single motion.
    // The point outside the view, the unknown object and the empty name add nothing.
    RunLua("Velmora_ClickWorldAt(300, 180) Velmora_HoverMouseOver(260, 120) Velmora_ClickWorldAt(10, 10)"
           " Velmora_ClickObjectInWorld('Nobody') Velmora_HoverMouseOverObject('')");
    // Cleared before the assertions: a failing ASSERT leaves the function at once and destroys the
    // area, and the game would keep a dangling pointer into TearDown.
    game->m_apAreas[0] = nullptr;
    SDL_Event events[8];
    // Takes the events out of the queue in the order they were posted. Motion, press and release
    // are consecutive SDL types, so this range covers the three of them.
    const int count = SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP);
    ASSERT_EQ(count, 3);
    const CPosition shown = view.GetViewPosition();
    int x = (300 - shown.x) / 2, y = (180 - shown.y) / 2;
    m_app->GetDisplayMode()->LogicalToWindow(x, y);
    EXPECT_EQ(events[0].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(events[1].type, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(events[0].button.x, x);
    EXPECT_EQ(events[0].button.y, y);
    int hx = (260 - shown.x) / 2, hy = (120 - shown.y) / 2;
    m_app->GetDisplayMode()->LogicalToWindow(hx, hy);
    EXPECT_EQ(events[2].type, SDL_MOUSEMOTION);
    EXPECT_EQ(events[2].motion.x, hx);
    EXPECT_EQ(events[2].motion.y, hy);
    EXPECT_EQ(events[2].motion.xrel, 1);
    EXPECT_EQ(events[2].motion.yrel, 1);
}

}  // namespace
}  // namespace test
