// A menu of 200 items (a fill, an animation cell and a text each) drawn per frame through
// UIDrawMenu, against the same quads, cells and texts drawn straight through the render interface
// with the pictures and the font made once, in one run on the offscreen driver. The ratio of the
// two is printed.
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
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "media/text/resource_font.h"
#include "resources/names/resource_name.h"
#include "bench_gl.h"
#include "time_reporter.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_table.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

// Setup puts a cell and a font into the resource catalog, then parses a generated menu text that
// refers to both by name. BM_MenuDraw hands that menu to UIDrawMenu, while BM_DirectDraw repeats
// the fill, cell and text of each item by hand. Both sides take their positions from ItemX and
// ItemY, so a change of layout reaches the two alike. Each frame ends in Finish, which puts the
// driver's work inside the measured time.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kItems = 200;
constexpr int kItemWidth = 48;
constexpr int kItemHeight = 32;

SDL_Window* g_window = nullptr;
UIMenuTextStore g_store;
CUIMenu* g_menu = nullptr;

// Items fill 10 rows of 20. Item 199 lands at x = 19 * 50 = 950 and y = 9 * 36 = 324, so its 48 x
// 32 box ends at 998, 356, inside the window. The steps are larger than the box, so items do not
// overlap.
int ItemX(int i) { return (i % 20) * 50; }
int ItemY(int i) { return (i / 20) * 36; }

// Callers pass temporary vectors, so nothing may rely on bytes once the calling statement ends.
// Demand is tried at once, so that a resource that gives nothing fails Setup and not a benchmark.
bool PutResource(const char* name, int type, const std::vector<uint8_t>& bytes) {
    CResource* r = dimmFindResource(CResourceName(name), type, true);
    if (r == nullptr) return false;
    dimmSetResourceData(r, const_cast<uint8_t*>(bytes.data()), int(bytes.size()), true, false);
    return r->Demand() != nullptr;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

bool Setup() {
    g_window = OpenBenchWindow("menu bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    RenderSetScreenSize(kWidth, kHeight, kWidth, kHeight);
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;

    CCellAnimationSource cell;
    cell.m_palette = MakeRampPalette();
    CCellFrameSource frame;
    frame.m_nWidth = kItemWidth;
    frame.m_nHeight = kItemHeight;
    frame.m_pixels.assign(size_t(kItemWidth) * kItemHeight, 0);
    // The disc has radius 14 around 24, 16, the middle of the 48 x 32 cell, so it fits without
    // being cut.
    FillCircle(frame.m_pixels, kItemWidth, kItemHeight, 24, 16, 14, 80);
    cell.m_frames.push_back(frame);
    cell.m_cycles.push_back({0});
    if (!PutResource("BENCHCEL", CCellAnimation::kType, WriteCellAnimation(cell))) return false;
    if (!PutResource("BENCHFNT", CResourceFont::kType, ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
        return false;

    if (CreateScriptState() == nullptr || luaL_dostring(g_pScriptState, "function t(s) return s end") != 0) return false;
    // For i = 21 the loop adds a button with area 50 36 48 32 and the text 'Item 21'. The quoted
    // resource names must stay the ones given to PutResource above.
    std::string text = "menu { name 'BENCH' ";
    for (int i = 0; i < kItems; ++i)
        text += "button { area " + std::to_string(ItemX(i)) + " " + std::to_string(ItemY(i)) + " " +
                std::to_string(kItemWidth) + " " + std::to_string(kItemHeight) +
                " fill 40 40 40 255 bam 'BENCHCEL' text 'Item " + std::to_string(i) +
                "' text font 'BENCHFNT' text point 10 text color 255 255 255 255 } ";
    text += "}";
    UIParseMenuText(text.data(), text.size(), g_store, true);
    UIBuildNameTable();
    UIComputeMenuSizes();
    g_menu = UIFindMenu("BENCH", 0, 0);
    return g_menu != nullptr;
}

// glFinish blocks until the frame's commands are carried out. Without it the loop could time
// little more than queueing them.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_MenuDraw(benchmark::State& state) {
    const CRectangle screen{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        RenderClear();
        UIDrawMenu(g_menu, screen);
        Finish();
    }
}

void BM_DirectDraw(benchmark::State& state) {
    // Cell, font and labels are made before the loop, so the frames do not pay for them. The font
    // has to stay in scope as long as face is used.
    CCellImage cell{CResourceName("BENCHCEL")};
    CFont font;
    font.Load("BENCHFNT");
    CFontFace* face = font.GetFace();
    std::vector<std::string> labels;
    for (int i = 0; i < kItems; ++i) labels.push_back("Item " + std::to_string(i));
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kItems; ++i) {
            const int x = ItemX(i), y = ItemY(i);
            // Set again for each item, because the cell and text drawn for the item before may
            // have left other state behind.
            RenderDisable(kRenderTexture2D);
            RenderEnable(kRenderBlend);
            RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
            // 0x28 is 40 and 0xFF is 255, which matches the menu's fill 40 40 40 255.
            RenderSetColor(0xFF282828u);
            RenderBegin(kRenderTriangles);
            // Two triangles that share a diagonal; item 0 gives (0,0) (48,0) (48,32) and (0,0)
            // (48,32) (0,32).
            const int xs[6] = {x, x + kItemWidth, x + kItemWidth, x, x + kItemWidth, x};
            const int ys[6] = {y, y, y + kItemHeight, y, y + kItemHeight, y + kItemHeight};
            for (int v = 0; v < 6; ++v) RenderVertex(xs[v], ys[v]);
            RenderEnd();
            // CRectangle takes right and bottom edges here, while STextRect below takes a width
            // and a height for the same box.
            const CRectangle box{x, y, x + kItemWidth, y + kItemHeight};
            cell.RenderWithFlags(x, y, box, box, nullptr, 0,
                                 kDrawCallerAlpha | kDrawTransparentKey | kDrawStretch, 255);
            RenderSetColor(0xFFFFFFFFu);
            CFont::DrawTextRun(labels[size_t(i)].c_str(), STextRect{x, y, kItemWidth, kItemHeight},
                               STextRect{x, y, kItemWidth, kItemHeight}, kTextFitToText, kTextFitToText, face, -1, 0,
                               -1, -1, false, 10, false, false, false, 0.0f, 0.0f, false);
        }
        Finish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "menu bench: no OpenGL window, fixtures or menu (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::RegisterBenchmark("MenuDraw/200items", BM_MenuDraw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DirectDraw/200items", BM_DirectDraw)->Unit(benchmark::kMillisecond);
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("menu draw / direct draw of 200 items", "MenuDraw/200items", "DirectDraw/200items");
    UIClearMenus();
    UIFreeAllItems();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
