// Menus read through the loader, drawn on the offscreen driver and read back: the darkening of
// modal and greyscale menus, opacity, the Button's frame choice, progress bars, text fitting and
// scrolling, the scroll bar's parts, the slider knob, bitmap holders and the transition fade.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/png_decode.h"
#include "media/font_fixtures.h"
#include "media/image/resource_bitmap.h"
#include "media/text/resource_font.h"
#include "media/image/resource_texture_page.h"
#include "resources/names/resource_name.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "ui/bitmap_holders.h"
#include "ui/menu_frames.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr uint32_t kOpaqueWhite = Rgba(255, 255, 255), kOpaqueBlack = Rgba(0, 0, 0);

bool Near(uint32_t got, uint32_t want, int tolerance = 2) {
    return std::abs(R(got) - R(want)) <= tolerance && std::abs(G(got) - G(want)) <= tolerance &&
           std::abs(B(got) - B(want)) <= tolerance;
}
#define EXPECT_NEAR_COLOUR(got, want) EXPECT_TRUE(Near(got, want)) << std::hex << (got) << " != " << (want)

uint32_t Grey(int v) { return Rgba(v, v, v); }

using MenuDraw = MenuDrawTest;

// 176 of 255 black leaves 79 of white. The darkening lies under a modal menu's items and over a
// greyscale menu's; of two stacked modal menus only the top one darkens, while under a non-modal
// top every modal menu does.
TEST_F(MenuDraw, ModalAndGreyscaleDarkening) {
    Load("menu { name 'LOW' modal label { area 0 0 8 8 fill 255 0 0 255 } }"
         "menu { name 'TOP' modal label { area 8 0 8 8 fill 0 255 0 255 } }"
         "menu { name 'PLAIN' label { area 16 0 8 8 fill 0 0 255 255 } }"
         "menu { name 'GREY' greyscale 1 label { area 24 0 8 8 fill 255 255 255 255 } }");
    ASSERT_TRUE(UIPushMenu("LOW"));
    auto frame = DrawStack(kOpaqueWhite);
    EXPECT_NEAR_COLOUR(At(frame, 40, 40), Grey(79));
    EXPECT_EQ(At(frame, 4, 4), Rgba(255, 0, 0));

    ASSERT_TRUE(UIPushMenu("TOP"));
    frame = DrawStack(kOpaqueWhite);
    EXPECT_NEAR_COLOUR(At(frame, 40, 40), Grey(79));
    EXPECT_NEAR_COLOUR(At(frame, 4, 4), Rgba(79, 0, 0));
    EXPECT_EQ(At(frame, 12, 4), Rgba(0, 255, 0));

    ASSERT_TRUE(UIPushMenu("PLAIN"));
    frame = DrawStack(kOpaqueWhite);
    EXPECT_NEAR_COLOUR(At(frame, 40, 40), Grey(24));
    EXPECT_NEAR_COLOUR(At(frame, 4, 4), Rgba(79, 0, 0));
    EXPECT_EQ(At(frame, 20, 4), Rgba(0, 0, 255));

    UIPopMenu(nullptr);
    UIPopMenu(nullptr);
    UIPopMenu(nullptr);
    ASSERT_TRUE(UIPushMenu("GREY"));
    frame = DrawStack(kOpaqueWhite);
    EXPECT_NEAR_COLOUR(At(frame, 28, 4), Grey(79));
    EXPECT_NEAR_COLOUR(At(frame, 40, 40), Grey(79));
}

// An item's own opacity replaces its menu's; a menu's opacity of 0.5 hands 127 down.
TEST_F(MenuDraw, OpacityOfMenusAndItems) {
    Load("menu { name 'M' opacity lua '1' label { area 0 0 8 8 bam 'WHITE' opacity 0 }"
         " label { area 8 0 8 8 bam 'WHITE' } }"
         "menu { name 'HALF' opacity lua '0.5' label { area 0 16 8 8 bam 'WHITE' } }");
    UIPushMenu("M");
    UIPushMenu("HALF");
    const auto frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 4, 4), kOpaqueBlack);
    EXPECT_EQ(At(frame, 12, 4), kOpaqueWhite);
    EXPECT_NEAR_COLOUR(At(frame, 4, 20), Grey(127));
}

// A frame style drawn by an item shows its page's own colours, also over a modal menu's darkening,
// which leaves the colour black.
TEST_F(MenuDraw, ARectangleShowsItsPageOverTheModalDarkening) {
    const int size = UIGetFrameStyle(1).m_nWidth;
    std::vector<uint8_t> orange;
    for (int i = 0; i < size * size; ++i) orange.insert(orange.end(), {255, 128, 0, 255});
    CResource* page = dimmFindResource(CResourceName(UIGetFrameStyle(1).m_pszTexture), CResourceTexturePage::kType, true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(LoadLocal(*page, WriteTexturePage(11, size, size, orange)));
    Load("menu { name 'M' modal label { area 0 0 64 64 rectangle 1 } }");
    UIPushMenu("M");
    const auto frame = DrawStack(kOpaqueWhite);
    for (const int at : {4, 32, 60}) {
        const uint32_t got = At(frame, at, at);
        EXPECT_TRUE(std::abs(R(got) - 255) <= 8 && std::abs(G(got) - 128) <= 8 && B(got) <= 8) << at << ": " << std::hex << got;
    }
    ReleaseAllTexturePages();
}

// A List draws its table's entries a row each: the columns' cells as copies told their row by
// rowNumber (a column's width is a share of the List's, a width or height of -1 fills the cell
// box), clipped to the List; a row wholly below it is not drawn, yet every row's extent is kept
// for the hit tests and, for a named List, every row's top.
TEST_F(MenuDraw, ListRowsDrawTheirCellsRowByRow) {
    Run("rowColours = { 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF } listMetaInfo = {} drawn = {}");
    Load("menu { name 'M' list {"
         " column { width 50 label { area 0 0 -1 -1 fill lua 'rowColours[rowNumber]' } }"
         " column { width 50 label { area 2 0 4 -1 fill lua 'drawRow(rowNumber)' } }"
         " name 'rows' area 0 8 40 24 rowheight 10 table 'rowColours' } }");
    Run("function drawRow(row) drawn[#drawn + 1] = row return 0xFFFFFFFF end");
    ASSERT_TRUE(UIPushMenu("M"));
    const auto frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 10, 12), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 10, 22), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 10, 30), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 10, 33), kOpaqueBlack) << "the List ends at 32";
    EXPECT_EQ(At(frame, 23, 12), kOpaqueWhite) << "the second column from 20, its cell 2 in";
    EXPECT_EQ(At(frame, 21, 12), kOpaqueBlack);
    EXPECT_EQ(At(frame, 26, 12), kOpaqueBlack) << "4 wide";
    EXPECT_EQ(UIEvalScriptNumber("#drawn"), 3.0) << "the fourth row starts below the List";
    CUIMenuItem& list = ItemNamed("rows");
    const std::string extents = std::string(UIListRowTableName(list).c_str());
    EXPECT_EQ(UIEvalScriptNumber(("#" + extents).c_str()), 4.0);
    EXPECT_EQ(UIEvalScriptNumber((extents + "[4]").c_str()), 10.0);
    EXPECT_EQ(list.m_nContentHeight, 40);
    EXPECT_EQ(UIEvalScriptNumber("listMetaInfo.rows.rowPosY[3]"), 20.0);
}

// A toggle Button with frame 0 shows 2 while its variable is nonzero and 0 otherwise; with frame 1
// it always shows 0.
TEST_F(MenuDraw, ToggleButtonFrames) {
    Load("menu { name 'M' button { area 0 0 16 8 bam 'CELLS' frame 0 toggle 'tv' }"
         " button { area 0 8 16 8 bam 'CELLS' frame 1 toggle 'tv' } }");
    UIPushMenu("M");
    const struct {
        const char* value;
        int first, second;
    } cases[] = {{"1", 2, 0}, {"0", 0, 0}, {"'x'", 0, 0}, {"nil", 0, 0}, {"-3", 2, 0}};
    for (const auto& c : cases) {
        Run(std::string("tv = ") + c.value);
        const auto frame = DrawStack(kOpaqueBlack);
        EXPECT_EQ(At(frame, 8, 4), FrameColour(c.first)) << c.value;
        EXPECT_EQ(At(frame, 8, 12), FrameColour(c.second)) << c.value;
    }
}

// The group's variable names the first Button from the load on; emptied, the first Button drawn
// claims it again. A Button not clickable shows frame + 3 and grey text; pressed and focused
// Buttons show + 1 and + 2.
TEST_F(MenuDraw, ButtonFrameFromItsState) {
    Run("function t(s) return s end");
    Load("menu { name 'M' button { name 'b1' area 0 0 16 8 bam 'CELLS' highlightgroup 'grp' }"
         " button { name 'b2' area 16 0 16 8 bam 'CELLS' highlightgroup 'grp' }"
         " button { name 'off' area 0 16 32 24 pad 0 8 0 0 bam 'CELLS' frame 1 clickable 0"
         "  text 'A' text font 'TESTFONT' text point 12 text color 255 255 255 255 } }");
    UIPushMenu("M");
    auto frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 8, 4), FrameColour(2));
    EXPECT_EQ(At(frame, 24, 4), FrameColour(0));
    Run("grp = nil");
    frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 8, 4), FrameColour(2));
    EXPECT_EQ(At(frame, 24, 4), FrameColour(0));
    lua_getglobal(L, "grp");
    EXPECT_EQ(lua_touserdata(L, -1), &ItemNamed("b1"));
    lua_pop(L, 1);

    EXPECT_EQ(At(frame, 8, 20), FrameColour(4));
    int grey = 0, white = 0;
    for (int y = 24; y < 40; ++y)
        for (int x = 0; x < 32; ++x) {
            grey += At(frame, x, y) == Grey(128);
            white += At(frame, x, y) == kOpaqueWhite;
        }
    EXPECT_GT(grey, 20);
    EXPECT_EQ(white, 0);

    g_pUiCapturedItem = &ItemNamed("b2");
    g_pUiNavItem = &ItemNamed("b1");
    frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 24, 4), FrameColour(1));
    EXPECT_EQ(At(frame, 8, 4), FrameColour(2));  // focus +2 on frame 0, the group claim not added
    g_pUiCapturedItem = nullptr;
    g_pUiNavItem = nullptr;
}

// 150 is full and drawn in the full colour, 99 in the bar's colour, and a full bar without a full
// colour in opaque black.
TEST_F(MenuDraw, ProgressBarColours) {
    Load("menu { name 'M'"
         " label { area 2 0 60 16 progressbar 150 progressbar color 255 0 0 255 progressbar full 0 0 255 255 }"
         " label { area 2 20 60 16 progressbar 99 progressbar color 255 0 0 255 progressbar full 0 0 255 255 }"
         " label { area 2 40 60 16 progressbar 100 progressbar color 255 0 0 255 } }");
    UIPushMenu("M");
    const auto frame = DrawStack(kOpaqueWhite);
    // Near the top edge the fill is the colour, darkening towards the middle.
    const auto strong = [](uint32_t c, int channel) {
        const int v[3] = {R(c), G(c), B(c)};
        return v[channel] >= 240 && v[0] + v[1] + v[2] == v[channel];
    };
    EXPECT_TRUE(strong(At(frame, 30, 1), 2)) << std::hex << At(frame, 30, 1);
    EXPECT_TRUE(strong(At(frame, 30, 21), 0)) << std::hex << At(frame, 30, 21);
    EXPECT_TRUE(strong(At(frame, 56, 21), 0)) << std::hex << At(frame, 56, 21);
    EXPECT_EQ(At(frame, 30, 41), kOpaqueBlack);
}

// Ink rows of a stretch of columns: the runs of rows with a pixel that is not the background.
std::vector<std::pair<int, int>> Bands(const std::vector<uint32_t>& frame, int left, int right) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < 64; ++y) {
        bool ink = false;
        for (int x = left; x < right; ++x) ink = ink || frame[size_t(y * 64 + x)] != kOpaqueBlack;
        if (!ink) continue;
        if (!bands.empty() && bands.back().second == y) ++bands.back().second;
        else bands.emplace_back(y, y + 1);
    }
    return bands;
}

// Without a scroll bar the text shrinks into its box; with one it keeps its size, runs past the
// box (clipped there) and moves with the offset.
TEST_F(MenuDraw, TextFitsItsBoxUnlessItScrolls) {
    Run("function t(s) return s end");
    Load("menu { name 'M'"
         " text { name 'fit' area 0 0 12 24 text 'a a a a' text font 'TESTFONT' text point 12"
         "  text color 255 255 255 255 }"
         " text { name 'scroll' area 20 0 30 24 text 'a a a a' text font 'TESTFONT' text point 12"
         "  text color 255 255 255 255 scrollbar 'NONE' } }");
    UIPushMenu("M");
    auto frame = DrawStack(kOpaqueBlack);
    const auto fitted = Bands(frame, 0, 12), scrolled = Bands(frame, 20, 32);
    ASSERT_FALSE(fitted.empty());
    ASSERT_FALSE(scrolled.empty());
    EXPECT_LT(fitted.front().second - fitted.front().first, 11);
    EXPECT_LE(fitted.back().second, 24);
    EXPECT_EQ(scrolled.front().second - scrolled.front().first, 11);
    EXPECT_EQ(scrolled.back().second, 24);  // the second line cut at the box's bottom
    EXPECT_EQ(ItemNamed("scroll").m_nContentHeight, 64);
    EXPECT_EQ(ItemNamed("fit").m_nContentHeight, 64);  // measured at the point size, drawn smaller

    ItemNamed("scroll").m_nScrollOffset = -16;
    frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(Bands(frame, 20, 32).front(), std::make_pair(scrolled.front().first, scrolled.front().second));
    EXPECT_EQ(ItemNamed("scroll").m_nScrollOffset, -16);  // inside the content: no return
}

// An Edit item draws its variable's text, or its placeholder while the text is empty, and
// nothing without either.
TEST_F(MenuDraw, EditItemsDrawTheirVariableOrPlaceholder) {
    Run("function t(s) return s end typed = 'ab' other = 'ab'");
    Load("menu { name 'M'"
         " edit { name 'e' area 0 0 30 24 var 'typed' placeholder 'hint' text font 'TESTFONT' text point 12"
         "  text color 255 255 255 255 }"
         " edit { name 'bare' area 32 0 30 24 var 'other' text font 'TESTFONT' text point 12"
         "  text color 255 255 255 255 } }");
    UIPushMenu("M");
    auto frame = DrawStack(kOpaqueBlack);
    EXPECT_FALSE(Bands(frame, 0, 30).empty());
    EXPECT_FALSE(Bands(frame, 32, 62).empty());
    EXPECT_EQ(ItemNamed("e").m_nContentHeight, 16);
    Run("typed = '' other = 42");
    frame = DrawStack(kOpaqueBlack);
    EXPECT_FALSE(Bands(frame, 0, 30).empty()) << "the placeholder";
    EXPECT_TRUE(Bands(frame, 32, 62).empty()) << "a number is no text";
}

// Frames 0, 5, 2 and 4 of the bar's cell at the up arrow, the track, the down arrow and the knob,
// each cut to its part; the knob at the track's end once the content is scrolled to its end.
TEST_F(MenuDraw, ScrollBarPartsAtTheirRectangles) {
    Run("function t(s) return s end");
    Load("menu { name 'M' text { name 'long' area 0 0 40 60 text 'a a a a a a a a' text font 'TESTFONT'"
         " text point 12 text color 255 255 255 255 scrollbar 'CELLS' } }");
    UIPushMenu("M");
    CUIMenuItem& item = ItemNamed("long");
    DrawStack(kOpaqueBlack);
    ASSERT_GT(item.m_nContentHeight, 60);
    item.m_nScrollOffset = 60 - item.m_nContentHeight;
    const auto frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 30, 2), FrameColour(0));
    EXPECT_EQ(At(frame, 30, 21), FrameColour(5));
    EXPECT_EQ(At(frame, 30, 30), FrameColour(4));
    EXPECT_EQ(At(frame, 30, 36), kOpaqueBlack);
    EXPECT_EQ(At(frame, 30, 42), FrameColour(2));
    EXPECT_EQ(At(frame, 30, 50), kOpaqueBlack);
    EXPECT_EQ(item.m_nScrollOffset, 60 - item.m_nContentHeight);
}

// The knob at position x step + the track's left + (step - 29) / 2 in engine mode 3. A slider
// whose settings give no positions has no knob (the track is not divided by zero).
TEST_F(MenuDraw, SliderKnobAndSlidersWithoutPositions) {
    ASSERT_EQ(g_nEngineMode, 3);
    Load("menu { name 'M' slider { area 0 0 64 30 bam 'WHITE' settings 2 position 'pos' }"
         " slider { area 0 34 64 30 bam 'WHITE' settings lua 'steps' position 'pos' } }");
    UIPushMenu("M");
    Run("pos = 1 steps = 0");
    auto frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 36, 4), kOpaqueWhite);
    EXPECT_EQ(At(frame, 32, 4), kOpaqueBlack);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(At(frame, x, 40), kOpaqueBlack) << x;
    Run("steps = -3");
    frame = DrawStack(kOpaqueBlack);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(At(frame, x, 40), kOpaqueBlack) << x;
    Run("steps = 2 pos = 0");
    frame = DrawStack(kOpaqueBlack);
    EXPECT_EQ(At(frame, 4, 38), kOpaqueWhite);
}

// A bitmap resource expression draws only a holder the engine registered and still holds: any
// other light user value draws nothing.
TEST_F(MenuDraw, BitmapResourceOnlyFromLiveHolders) {
    CBitmapSource source;
    source.m_nBits = 24;
    source.m_nWidth = 8;
    source.m_nHeight = 8;
    source.m_pixels.assign(8 * 8 * 3, 255);
    CResource* bitmap = dimmFindResource(CResourceName("SHOT"), CResourceBitmap::kType, true);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(LoadLocal(*bitmap, WriteBitmap(source)));
    auto* holder = static_cast<CResourceBitmap*>(bitmap);

    Load("menu { name 'M' label { area 0 0 16 16 bitmap res 'shot' } }");
    UIPushMenu("M");
    int stranger = 0;
    const struct {
        void* value;
        bool registered;
        uint32_t want;
    } cases[] = {{holder, true, kOpaqueWhite},
                 {holder, false, kOpaqueBlack},
                 {&stranger, false, kOpaqueBlack},
                 {nullptr, false, kOpaqueBlack}};
    for (const auto& c : cases) {
        if (c.registered) UIRegisterBitmapHolder(holder);
        else UIForgetBitmapHolder(holder);
        lua_pushlightuserdata(L, c.value);
        lua_setglobal(L, "shot");
        EXPECT_EQ(At(DrawStack(kOpaqueBlack), 8, 8), c.want) << c.registered;
    }
}

// The scroll function hears the offset, the item height and the content height; a number it
// answers becomes the offset (and the result false); no answer, a failure or no function leaves
// the offset.
TEST_F(MenuDraw, ScrollFunctionMayTakeTheOffsetOver) {
    Load("menu { name 'M' text { name 's' area 0 0 10 30 scrollbar func 'onScroll' } }");
    CUIMenuItem& item = ItemNamed("s");
    item.m_nScrollOffset = -4;
    item.m_nContentHeight = 90;
    const struct {
        const char* function;
        bool result;
        int offset;
    } cases[] = {
        {"function onScroll(o, h, c) heard = o .. ',' .. h .. ',' .. c return 7.9 end", false, 7},
        {"function onScroll() end", true, 7},
        {"function onScroll() error('no') end", true, 7},
        {"function onScroll() return 'x' end", true, 7},
        {"onScroll = nil", true, 7},
    };
    for (const auto& c : cases) {
        Run(c.function);
        EXPECT_EQ(UICallScrollFunc(item), c.result) << c.function;
        EXPECT_EQ(item.m_nScrollOffset, c.offset) << c.function;
    }
    lua_getglobal(L, "heard");
    EXPECT_STREQ(lua_tostring(L, -1), "-4,30,90");
    lua_pop(L, 1);
}

// Lines of 16 at point 12: the text or, without one, the var's text; 18 less width with a scroll
// bar; nothing without either.
TEST_F(MenuDraw, MeasuredTextHeight) {
    Run("function t(s) return s end name = 'a a a'");
    Load("menu { name 'M' text { name 'plain' text 'a a a' text font 'TESTFONT' text point 12 }"
         " text { name 'var' var 'name' text font 'TESTFONT' text point 12 }"
         " text { name 'bar' text 'a a a' text font 'TESTFONT' text point 12 scrollbar 'CELLS' }"
         " text { name 'none' text font 'TESTFONT' text point 12 } }");
    EXPECT_EQ(UIMeasureItemTextHeight(ItemNamed("plain"), 60), 16);
    EXPECT_EQ(UIMeasureItemTextHeight(ItemNamed("plain"), 12), 48);
    EXPECT_EQ(UIMeasureItemTextHeight(ItemNamed("var"), 12), 48);
    EXPECT_EQ(UIMeasureItemTextHeight(ItemNamed("bar"), 60), 32);
    EXPECT_EQ(UIMeasureItemTextHeight(ItemNamed("none"), 40), 0);
}

// Up by 75 a frame to full black, where the menus change; down by 75 until the fade ends.
TEST_F(MenuDraw, TransitionFadeStepsAndSwapsTheMenus) {
    Load("menu { name 'FROM' label { area 0 0 64 64 fill 255 0 0 255 } }"
         "menu { name 'TO' label { area 0 0 64 64 fill 0 255 0 255 } }");
    UIPushMenu("FROM");
    UIStartTransition(&Find("FROM"), &Find("TO"));
    const CRectangle screen{0, 0, kWidth, kHeight};
    const struct {
        int alpha;
        int state;
        const char* top;
        uint32_t pixel;
    } steps[] = {{75, 1, "FROM", Rgba(180, 0, 0)},  {150, 1, "FROM", Rgba(105, 0, 0)},
                 {225, 1, "FROM", Rgba(30, 0, 0)},  {255, 2, "TO", kOpaqueBlack},
                 {180, 2, "TO", Rgba(0, 75, 0)},    {105, 2, "TO", Rgba(0, 150, 0)},
                 {30, 2, "TO", Rgba(0, 225, 0)},    {0, 0, "TO", Rgba(0, 255, 0)}};
    for (const auto& s : steps) {
        FillRect(0, 0, kWidth, kHeight, kOpaqueWhite);
        for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) UIDrawMenu(menu, screen);
        UIDrawDragAndFade(screen);
        const uint32_t pixel = At(ReadFrame(), 32, 32);
        EXPECT_EQ(g_uiTransition.m_nAlpha, s.alpha);
        EXPECT_EQ(g_uiTransition.m_nState, s.state);
        EXPECT_EQ(std::string(UIGetStackMenu(UIGetTopIndex())->m_szName), s.top) << s.alpha;
        EXPECT_TRUE(Near(pixel, s.pixel)) << s.alpha << ": " << std::hex << pixel;
    }
    EXPECT_FALSE(UIIsTransitionRunning());
    EXPECT_EQ(g_uiMenuStack.m_nCount, 1);
}

// The frame's pass: the background menu, then the stack, then the overlay menu.
TEST_F(MenuDraw, TickDrawsBackgroundStackAndOverlay) {
    Load("menu { name 'BACK' label { area 0 0 64 64 fill 255 0 0 255 } }"
         "menu { name 'MID' label { area 0 0 32 32 fill 0 255 0 255 } }"
         "menu { name 'OVER' label { area 0 0 16 16 fill 0 0 255 255 } }");
    g_pUiBackgroundMenu = &Find("BACK");
    g_pUiOverlayMenu = &Find("OVER");
    UIPushMenu("MID");
    FillRect(0, 0, kWidth, kHeight, kOpaqueBlack);
    UITick();
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 48, 48), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 24, 24), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 8, 8), Rgba(0, 0, 255));
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// The engine's own capture of a drawn menu is a sound PNG holding what the menu drew.
TEST_F(MenuDraw, ScreenshotOfAMenuPassesPngcheck) {
    Load("menu { name 'M' modal label { area 8 8 16 16 fill 255 0 0 255 } button { area 32 8 16 8 bam 'CELLS' } }");
    UIPushMenu("M");
    CDisplayMode display;
    display.m_nDrawableWidth = kWidth;
    display.m_nDrawableHeight = kHeight;
    display.SetDefaults();
    display.ResetViewport();
    std::filesystem::remove_all(dimmResolvePath("home:/ScrnShot"));
    FillRect(0, 0, kWidth, kHeight, kOpaqueWhite);
    UIDrawMenu(&Find("M"), CRectangle{0, 0, kWidth, kHeight});
    ASSERT_TRUE(display.TakeScreenshot());

    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(dimmResolvePath("home:/ScrnShot")))
        shots.push_back(entry.path().string());
    ASSERT_EQ(shots.size(), 1u);
    std::string out;
    EXPECT_EQ(RunCommand("pngcheck -v " + Quote(shots[0]) + " 2>&1", out), 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    std::ifstream in(shots[0], std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(DecodePng(png, pixels, w, h, error)) << error;
    ASSERT_EQ(w, kWidth);
    auto at = [&](int x, int y) {
        const uint8_t* p = pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return Rgba(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(12, 12), Rgba(255, 0, 0));
    EXPECT_EQ(at(36, 12), FrameColour(0));
    EXPECT_TRUE(Near(at(60, 60), Grey(79))) << std::hex << at(60, 60);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

bool IgnoreEvent(CUIMenu*, const UIRect&, const SDL_Event&) { return false; }

// While a drag runs, its cell is drawn centred on the drag rectangle, placed from the drag's menu.
TEST_F(MenuDraw, DragImageCentredOnTheDragRectangle) {
    Load("menu { name 'M' offset 4 2 label { area 0 0 60 60 } }");
    UIPushMenu("M");
    g_pfnUiDrag = IgnoreEvent;
    g_pUiDragMenu = &Find("M");
    g_uiDrag.m_nX = 20;
    g_uiDrag.m_nY = 10;
    g_uiDrag.m_nWidth = 16;
    g_uiDrag.m_nHeight = 20;
    g_uiDrag.m_szImage = "WHITE";
    FillRect(0, 0, kWidth, kHeight, kOpaqueBlack);
    UIDrawDragAndFade(CRectangle{0, 0, kWidth, kHeight});
    const auto frame = ReadFrame();
    // The rectangle is (24, 12) 16 x 20; the 8 x 8 frame goes at (28, 18).
    EXPECT_EQ(At(frame, 28, 18), kOpaqueWhite);
    EXPECT_EQ(At(frame, 35, 25), kOpaqueWhite);
    EXPECT_EQ(At(frame, 27, 18), kOpaqueBlack);
    EXPECT_EQ(At(frame, 36, 25), kOpaqueBlack);
    EXPECT_EQ(At(frame, 28, 17), kOpaqueBlack);
    UIClearDrag();
    g_pfnUiDrag = nullptr;
}

// The dragged item's numbers stand in the rectangle's lower corners, as on its slot: a 0 is not
// printed, so a single item carries none.
TEST_F(MenuDraw, TheDragImagePrintsItsNumbersButNoZero) {
    CResource* font = dimmFindResource(CResourceName("BOOKMANI"), CResourceFont::kType, true);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(LoadLocal(*font, TestFont()));
    Load("menu { name 'M' label { area 0 0 64 64 } }");
    UIPushMenu("M");
    g_pfnUiDrag = IgnoreEvent;
    g_pUiDragMenu = &Find("M");
    // The rectangle (4, 4) 56 x 56; the 8 x 8 frame in its middle, at (28, 28).
    const auto marked = [&](int count, int usages, int left, int right) {
        g_uiDrag.m_nX = 4;
        g_uiDrag.m_nY = 4;
        g_uiDrag.m_nWidth = 56;
        g_uiDrag.m_nHeight = 56;
        g_uiDrag.m_szImage = "WHITE";
        g_uiDrag.m_nCount = count;
        g_uiDrag.m_nUsages = usages;
        FillRect(0, 0, kWidth, kHeight, kOpaqueBlack);
        UIDrawDragAndFade(CRectangle{0, 0, kWidth, kHeight});
        const auto frame = ReadFrame();
        int n = 0;
        for (int y = 40; y < 60; ++y)
            for (int x = left; x < right; ++x) n += At(frame, x, y) != kOpaqueBlack;
        return n;
    };
    EXPECT_EQ(marked(0, 0, 4, 28), 0) << "no count in the lower left";
    EXPECT_EQ(marked(0, 0, 36, 60), 0) << "no usages in the lower right";
    EXPECT_GT(marked(3, 0, 4, 28), 0);
    EXPECT_EQ(marked(3, 0, 36, 60), 0);
    EXPECT_GT(marked(0, 2, 36, 60), 0);
    UIClearDrag();
    g_pfnUiDrag = nullptr;
}

}  // namespace
}  // namespace test
