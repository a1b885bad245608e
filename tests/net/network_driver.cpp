// network_driver: one player of a direct session in a process of its own, through the real network
// object of an application, for the tests that run a host and two clients over real ENet peers on
// 127.0.0.1. Each process has its own script state with the network UI fixture. It plays the
// screens' part: the connection screen's steps at start, then every frame the network's update and
// the lobby screen's connecting of new players. It reports on standard output, one "@ ..." line at
// a time, and runs the commands appended to its command file, one a line:
//
//   send NAME TEXT | broadcast TEXT | handover NAME TEXT | packet NAME XY HEX | describe | leave |
//   close | quit | pause REASON LOCK | sync KIND VALUE | note KIND TEXT | done REFERENCE | bio SLOT TEXT |
//   rest HEAL INN SHOW PRICE | clock | take STORE ITEM | shop STORE ITEM | buy STORE ITEM |
//   mapnote X Y TEXT | place RESOURCE X Y | chapterdone | travel AREA ENTRY |
//   regiontravel REGION AREA | reform | movie NAME | hp ID | shot X Y | look OWNER REMOTE | pile X Y |
//   speedfight OWNER REMOTE | global NAME | list | permit NAME NUMBER VALUE | ready CHARACTER VALUE |
//   owner CHARACTER NAME | chat TEXT | setglobal NAME VALUE | kick NAME | askslots | unpile ID
//
// "packet" sends the two-letter code XY (a letter and a number for an engine message: C94) with the
// payload given in hexadecimal.
//
// With --world the player has a game and a world screen: what arrives goes through the message
// router as in the game, and the session's settings are the ones the game keeps. In place of the
// lobby screen a joining player asks the host to list it ("list" does it later with --no-list) and
// says "@ WORLD slot" once the host's settings block lists it; a host lists itself. The settings
// are reported as "@ SETTINGS list ID,... perm SLOT0/.../SLOT5/DEFAULTS owners ID,... ready FLAGS
// status CODES" whenever they change. "permit" asks for one permission of the named player (-
// for the defaults), "ready" and "owner" for a character slot's ready flag and owner, as the
// lobby's buttons do; "kick" removes a player; "chat" types a line as the chat box's script does
// (Velmora_SendChatMessage), and the session's chat as the world screen shows it is reported as
// "@ CHAT line | line ..." whenever it changes; "setglobal" sends every other player a global
// variable's change as an engine message. A refused version check is reported as "@ REFUSED kind
// here host". With --frame-rate the player runs at that "Maximum Frame Rate" (default 30, the
// frame rate before the main loop sets it). Otherwise, the pause flags are reported as "@ PAUSE paused hard lock" whenever they
// change, "pause" asks the world screen's pause arbiter (broadcast, with the message) and "sync"
// sends a synchronisation signal. "note" adds a note of the kind to the journal, "done" marks an
// entry done, and the journal is reported as "@ JOURNAL chapter:reference/kind ..." whenever it
// changes. "bio" gives the party slot a member when it has none and sets its biography; the
// biographies of the party slots are reported as "@ BIO slot:reference:text ..." at once and
// whenever they change. "rest" rests the party as the rest button does (reported as "@ REST result") and
// "clock" reports the game time as "@ CLOCK ticks". "take" takes one of the item out of the store as
// a purchase does ("@ TAKE item signature": the item, or "-", and the signature this machine's own
// copy of the store reads afterwards); "shop" opens the store on the store screen and closes it
// again ("@ SHOP open count": whether it opened and how many of the item it offered). The world's player also has a display's fade state and a visible area
// "HALL": its interface state, the display's fade step and whether it fades out, and whether the
// area's view shakes, are reported as "@ SCENE interface step fading shaking" whenever they change.
// The hall's creatures are reported as "@ HALL resource@x,y/owner:remote animation colours ..." (the
// animation id in hexadecimal, the seven colour bytes in decimal, then " busy" for one that is not
// free for a conversation, " overlays N" for one that carries N attached visual effects, " stone"
// for one turned to stone, " invisible" for one whose active block is invisible and " overlay K"
// for each of its own overlays shown, by the state kind),
// then " cell NAME" for each visual-effect cell standing there, whenever they change, and the hall's map notes as "@ NOTES
// x,y:reference:text ..." whenever they change. "buy" opens the store on the store screen for the
// first party member as its customer (made in the hall when there is none), with 100 gold, marks
// the first ware of the item and clicks the buy button ("@ BUY clickable gold slot": whether the button could be clicked, the
// party's gold after it and the pack slot that holds the item, -1 none), then closes the store.
// "mapnote" adds the player's note at the hall's point as the area map's editor does. "pile" makes
// the ground pile at the hall's point as a dropped item does ("@ PILE id"). "speedfight" runs the
// speed-fighting rule on this machine's creature of that owner's pair, as an
// enemy in sight, on an even and then an odd frame, and reports the copy's id here and, for each
// frame, whether the rule took the creature ("@ SPEEDFIGHT OWNER REMOTE id even odd"). "global"
// reports the game's global variable ("@ GLOBAL NAME value", "-" for none). "place" puts
// a creature of the resource into the hall at the point as this player's own party member ("@
// PLACED id"); "hp" reports the hit points and timed effects of this machine's creature of that id
// and the overlays it shows ("@ HP id points effects overlay K ..."). The active screen is reported as "@ SCREEN world", "@ SCREEN map"
// (the world map, "map travel" when this player may choose the journey), "@ SCREEN chapter" or
// "@ SCREEN other" (each with " in AREA", the visible area, when there is one) whenever it changes;
// "chapterdone" clicks the chapter screen's Done button and reports the screen's engine state and
// whether it waits for the host ("@ CHAPTERDONE state waiting"); "travel" asks the host for the
// world map's journey to the area's entrance ("mQ"); "regiontravel" asks the host for the first
// party member's travel through the visible area's region of that name to the area, as the region
// does, until the answer comes ("@ REGIONTRAVEL answers": each new answer in turn, 2 while
// waiting). "reform" clicks the record's Reform button with a party of two, which on this client
// asks the host ("@ REFORM clickable"); the pick-party panel is reported as "@ PICKPARTY open".
// "movie" asks the world screen to play the movie as a game's script does ("@ MOVIEREQUEST played
// started": whether it played here, and what the projector was last asked to start just after);
// what the projector is asked to start is reported as "@ MOVIE name" whenever it changes. While the
// chapter screen is active its frame is drawn every frame, as the main loop does. The party slots
// are reported as "@ PARTY owner:remote/VARIABLE=value,.../biography ..." ("-" for an empty slot,
// the variables OWNED and TRAINED when a member has them), the clock as "@ TIMER running paused"
// and the hall's containers as "@ PILES owner:remote ..." whenever they change. "askslots" asks the
// host for every party slot's member and waits for each ("@ ASKED" and a digit per slot);
// "unpile" removes the object of the id as a deletion here does ("@ UNPILED id").
//
// With --draw (which implies --world) the player also draws, on a small hidden window of the
// offscreen video driver through Mesa, and only when asked: its hall lies on the installation's
// ground (the tile map "SAMPLE"), all seen. "shot" draws the frame of the world screen with the
// view's corner at the point and "look" this machine's creature of that owner's pair alone, in its
// area, its foot at the frame's middle; each reads the frame back and reports it as "@ SHOT ..." or "@ LOOK OWNER
// REMOTE ..." (see DescribeFrame). The installation must hold the sample's shader sources.
//
//   network_driver host [--password TEXT] [--commands FILE] [--world] [--frame-rate N]
//   network_driver join ADDRESS NAME[,NAME...] [--password TEXT] [--commands FILE] [--no-select]
//                  [--world | --draw] [--no-list] [--frame-rate N]
//
// A join tries its names in order until one is not in use. It ends on "quit", SIGTERM or after a
// bounded time.
#include <SDL.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

extern "C" {
#include <lua.h>
}

#include <SDL_opengl.h>

#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/progress/quest_log.h"
#include "game/vel_game.h"
#include "media/image/image_base.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/render.h"
#include "resources/objects/resource_types.h"
#include "resources/names/variable_hash.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "world/area/game_area.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"
#include "messages/world/message_set_variable.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/vastel_projector.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "world/area_file/area_note_list.h"
#include "world/objects/game_trigger.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"
#include "resources/text/string_overrides.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "screens/panels/screen_store.h"
#include "screens/panels/screen_character.h"
#include "resources/text/string_table.h"
#include "ui/script_calls/global_script_functions.h"
#include "ui/script_calls/session_script_calls.h"
#include "support/test_paths.h"

// Mesa's driver allocates for the life of the process (the test keeps its modules loaded through
// LD_PRELOAD); these are its modules and nothing else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnTerm(int) { g_stop = 1; }

long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Say(const std::string& line) {
    std::printf("@ %s\n", line.c_str());
    std::fflush(stdout);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

struct SOptions {
    std::string m_password;
    std::string m_commands;
    bool m_bSelect = true;
    bool m_bWorld = false;
    bool m_bDraw = false;
    bool m_bList = true;
    int m_nFrameRate = 0;
};

// The drawing surface of a player with --draw: a hidden window of the offscreen driver with an
// OpenGL context (Mesa), small, so that a read back frame is cheap. Frames are drawn only when a
// command asks for a picture, as the harness's "Cucumber Shots Only" has it.
constexpr int kShotWidth = 160;
constexpr int kShotHeight = 120;
constexpr uint32_t kStateStone = 0x80;
constexpr uint32_t kStateInvisible = 0x10;

// " overlay K" for each of the creature's own overlays it shows, by the state kind that switches it.
std::string Overlays(CGameSprite& c) {
    std::string text;
    for (int kind = 1; kind < CGameSprite::kStateMarkerKinds; ++kind)
        if (const uint8_t* on = c.OverlayVisualOfKind(kind); on != nullptr && *on != 0) text += " overlay " + std::to_string(kind);
    return text;
}

struct SSurface {
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool Open() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        m_window = SDL_CreateWindow("network driver", 0, 0, kShotWidth, kShotHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (m_window == nullptr) return false;
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context == nullptr || SDL_GL_MakeCurrent(m_window, m_context) != 0) return false;
        RenderSelectBackend(kRenderBackendOpenGL);
        if (!RenderInit(m_window)) return false;
        RenderResize(kShotWidth, kShotHeight, false);
        RenderSetScreenSize(kShotWidth, kShotHeight, kShotWidth, kShotHeight);
        RenderSetViewportRect(0, 0, kShotWidth, kShotHeight);
        RenderSetOrtho(0, kShotWidth, kShotHeight, 0, 0);
        g_nLogicalWidth = kShotWidth;
        g_nLogicalHeight = kShotHeight;
        // The pixel order the video mode gives the images it uploads.
        g_imageDisplay = CImageDisplay();
        if (GetGLBackend().m_nUploadFormat == GL_BGRA) {
            g_imageDisplay.m_nRedShift = 16;
            g_imageDisplay.m_nBlueShift = 0;
        }
        RenderClear();
        RenderPresent();
        return true;
    }
    void Close() {
        RenderReleaseDeviceTextures();
        if (m_context != nullptr) SDL_GL_DeleteContext(m_context);
        if (m_window != nullptr) SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// What a read back frame shows: the box of its lit pixels (-1 when none), their count, the frame's
// mean brightness (red + green + blue), a hash of the box's pixels, which two equal pictures share
// wherever they stand, and the number and a hash of the distinct colours lit, which two pictures
// of one palette share whatever their frames.
std::string DescribeFrame() {
    std::vector<uint8_t> bottomUp(size_t(kShotWidth) * kShotHeight * 4);
    if (!RenderReadPixels(0, 0, kShotWidth, kShotHeight, bottomUp.data())) return "unread";
    const auto at = [&](int x, int y) { return &bottomUp[(size_t(kShotHeight - 1 - y) * kShotWidth + size_t(x)) * 4]; };
    int left = kShotWidth, top = kShotHeight, right = -1, bottom = -1, lit = 0;
    uint64_t brightness = 0;
    for (int y = 0; y < kShotHeight; ++y)
        for (int x = 0; x < kShotWidth; ++x) {
            const uint8_t* p = at(x, y);
            brightness += unsigned(p[0]) + p[1] + p[2];
            if ((p[0] | p[1] | p[2]) == 0) continue;
            ++lit;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    uint32_t hash = 2166136261u;
    std::vector<uint32_t> colours;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint8_t* p = at(x, y);
            for (int c = 0; c < 3; ++c) hash = (hash ^ p[c]) * 16777619u;
            if ((p[0] | p[1] | p[2]) != 0) colours.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    uint32_t palette = 2166136261u;
    for (uint32_t colour : colours) palette = (palette ^ colour) * 16777619u;
    if (lit == 0) left = top = -1;
    char text[128];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d %d %d %08x %zu:%08x", left, top, right, bottom, lit,
                  int(brightness / (uint64_t(kShotWidth) * kShotHeight)), lit != 0 ? hash : 0u, colours.size(),
                  lit != 0 ? palette : 0u);
    return text;
}

class CDriver {
public:
    CDriver(CVastelHollin& app, lua_State* L, const SOptions& options)
        : m_app(app), m_network(app.GetNetwork()), L(L), m_options(options) {}

    int RunHost(long deadline);
    int RunJoin(const std::string& address, const std::string& names, long deadline);

private:
    // One frame of the main loop and the lobby screen, then what changed.
    void Frame();
    void Report();
    void RunCommands();
    bool RunCommand(const std::string& line);
    std::string Slots() const;
    void ReportCleared();
    void ReportPause();
    void ReportScene();
    void ReportJournal();
    void ReportBiographies(bool always);
    void ReportHall();
    void ReportNotes();
    void ReportScreen();
    void ReportMovie();
    // The frame the world screen draws with the view's corner at the point.
    std::string Shot(int32_t x, int32_t y);
    // One creature of the hall drawn alone with its foot at the frame's middle.
    std::string Look(int32_t owner, int32_t remote);
    // This machine's creature of that owner's pair; null when there is none.
    CGameSprite* PairCreature(int32_t owner, int32_t remote);
    // The first party slot's member, made when there is none.
    CGameSprite* FirstMember();
    // Frames until quit, SIGTERM or the deadline.
    void Idle(long deadline);
    bool Create(const std::vector<std::string>& names);
    // The record's Reform button clicked for a party of two ("@ REFORM clickable"); the pick-party
    // panel's state is reported as "@ PICKPARTY open" whenever it changes.
    bool ClickReform();
    void ReportPickParty();
    int m_nLastPickParty = 0;
    // The party slots as pairs with what each member carries, the clock and the hall's containers.
    void ReportParty();
    std::string m_lastParty;
    std::string m_lastTimer;
    std::string m_lastPiles;
    // The session's settings, chat and refused version check, as the world's player has them.
    void ReportSession();
    std::string m_lastSettings;
    std::string m_lastChat;
    int m_nLastMismatch = 0;

    CVastelHollin& m_app;
    CMultiplayerNetwork& m_network;
    lua_State* L;
    SOptions m_options;
    size_t m_nCommandsRun = 0;
    bool m_bQuit = false;
    std::string m_lastSlots = "-";
    int m_nLastLimit = -1;
    int m_nLastActive = -1;
    int m_bLastLeave = 0;
    std::string m_lastDeparted;
    std::string m_lastPause;
    std::string m_lastScene;
    std::string m_lastJournal = "-";
    std::string m_lastBiographies = "-";
    std::string m_lastHall;
    std::string m_lastNotes;
    std::string m_lastScreen;
    std::string m_lastMovie;
};

std::string CDriver::Slots() const {
    std::string text;
    for (int slot = 0; slot < CMultiplayerNetwork::kPlayerSlots; ++slot) {
        if (m_network.m_playerIds[slot] == 0) continue;
        text += " " + std::to_string(m_network.m_playerIds[slot]) + ":" + m_network.m_playerNames[slot].c_str();
        if (slot == m_network.m_nHostSlot) text += "*";
        if (slot == m_network.m_nOwnSlot) text += "+";
        if (m_network.m_playerConnected[slot] == 0) text += "?";
    }
    return text;
}

void CDriver::ReportCleared() {
    const std::string cleared = test::TakeClearedSlots(L);
    if (!cleared.empty()) Say("CLEARED " + cleared);
}

void CDriver::ReportPause() {
    const CScreenWorld* world = m_app.GetEngineWorld();
    const CVelGame* game = m_app.GetGame();
    if (world == nullptr || game == nullptr) return;
    const std::string pause = "PAUSE " + std::to_string(game->m_bPaused) + " " + std::to_string(world->m_bHardPaused) +
                              " " + std::to_string(world->m_bHostLock);
    if (pause == m_lastPause) return;
    m_lastPause = pause;
    Say(pause);
}

void CDriver::ReportScene() {
    const CVelGame* game = m_app.GetGame();
    const CDisplayMode* display = m_app.GetDisplayMode();
    const CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (display == nullptr || area == nullptr) return;
    const std::string scene = "SCENE " + std::to_string(game->m_nInterfaceState) + " " +
                              std::to_string(display->m_nFadeStep) + " " + std::to_string(display->m_bFadingOut) + " " +
                              std::to_string(area->m_cViewport.m_bShakeActive);
    if (scene == m_lastScene) return;
    m_lastScene = scene;
    Say(scene);
}

void CDriver::ReportJournal() {
    const CVelGame* game = m_app.GetGame();
    if (game == nullptr) return;
    std::string journal = "JOURNAL";
    for (int chapter = 0; chapter < CQuestLog::kChapters; ++chapter) {
        const CPointerList& entries = game->m_questLog.GetChapter(chapter);
        for (CPointerList::Position p = entries.GetHeadPosition(); p != nullptr;) {
            const auto* entry = static_cast<const CQuestEntry*>(entries.GetNext(p));
            journal += " " + std::to_string(chapter) + ":" + std::to_string(int32_t(entry->m_nText)) + "/" +
                       std::to_string(entry->m_nKind);
        }
    }
    if (journal == m_lastJournal) return;
    m_lastJournal = journal;
    Say(journal);
}

void CDriver::ReportBiographies(bool always) {
    const CVelGame* game = m_app.GetGame();
    if (game == nullptr) return;
    std::string biographies = "BIO";
    for (int slot = 0; slot < 6; ++slot) {
        const CGameSprite* member = FindCreatureById(game->m_aPartyIds[slot]);
        if (member == nullptr) continue;
        const int32_t reference = int32_t(member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry]);
        CTextString text("-");
        m_app.GetStringTable().GetOverrides().Get(reference, text);
        biographies += " " + std::to_string(slot) + ":" + std::to_string(reference) + ":" + text.c_str();
    }
    if (!always && biographies == m_lastBiographies) return;
    m_lastBiographies = biographies;
    Say(biographies);
}

void CDriver::ReportHall() {
    const CGameArea* hall = m_app.GetGame() != nullptr ? m_app.GetGame()->m_apAreas[0] : nullptr;
    if (hall == nullptr) return;
    std::string text;
    for (int layer = 0; layer < CGameArea::kLayers; ++layer)
        for (const CPointerList* list : {&hall->m_lLayer[layer], &hall->m_lPendingAdd[layer]})
            for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;) {
                CGameSprite* c = FindCreatureById(EntryToId(list->GetNext(p)));
                if (c == nullptr) continue;
                const CCreatureAnimation* animation = c->m_animation.m_pAnimation.get();
                char line[160];
                std::snprintf(line, sizeof line, " %s@%d,%d/%d:%d %04x", c->m_resRef.GetText().c_str(), c->m_pos.x,
                              c->m_pos.y, c->m_ownerPlayerId, c->m_ownerObjectId,
                              animation != nullptr ? unsigned(animation->m_nAnimationId) : 0u);
                text += line;
                for (int i = 0; i < CGameSprite::kColorCount; ++i) text += (i == 0 ? " " : ",") + std::to_string(c->m_colors[i]);
                if (!c->IsFreeForDialogue()) text += " busy";
                if (const auto* overlays = dynamic_cast<const CVEFObject*>(FindObjectById(c->m_overlayObjectId));
                    overlays != nullptr && overlays->m_lActiveCells.GetCount() > 0)
                    text += " overlays " + std::to_string(overlays->m_lActiveCells.GetCount());
                if (((c->GetActiveStats().m_dwStateFlags | c->GetStoredStateFlags()) & kStateStone) != 0) text += " stone";
                if ((c->GetActiveStats().m_dwStateFlags & kStateInvisible) != 0) text += " invisible";
                text += Overlays(*c);
            }
    // The visual-effect cells standing in the hall, by their main animation.
    for (int layer = 0; layer < CGameArea::kLayers; ++layer)
        for (const CPointerList* list : {&hall->m_lLayer[layer], &hall->m_lPendingAdd[layer]})
            for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;)
                if (const auto* cell = dynamic_cast<const CVEFVidCell*>(FindObjectById(EntryToId(list->GetNext(p)))))
                    text += " cell " + std::string(cell->m_record.m_main.View());
    if (text == m_lastHall) return;
    m_lastHall = text;
    Say("HALL" + text);
}

void CDriver::ReportNotes() {
    CGameArea* hall = m_app.GetGame() != nullptr ? m_app.GetGame()->m_apAreas[0] : nullptr;
    if (hall == nullptr) return;
    std::string text;
    for (int i = 0; i < hall->m_notes.GetCount(); ++i) {
        const CMapNoteRecord* note = hall->m_notes.GetRecord(i);
        if (note == nullptr) continue;
        const int32_t reference = map_note::Text(*note);
        text += " " + std::to_string(map_note::X(*note)) + "," + std::to_string(map_note::Y(*note)) + ":" +
                std::to_string(reference) + ":" + CAreaNoteList::GetNoteText(reference).c_str();
    }
    if (text == m_lastNotes) return;
    m_lastNotes = text;
    Say("NOTES" + text);
}

void CDriver::ReportScreen() {
    const CScreenWorldMap* map = m_app.GetEngineWorldMap();
    std::string text = m_app.GetActiveEngine() == m_app.GetEngineWorld() ? "world" : "other";
    if (map != nullptr && m_app.GetActiveEngine() == map) text = map->IsTravelEnabled() ? "map travel" : "map";
    if (m_app.GetEngineChapter() != nullptr && m_app.GetActiveEngine() == m_app.GetEngineChapter()) text = "chapter";
    if (const CGameArea* visible = m_app.GetGame() != nullptr ? m_app.GetGame()->GetVisibleArea() : nullptr)
        text += std::string(" in ") + visible->m_resName.GetText().c_str();
    if (text == m_lastScreen) return;
    m_lastScreen = text;
    Say("SCREEN " + text);
}

std::string CDriver::Shot(int32_t x, int32_t y) {
    CGameArea* area = m_app.GetGame()->GetVisibleArea();
    if (area == nullptr) return "none";
    area->m_cViewport.SetViewPosition(x, y, true);
    RenderClear();
    m_app.GetActiveEngine()->OnFrameRender();
    const std::string text = DescribeFrame();
    RenderPresent();
    return text;
}

CGameSprite* CDriver::PairCreature(int32_t owner, int32_t remote) {
    int32_t local = -1;
    if (!m_app.GetGame()->m_remoteIds.Lookup(owner, remote, local)) return nullptr;
    CGameSprite* c = FindCreatureById(local);
    return c != nullptr && c->m_ownerPlayerId == owner && c->m_ownerObjectId == remote ? c : nullptr;
}

std::string CDriver::Look(int32_t owner, int32_t remote) {
    CGameSprite* c = PairCreature(owner, remote);
    CGameArea* hall = c != nullptr ? c->m_pArea : nullptr;
    if (hall == nullptr) return "none";
    CVelmora& view = hall->m_cViewport;
    view.SetViewPosition(c->m_pos.x - kShotWidth / 2, c->m_pos.y - kShotHeight / 2, true);
    // Where the frame's tile pass leaves the drawn origin.
    view.m_ptDrawnOrigin = view.GetViewPosition();
    RenderClear();
    c->Render(hall, m_app.GetDisplayMode());
    const std::string text = DescribeFrame();
    RenderPresent();
    return text;
}

void CDriver::ReportMovie() {
    const CVastelProjector* projector = m_app.GetEngineProjector();
    if (projector == nullptr || std::string(projector->m_lastStarted.View()) == m_lastMovie) return;
    m_lastMovie = projector->m_lastStarted.View();
    Say("MOVIE " + m_lastMovie);
}

bool CDriver::ClickReform() {
    CVelGame& game = *m_app.GetGame();
    if (FirstMember() == nullptr) return false;
    if (game.GetPartyCount() < 2) {
        auto* second = new CGameSprite();
        int32_t id = -1;
        if (GetObjectIdTable().Add(id, second) != CObjectIdTable::kDone || game.AddCharacterToParty(id, 1) != 1) return false;
        second->AddToArea(game.m_apAreas[0], CPosition{340, 204}, 0, 0);
    }
    // This player may re-form the party, as the host's settings would say; the host checks its own.
    game.m_multiplayerSettings.m_slotPermissions[m_network.m_nOwnSlot].m_permissions[6] = 1;
    CScreenCharacter& record = *m_app.GetEngineCharacter();
    record.OnPortraitLClick(0);
    const bool clickable = record.IsReformPartyButtonClickable();
    record.OnReformPartyButtonClick();
    Say(std::string("REFORM ") + (clickable ? "1" : "0"));
    return true;
}

void CDriver::ReportPickParty() {
    const CScreenWorld* world = m_app.GetEngineWorld();
    if (world == nullptr || world->m_bPickPartyOpen == m_nLastPickParty) return;
    m_nLastPickParty = world->m_bPickPartyOpen;
    Say("PICKPARTY " + std::to_string(m_nLastPickParty));
}

void CDriver::ReportParty() {
    CVelGame* game = m_app.GetGame();
    if (game == nullptr) return;
    std::string party;
    for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) {
        const CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(slot));
        if (member == nullptr) {
            party += " -";
            continue;
        }
        party += " " + std::to_string(member->m_ownerPlayerId) + ":" + std::to_string(member->m_ownerObjectId) + "/";
        if (member->m_localVariables != nullptr)
            for (const char* name : {"OWNED", "TRAINED"})
                if (const int32_t value = member->m_localVariables->GetInt(name, -1); value != -1)
                    party += std::string(name) + "=" + std::to_string(value) + ",";
        CTextString biography;
        m_app.GetStringTable().GetOverrides().Get(
            int32_t(member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry]), biography);
        party += "/" + std::string(biography.c_str());
    }
    if (party != m_lastParty) {
        m_lastParty = party;
        Say("PARTY" + party);
    }
    const std::string timer = std::to_string(game->m_worldTimer.m_bActive) + " " + std::to_string(game->m_bPaused);
    if (timer != m_lastTimer) {
        m_lastTimer = timer;
        Say("TIMER " + timer);
    }
    std::string piles;
    if (const CGameArea* hall = game->m_apAreas[0])
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (const CPointerList* list : {&hall->m_lLayer[layer], &hall->m_lPendingAdd[layer]})
                for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;) {
                    const CGameEntity* object = FindObjectById(EntryToId(list->GetNext(p)));
                    if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer)
                        piles += " " + std::to_string(object->m_ownerPlayerId) + ":" + std::to_string(object->m_ownerObjectId);
                }
    if (piles != m_lastPiles) {
        m_lastPiles = piles;
        Say("PILES" + piles);
    }
}

void CDriver::ReportSession() {
    CVelGame* game = m_app.GetGame();
    if (game == nullptr) return;
    CMultiplayerMessages& messages = m_app.GetMultiplayerMessages();
    if (messages.m_bVersionMismatch != m_nLastMismatch) {
        m_nLastMismatch = messages.m_bVersionMismatch;
        if (m_nLastMismatch != 0)
            Say("REFUSED " + std::to_string(messages.m_nVersionMismatchKind) + " " + messages.m_sMismatchLocal.c_str() +
                " " + messages.m_sMismatchHost.c_str());
    }
    const CMultiplayerSettings& settings = game->m_multiplayerSettings;
    std::string text = "list";
    const auto numbers = [&text](const auto& values, char separator) {
        for (size_t i = 0; i < std::size(values); ++i) text += (i == 0 ? " " : std::string(1, separator)) + std::to_string(values[i]);
    };
    numbers(settings.m_playerList, ',');
    text += " perm";
    const auto permissions = [&text](const CPlayerPermissions& p, const char* before) {
        text += before;
        for (uint8_t b : p.m_permissions) text += char('0' + b);
    };
    for (int slot = 0; slot < CMultiplayerSettings::kSlots; ++slot) permissions(settings.m_slotPermissions[slot], slot == 0 ? " " : "/");
    permissions(settings.m_defaultPermissions, "/");
    text += " owners";
    numbers(settings.m_characterOwners, ',');
    text += " ready ";
    for (uint8_t b : settings.m_characterReady) text += char('0' + b);
    text += " status ";
    for (uint8_t b : settings.m_characterStatus) text += char('0' + b);
    if (text != m_lastSettings) {
        m_lastSettings = text;
        Say("SETTINGS " + text);
    }
    if (m_app.IsMultiplayer()) messages.Service();
    lua_getglobal(L, "mpChatText");
    std::string chat = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    for (size_t at = chat.find('\n'); at != std::string::npos; at = chat.find('\n', at)) chat.replace(at, 1, " | ");
    if (chat != m_lastChat) {
        m_lastChat = chat;
        Say("CHAT " + chat);
    }
}

CGameSprite* CDriver::FirstMember() {
    CVelGame& game = *m_app.GetGame();
    if (CGameSprite* member = FindCreatureById(game.GetPartyId(0))) return member;
    auto* member = new CGameSprite();
    CCreatureBaseStats& s = member->m_storedStats;
    s.m_nSTR = s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 10;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, member) != CObjectIdTable::kDone) return nullptr;
    if (game.AddCharacterToParty(id, 0) != 1) return nullptr;
    // Standing in the hall, where the other machines learn of it.
    member->AddToArea(game.m_apAreas[0], CPosition{300, 204}, 0, 0);
    return member;
}

void CDriver::Report() {
    int slot = 0, ownSlot = 0;
    int32_t sender = 0;
    std::vector<uint8_t> data;
    // A player with a world takes what arrives as the game does.
    if (m_options.m_bWorld) {
        m_app.GetMessageRouter().ProcessMessages();
        ReportPause();
        ReportScene();
        ReportJournal();
        ReportBiographies(false);
        ReportHall();
        ReportNotes();
        ReportScreen();
        ReportMovie();
        // The chapter screen's frame, as the main loop draws it, takes the host's word to end a text.
        if (m_app.GetEngineChapter() != nullptr && m_app.GetActiveEngine() == m_app.GetEngineChapter())
            m_app.GetEngineChapter()->OnFrameRender();
        ReportPickParty();
        ReportParty();
        ReportSession();
    }
    while (!m_options.m_bWorld && m_network.TakeAnyMessage(slot, ownSlot, sender, data)) {
        if (data.size() < 3 || data[0] != 0xFF) {
            Say("NOTICE " + std::to_string(slot) + " " + std::to_string(sender));
            continue;
        }
        std::string payload(data.begin() + 3, data.end());
        // The payloads of the give-item, container-items, container-trap, sound-set, start-dialog, display-text,
        // set-variable, set-animation, set-colours and visual-effect messages, the dialogue request, the item request
        // and reply, the settings block and the game-option flags are numbers, not text: written out in hexadecimal.
        if ((data[1] == 'C' && (data[2] == 2 || data[2] == 13 || data[2] == 14 || data[2] == 32 || data[2] == 93 ||
                                data[2] == 0x10 || data[2] == 0x35 || data[2] == 3 || data[2] == 9 || data[2] == 86)) ||
            (data[1] == 'D' && data[2] == 'R') || (data[1] == 'I' && (data[2] == 'r' || data[2] == 'R')) ||
            (data[1] == 'M' && (data[2] == 'S' || data[2] == 'N'))) {
            payload = "hex";
            for (size_t i = 3; i < data.size(); ++i) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", data[i]);
                payload += digits;
            }
        }
        Say("MESSAGE " + std::to_string(slot) + " " + std::to_string(sender) + " " + char(data[1]) +
            std::to_string(data[2]) + " " + payload);
    }
    const std::string slots = Slots();
    if (slots != m_lastSlots) {
        m_lastSlots = slots;
        Say("SLOTS" + slots);
    }
    if (m_network.m_nPlayerLimit != m_nLastLimit) {
        m_nLastLimit = m_network.m_nPlayerLimit;
        Say("LIMIT " + std::to_string(m_nLastLimit));
    }
    if (int(m_network.m_bSessionActive) != m_nLastActive) {
        m_nLastActive = m_network.m_bSessionActive;
        Say("ACTIVE " + std::to_string(m_nLastActive));
    }
    if (m_app.m_bLeaveRequested != m_bLastLeave) {
        m_bLastLeave = m_app.m_bLeaveRequested;
        Say("LEAVE REQUESTED");
    }
    std::string departed;
    for (int32_t id : m_app.GetMultiplayerMessages().m_departedPlayers)
        if (id != 0) departed += " " + std::to_string(id);
    if (departed != m_lastDeparted) {
        m_lastDeparted = departed;
        Say("DEPARTED" + departed);
    }
    ReportCleared();
}

void CDriver::Frame() {
    RunCommands();
    m_network.Update();
    if (m_network.IsSessionActive() && m_network.ConnectPendingPlayers()) Say("CONNECTED");
    Report();
    usleep(2000);
}

void CDriver::RunCommands() {
    if (m_options.m_commands.empty()) return;
    std::ifstream file(m_options.m_commands);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    // Whole lines only: the test may be writing the next one.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = all.find('\n'); end != std::string::npos; start = end + 1, end = all.find('\n', start))
        lines.push_back(all.substr(start, end - start));
    for (; m_nCommandsRun < lines.size(); ++m_nCommandsRun)
        if (!RunCommand(lines[m_nCommandsRun])) Say("BAD COMMAND " + lines[m_nCommandsRun]);
}

bool CDriver::RunCommand(const std::string& line) {
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const size_t second = rest.find(' ');
    const std::string name = rest.substr(0, second);
    const std::string text = second == std::string::npos ? "" : rest.substr(second + 1);
    auto payload = [](const std::string& t) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size());
    };
    bool sent = false;
    if (verb == "send") sent = m_network.SendEngineMessage(name.c_str(), 0, 'T', 'x', payload(text));
    else if (verb == "broadcast")
        sent = m_network.SendEngineMessage("", CMultiplayerNetwork::kSendToAll, 'T', 'x', payload(rest));
    else if (verb == "handover") sent = m_network.SendEngineMessage(name.c_str(), 0, 'C', 57, payload(text));
    else if (verb == "packet") {
        const std::vector<std::string> parts = Split(text, ' ');
        if (parts.empty() || parts[0].size() < 2) return false;
        const uint8_t major = uint8_t(parts[0][0]);
        const uint8_t minor = std::isdigit(uint8_t(parts[0][1])) ? uint8_t(std::atoi(parts[0].c_str() + 1))
                                                                  : uint8_t(parts[0][1]);
        std::vector<uint8_t> bytes;
        const std::string hex = parts.size() > 1 ? parts[1] : "";
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        sent = m_network.SendEngineMessage(name.c_str(), 0, major, minor, bytes);
    }
    else if (verb == "pause" && m_app.GetEngineWorld() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 2) return false;
        const bool handled = m_app.GetEngineWorld()->TogglePauseGame(uint8_t(std::atoi(parts[0].c_str())), true, 0,
                                                                     true, uint8_t(std::atoi(parts[1].c_str())));
        Say(std::string("TOGGLE ") + (handled ? "true" : "false"));
        return true;
    } else if (verb == "sync") {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 2 || parts[0].size() != 1 || parts[1].size() != 1) return false;
        sent = m_app.GetMultiplayerMessages().SendSyncSignal(uint8_t(parts[0][0]), uint8_t(parts[1][0]));
    } else if (verb == "rest" && m_app.GetGame() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 4) return false;
        const int result = m_app.GetGame()->RestParty(255, std::atoi(parts[0].c_str()), uint8_t(std::atoi(parts[1].c_str())),
                                                      uint8_t(std::atoi(parts[2].c_str())), std::atoi(parts[3].c_str()));
        Say("REST " + std::to_string(result));
        return true;
    } else if ((verb == "take" || verb == "shop") && m_app.GetGame() != nullptr && m_app.GetEngineStore() != nullptr) {
        const CResourceName store(name.c_str()), item(text.c_str());
        if (verb == "take") {
            const std::unique_ptr<CItemInstance> taken = m_app.GetGame()->TakeItemFromStore(store, item);
            CShop own;
            own.LoadFromResource(store);
            const char signature[5] = {char(own.m_nSignature), char(own.m_nSignature >> 8), char(own.m_nSignature >> 16),
                                       char(own.m_nSignature >> 24), 0};
            Say(std::string("TAKE ") + (taken ? taken->GetResRef().GetText().c_str() : "-") + " " + signature);
            return true;
        }
        CScreenStore& screen = *m_app.GetEngineStore();
        screen.SetStore(store, -1, -1);
        const CShop* shop = screen.GetVisitedStore();
        const int index = shop != nullptr ? shop->FindItemIndex(item, false, false) : CShop::kNotFound;
        const uint32_t count = index != CShop::kNotFound ? shop->GetStockCount(index) : 0;
        Say("SHOP " + std::to_string(screen.IsOpen() ? 1 : 0) + " " + std::to_string(count));
        screen.CloseStore();
        return true;
    } else if (verb == "buy" && m_app.GetGame() != nullptr && m_app.GetEngineStore() != nullptr) {
        const CResourceName item(text.c_str());
        CGameSprite* member = FirstMember();
        if (member == nullptr) return false;
        m_app.GetGame()->m_nPartyGold = 100;
        CScreenStore& screen = *m_app.GetEngineStore();
        screen.SetStore(CResourceName(name.c_str()), -1, member->m_id);
        // What opening the buy and sell panel lists.
        screen.RebuildStoreItems();
        for (size_t i = 0; i < screen.m_storeItems.size(); ++i)
            if (screen.m_storeItems[i].m_pItem != nullptr && screen.m_storeItems[i].m_pItem->GetResRef() == item) {
                screen.SelectStoreItem(int(i), true);
                break;
            }
        const bool clickable = screen.IsBuyItemButtonClickable();
        screen.OnBuyItemButtonClick();
        int held = -1;
        for (int slot = 0; slot < CGameSprite::kInventorySlots && held == -1; ++slot)
            if (const CItemInstance* it = member->GetItemInSlot(slot); it != nullptr && it->GetResRef() == item) held = slot;
        Say("BUY " + std::to_string(clickable ? 1 : 0) + " " + std::to_string(m_app.GetGame()->m_nPartyGold) + " " +
            std::to_string(held));
        screen.CloseStore();
        return true;
    } else if (verb == "travel" && m_app.GetGame() != nullptr) {
        sent = m_app.GetMultiplayerMessages().SendWorldMapTravelRequest(CResourceName(name.c_str()), -1,
                                                                        CTextString(text.c_str()), 0, false, 0);
    } else if (verb == "regiontravel" && m_app.GetGame() != nullptr) {
        CVelGame& game = *m_app.GetGame();
        CGameArea* area = game.GetVisibleArea();
        const CGameSprite* member = FindCreatureById(game.GetPartyId(0));
        if (area == nullptr || member == nullptr) return false;
        int32_t regionId = -1;
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList::Position p = area->m_lLayer[layer].GetHeadPosition(); p != nullptr && regionId == -1;) {
                const auto* region =
                    dynamic_cast<const CGameTrigger*>(FindObjectById(EntryToId(area->m_lLayer[layer].GetNext(p))));
                if (region != nullptr && region->m_sName == name) regionId = region->m_id;
            }
        if (regionId == -1) return false;
        // Asked once, then asked again every frame until the host's answer comes.
        std::string answers;
        for (int frame = 0; frame < 5000; ++frame) {
            const int answer = m_app.GetMultiplayerMessages().RequestRegionTravel(member->m_id, regionId,
                                                                                 CResourceName(text.c_str()));
            if (answers.empty() || answers.back() != char('0' + answer)) answers += char('0' + answer);
            if (answer != 2) break;
            m_network.Update();
            usleep(2000);
        }
        Say("REGIONTRAVEL " + answers);
        return true;
    } else if (verb == "movie" && m_app.GetEngineWorld() != nullptr) {
        const bool played = m_app.GetEngineWorld()->PlayGameMovie(CResourceName(name.c_str()), false, false);
        Say("MOVIEREQUEST " + std::to_string(played ? 1 : 0) + " " +
            std::string(m_app.GetEngineProjector()->m_lastStarted.View()));
        return true;
    } else if (verb == "chapterdone" && m_app.GetEngineChapter() != nullptr) {
        CScreenChapter& chapter = *m_app.GetEngineChapter();
        chapter.OnDoneButtonClick();
        Say("CHAPTERDONE " + std::to_string(chapter.m_nEngineState) + " " + std::to_string(chapter.m_bWaiting));
        return true;
    } else if (verb == "mapnote" && m_app.GetGame() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() < 3) return false;
        const std::string note = rest.substr(parts[0].size() + parts[1].size() + 2);
        m_app.GetGame()->m_apAreas[0]->m_notes.SetNote(CResourceName("HALL"), std::atoi(parts[0].c_str()),
                                                       std::atoi(parts[1].c_str()), note.c_str(),
                                                       map_note::FlagsOfColour(0), -1);
        return true;
    } else if (verb == "place" && m_app.GetGame() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 3) return false;
        CCreatureFileRef file;
        file.SetName(CResourceName(parts[0].c_str()));
        const uint8_t* bytes = file.GetData();
        if (bytes == nullptr || file.GetDataSize() <= 0) return false;
        const int32_t x = std::atoi(parts[1].c_str()), y = std::atoi(parts[2].c_str());
        CGameSprite* placed = CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0,
                                                  CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, x, y, 0, 1, parts[0]);
        if (placed == nullptr) return false;
        placed->SetResRef(CResourceName(parts[0].c_str()));
        if (!placed->AddToArea(m_app.GetGame()->m_apAreas[0], CPosition{x, y}, 0, placed->GetPlacementLayer())) return false;
        m_app.GetGame()->AddCharacterToParty(placed->m_id, -1);
        Say("PLACED " + std::to_string(placed->m_id));
        return true;
    } else if (verb == "speedfight" && m_app.GetGame() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 2) return false;
        CGameSprite* copy = PairCreature(std::atoi(parts[0].c_str()), std::atoi(parts[1].c_str()));
        if (copy == nullptr || copy->m_pArea == nullptr) return false;
        Say("SPEEDFIGHT " + rest + " " + std::to_string(copy->m_id) + test::SpeedFightFrames(*copy));
        return true;
    } else if (verb == "global" && m_app.GetGame() != nullptr && m_app.GetGame()->m_globalVariables != nullptr) {
        const CVariableRecord* found = m_app.GetGame()->m_globalVariables->Find(name.c_str());
        Say("GLOBAL " + name + " " + (found != nullptr ? std::to_string(found->m_nValue) : "-"));
        return true;
    } else if (verb == "askslots" && m_app.GetGame() != nullptr) {
        // Every party slot asked of the host, each answer waited for, into the game's strings.
        m_app.GetStringTable().GetOverrides().Load();
        std::string answered;
        for (int16_t slot = 0; slot < CVelGame::kPortraitPlaces; ++slot)
            answered += m_app.GetMultiplayerMessages().RequestPacketPD(slot, true, -1) ? "1" : "0";
        Say("ASKED " + answered);
        return true;
    } else if (verb == "unpile" && m_app.GetGame() != nullptr) {
        CGameEntity* pile = FindObjectById(std::atoi(rest.c_str()));
        if (pile == nullptr) return false;
        pile->RemoveAndDelete();
        Say("UNPILED " + rest);
        return true;
    } else if (verb == "pile" && m_app.GetGame() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 2) return false;
        const CPosition at{std::atoi(parts[0].c_str()), std::atoi(parts[1].c_str())};
        Say("PILE " + std::to_string(m_app.GetGame()->GetOrCreateGroundPile(m_app.GetGame()->m_apAreas[0], at)));
        return true;
    } else if ((verb == "shot" || verb == "look") && m_options.m_bDraw) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 2) return false;
        const int32_t a = std::atoi(parts[0].c_str()), b = std::atoi(parts[1].c_str());
        Say(verb == "shot" ? "SHOT " + Shot(a, b) : "LOOK " + rest + " " + Look(a, b));
        return true;
    } else if (verb == "hp") {
        CGameSprite* creature = FindCreatureById(std::atoi(name.c_str()));
        Say("HP " + name + " " + (creature != nullptr ? std::to_string(creature->GetStoredHitPoints()) : "-") + " " +
            (creature != nullptr ? std::to_string(creature->m_timedEffects.GetCount()) + Overlays(*creature) : "-"));
        return true;
    } else if (verb == "clock" && m_app.GetGame() != nullptr) {
        Say("CLOCK " + std::to_string(m_app.GetGame()->m_worldTimer.m_gameTime));
        return true;
    } else if ((verb == "note" || verb == "done") && m_app.GetGame() != nullptr) {
        CQuestLog& journal = m_app.GetGame()->m_questLog;
        if (verb == "note") journal.AddUserEntry(CTextString(text.c_str()), -1, int16_t(std::atoi(name.c_str())));
        else journal.MarkEntryDone(int32_t(std::atol(name.c_str())));
        return true;
    } else if (verb == "bio" && m_app.GetGame() != nullptr) {
        CVelGame& game = *m_app.GetGame();
        const int slot = std::atoi(name.c_str());
        if (slot < 0 || slot >= 6) return false;
        if (FindCreatureById(game.m_aPartyIds[slot]) == nullptr) {
            auto* member = new CGameSprite();
            CCreatureBaseStats& s = member->m_storedStats;
            s.m_nSTR = s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 10;
            int32_t id = -1;
            if (GetObjectIdTable().Add(id, member) != CObjectIdTable::kDone) return false;
            game.m_aPartyIds[slot] = id;
            m_app.GetStringTable().GetOverrides().Load();
        }
        game.SetCharacterBiography(uint8_t(slot), CTextString(text.c_str()));
        ReportBiographies(true);
        return true;
    } else if (verb == "list" && m_app.GetGame() != nullptr) {
        sent = m_app.GetGame()->m_multiplayerSettings.SetPlayerListed(m_network.m_nOwnPlayerId, true, true);
    } else if (verb == "permit" && m_app.GetGame() != nullptr) {
        const std::vector<std::string> parts = Split(rest, ' ');
        if (parts.size() != 3) return false;
        const int slot = parts[0] == "-" ? -1 : m_network.GetSlotOfPlayerName(parts[0].c_str(), true);
        if (parts[0] != "-" && slot < 0) return false;
        sent = m_app.GetGame()->m_multiplayerSettings.SetPermission(slot, std::atoi(parts[1].c_str()),
                                                                   std::atoi(parts[2].c_str()) != 0, true);
    } else if (verb == "ready" && m_app.GetGame() != nullptr) {
        m_app.GetGame()->m_multiplayerSettings.SetCharacterReady(std::atoi(name.c_str()), std::atoi(text.c_str()) != 0, true);
        sent = true;
    } else if (verb == "owner" && m_app.GetGame() != nullptr) {
        const int slot = m_network.GetSlotOfPlayerName(text.c_str(), true);
        if (slot < 0) return false;
        m_app.GetGame()->m_multiplayerSettings.SetCharacterOwner(std::atoi(name.c_str()), slot, true, false);
        sent = true;
    } else if (verb == "chat") {
        // As the chat box's script sends a line.
        lua_getglobal(L, "Velmora_SendChatMessage");
        lua_pushlstring(L, rest.data(), rest.size());
        lua_pushboolean(L, 0);
        sent = lua_pcall(L, 2, 0, 0) == LUA_OK;
        if (!sent) lua_pop(L, 1);
    } else if (verb == "kick") {
        sent = m_app.GetMultiplayerMessages().SendPacketKH(rest.c_str());
    } else if (verb == "setglobal") {
        // A global's change with no object behind it, as a script's set-variable message carries it.
        CByteWriter writer;
        writer.I32(0);
        writer.I32(-1);
        WriteMessageText(writer, name.c_str());
        WriteMessageText(writer, "GLOBAL");
        writer.I32(std::atoi(text.c_str()));
        writer.U8(0);
        const CMessageSetVariable probe(CTextString(), CTextString(), 0, 0, -1, -1);
        sent = m_network.SendEngineMessage("", CMultiplayerNetwork::kSendToAll, probe.GetType(), probe.GetSubType(),
                                           writer.Data());
    } else if (verb == "describe") {
        Say("SESSION " + test::DescribeSession(L, m_network.m_nSelectedSession));
        return true;
    } else if (verb == "leave") {
        m_network.Disconnect(false);
        return true;
    } else if (verb == "close") {
        m_network.CloseSession();
        return true;
    } else if (verb == "quit") {
        m_bQuit = true;
        return true;
    } else if (verb == "reform" && m_app.GetGame() != nullptr && m_app.GetEngineCharacter() != nullptr) {
        return ClickReform();
    } else {
        return false;
    }
    Say(std::string(sent ? "SENT " : "NOT SENT ") + line);
    return true;
}

void CDriver::Idle(long deadline) {
    while (!g_stop && !m_bQuit && NowMs() < deadline) Frame();
}

int CDriver::RunHost(long deadline) {
    m_network.EnumerateProviders();
    if (!m_network.SelectBackend(0) || !m_network.OpenSession(true)) {
        Say("OPEN FAILED");
        return 3;
    }
    m_network.SetSessionName("Ashcrest Hall");
    m_network.m_sSessionDescription = "Evening at the hall";
    m_network.m_sSessionPassword = m_options.m_password.c_str();
    m_network.SetMaxPlayers(6);
    m_network.SetSessionFlag(1);
    m_network.SetPlayerName("Host");
    if (!m_network.HostSession()) {
        Say("HOST FAILED");
        return 3;
    }
    Say("HOSTED " + test::DescribeSession(L, m_network.m_nSelectedSession));
    int code = -1;
    m_network.CreatePlayer(code);
    Say("CREATE " + std::to_string(code) + " " + std::to_string(m_network.m_nOwnPlayerId));
    if (code == 0 && m_options.m_bWorld) {
        m_app.GetGame()->m_multiplayerSettings.SetPlayerListed(m_network.m_nOwnPlayerId, true, false);
        Say("WORLD " + std::to_string(m_network.m_nOwnSlot));
    }
    Idle(deadline);
    return 0;
}

bool CDriver::Create(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        m_network.SetPlayerName(name.c_str());
        int code = -1;
        m_network.CreatePlayer(code);
        Say("CREATE " + std::to_string(code) + (code == 0 ? " " + std::to_string(m_network.m_nOwnPlayerId) : ""));
        if (code == 0) return true;
    }
    return false;
}

int CDriver::RunJoin(const std::string& address, const std::string& names, long deadline) {
    m_network.EnumerateProviders();
    if (!m_network.SelectBackend(0)) {
        Say("OPEN FAILED");
        return 3;
    }
    // What the connection screen writes for a typed address.
    if (m_options.m_bSelect) {
        UINewSessionEntry(0);
        UISetSessionText(0, "name", address);
        UISetSessionNumber(0, "port", CMultiplayerNetwork::kDirectPort);
        UISetSessionText(0, "password", m_options.m_password);
        m_network.SelectSession(0);
    }
    m_network.OpenSession(false);
    int code = CMultiplayerNetwork::kJoinPending;
    bool pendingSaid = false;
    while (!g_stop && NowMs() < deadline) {
        if (m_network.JoinSelectedSession(code)) {
            code = 0;
            break;
        }
        if (code != CMultiplayerNetwork::kJoinPending) break;
        if (!pendingSaid) Say("JOIN 5");
        pendingSaid = true;
        m_network.Update();
        usleep(2000);
    }
    Say("JOIN " + std::to_string(code));
    if (code == 0) {
        // The joiner's table holds every named player once it is accepted: wait until they are
        // seated (the session's count includes this machine's player, still nameless).
        for (;;) {
            Frame();
            int32_t players = 0;
            UIGetSessionNumber(m_network.m_nSelectedSession, "players", players);
            if (g_stop || NowMs() >= deadline || (players > 0 && m_network.GetPlayerCount() >= players - 1)) break;
        }
        if (Create(Split(names, ',')) && m_options.m_bWorld) {
            // The lobby's part: asked to be listed once the host is known here, and asked again
            // while the host has not seated this player yet, until the host's settings block lists
            // it.
            CMultiplayerSettings& settings = m_app.GetGame()->m_multiplayerSettings;
            const int32_t own = m_network.m_nOwnPlayerId;
            long askedAt = 0;
            while (!g_stop && NowMs() < deadline && m_network.IsSessionActive() && !settings.IsPlayerListed(own)) {
                if (m_options.m_bList && NowMs() - askedAt > 500 && !m_network.GetHostName().IsEmpty() &&
                    settings.SetPlayerListed(own, true, true))
                    askedAt = NowMs();
                Frame();
            }
            if (settings.IsPlayerListed(own)) Say("WORLD " + std::to_string(m_network.m_nOwnSlot));
        }
    }
    Idle(deadline);
    return 0;
}

// The hall on the installation's ground (the tile map "SAMPLE"), all of it seen, loaded for drawing
// as an area's load leaves it. Its search map stays empty, as the hall of a driver without a
// surface has it, so that creatures stand where they stand there.
void MakeHallDrawable(CGameArea& hall, CVelGame& game, CDisplayMode& display) {
    auto* tileMap = dynamic_cast<CResourceTileMap*>(dimmFindResource(CResourceName("SAMPLE"), 1001, false));
    if (tileMap == nullptr || tileMap->Demand() == nullptr) {
        Say("NO GROUND");
        return;
    }
    CVelmora& view = hall.m_cViewport;
    view.LoadTileSet(tileMap, 0, 1);
    view.SetTileTextureCache(&game.m_tileTextureCache);
    view.SetInitialScreenRect(CRectangle{0, 0, kShotWidth, kShotHeight});
    view.m_pSurface = &display;
    hall.m_cSightMap.Initialize(&hall);
    for (size_t i = 0; i < hall.m_cSightMap.GetCellCount(); ++i) hall.m_cSightMap.m_pCells[i] = CSightMap::kExplored | 1;
    hall.m_bLoaded = 1;
    game.m_bFogSwitch = 0;
}

bool ReadOptions(int first, int argc, char** argv, SOptions& out) {
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        const bool more = i + 1 < argc;
        if (word == "--password" && more) out.m_password = argv[++i];
        else if (word == "--commands" && more) out.m_commands = argv[++i];
        else if (word == "--no-select") out.m_bSelect = false;
        else if (word == "--world") out.m_bWorld = true;
        else if (word == "--draw") out.m_bWorld = out.m_bDraw = true;
        else if (word == "--no-list") out.m_bList = false;
        else if (word == "--frame-rate" && more) out.m_nFrameRate = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "network_driver: unknown option %s\n", word.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool host = argc >= 2 && std::strcmp(argv[1], "host") == 0;
    const bool join = argc >= 4 && std::strcmp(argv[1], "join") == 0;
    SOptions options;
    if ((!host && !join) || !ReadOptions(host ? 2 : 4, argc, argv, options)) {
        std::fprintf(stderr, "usage: network_driver host [...] | join ADDRESS NAMES [...]\n");
        return 2;
    }
    std::signal(SIGTERM, OnTerm);
    const long deadline = NowMs() + 120000;
    lua_State* L = CreateScriptState();
    if (!test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua")) return 2;
    RegisterGlobalScriptFunctions();
    if (options.m_nFrameRate != 0) g_nFrameRate = ClampFrameRate(options.m_nFrameRate);
    int status = 0;
    {
        char name[] = "velmora";
        char* appArgv[] = {name, nullptr};
        auto app = std::make_unique<CVastelHollin>(1, appArgv);
        SSurface surface;
        if (options.m_bWorld) {
            // The game reads the installation's resources (stores and items) from the folder it runs in.
            dimmInitRoots();
            dimmInit();
            // The shaders come from the installation; the game's tile textures from the context.
            if (options.m_bDraw && !surface.Open()) {
                Say(std::string("NO SURFACE ") + SDL_GetError());
                return 3;
            }
            app->m_pEngineWorld = std::make_unique<CScreenWorld>();
            app->m_pEngineStore = std::make_unique<CScreenStore>();
            app->m_pGame = std::make_unique<CVelGame>();
            app->m_pDisplayMode = std::make_unique<CDisplayMode>();
            auto* hall = new CGameArea();
            hall->m_resName = CResourceName("HALL");
            app->m_pGame->m_apAreas[0] = hall;
            app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
            app->m_pEngineChapter = std::make_unique<CScreenChapter>();
            app->m_pEngineProjector = std::make_unique<CVastelProjector>();
            app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
            app->SelectEngine(app->m_pEngineWorld.get());
            if (options.m_bDraw) MakeHallDrawable(*hall, *app->m_pGame, *app->m_pDisplayMode);
        }
        CDriver driver(*app, L, options);
        status = host ? driver.RunHost(deadline) : driver.RunJoin(argv[2], argv[3], deadline);
        app->GetNetwork().CloseSession();
        if (options.m_bWorld) dimmShutdown();
        test::TakeClearedSlots(L);
        Say("END");
        app.reset();
        if (options.m_bDraw) surface.Close();
    }
    lua_close(L);
    g_pScriptState = nullptr;
    return status;
}
