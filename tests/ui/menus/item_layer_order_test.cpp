// The order of an item's layers and the render state saved around the glow, the focus frame and
// the progress bar, read from a recording back end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_bitmap.h"
#include "media/image/resource_png.h"
#include "media/image/resource_texture_page.h"
#include "resources/names/resource_name.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "ui/menus/item_effects.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/render_recorder.h"
#include "writers/image_writers.h"

namespace test {
namespace {

// Draws one label with its layers stacked and checks the order in which they reach the back end.
// SlotOfDraw first draws an item per picture to learn which texture slot that picture has. Layers
// then turns the recorded runs and state marks into names, by colour where a layer has its own,
// otherwise by slot or position. The test compares that list with the expected one, so the slot
// lookups must come before the full draw.
constexpr uint32_t kFill = Rgba(16, 32, 48), kText = Rgba(1, 2, 3);
// The fill is recorded in two colours, the second 60 lower per channel and stopped at 0: 200, 100,
// 50 becomes 140, 40, 0. Both must match for the whole bar to count as one layer.
constexpr uint32_t kBar = Rgba(200, 100, 50), kBarDark = Rgba(140, 40, 0);
constexpr uint32_t kHighlight1 = 0xFFAC09F3u;

class ItemLayerOrder : public testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldDirectory = cwd;
        ASSERT_EQ(chdir(m_install.path().c_str()), 0);
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        dimmInit();
        RenderInstallBackend(&m_recorder);
        // The recorder is initialised before anything is drawn, because Layers later asks it for
        // its scratch slots.
        ASSERT_TRUE(m_recorder.Init(nullptr));
        g_nLogicalWidth = 64;
        g_nLogicalHeight = 64;
        PutMenuDrawPictures();
        PutPictures();
    }
    void TearDown() override {
        // The menu globals go first, while the resources and the script state they may refer to
        // still exist. The back end is uninstalled before the fixture destroys m_recorder, so no
        // pointer to it is left behind.
        ResetMenuGlobals();
        m_recorder.Release();
        dimmShutdown();
        RenderInstallBackend(nullptr);
        lua_close(L);
        g_pScriptState = nullptr;
        (void)chdir(m_oldDirectory.c_str());
    }

    static void PutPictures() {
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        bitmap.m_nWidth = 4;
        bitmap.m_nHeight = 4;
        bitmap.m_palette.assign(256 * 4, 200);
        bitmap.m_pixels.assign(16, 1);
        CResource* r = dimmFindResource(CResourceName("PIC"), CResourceBitmap::kType, true);
        ASSERT_TRUE(LoadLocal(*r, WriteBitmap(bitmap)));
        const std::vector<uint8_t> rgba(4 * 4 * 4, 255);
        r = dimmFindResource(CResourceName("MOS"), CResourcePng::kType, true);
        ASSERT_TRUE(LoadLocal(*r, WritePng(4, 4, rgba)));
        const std::vector<uint8_t> page(64 * 64 * 4, 255);
        r = dimmFindResource(CResourceName("BOX2"), CResourceTexturePage::kType, true);
        ASSERT_TRUE(LoadLocal(*r, WriteTexturePage(11, 64, 64, page)));
    }

    // The texture slot of the first textured run of what the draw added.
    int SlotOfDraw(const std::string& properties) {
        m_recorder.NewFrame();
        DrawOne(properties);
        // Slot 0 means untextured, so such runs are passed over. A draw without a textured run
        // gives -1, which the test checks for.
        for (const auto& run : m_recorder.Runs())
            if (render::SlotOf(run.state) != 0) return render::SlotOf(run.state);
        return -1;
    }
    // Separate from SlotOfDraw because the ASSERT macros return without a value and so need a void
    // function. Clearing the menus at the end lets the next call use the names ONE and it again;
    // the recorded runs stay for the caller to read.
    void DrawOne(const std::string& properties) {
        LoadMenuText(m_store, "menu { name 'ONE' label { name 'it' area 0 0 40 40 " + properties + " } }");
        CUIMenuItem* item = UILookupItem("it");
        ASSERT_NE(item, nullptr);
        UIDrawItem(*item, CPosition{0, 0}, UIRect{0, 0, 40, 40}, 255, item->m_pMenu);
        UIClearMenus();
    }

    // Names for the runs, the saves and restores between them, with repeats merged and the
    // glyphs' own saves folded into the text.
    std::vector<std::string> Layers(const std::map<int, std::string>& slots) {
        std::vector<std::string> names;
        const auto& marks = m_recorder.Marks();
        size_t mark = 0;
        auto push = [&](const std::string& name) {
            // Only layer names pass through here. Saves and restores are appended directly, so two
            // saves in a row stay visible and a layer split by a mark is listed twice.
            if (names.empty() || names.back() != name) names.push_back(name);
        };
        std::string last;
        for (const auto& run : m_recorder.Runs()) {
            const int slot = render::SlotOf(run.state);
            // Tested in order, so a colour match wins over the slot. The two greys are the
            // progress bar's shadow (50) and frame (100), and the glow is white at alpha 64. The
            // focus colour is compared without its alpha, which follows the glow strength. Cells
            // and scroll bar may share the scratch slots, so the x of the run's first vertex
            // decides: 22 or more is the scroll bar.
            std::string name;
            // Untextured drawing samples the white texel of the first scratch texture, so the
            // colours tell those layers apart first.
            if (run.colour == kFill)
                name = "fill";
            else if (run.colour == 0xFF323232u || run.colour == 0xFF646464u || run.colour == kBar ||
                     run.colour == kBarDark)
                name = "progress bar";
            else if (run.colour == kHighlight1)
                name = "highlight";
            else if (run.colour == 0x40FFFFFFu)
                name = "glow";
            else if ((run.colour & 0x00FFFFFFu) == 0x00964896u)
                name = "focus";
            else if (run.colour == 0 && !last.empty())
                name = last;  // the transparent edge of a fading ring
            else if (slots.count(slot))
                name = slots.at(slot);
            else if (slot == m_recorder.ScratchSlot(0) || slot == m_recorder.ScratchSlot(1))
                name = m_recorder.Vertex(run.first).x >= 22.0f ? "scroll bar" : "cell";
            else
                name = "slot " + std::to_string(slot) + " colour " + std::to_string(run.colour);
            last = name;
            // A run is cut where the state was saved or restored inside it.
            for (int start = run.first, end = run.first + run.count;;) {
                // Marks up to the current start are written before the piece that follows. A run
                // of vertices 10 to 21 with a save at 10 and a restore at 16 gives save, name,
                // restore, name. A mark at 22 waits for the next run or for the loop after the
                // last one. Since the remaining marks lie beyond start, next always moves forward
                // and the loop ends.
                for (; mark < marks.size() && marks[mark].vertex <= start; ++mark)
                    names.push_back(marks[mark].change > 0 ? "save" : "restore");
                const int next = mark < marks.size() && marks[mark].vertex < end ? marks[mark].vertex : end;
                push(name);
                if (next == end) break;
                start = next;
            }
        }
        for (; mark < marks.size(); ++mark) names.push_back(marks[mark].change > 0 ? "save" : "restore");
        // Each glyph saves and restores the state around itself.
        for (bool folded = true; folded;) {
            // Passes repeat until one changes nothing, and a fold always shortens the list, so
            // this ends. For example save, text, restore, save, restore, save, text, restore
            // becomes text, save, restore, text, then text, text, then a single text. The result
            // no longer depends on the number of glyphs, while the pairs around the glow, the bar
            // and the focus frame remain.
            folded = false;
            for (size_t i = 0; i + 2 < names.size(); ++i)
                if (names[i] == "save" && names[i + 1] == "text" && names[i + 2] == "restore") {
                    names.erase(names.begin() + long(i), names.begin() + long(i) + 3);
                    names.insert(names.begin() + long(i), "text");
                    folded = true;
                }
            for (size_t i = 0; i + 1 < names.size(); ++i)
                if (names[i] == "save" && names[i + 1] == "restore") {  // a glyph cut away entirely
                    names.erase(names.begin() + long(i), names.begin() + long(i) + 2);
                    folded = true;
                }
            for (size_t i = 0; i + 1 < names.size(); ++i)
                if (names[i] == names[i + 1] && names[i] == "text") {
                    names.erase(names.begin() + long(i));
                    folded = true;
                }
        }
        return names;
    }

    CRenderRecorder m_recorder;
    // TearDown changes back to the old directory before this member is destroyed.
    TempDir m_install;
    lua_State* L = nullptr;
    UIMenuTextStore m_store;
    std::string m_oldDirectory;
};

TEST_F(ItemLayerOrder, EveryLayerInItsPlaceAndTheStateKeptAroundTheEffects) {
    ASSERT_EQ(luaL_dostring(L, "function t(s) return s end"), 0);
    // Each picture's texture slot, from an item that draws only it.
    std::map<int, std::string> slots;
    slots[SlotOfDraw("bitmap 'PIC'")] = "bitmap";
    slots[SlotOfDraw("mosaic 'MOS'")] = "mosaic";
    slots[SlotOfDraw("rectangle 1")] = "frame";
    slots[SlotOfDraw("text 'a' text font 'TESTFONT' text point 12 text color 1 2 3 255")] = "text";
    // Four keys prove that no two pictures share a slot, since a shared one would overwrite its
    // name. A single failed lookup would still leave four keys, one of them -1, hence the second
    // check.
    ASSERT_EQ(slots.size(), 4u);
    ASSERT_EQ(slots.count(-1), 0u);

    LoadMenuText(m_store,
                 "menu { name 'ALL' label { name 'all' area 0 0 40 40 fill 16 32 48 255 bitmap 'PIC' mosaic 'MOS'"
                 " rectangle 1 bam 'CELLS' tint 'TINTS' highlight 1 progressbar 50 progressbar color 200 100 50 255"
                 " icon 'NOICON' text 'a a a a' text font 'TESTFONT' text point 12 text color 1 2 3 255"
                 " glow 1 highlight selected 1 scrollbar 'CELLS' } }");
    CUIMenuItem* item = UILookupItem("all");
    ASSERT_NE(item, nullptr);
    // The focus frame needs the item to be the navigation item, and a strength of 100 is already
    // at the end of its climb.
    g_pUiNavItem = item;
    g_nUiFocusGlow = 100;
    m_recorder.NewFrame();
    ASSERT_TRUE(UIDrawItem(*item, CPosition{0, 0}, UIRect{0, 0, 40, 40}, 255, item->m_pMenu));
    // The frame style keeps the state around its own pieces.
    const std::vector<std::string> want = {
        "fill", "bitmap", "mosaic", "save", "frame", "restore", "cell", "highlight", "save", "progress bar", "restore",
        "text", "save", "glow", "restore", "save", "focus", "restore", "scroll bar"};
    // NOICON has no picture loaded, so no icon layer is expected between the progress bar and the
    // text.
    EXPECT_EQ(Layers(slots), want);
}

}  // namespace
}  // namespace test
