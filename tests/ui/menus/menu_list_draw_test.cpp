// Lists drawn on the offscreen driver and read back: which rows are drawn and which extents kept,
// dynamic row heights, the clip of a scrolled List, the focus frame on the focused cell, and the
// frame that survives a cell chunk emptying the table and a named List without listMetaInfo.
#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

namespace test {
namespace {

constexpr uint32_t kListBlack = Rgba(0, 0, 0);

class ListDraw : public MenuDrawTest {
protected:
    void SetUp() override {
        MenuDrawTest::SetUp();
        Run("listMetaInfo = {} drawn = {} colours = { 0xFF0000FF, 0xFF00FF00, 0xFFFF0000 }"
            " function fill(row) drawn[#drawn + 1] = row return colours[(row - 1) % 3 + 1] end"
            " rows = {} for i = 1, 100 do rows[i] = i end");
    }
    // The row extents the List's last draw kept: their count and the one of a row.
    double Extents(CUIMenuItem& list, const char* suffix) {
        return UIEvalScriptNumber((std::string(suffix[0] == '#' ? "#" : "") + UIListRowTableName(list).c_str() +
                                   (suffix[0] == '#' ? "" : suffix))
                                      .c_str());
    }
    static constexpr const char* kFillColumn = " column { width 100 label { area 0 0 -1 -1 fill lua 'fill(rowNumber)' } }";
};

// 100 rows of 20 in a List 200 high: rows 1 to 11 are drawn (the eleventh starts on the bottom
// edge), every extent is kept and the content is 2,000 high.
TEST_F(ListDraw, OnlyTheRowsInsideAreDrawnButEveryExtentIsKept) {
    Load(std::string("menu { name 'M' list {") + kFillColumn + " name 'tall' area 0 0 64 200 rowheight 20 table 'rows' } }");
    ASSERT_TRUE(UIPushMenu("M"));
    const auto frame = DrawStack(kListBlack);
    CUIMenuItem& list = ItemNamed("tall");
    EXPECT_EQ(UIEvalScriptNumber("#drawn"), 11.0);
    EXPECT_EQ(UIEvalScriptNumber("drawn[11]"), 11.0);
    EXPECT_EQ(Extents(list, "#"), 100.0);
    EXPECT_EQ(Extents(list, "[100]"), 20.0);
    EXPECT_EQ(list.m_nContentHeight, 2000);
    EXPECT_EQ(UIEvalScriptNumber("listMetaInfo.tall.rowPosY[100]"), 1980.0);
    EXPECT_EQ(At(frame, 5, 5), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 5, 25), Rgba(0, 255, 0));
}

// Scrolled by 10 in a List from 16 to 48: the first row shows from the List's top only, the third
// ends at its bottom, and nothing lies outside it.
TEST_F(ListDraw, AScrolledListClipsItsRowsToItself) {
    Load(std::string("menu { name 'M' list {") + kFillColumn + " name 'l' area 0 16 64 32 rowheight 20 table 'rows' } }");
    ASSERT_TRUE(UIPushMenu("M"));
    ItemNamed("l").m_nScrollOffset = -10;
    const auto frame = DrawStack(kListBlack);
    EXPECT_EQ(At(frame, 5, 10), kListBlack) << "row 1 starts at 6, above the List";
    EXPECT_EQ(At(frame, 5, 16), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 5, 26), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 5, 47), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 5, 50), kListBlack) << "row 3 runs on to 66, below the List";
    EXPECT_EQ(UIEvalScriptNumber("drawn[1]"), 1.0);
    EXPECT_EQ(UIEvalScriptNumber("#drawn"), 3.0);
    EXPECT_EQ(UIEvalScriptNumber("listMetaInfo.l.rowPosY[2]"), 20.0) << "tops are kept unscrolled";
}

// Lines of 16 at point 12: a row's height is its tallest enabled cell, the text of a cell of
// height -1 measured in its column's width (30 of 60); a taller cell that is disabled does not
// count. The second row starts where the first one's wrapped text ends.
TEST_F(ListDraw, ADynamicRowIsAsTallAsItsWrappedText) {
    Run("texts = { 'aaaa aaaa', 'a' }");
    Load("menu { name 'M' list {"
         " column { width 50 text { area 0 0 -1 -1 text lua 'texts[rowNumber]' text font 'TESTFONT' text point 12"
         "  pad 0 2 0 3 }"
         "  label { area 0 0 10 90 enabled 'false' fill 255 255 255 255 } }"
         " column { width 50 label { area 0 0 -1 2 fill lua 'fill(rowNumber)' } }"
         " name 'dyn' area 0 0 60 64 rowheight dynamic table 'texts' } }");
    ASSERT_TRUE(UIPushMenu("M"));
    const auto frame = DrawStack(kListBlack);
    CUIMenuItem& list = ItemNamed("dyn");
    EXPECT_EQ(Extents(list, "[1]"), 37.0) << "two lines and the pads";
    EXPECT_EQ(Extents(list, "[2]"), 21.0);
    EXPECT_EQ(list.m_nContentHeight, 58);
    EXPECT_EQ(At(frame, 40, 0), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 40, 36), kListBlack);
    EXPECT_EQ(At(frame, 40, 37), Rgba(0, 255, 0));
}

// The focus frame goes round the focused row's focused cell only, and not in "SPECIAL_LIST".
TEST_F(ListDraw, TheFocusFrameSurroundsTheFocusedCell) {
    const std::string list = " list { column { width 50 label { area 0 0 4 4 } } column { width 50 label { area 0 0 4 4 } } name '%s' area 0 0 64 60"
                             " rowheight 20 table 'rows' highlight selected 1 } ";
    auto named = [&](const char* name) {
        std::string text = list;
        text.replace(text.find("%s"), 2, name);
        return text;
    };
    Load("menu { name 'M'" + named("plain") + "} menu { name 'SPECIAL_LIST'" + named("special") + "}");
    for (const char* menu : {"M", "SPECIAL_LIST"}) {
        ASSERT_TRUE(UIPushMenu(menu));
        CUIMenuItem& focused = ItemNamed(std::string(menu) == "M" ? "plain" : "special");
        g_pUiNavItem = &focused;
        focused.m_nFocusRow = 2;
        focused.m_nFocusColumn = 2;
        g_nUiFocusGlow = 100;
        const auto frame = DrawStack(kListBlack);
        const bool shown = std::string(menu) == "M";
        // The cell box of row 2, column 2: from 32, 20, 32 by 20.
        EXPECT_EQ(R(At(frame, 33, 21)) > 60, shown) << menu;
        EXPECT_EQ(R(At(frame, 62, 38)) > 60, shown) << menu;
        EXPECT_EQ(At(frame, 1, 21), kListBlack) << "column 1 of the row";
        EXPECT_EQ(At(frame, 33, 1), kListBlack) << "row 1 of the column";
        EXPECT_EQ(At(frame, 45, 30), kListBlack) << "inside the frame";
        UIPopMenu(nullptr);
    }
}

// A cell chunk that empties the table while the rows are drawn: the rows still to come are gone
// and the frame completes. A named List without listMetaInfo draws its rows and is logged once.
TEST_F(ListDraw, ACellThatEmptiesTheTableAndAListWithoutMetaInfo) {
    Run("listMetaInfo = nil function emptying(row) if row == 2 then for k in pairs(rows) do rows[k] = nil end end"
        " return fill(row) end");
    Load("menu { name 'M' list { column { width 100 label { area 0 0 -1 -1 fill lua 'emptying(rowNumber)' } }"
         " name 'unkept' area 0 0 64 64 rowheight 10 table 'rows' } }");
    ASSERT_TRUE(UIPushMenu("M"));
    LogCapture log;
    auto frame = DrawStack(kListBlack);
    EXPECT_EQ(UIEvalScriptNumber("#drawn"), 2.0);
    EXPECT_EQ(At(frame, 5, 15), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 5, 25), kListBlack);
    Run("for i = 1, 3 do rows[i] = i end drawn = {}");
    frame = DrawStack(kListBlack);
    EXPECT_EQ(At(frame, 5, 5), Rgba(255, 0, 0));
    EXPECT_EQ(UIEvalScriptNumber(("#" + std::string(UIListRowTableName(ItemNamed("unkept")).c_str())).c_str()), 2.0);
    int lines = 0;
    for (const std::string& line : log.Lines())
        if (line.find("listMetaInfo") != std::string::npos && line.find("'unkept'") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace test
