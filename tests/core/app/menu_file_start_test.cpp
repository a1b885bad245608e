// The installation's menu file: read at start into the menu table and the item-name table, read
// again by the reload, and, in debug mode, rewritten with the areas of moved items.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "core/app_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "ui/menus/menu_loader.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/menu_writer.h"

using test::AppTest;

namespace {

// The text comes from the menu writer's own helpers, so its tabs and line breaks are the ones that
// the diff and the text search of the write-back test count on. extraMenu is appended raw after
// the last block.
std::string MenuFile(const std::string& extraMenu = "") {
    return WriteMenuText(
               {MenuBlock("menu", {MenuProperty("name 'FIRST'"),
                                   MenuBlock("button", {MenuProperty("name 'firstButton'"), MenuProperty("area 10 20 30 40"),
                                                        MenuProperty("action \"pressed = true\"")})}),
                MenuBlock("menu", {MenuProperty("name 'SECOND'"), MenuProperty("panel 0"),
                                   MenuBlock("label", {MenuProperty("name 'secondLabel'"), MenuProperty("area -4 5 6 7")}),
                                   MenuBlock("label", {MenuProperty("name 'unmoved'"), MenuProperty("area 1 1 1 1")})})},
               MenuInlineChunk("menuPrelude = 'read'") + "-- the test's menus\n") +
           extraMenu;
}

// Follows m_pNext from the menu's first item. The result is null when no such menu exists or its
// list has index items or fewer, as item is tested before each step.
CUIMenuItem* Item(const char* menu, int index) {
    CUIMenu* found = UIFindMenu(menu, 0, 0);
    CUIMenuItem* item = found != nullptr ? found->m_pItems : nullptr;
    for (int i = 0; i < index && item != nullptr; ++i) item = item->m_pNext;
    return item;
}

}  // namespace

TEST_F(AppTest, TheMenuFileIsReadAtStartIntoTheTableAndTheNameTable) {
    ASSERT_TRUE(test::WriteFile(m_install / "override/UI.menu", MenuFile()));
    Start();
    ASSERT_NE(UIFindMenu("FIRST", 0, 0), nullptr);
    // The file says SECOND, so this lookup also shows that menu names match without regard to
    // case.
    ASSERT_NE(UIFindMenu("second", 0, 0), nullptr);
    // The inline chunk at the top of the file sets this global; its value shows that the chunk ran
    // in the fixture's Lua state.
    lua_getglobal(L, "menuPrelude");
    EXPECT_STREQ(lua_tostring(L, -1), "read");
    lua_pop(L, 1);
    for (const auto& [name, item] : {std::pair{"firstButton", Item("FIRST", 0)}, std::pair{"secondLabel", Item("SECOND", 0)}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(item, nullptr);
        lua_getglobal(L, "nameToItem");
        lua_getfield(L, -1, name);
        EXPECT_EQ(lua_touserdata(L, -1), item);
        // Pops the value and the nameToItem table together, which the check for an empty stack
        // after the loop depends on.
        lua_pop(L, 2);
    }
    EXPECT_EQ(Item("FIRST", 0)->m_pMenu, UIFindMenu("FIRST", 0, 0));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(AppTest, AMissingMenuFileLoadsNoMenus) {
    // Capturing begins before Start, so an error logged while the application initialises would be
    // seen.
    test::LogCapture log;
    Start();
    EXPECT_EQ(g_nUiMenuCount, 0);
    EXPECT_FALSE(log.Contains("Error loading menu"));
}

TEST_F(AppTest, ReloadingReadsTheMenuFileAgainAndKeepsTheStack) {
    const std::string path = m_install / "override/UI.menu";
    ASSERT_TRUE(test::WriteFile(path, MenuFile()));
    Start();
    ASSERT_TRUE(UIPushMenu("FIRST"));
    // THIRD exists only in this second text, so finding it after the reload proves a fresh read.
    ASSERT_TRUE(test::WriteFile(path, MenuFile("menu { name 'THIRD' label { name third } }\n")));
    UIReloadMenus();
    EXPECT_NE(UIFindMenu("THIRD", 0, 0), nullptr);
    ASSERT_NE(UIGetStackMenu(0), nullptr);
    // Compared with a new lookup rather than a pointer taken before the reload, so the stack has
    // to refer to the menu that the table holds now.
    EXPECT_EQ(UIGetStackMenu(0), UIFindMenu("FIRST", 0, 0));
}

// The file keeps everything but the numbers of the moved areas; a file changed on disk since the
// load is left alone, since the recorded places no longer fit it.
TEST_F(AppTest, MovedAreasAreWrittenBackOnlyOverTheFileAsLoaded) {
    const std::string path = m_install / "override/UI.menu";
    const std::string before = MenuFile();
    ASSERT_TRUE(test::WriteFile(path, before));
    // Debug mode comes from the command line here; without it the write-back refuses, as the last
    // test checks.
    Start({"--set", "Program Options", "Debug Mode", "1"});
    ASSERT_EQ(g_bUiDebugMode, 1);
    CUIMenuItem* button = Item("FIRST", 0);
    CUIMenuItem* label = Item("SECOND", 0);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    // One item changes two of its four numbers and the other only one, so the numbers left alone
    // must come out as they were: 10 20 30 40 becomes 110 20 30 400.
    button->m_nX = 110;
    button->m_nHeight = 400;
    label->m_nX = 3;
    ASSERT_TRUE(UIWriteBackMenuAreas());

    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "before.menu", before));
    // diff ends with status 1 when the files differ, so || true keeps the command's status at
    // zero.
    const std::string diff = test::RunOutput("diff " + test::Quote(dir / "before.menu") + " " + test::Quote(path) + " || true");
    // Two hunks of one line each: any other change, to the prelude, the comment line or the
    // unmoved label, would add to this output.
    EXPECT_EQ(diff,
              "9c9\n< \t\tarea 10 20 30 40\n---\n> \t\tarea 110 20 30 400\n"
              "20c20\n< \t\tarea -4 5 6 7\n---\n> \t\tarea 3 5 6 7\n");
    // The records follow the new text: a second move writes over the new numbers.
    label->m_nX = -20;
    ASSERT_TRUE(UIWriteBackMenuAreas());
    // -20 is two characters longer than the 3 it replaces. The brace and the next label right
    // behind it show that the rest of the text shifted and was not overwritten.
    EXPECT_NE(test::ReadFile(path).find("\t\tarea -20 5 6 7\n\t}\n\tlabel"), std::string::npos);
    const CUIMenu& second = *UIFindMenu("SECOND", 0, 0);
    // SECOND's recorded range must still run from its keyword to its closing brace, although the
    // text before it grew by two characters (10 to 110, 40 to 400) and the text inside by one (-4
    // to -20).
    EXPECT_EQ(std::string(second.m_pSourceText + second.m_nSourceOffset, 4), "menu");
    EXPECT_EQ(second.m_pSourceText[second.m_nSourceOffset + second.m_nSourceLength - 1], '}');

    // The added line is at the very end, so the recorded places would still fit, yet the write has
    // to be refused and the hand edit kept.
    const std::string edited = test::ReadFile(path) + "-- edited by hand\n";
    ASSERT_TRUE(test::WriteFile(path, edited));
    button->m_nX = 999;
    test::LogCapture log;
    EXPECT_FALSE(UIWriteBackMenuAreas());
    EXPECT_TRUE(log.Contains("The menu file changed since it was loaded"));
    EXPECT_EQ(test::ReadFile(path), edited);
}

TEST_F(AppTest, AreasAreNotWrittenBackOutsideDebugMode) {
    const std::string path = m_install / "override/UI.menu";
    ASSERT_TRUE(test::WriteFile(path, MenuFile()));
    Start();
    // A pending move is needed here, since with nothing to write the unchanged file would prove
    // nothing.
    Item("FIRST", 0)->m_nX = 77;
    EXPECT_FALSE(UIWriteBackMenuAreas());
    EXPECT_EQ(test::ReadFile(path), MenuFile());
}
