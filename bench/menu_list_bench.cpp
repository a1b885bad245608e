// One frame of a List of 1,000 rows with three text columns drawn through UIDrawMenu (the table
// chunk, the row extents of every row, the cell copies of the rows in view), against a plain loop
// that draws the visible cells' texts straight through the font with the font made once, in one
// run on the offscreen driver. The ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/script_state.h"
#include "core/types/rectangle.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "media/text/resource_font.h"
#include "resources/names/resource_name.h"
#include "bench_gl.h"
#include "time_reporter.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_table.h"

namespace {

// Setup fills a Lua table with the row texts and parses a menu whose list reads its cells from
// that table. BM_ListDraw draws it through UIDrawMenu, so Lua lookups and row handling are in its
// time. BM_DirectDraw has the same strings ready from CellText and draws only the rows that fall
// in the list's height. The geometry constants feed both sides and must keep doing so for the
// ratio to mean anything.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRows = 1000;
constexpr int kRowHeight = 24;
// The list spans x 100 to 700 and y 40 to 760, inside the window, and its height holds 720 / 24 =
// 30 whole rows.
constexpr int kListX = 100, kListY = 40, kListWidth = 600, kListHeight = 720;
constexpr int kColumns = 3;

SDL_Window* g_window = nullptr;
UIMenuTextStore g_store;
CUIMenu* g_menu = nullptr;

bool PutResource(const char* name, int type, const std::vector<uint8_t>& bytes) {
    CResource* r = dimmFindResource(CResourceName(name), type, true);
    if (r == nullptr) return false;
    dimmSetResourceData(r, const_cast<uint8_t*>(bytes.data()), int(bytes.size()), true, false);
    return r->Demand() != nullptr;
}

// A file that cannot be opened gives an empty vector and no error, so the caller depends on
// PutResource to notice.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Must build the same string as the Lua script in Setup, for example "Row 5 cell 2", or the two
// benchmarks would draw different texts.
std::string CellText(int row, int column) { return "Row " + std::to_string(row) + " cell " + std::to_string(column); }

bool Setup() {
    g_window = OpenBenchWindow("list bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    RenderSetScreenSize(kWidth, kHeight, kWidth, kHeight);
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;
    if (!PutResource("BENCHFNT", CResourceFont::kType, ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
        return false;
    if (CreateScriptState() == nullptr) return false;
    // Lua tables count from 1, so rows[1] to rows[1000] are filled. The name rows is used twice
    // more in the menu text, in the column expressions and as the list's table, and has to change
    // in all places together.
    const std::string script = "function t(s) return s end listMetaInfo = {} rows = {}"
                               " for i = 1, " + std::to_string(kRows) + " do rows[i] = { 'Row ' .. i .. ' cell 1',"
                               " 'Row ' .. i .. ' cell 2', 'Row ' .. i .. ' cell 3' } end";
    if (luaL_dostring(g_pScriptState, script.c_str()) != 0) return false;
    std::string text = "menu { name 'BENCH' list { ";
    // c also starts at 1 because it goes into the Lua index: the second column reads
    // rows[rowNumber][2].
    for (int c = 1; c <= kColumns; ++c)
        text += "column { width 33 text { area 0 0 -1 -1 text lua 'rows[rowNumber][" + std::to_string(c) +
                "]' text font 'BENCHFNT' text point 10 text color 255 255 255 255 } } ";
    text += "name 'benchList' area " + std::to_string(kListX) + " " + std::to_string(kListY) + " " +
            std::to_string(kListWidth) + " " + std::to_string(kListHeight) + " rowheight " +
            std::to_string(kRowHeight) + " table 'rows' } }";
    UIParseMenuText(text.data(), text.size(), g_store, true);
    UIBuildNameTable();
    UIComputeMenuSizes();
    g_menu = UIFindMenu("BENCH", 0, 0);
    return g_menu != nullptr;
}

void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_ListDraw(benchmark::State& state) {
    const CRectangle screen{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        RenderClear();
        UIDrawMenu(g_menu, screen);
        Finish();
    }
}

void BM_DirectDraw(benchmark::State& state) {
    CFont font;
    font.Load("BENCHFNT");
    CFontFace* face = font.GetFace();
    // All 3,000 strings are built before timing starts, so the loop measures drawing and not
    // string building.
    std::vector<std::string> texts;
    for (int row = 1; row <= kRows; ++row)
        for (int c = 1; c <= kColumns; ++c) texts.push_back(CellText(row, c));
    // Takes the menu's column width of 33 as a percentage: 600 * 33 / 100 = 198 pixels, so three
    // columns cover 594 of the 600.
    const int columnWidth = kListWidth * 33 / 100;
    const STextRect list{kListX, kListY, kListWidth, kListHeight};
    for (auto _ : state) {
        RenderClear();
        // Once a frame is enough here, since nothing but text in one colour is drawn after it.
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        RenderSetColor(0xFFFFFFFFu);
        // The <= lets in rows 0 to 30, the last one starting at y = 40 + 720 = 760, on the list's
        // bottom edge. That makes 31 * 3 = 93 texts a frame. The second test keeps the index
        // inside texts if kRows is ever made small.
        for (int row = 0; row * kRowHeight <= kListHeight && row < kRows; ++row)
            for (int c = 0; c < kColumns; ++c) {
                const STextRect box{kListX + c * columnWidth, kListY + row * kRowHeight, columnWidth, kRowHeight};
                // texts is stored row by row while row and c count from 0: row 2 and c 1 give
                // index 7, which is "Row 3 cell 2".
                CFont::DrawTextRun(texts[size_t(row * kColumns + c)].c_str(), box, list, kTextFitToText, kTextFitToText,
                                   face, -1, 0, -1, -1, false, 10, false, false, false, 0.0f, 0.0f, false);
            }
        Finish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "list bench: no OpenGL window, font or menu (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::RegisterBenchmark("ListDraw/1000rows", BM_ListDraw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DirectDraw/visiblecells", BM_DirectDraw)->Unit(benchmark::kMillisecond);
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    // Both names have to be spelled as they were registered above.
    reporter.PrintRatio("list draw of 1,000 rows / direct draw of the visible cells", "ListDraw/1000rows",
                        "DirectDraw/visiblecells");
    UIClearMenus();
    UIFreeAllItems();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
