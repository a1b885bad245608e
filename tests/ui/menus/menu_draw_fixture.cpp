/*
 * Builds solid-colour cell animations and a test font in the resource catalog, reads menu text
 * into the menu table, and draws the menu stack so tests can compare pixels. SetUp starts the
 * engine, sizes the logical screen and stores the pictures; a test then loads menus, runs Lua and
 * draws. The menus live in process-wide globals, so TearDown clears them before the base fixture
 * shuts down.
 */
#include "ui/menus/menu_draw_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "media/font_fixtures.h"
#include "media/image/image_base.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "media/text/resource_font.h"
#include "resources/names/resource_name.h"
#include "support/local_resource.h"
#include "ui/menus/item_effects.h"
#include "ui/menus/item_tooltip.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr uint32_t kFrameColours[] = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255),
                                      Rgba(255, 255, 0), Rgba(0, 255, 255), Rgba(255, 0, 255)};

// Entry 0 the transparent key; entries 2.. the frame colours, then white.
std::vector<uint8_t> Palette() {
    // 256 entries of four bytes in the order blue, green, red and a fourth left at 0, so p[1]
    // makes entry 0 pure green.
    std::vector<uint8_t> p(1024, 0);
    p[1] = 255;
    auto put = [&](int index, uint32_t c) {
        p[size_t(index) * 4] = uint8_t(B(c));
        p[size_t(index) * 4 + 1] = uint8_t(G(c));
        p[size_t(index) * 4 + 2] = uint8_t(R(c));
    };
    for (int i = 0; i < 6; ++i) put(2 + i, kFrameColours[i]);
    put(10, Rgba(255, 255, 255));
    return p;
}

void PutCell(const char* name, int frames, int width, int height, int firstIndex) {
    CCellAnimationSource source;
    source.m_palette = Palette();
    std::vector<uint16_t> cycle;
    for (int i = 0; i < frames; ++i) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(width);
        f.m_nHeight = uint16_t(height);
        // Each frame is filled with one palette index. With firstIndex 2, frame 3 holds index 5,
        // which Palette() sets to kFrameColours[3], yellow.
        f.m_pixels.assign(size_t(width * height), uint8_t(firstIndex + i));
        f.m_bRunLength = false;
        source.m_frames.push_back(f);
        cycle.push_back(uint16_t(i));
    }
    source.m_cycles.push_back(cycle);
    CResource* r = dimmFindResource(CResourceName(name), CCellAnimation::kType, true);
    // A failed ASSERT leaves only this function; the caller carries on with the next picture.
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(LoadLocal(*r, WriteCellAnimation(source)));
}

}  // namespace

// The index is not checked: frame must be 0 to 5.
uint32_t MenuFrameColour(int frame) { return kFrameColours[frame]; }
uint32_t MenuDrawTest::FrameColour(int frame) { return kFrameColours[frame]; }

void PutMenuDrawPictures() {
    PutCell("CELLS", 6, 16, 8, 2);
    PutCell("TINTS", 1, 16, 8, 10);
    PutCell("WHITE", 1, 8, 8, 10);
    CResource* font = dimmFindResource(CResourceName("TESTFONT"), CResourceFont::kType, true);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(LoadLocal(*font, TestFont()));
}

void LoadMenuText(UIMenuTextStore& store, const std::string& text) {
    int32_t errors = 0;
    UIParseMenuText(text.data(), text.size(), store, true, &errors);
    // EXPECT rather than ASSERT, so the name table and sizes are still built from whatever was
    // parsed.
    EXPECT_EQ(errors, 0) << text;
    UIBuildNameTable();
    UIComputeMenuSizes();
}

void ResetMenuGlobals() {
    UIClearMenus();
    UIResetInputState();
    UIClearDeferredTooltips();
    UIFreeAllItems();
    g_uiStagingItem = CUIMenuItem{};
    g_pUiActiveItem = nullptr;
    g_pUiNavItem = nullptr;
    g_pUiOverlayMenu = nullptr;
    g_pUiBackgroundMenu = nullptr;
    g_uiTransition = UITransitionState{};
    g_nUiFocusGlow = 0;
}

void MenuDrawTest::SetUp() {
    GLTest::SetUp();
    ASSERT_TRUE(Start());
    MatchPixelLayout();
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;
    PutMenuDrawPictures();
}

void MenuDrawTest::TearDown() {
    ResetMenuGlobals();
    g_imageDisplay = CImageDisplay();
    GLTest::TearDown();
}

void MenuDrawTest::Load(const std::string& text) { LoadMenuText(m_store, text); }

CUIMenu& MenuDrawTest::Find(const char* name) {
    CUIMenu* menu = UIFindMenu(name, 0, 0);
    EXPECT_NE(menu, nullptr) << name;
    // Stands in after a failed lookup so the test can go on. It is static, so changes made to it
    // last into later failed lookups.
    static CUIMenu s_none;
    return menu != nullptr ? *menu : s_none;
}

CUIMenuItem& MenuDrawTest::ItemNamed(const char* name) {
    CUIMenuItem* item = UILookupItem(name);
    EXPECT_NE(item, nullptr) << name;
    static CUIMenuItem s_none;
    return item != nullptr ? *item : s_none;
}

std::vector<uint32_t> MenuDrawTest::DrawStack(uint32_t background) {
    FillRect(0, 0, kWidth, kHeight, background);
    const CRectangle screen{0, 0, kWidth, kHeight};
    // Ascending index, so later menus paint over earlier ones; the null past the last menu ends
    // the loop.
    for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) UIDrawMenu(menu, screen);
    return ReadFrame();
}

void MenuDrawTest::Run(const std::string& text) {
    if (luaL_dostring(L, text.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        // A failed chunk leaves its message on the Lua stack, and popping it restores the balance.
        // Values returned by a successful chunk would stay there, so scripts should return none.
        lua_pop(L, 1);
    }
}

}  // namespace test
