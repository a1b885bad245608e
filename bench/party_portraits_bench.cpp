// One frame of the world's portrait column, six portraits with a health bar under each, drawn
// through UIDrawMenu and the game's health-bar drawer, against the same six frames and fills drawn
// straight through the render interface, in one run on the offscreen driver. The ratio of the two
// is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "resources/names/resource_name.h"
#include "rules/creature_stats.h"
#include "bench_gl.h"
#include "time_reporter.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_table.h"
#include "writers/image_writers.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kMembers = 6;
constexpr int kBarWidth = 64;
constexpr int kBarHeight = 10;

SDL_Window* g_window = nullptr;
UIMenuTextStore g_store;
CUIMenu* g_menu = nullptr;
std::unique_ptr<CVastelHollin> g_app;
std::vector<std::unique_ptr<CGameSprite>> g_members;

// The bars start at 94, 194 and so on to 594. Both the menu text and the direct drawing use this,
// which keeps their bars in the same places.
int BarTop(int i) { return 94 + i * 100; }

// Registers a one-colour cell of 64 x 8 pixels under the given name and loads it at once, so that
// a failure shows in Setup and not in a timed loop.
bool PutCell(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    // Entry 1 of the palette, stored blue first; each pixel has index 1.
    s.m_palette[4] = b;
    s.m_palette[5] = g;
    s.m_palette[6] = r;
    CCellFrameSource f;
    f.m_nWidth = 64;
    f.m_nHeight = 8;
    f.m_pixels.assign(64 * 8, 1);
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    // Holds the bytes of every cell made so far. When the outer vector grows, the inner ones are
    // moved and their buffers stay where they are, so pointers handed out earlier remain good.
    static std::vector<std::vector<uint8_t>> kept;
    kept.push_back(WriteCellAnimation(s));
    CResource* resource = dimmFindResource(CResourceName(name), CCellAnimation::kType, true);
    if (resource == nullptr) return false;
    dimmSetResourceData(resource, kept.back().data(), int(kept.back().size()), true, false);
    return resource->Demand() != nullptr;
}

// Prepares the window, the two bar pictures, a game with six members and a menu parsed from text.
// The parsing comes last, after the game and the script state exist.
bool Setup() {
    g_window = OpenBenchWindow("portraits bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    RenderSetScreenSize(kWidth, kHeight, kWidth, kHeight);
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;
    if (!PutCell("WMCHRH", 24, 20, 18) || !PutCell("FILLBAR", 40, 170, 60)) return false;
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    g_app = std::make_unique<CVastelHollin>(1, argv);
    g_app->m_pGame = std::make_unique<CVelGame>();
    CVelGame& game = *g_app->GetGame();
    for (int i = 0; i < kMembers; ++i) {
        auto member = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, member.get());
        // Hit points run 10, 15, 20, 25, 30, 35 out of 40, so that each bar is filled to a
        // different width. BM_DirectBars repeats this formula and must be changed along with it.
        member->SetStoredHitPoints(int16_t(10 + 5 * i));
        member->GetActiveStats().m_nMaxHitPoints = 40;
        // The same id goes into the portrait and the party order, so member i is the one at place
        // i in both.
        game.m_aPortraitIds[i] = game.m_aPartyIds[i] = id;
        g_members.push_back(std::move(member));
    }
    game.m_nCharacterCount = kMembers;

    if (CreateScriptState() == nullptr) return false;
    // Writes a portrait button and a health bar for each member. Member 1 gives areas "12 112 56
    // 76" and "8 194 64 10": the portrait ends at 188, six pixels above its bar.
    std::string text = "menu { name 'PORTRAITS' ";
    for (int i = 0; i < kMembers; ++i)
        text += "button { area 12 " + std::to_string(BarTop(i) - 82) + " 56 76 portrait " + std::to_string(i) +
                " } button { area 8 " + std::to_string(BarTop(i)) + " " + std::to_string(kBarWidth) + " " +
                std::to_string(kBarHeight) + " healthbar " + std::to_string(i) + " } ";
    text += "}";
    UIParseMenuText(text.data(), text.size(), g_store, true);
    // The name table is built after parsing and before UIFindMenu looks for the menu by its name.
    UIBuildNameTable();
    UIComputeMenuSizes();
    g_menu = UIFindMenu("PORTRAITS", 0, 0);
    return g_menu != nullptr;
}

// Waits for the drawing to complete, so that neither benchmark leaves work over for the next
// frame's time.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

// The menu is found once in Setup, so a turn of the loop covers the drawing of its twelve buttons
// and no parsing or search for the menu.
void BM_PortraitColumn(benchmark::State& state) {
    const CRectangle screen{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        RenderClear();
        UIDrawMenu(g_menu, screen);
        Finish();
    }
}

// The same frames and fills, each a stretched cell, with the fill's width worked out here.
void BM_DirectBars(benchmark::State& state) {
    // Both pictures are made before the loop, so finding them by name is not timed as part of a
    // frame.
    CCellImage frame{CResourceName("WMCHRH")}, fill{CResourceName("FILLBAR")};
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kMembers; ++i) {
            // The same rectangle as the menu's health bar: x from 8 to 72, 10 pixels high.
            const CRectangle bar{8, BarTop(i), 8 + kBarWidth, BarTop(i) + kBarHeight};
            frame.RenderWithFlags(bar.left, bar.top, bar, bar, nullptr, 0, kDrawTransparentKey | kDrawStretch, 255);
            // Multiplied before dividing, as whole numbers: member 1 gets 64 * 15 / 40 = 24
            // pixels, whereas 15 / 40 on its own would be 0.
            const CRectangle filled{bar.left, bar.top, bar.left + kBarWidth * (10 + 5 * i) / 40, bar.bottom};
            fill.RenderWithFlags(bar.left, bar.top, filled, bar, nullptr, 0, kDrawTransparentKey | kDrawStretch, 255);
        }
        Finish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "portraits bench: no OpenGL window, fixtures or menu (%s)\n", SDL_GetError());
        return 1;
    }
    // Registered at run time under names of their own; PrintRatio below looks the times up by
    // exactly these names.
    benchmark::RegisterBenchmark("PortraitColumn/6members", BM_PortraitColumn)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DirectBars/6members", BM_DirectBars)->Unit(benchmark::kMicrosecond);
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("portrait column / direct bars of 6 members", "PortraitColumn/6members", "DirectBars/6members");
    UIClearMenus();
    UIFreeAllItems();
    // Each id is taken out while its member still exists, since m_id is read from it; the members
    // are destroyed after that and before the application.
    for (const auto& member : g_members) GetObjectIdTable().Remove(member->m_id);
    g_members.clear();
    g_app.reset();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
