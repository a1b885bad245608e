// What the automated-test harness may call besides the UI scripts' functions: the engine's own
// screenshot at the end of the frame, the visible area, the party's positions, the game
// variables, doors, sight, timed texts and the window's and the view's sizes read back, a left
// click on a point of the world and typed text. Registered only in the test mode.
#include "app/game_main.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "animation/creature_animation.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/contingency_list.h"
#include "creature/casting/creature_spells.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/spell_file.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "game/dialogue/dialogue.h"
#include "game/progress/quest_log.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "media/video/display_mode.h"
#include "resources/objects/resource_types.h"
#include "resources/image/png_decode.h"
#include "resources/image/tile_map_layout.h"
#include "resources/names/variable_hash.h"
#include "screens/world/screen_world.h"
#include "screens/front_end/screen_load.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/script_arguments.h"
#include "media/image/cell_image.h"
#include "projectiles/missile_area.h"
#include "projectiles/missile_bam.h"
#include "projectiles/special/missile_dim_door.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "world/objects/visuals/vef_vid_cell.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/game_door.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/scenery/game_tiled_object.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/game_trigger.h"
#include "world/objects/overhead_text.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"

#include <SDL.h>

#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/front_end/vastel_projector.h"
#include "screens/world/screen_world_map.h"

namespace {

CGameArea* VisibleArea() {
    CVelGame* game = Game();
    return game != nullptr ? game->GetVisibleArea() : nullptr;
}

// The logical screen point where the view draws a world point of the area; negative outside the
// view. The view's world rectangle fills its screen rectangle, so the zoom scales the offset;
// rounding up lands a click's mapping back on the point itself.
CPosition ScreenPointOf(const CGameArea& area, const CPosition& world) {
    const CVelmora& view = area.m_cViewport;
    const CPosition v = view.WorldToScreen(world);
    if (v.x < 0 || v.y < 0) return v;
    const int64_t vw = std::max(view.GetViewWidth(), 1), vh = std::max(view.GetViewHeight(), 1);
    const int64_t sw = view.m_rScreen.right - view.m_rScreen.left, sh = view.m_rScreen.bottom - view.m_rScreen.top;
    return CPosition{view.m_rScreen.left + int32_t(((v.x - view.m_rView.left) * sw + vw - 1) / vw),
                     view.m_rScreen.top + int32_t(((v.y - view.m_rView.top) * sh + vh - 1) / vh)};
}

// cucumber_screenshot(): the frame being made is written as a PNG in the screenshot folder.
int HarnessScreenshot(lua_State* L) {
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->m_bScreenshotPending = true;
    lua_pushboolean(L, display != nullptr);
    return 1;
}

// cucumber_shot_pixels(x, y, half): the red, green and blue bytes of the square of the newest
// screenshot around the window pixel (x, y), half pixels each way and clipped to the picture, with
// the square's width and the picture's file name; nothing before the first screenshot. A stage
// reads back what the player saw.
int HarnessShotPixels(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const int half = std::clamp(int(luaL_checkinteger(L, 3)), 0, 256);
    std::error_code ec;
    std::filesystem::path newest;
    for (const auto& entry : std::filesystem::directory_iterator(dimmResolvePath("home:/ScrnShot/"), ec))
        if (entry.path().extension() == ".png" && (newest.empty() || entry.path().filename() > newest.filename()))
            newest = entry.path();
    if (newest.empty()) return 0;
    std::ifstream in(newest, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!DecodePng(file, rgba, width, height, error)) return luaL_error(L, "%s: %s", newest.c_str(), error.c_str());
    const int left = std::max(0, x - half), right = std::min(width - 1, x + half);
    const int top = std::max(0, y - half), bottom = std::min(height - 1, y + half);
    std::string bytes;
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px)
            bytes.append(reinterpret_cast<const char*>(&rgba[(size_t(py) * size_t(width) + size_t(px)) * 4]), 3);
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_pushinteger(L, std::max(0, right - left + 1));
    lua_pushstring(L, newest.filename().c_str());
    return 3;
}

// cucumber_area(): the visible area's resource name, nil without a game or a loaded area.
int HarnessArea(lua_State* L) {
    const CGameArea* area = VisibleArea();
    if (area == nullptr || !area->m_bLoaded) return 0;
    const CTextString name = area->m_resName.GetText();
    lua_pushstring(L, name.c_str());
    return 1;
}

// cucumber_member(slot): the world point, sequence, area and whether it is one of the area's
// viewers, of the party member in that portrait slot; nothing when the slot is empty.
int HarnessMember(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    if (game == nullptr) return 0;
    CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(slot));
    if (member == nullptr) return 0;
    lua_pushinteger(L, member->m_pos.x);
    lua_pushinteger(L, member->m_pos.y);
    lua_pushinteger(L, member->m_sequence);
    if (member->m_pArea == nullptr) return 3;
    lua_pushstring(L, member->m_pArea->m_resName.GetText().c_str());
    lua_pushboolean(L, member->m_pArea->m_cSightMap.IsViewer(member->m_id));
    return 5;
}

// cucumber_click_world(x, y): a left click on that world point of the visible area; the logical
// screen point clicked, or nothing when the point is outside the view.
int HarnessClickWorld(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    const CPosition screen = ScreenPointOf(*area, CPosition{x, y});
    if (screen.x < 0 || screen.y < 0) return 0;
    UIPostLeftClick(screen.x, screen.y);
    lua_pushinteger(L, screen.x);
    lua_pushinteger(L, screen.y);
    return 2;
}

// cucumber_global(name [, value]): the value of the game variable of that name, nil without a
// game or the variable; with a value the variable takes it first, made when missing (a road re-arms
// what a script recorded, to see whether it records it again, or sets what a script waits for).
int HarnessGlobal(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    CVelGame* game = Game();
    if (game == nullptr || game->m_globalVariables == nullptr) return 0;
    if (lua_type(L, 2) == LUA_TNUMBER && game->m_globalVariables->Find(name) == nullptr)
        game->m_globalVariables->SetInt(name, int32_t(lua_tointeger(L, 2)));
    CVariableRecord* record = game->m_globalVariables->Find(name);
    if (record == nullptr) return 0;
    if (lua_type(L, 2) == LUA_TNUMBER) record->m_nValue = int32_t(lua_tointeger(L, 2));
    lua_pushinteger(L, record->m_nValue);
    return 1;
}

// The named object of the visible area, of the kind asked for; null when there is none.
CGameEntity* NamedObject(CGameArea* area, const char* name, uint8_t kind) {
    if (area == nullptr) return nullptr;
    const CVariableRecord* record = area->m_cObjectNames.Find(name);
    CGameEntity* object = record != nullptr ? FindObjectById(record->m_nValue) : nullptr;
    return object != nullptr && object->GetObjectType() == kind ? object : nullptr;
}

// Whether any of the cells carries the search map's solid bit.
bool AnySolid(CGameArea* area, const std::vector<CPosition>& cells) {
    for (const CPosition& cell : cells) {
        const uint8_t* flags = area->m_cSearchMap.GetFlags(cell);
        if (flags != nullptr && (*flags & CPathGrid::kSolid) != 0) return true;
    }
    return false;
}

// The state of a tile group's first cell in the tile map: 1 open, 2 closed, 0 unknown.
int GroupTileState(CGameArea* area, const CTileGroupSwitch& tileGroup) {
    STileMapDoor group;
    int tableBytes = 0;
    const CResourceTileMap* map = area->m_pTileMap;
    const uint8_t* cells = map != nullptr ? map->GetDoorTileCells(&tableBytes) : nullptr;
    if (cells == nullptr || tileGroup.m_nGroupIndex < 0 || !map->GetDoorRecord(tileGroup.m_nGroupIndex, group) ||
        group.m_nCellCount == 0 || (uint64_t(group.m_nFirstCell) + 1) * 2 > uint64_t(tableBytes))
        return 0;
    const size_t slot = size_t(group.m_nFirstCell) * 2;
    STileMapEntry entry;
    return map->GetTileEntryRecord(0, cells[slot] | (cells[slot + 1] << 8), entry) ? entry.m_nState : 0;
}

// cucumber_door(name): the door's flags, the state of its tile cells in the tile map (1 open, 2
// closed, 0 unknown), whether a closed cell and whether an open cell is solid, and the flags of
// its linked region (nil without one); nothing when the visible area has no such door.
int HarnessDoor(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    CGameArea* area = VisibleArea();
    auto* door = static_cast<CGameDoor*>(NamedObject(area, name, ObjectKind::kDoor));
    if (door == nullptr) return 0;
    lua_pushinteger(L, lua_Integer(door->m_dwFlags));
    lua_pushinteger(L, GroupTileState(area, door->m_tileGroup));
    lua_pushboolean(L, AnySolid(area, door->m_closedCells));
    lua_pushboolean(L, AnySolid(area, door->m_openCells));
    auto* region = static_cast<CGameTrigger*>(
        door->m_sLinkedRegion.empty() ? nullptr : NamedObject(area, door->m_sLinkedRegion.c_str(), ObjectKind::kTrigger));
    if (region == nullptr) return 4;
    lua_pushinteger(L, lua_Integer(region->m_dwFlags));
    return 5;
}

// cucumber_sight(x, y, slot): whether the visibility cell of the world point is explored, and
// whether the party member of that portrait slot sees it now.
int HarnessSight(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2)), slot = int(luaL_checkinteger(L, 3));
    CGameArea* area = VisibleArea();
    CVelGame* game = Game();
    if (area == nullptr || game == nullptr) return 0;
    CSightMap& sight = area->m_cSightMap;
    const int32_t cell = sight.GetCellIndex(CPosition{x, y});
    const int32_t id = game->GetCharacterIdBySlot(slot);
    bool seen = false;
    for (int n = 0; n < CSightMap::kViewerSlots && cell >= 0; ++n)
        if (sight.GetViewerId(n) == id && id != -1) seen = (sight.m_pCells[size_t(cell)] & (1u << n)) != 0;
    lua_pushboolean(L, sight.IsCellExplored(cell));
    lua_pushboolean(L, seen);
    return 2;
}

// cucumber_last_region(slot): the name of the region the party member of that portrait slot
// entered last and still stands in; nothing when none.
int HarnessLastRegion(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || member->m_nLastRegionId == -1) return 0;
    CGameEntity* object = FindObjectById(member->m_nLastRegionId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kTrigger) return 0;
    lua_pushstring(L, static_cast<CGameTrigger*>(object)->m_sName.c_str());
    return 1;
}

// cucumber_screen_point(x, y): the window pixel of a world point of the visible area, as the
// engine's screenshots hold it; nothing when the point is outside the view.
int HarnessScreenPoint(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    CPosition screen = ScreenPointOf(*area, CPosition{x, y});
    if (screen.x < 0 || screen.y < 0) return 0;
    if (const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
        display->LogicalToWindow(screen.x, screen.y);
    lua_pushinteger(L, screen.x);
    lua_pushinteger(L, screen.y);
    return 2;
}

// cucumber_window_point(x, y): the window pixel of a logical screen point (a menu item's place, as
// Velmora_GetAreaScreen answers it), where a real pointer would go.
int HarnessWindowPoint(lua_State* L) {
    int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    if (const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
        display->LogicalToWindow(x, y);
    lua_pushinteger(L, x);
    lua_pushinteger(L, y);
    return 2;
}

// cucumber_overhead(): the newest timed text of the visible area: its words, whether it has taken
// its place, and its raised box in world pixels (left, top, right, bottom); nothing when none.
int HarnessOverhead(lua_State* L) {
    CGameArea* area = VisibleArea();
    if (area == nullptr || area->m_lOverheadTexts.IsEmpty()) return 0;
    const auto* text = static_cast<const COverheadText*>(area->m_lOverheadTexts.GetTail());
    lua_pushstring(L, text->m_text.c_str());
    lua_pushboolean(L, text->m_bPlaced != 0);
    const CRectangle box = text->GetRaisedRect();
    lua_pushinteger(L, box.left);
    lua_pushinteger(L, box.top);
    lua_pushinteger(L, box.right);
    lua_pushinteger(L, box.bottom);
    return 6;
}

// cucumber_type_text(text [, submit]): the text as the platform's text input events, a
// character never split between two, then with submit a Return press; false without a window.
int HarnessTypeText(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const bool submit = lua_toboolean(L, 2) != 0;
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display == nullptr || display->GetWindow() == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const Uint32 window = SDL_GetWindowID(display->GetWindow());
    SDL_Event event{};
    for (size_t at = 0; at < length;) {
        size_t end = std::min(length, at + sizeof event.text.text - 1);
        while (end < length && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        event = SDL_Event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = window;
        std::memcpy(event.text.text, text + at, end - at);
        SDL_PushEvent(&event);
        at = end;
    }
    if (submit) {
        event = SDL_Event{};
        event.key.windowID = window;
        event.key.keysym.sym = SDLK_RETURN;
        event.key.keysym.scancode = SDL_SCANCODE_RETURN;
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_key(name, what): an arrow key ("up", "down", "left", "right"), Return ("return"), Escape
// ("escape") or a
// letter or digit of one character goes down ("press") or up ("release") as the platform's key
// event; false without a window or for another name.
int HarnessKey(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    const bool down = std::string(luaL_checkstring(L, 2)) == "press";
    static constexpr struct { const char* name; SDL_Keycode key; SDL_Scancode code; } kKeys[] = {
        {"up", SDLK_UP, SDL_SCANCODE_UP}, {"down", SDLK_DOWN, SDL_SCANCODE_DOWN},
        {"left", SDLK_LEFT, SDL_SCANCODE_LEFT}, {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
        {"return", SDLK_RETURN, SDL_SCANCODE_RETURN}, {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}};
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])) && display != nullptr &&
        display->GetWindow() != nullptr) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(display->GetWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDL_Keycode(std::tolower(static_cast<unsigned char>(name[0])));
        event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
        SDL_PushEvent(&event);
        lua_pushboolean(L, 1);
        return 1;
    }
    for (const auto& k : kKeys) {
        if (name != k.name || display == nullptr || display->GetWindow() == nullptr) continue;
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(display->GetWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = k.key;
        event.key.keysym.scancode = k.code;
        SDL_PushEvent(&event);
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    return 1;
}

// cucumber_window(): the window's drawable size as SDL reports it now, and the drawable size the
// display last laid the screen out for; nothing without a window.
int HarnessWindow(lua_State* L) {
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    int width = 0, height = 0;
    if (display == nullptr || !display->GetDrawableSize(width, height)) return 0;
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    lua_pushinteger(L, display->m_nDrawableWidth);
    lua_pushinteger(L, display->m_nDrawableHeight);
    return 4;
}

// cucumber_view(): the visible area's zoom, the screen rectangle its view fills (left, top,
// right, bottom in logical units), the world rectangle it shows there (the view's width and height,
// then its origin x and y); nothing without a loaded area.
int HarnessView(lua_State* L) {
    const CGameArea* area = VisibleArea();
    if (area == nullptr || !area->m_bLoaded) return 0;
    const CVelmora& view = area->m_cViewport;
    lua_pushnumber(L, view.m_fZoom);
    for (int32_t v : {view.m_rScreen.left, view.m_rScreen.top, view.m_rScreen.right, view.m_rScreen.bottom,
                      view.GetViewWidth(), view.GetViewHeight(), view.GetViewPosition().x, view.GetViewPosition().y})
        lua_pushinteger(L, v);
    return 9;
}

// cucumber_creature(name): the named creature of the visible area: its position, current hit
// points, active state word, current action id, sequence and the sequence its animation was last
// asked for, its facing, the cells its animation draws now for its body and its weapon (empty texts
// where it reports none), its object id, the ticks it still waits to talk with the object of the id
// that follows, and its allegiance; nothing when there is none.
int HarnessCreature(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    lua_pushinteger(L, creature->m_pos.x);
    lua_pushinteger(L, creature->m_pos.y);
    lua_pushinteger(L, creature->GetStoredHitPoints());
    lua_pushinteger(L, lua_Integer(creature->GetActiveStats().m_dwStateFlags));
    lua_pushinteger(L, creature->GetCurrentAction().m_actionID);
    lua_pushinteger(L, creature->m_sequence);
    lua_pushinteger(L, creature->m_animation.m_nRequestedSequence);
    lua_pushinteger(L, creature->m_nFacing);
    {
        CTextString body, weapon, third, fourth;
        if (CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get())
            animation->GetCurrentResRefs(body, weapon, third, fourth);
        lua_pushstring(L, body.c_str());
        lua_pushstring(L, weapon.c_str());
    }
    lua_pushinteger(L, creature->m_id);
    lua_pushinteger(L, creature->m_nHoldCountdown);
    lua_pushinteger(L, creature->m_nHoldObjectId);
    lua_pushinteger(L, creature->m_objectSpecifier.m_EA);
    return 14;
}

// cucumber_figure(name or slot): where a player points at the named creature of the visible area,
// or at the party member of that portrait slot: the middle of its figure as drawn now (the point
// of its drawn pixels nearest the middle of its frame), then that frame's left, top, right and
// bottom, in world pixels; nothing when there is no such creature or nothing of it is drawn.
int HarnessFigure(lua_State* L) {
    CGameSprite* creature = nullptr;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const CVelGame* game = Game();
        creature = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(int(lua_tointeger(L, 1)))) : nullptr;
        if (creature != nullptr && creature->m_pArea != VisibleArea()) creature = nullptr;
    } else {
        creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 1), ObjectKind::kCreature));
    }
    CRectangle frame;
    if (creature == nullptr || !creature->GetDrawnBodyRect(frame)) return 0;
    const CPosition middle{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    const int reach = std::max(frame.right - frame.left, frame.bottom - frame.top);
    for (int r = 0; r <= reach; ++r)
        for (const CPosition step : {CPosition{0, -r}, CPosition{0, r}, CPosition{-r, 0}, CPosition{r, 0}}) {
            const CPosition p{middle.x + step.x, middle.y + step.y};
            if (!creature->IsOver(p)) continue;
            for (int32_t v : {p.x, p.y, frame.left, frame.top, frame.right, frame.bottom}) lua_pushinteger(L, v);
            return 6;
        }
    return 0;
}

// cucumber_member_stats(slot): the party member's current hit points, experience, the game's kill
// count of its statistics, its current action id, its object id and its first class's level; nothing
// when the slot is empty.
int HarnessMemberStats(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    lua_pushinteger(L, member->GetStoredHitPoints());
    lua_pushinteger(L, lua_Integer(member->GetActiveStats().m_nExperience));
    lua_pushinteger(L, lua_Integer(member->m_partyStatistics.m_nGameKills));
    lua_pushinteger(L, member->GetCurrentAction().m_actionID);
    lua_pushinteger(L, member->m_id);
    lua_pushinteger(L, member->GetActiveStats().m_nLevel1);
    return 6;
}

// cucumber_pile(x, y): the resource names and counts of the items of the visible area's ground
// pile whose box holds the world point, as name, count pairs; nothing when no pile is there.
int HarnessPile(lua_State* L) {
    const CPosition point{int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2))};
    CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    for (CPointerList* list : {&area->m_lLayer[1], &area->m_lPendingAdd[1]})
        for (CPointerList::Position p = list->GetHeadPosition(); p;) {
            auto* pile = dynamic_cast<CGameContainer*>(FindObjectById(LayerId(list->GetNext(p))));
            if (pile == nullptr || pile->m_nContainerType != CGameContainer::kTypePile || !pile->m_rBox.PtInRect(point.x, point.y))
                continue;
            int pushed = 0;
            for (int n = 0; n < int(pile->m_items.size()); ++n)
                if (const CItemInstance* item = pile->GetItem(n); item != nullptr) {
                    lua_pushstring(L, item->GetResRef().GetText().c_str());
                    lua_pushinteger(L, item->GetUsageCount(0));
                    pushed += 2;
                }
            return pushed;
        }
    return 0;
}

// cucumber_pack(slot): the backpack of the party member in that portrait slot, its places in
// order, each the item's resource name and stack size or '-' and 0 for an empty place.
int HarnessPack(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    if (game == nullptr) return 0;
    CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(slot));
    if (member == nullptr) return 0;
    constexpr int kBackpackGroup = 12;
    const CRuleBook& rules = game->GetRuleBook();
    const int count = rules.GetItemSlotCount(kBackpackGroup);
    luaL_checkstack(L, 2 * count, "cucumber_pack");
    for (int position = 0; position < count; ++position) {
        const CItemInstance* item = member->GetItemInSlot(rules.GetItemSlot(kBackpackGroup, position));
        lua_pushstring(L, item != nullptr ? item->GetResRef().GetText().c_str() : "-");
        lua_pushinteger(L, item != nullptr ? item->GetUsageCount(0) : 0);
    }
    return 2 * count;
}

// cucumber_give(slot, item): the party member in that portrait slot is given one of the item, in
// its first free backpack place; that place's inventory slot, or nothing.
int HarnessGive(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const char* name = luaL_checkstring(L, 2);
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    auto* item = new CItemInstance();
    item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
    member->GiveItemInstance(item);
    for (int s = 0; s < member->m_inventory.GetSlotCount(); ++s)
        if (member->GetItemInSlot(s) == item) {
            lua_pushinteger(L, s);
            return 1;
        }
    return 0;
}

// cucumber_bag_items(slot, item): how many of the item the bags of the party member in that
// portrait slot hold, and whether a search of its bags finds one.
int HarnessBagItems(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const char* name = luaL_checkstring(L, 2);
    CVelGame* game = Game();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    const CResourceName item(name);
    const lua_Integer count = member->CountItemsInBags(item);
    const bool found = member->FindItemInBags(item) != nullptr;
    lua_pushinteger(L, count);
    lua_pushboolean(L, found ? 1 : 0);
    return 2;
}

const luaL_Reg kHarnessFunctions[] = {
    {"cucumber_screenshot", HarnessScreenshot},
    {"cucumber_shot_pixels", HarnessShotPixels},
    {"cucumber_area", HarnessArea},
    {"cucumber_member", HarnessMember},
    {"cucumber_click_world", HarnessClickWorld},
    {"cucumber_type_text", HarnessTypeText},
    {"cucumber_global", HarnessGlobal},
    {"cucumber_door", HarnessDoor},
    {"cucumber_creature", HarnessCreature},
    {"cucumber_figure", HarnessFigure},
    {"cucumber_sight", HarnessSight},
    {"cucumber_last_region", HarnessLastRegion},
    {"cucumber_screen_point", HarnessScreenPoint},
    {"cucumber_overhead", HarnessOverhead},
    {"cucumber_window_point", HarnessWindowPoint},
    {"cucumber_window", HarnessWindow},
    {"cucumber_view", HarnessView},
    {"cucumber_member_stats", HarnessMemberStats},
    {"cucumber_pile", HarnessPile},
    {"cucumber_pack", HarnessPack},
    {"cucumber_key", HarnessKey},
    {"cucumber_give", HarnessGive},
    {"cucumber_bag_items", HarnessBagItems},
};

// The walk's read-backs: the pointer's motion, press and release one at a time (the marker shows
// while the button is held), the object under the pointer, the member's facing, destination
// marker and path, the interface word and the sound's state.
// The pointer's motion, press or release ("move", "press", "release") at a logical screen point,
// through the window's event queue as the mouse sends them.
void PushPointerEvent(const CPosition& screen, const std::string& what, bool right) {
    int wx = screen.x, wy = screen.y;
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->LogicalToWindow(wx, wy);
    const uint32_t window = display != nullptr && display->GetWindow() != nullptr ? SDL_GetWindowID(display->GetWindow()) : 0;
    SDL_Event event{};
    if (what == "move") {
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = window;
        event.motion.x = wx;
        event.motion.y = wy;
    } else {
        const bool down = what == "press";
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = window;
        event.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        event.button.clicks = 1;
        event.button.x = wx;
        event.button.y = wy;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&event);
}

// cucumber_pointer_world(x, y, what [, button]): the pointer moves ("move"), or the left button
// (the right one with button "right") goes down ("press") or up ("release"), at that world point
// of the visible area; the logical screen point, or nothing when the point is outside the view.
int HarnessPointerWorld(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const std::string what = luaL_checkstring(L, 3);
    const bool right = std::string(luaL_optstring(L, 4, "left")) == "right";
    const CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    const CPosition screen = ScreenPointOf(*area, CPosition{x, y});
    if (screen.x < 0 || screen.y < 0) return 0;
    PushPointerEvent(screen, what, right);
    lua_pushinteger(L, screen.x);
    lua_pushinteger(L, screen.y);
    return 2;
}

// cucumber_pointer_screen(x, y, what [, button]): the same at a logical screen point, where the
// menus are.
int HarnessPointerScreen(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const std::string what = luaL_checkstring(L, 3);
    PushPointerEvent(CPosition{x, y}, what, std::string(luaL_optstring(L, 4, "left")) == "right");
    return 0;
}

// cucumber_hover(): what the visible area holds as the object under the pointer: the name of a
// door, region or container, the id of any other object; nothing when there is none.
int HarnessHover(lua_State* L) {
    const CGameArea* area = VisibleArea();
    if (area == nullptr || !area->m_bHoverFound) return 0;
    CGameEntity* object = FindObjectById(area->m_iHoverObject);
    if (object == nullptr) return 0;
    switch (object->GetObjectType()) {
    case ObjectKind::kDoor: lua_pushstring(L, static_cast<CGameDoor*>(object)->m_sName.c_str()); break;
    case ObjectKind::kTrigger: lua_pushstring(L, static_cast<CGameTrigger*>(object)->m_sName.c_str()); break;
    case ObjectKind::kContainer: lua_pushstring(L, static_cast<CGameContainer*>(object)->m_sName.c_str()); break;
    default: lua_pushinteger(L, area->m_iHoverObject); break;
    }
    return 1;
}

// cucumber_walk(slot): the member's facing, whether its destination marker shows and where, the
// steps of its path, how many of them are cells a walker cannot enter, the path's last cell, and
// whether the cell it stands on is one a walker may enter.
int HarnessWalk(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || member->m_pArea == nullptr) return 0;
    int blocked = 0;
    CPosition last{-1, -1};
    for (int32_t n = 0; member->m_pathSteps != nullptr && n < member->m_nPathSteps; ++n) {
        const int32_t index = int32_t(member->m_pathSteps[size_t(n)]);
        last = CPosition{CPathGrid::CellColumn(index), CPathGrid::CellRow(index)};
        if (CPathGrid::kWalkTable[member->m_pArea->m_cSearchMap.GetTerrainClass(last) & 0x0F] == CPathGrid::kImpassable)
            ++blocked;
    }
    lua_pushinteger(L, member->m_nFacing);
    lua_pushboolean(L, member->m_bDestinationMarker != 0);
    lua_pushinteger(L, member->m_orderDestination[0]);
    lua_pushinteger(L, member->m_orderDestination[1]);
    lua_pushinteger(L, member->m_pathSteps != nullptr ? member->m_nPathSteps : 0);
    lua_pushinteger(L, blocked);
    lua_pushinteger(L, last.x);
    lua_pushinteger(L, last.y);
    const uint8_t here = member->m_pArea->m_cSearchMap.GetTerrainClass(CPathGrid::CellOfPoint(member->m_pos));
    lua_pushboolean(L, CPathGrid::kWalkTable[here & 0x0F] != CPathGrid::kImpassable);
    return 9;
}

// cucumber_interface([word]): the game's interface word, set first when one is given.
int HarnessInterface(lua_State* L) {
    CVelGame* game = Game();
    if (game == nullptr) return 0;
    if (lua_gettop(L) >= 1) game->m_nInterfaceState = int32_t(luaL_checkinteger(L, 1));
    lua_pushinteger(L, game->m_nInterfaceState);
    return 1;
}

// cucumber_sound(): the song the mixer plays, the visible area's day song, whether its day loop
// plays and at what level.
int HarnessSound(lua_State* L) {
    CGameArea* area = VisibleArea();
    CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
    if (area == nullptr || mixer == nullptr) return 0;
    lua_pushinteger(L, mixer->GetCurrentSong());
    lua_pushinteger(L, area->GetSongNumber(0));
    lua_pushboolean(L, area->m_sndDayAmbient.IsPlaying(true));
    lua_pushinteger(L, area->GetDayAmbientVolume());
    return 4;
}

// cucumber_cursor(): the kind of the cursor the pointer shows and whether it is greyed.
int HarnessCursor(lua_State* L) {
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    if (cursor == nullptr) return 0;
    lua_pushinteger(L, cursor->GetCursor());
    lua_pushboolean(L, cursor->m_normalCell.GetTintColor() != 0xFFFFFF);
    return 2;
}

// cucumber_set_allegiance(name, ea): the named creature of the visible area takes the allegiance
// in all three of its specifiers, and is no ally beyond the good allegiances; false when there is
// none.
int HarnessSetAllegiance(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const int ea = int(luaL_checkinteger(L, 2));
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    if (creature != nullptr) {
        creature->m_objectSpecifier.m_EA = creature->m_secondSpecifier.m_EA = creature->m_storedSpecifier.m_EA =
            uint8_t(ea);
        // As the state refresh does: beyond the good allegiances no creature stays an ally.
        CVelGame* game = Game();
        if (game != nullptr && ea > 29 && game->IsAlly(creature->m_id)) game->RemoveAlly(creature->m_id);
    }
    lua_pushboolean(L, creature != nullptr);
    return 1;
}

// cucumber_wound(slot, points): the party member loses that many hit points, keeping one; its
// hit points after and its maximum, or nothing when the slot is empty.
int HarnessWound(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    const int points = int(luaL_checkinteger(L, 2));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    const int left = std::max(1, int(member->GetStoredHitPoints()) - std::max(0, points));
    member->SetStoredHitPoints(int16_t(left));
    lua_pushinteger(L, left);
    lua_pushinteger(L, member->GetActiveStats().m_nMaxHitPoints);
    return 2;
}

const luaL_Reg kWalkHarnessFunctions[] = {
    {"cucumber_pointer_world", HarnessPointerWorld},
    {"cucumber_pointer_screen", HarnessPointerScreen},
    {"cucumber_walk", HarnessWalk},
    {"cucumber_hover", HarnessHover},
    {"cucumber_interface", HarnessInterface},
    {"cucumber_sound", HarnessSound},
    {"cucumber_cursor", HarnessCursor},
    {"cucumber_set_allegiance", HarnessSetAllegiance},
    {"cucumber_wound", HarnessWound},
};

// The sound set's read-backs. cucumber_select(slot): the party member in that portrait slot
// selected (or unselected) as its portrait's click does, saying its selection line; false when
// the slot is empty.
int HarnessSelect(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    const int32_t id = game != nullptr ? game->GetCharacterIdBySlot(slot) : -1;
    lua_pushboolean(L, id != -1 && game->SelectCharacter(id, true));
    return 1;
}

// cucumber_speech(slot): the sound the member's speech plays last, whether it still plays, its
// channel, the speaking ticks left and the last kind asked for; nothing when the slot is empty.
int HarnessSpeech(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    lua_pushstring(L, member->m_speechSound.GetResourceName().GetText().c_str());
    lua_pushboolean(L, member->m_speechSound.IsPlaying(true));
    lua_pushinteger(L, member->m_speechSound.GetChannel());
    lua_pushinteger(L, member->m_nSpeechTicks);
    lua_pushinteger(L, member->m_nLastSoundSetLine);
    return 5;
}

// The party's read-backs and a conversation's two ends. cucumber_talk(name): the named creature
// of the visible area opens its conversation with the first party member, as the talk order's
// approach ends; false when it does not open.
int HarnessTalk(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    CVelGame* game = Game();
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(0)) : nullptr;
    const bool opened = world != nullptr && creature != nullptr && member != nullptr &&
                        world->StartDialog(*member, *creature, false, false, creature->m_dialog, 0, -1, 0, 0, CResourceName(), CTextString());
    lua_pushboolean(L, opened);
    return 1;
}

// cucumber_reply(marker): the reply of that marker (an entry of worldPlayerDialogChoices) is
// picked, as a click on its line picks it; false while no conversation is shown.
int HarnessReply(lua_State* L) {
    const int32_t marker = int32_t(luaL_checkinteger(L, 1));
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const bool shown = world != nullptr && world->m_bConversationShown && world->m_pConversation != nullptr;
    if (shown) world->m_pConversation->m_nChosenReply = marker;
    lua_pushboolean(L, shown);
    return 1;
}

// cucumber_party(): the party's member count and gold, then each portrait place's large portrait
// name in order.
int HarnessParty(lua_State* L) {
    CVelGame* game = Game();
    if (game == nullptr) return 0;
    lua_pushinteger(L, game->GetPartyCount());
    lua_pushinteger(L, game->m_nPartyGold);
    int pushed = 2;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        const CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        lua_pushstring(L, member != nullptr ? member->m_storedStats.m_resLargePortrait.GetText().c_str() : "");
        ++pushed;
    }
    return pushed;
}

// cucumber_dialog(name): the named creature's dialogue name and its portrait place (-1 outside
// the party); nothing when the visible area has no such creature.
int HarnessDialog(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    CVelGame* game = Game();
    if (creature == nullptr || game == nullptr) return 0;
    lua_pushstring(L, creature->m_dialog.GetText().c_str());
    lua_pushinteger(L, game->GetPortraitSlotOfId(creature->m_id));
    return 2;
}

// cucumber_floating([name or slot]): the floating text the named creature or region of the visible
// area (or the party member in that portrait slot) showed last (without either, the area's script
// runner's): its words, its owner's id (-1 none), its point in
// world pixels, the ticks it has left and where its words stand in world pixels (left, top,
// right, bottom); nothing when there is none.
int HarnessFloating(lua_State* L) {
    CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    CGameEntity* object = nullptr;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        CVelGame* game = Game();
        object = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(int(lua_tointeger(L, 1)))) : nullptr;
    } else {
        const char* name = luaL_optstring(L, 1, nullptr);
        object = name != nullptr ? NamedObject(area, name, ObjectKind::kCreature) : FindObjectById(area->m_iAreaScript);
        if (object == nullptr && name != nullptr) object = NamedObject(area, name, ObjectKind::kTrigger);
    }
    auto* scripted = dynamic_cast<CGameScriptedObject*>(object);
    auto* text = dynamic_cast<CGameFloatingText*>(
        scripted != nullptr && scripted->m_nFloatingTextId != -1 ? FindObjectById(scripted->m_nFloatingTextId) : nullptr);
    if (text == nullptr) return 0;
    lua_pushstring(L, text->m_sText.c_str());
    lua_pushinteger(L, text->m_nOwnerId);
    lua_pushinteger(L, text->m_pos.x);
    lua_pushinteger(L, text->m_pos.y);
    lua_pushinteger(L, text->m_nTicksLeft);
    const CRectangle words = text->GetWordsRect();
    lua_pushinteger(L, words.left);
    lua_pushinteger(L, words.top);
    lua_pushinteger(L, words.right);
    lua_pushinteger(L, words.bottom);
    return 9;
}

// cucumber_pause_text(): the world screen's pause text, its area and its words' box in area
// pixels; nothing when it has none.
int HarnessPauseText(lua_State* L) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    auto* text = dynamic_cast<CGameFloatingText*>(
        world != nullptr && world->m_nPauseTextId != -1 ? FindObjectById(world->m_nPauseTextId) : nullptr);
    if (text == nullptr || text->m_pArea == nullptr) return 0;
    lua_pushstring(L, text->m_sText.c_str());
    lua_pushstring(L, text->m_pArea->m_resName.GetText().c_str());
    const CRectangle words = text->GetWordsRect();
    lua_pushinteger(L, words.left);
    lua_pushinteger(L, words.top);
    lua_pushinteger(L, words.right);
    lua_pushinteger(L, words.bottom);
    return 6;
}

// cucumber_voice(name): the named creature's own sound of its spoken lines: its name, whether it
// plays, its channel, the creature's current action id and that action's second integer; nothing
// when there is no such creature.
int HarnessVoice(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    CSoundSample* sound = creature->m_pSound.get();
    lua_pushstring(L, sound != nullptr ? sound->GetResourceName().GetText().c_str() : "");
    lua_pushboolean(L, sound != nullptr && sound->IsPlaying(true));
    lua_pushinteger(L, sound != nullptr ? sound->GetChannel() : -1);
    lua_pushinteger(L, creature->GetCurrentAction().m_actionID);
    lua_pushinteger(L, creature->GetCurrentAction().m_parameter2);
    return 5;
}

// cucumber_conversation(): whether the world screen shows a conversation, its dialogue, its
// speaker's script name, and the ids of the speaker and of who it talks with; false alone when
// none is shown.
int HarnessConversation(lua_State* L) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr || world->m_bConversationShown == 0 || world->m_pConversation == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    const CDialogue& talk = *world->m_pConversation;
    const CGameSprite* speaker = FindCreatureById(talk.m_nSpeakerId);
    lua_pushboolean(L, true);
    lua_pushstring(L, talk.m_resRef.GetText().c_str());
    lua_pushstring(L, speaker != nullptr ? speaker->m_scriptName.c_str() : "");
    lua_pushinteger(L, talk.m_nSpeakerId);
    lua_pushinteger(L, talk.m_nInitiatorId);
    return 5;
}

// cucumber_journal(): the journal's entry count, then each entry's text reference and kind, chapter
// by chapter in list order.
int HarnessJournal(lua_State* L) {
    const CVelGame* game = Game();
    if (game == nullptr) return 0;
    const CQuestLog& log = game->m_questLog;
    lua_pushinteger(L, log.CountEntries());
    int pushed = 1;
    for (int chapter = 0; chapter < CQuestLog::kChapters; ++chapter) {
        const CPointerList& entries = log.GetChapter(chapter);
        for (CPointerList::Position p = entries.GetHeadPosition(); p != nullptr;) {
            const auto* entry = static_cast<const CQuestEntry*>(entries.GetNext(p));
            if (!lua_checkstack(L, 2)) return pushed;
            lua_pushinteger(L, lua_Integer(entry->m_nText));
            lua_pushinteger(L, entry->m_nKind);
            pushed += 2;
        }
    }
    return pushed;
}

// cucumber_tooltip(): the tooltip the menus' frame pass draws for the resting pointer (its text
// and the item rectangle it is placed against, logical units); nothing while there is none.
int HarnessTooltip(lua_State* L) {
    if (g_uiHover.m_szText.IsEmpty()) return 0;
    lua_pushstring(L, g_uiHover.m_szText.c_str());
    const UIRect& anchor = g_uiHover.m_itemAnchor;
    lua_pushinteger(L, anchor.x);
    lua_pushinteger(L, anchor.y);
    lua_pushinteger(L, anchor.width);
    lua_pushinteger(L, anchor.height);
    return 5;
}

const luaL_Reg kSpeechHarnessFunctions[] = {
    // The journal's entries.
    {"cucumber_journal", HarnessJournal},
    {"cucumber_select", HarnessSelect},
    {"cucumber_speech", HarnessSpeech},
    // The named creature's conversation opened with the first member.
    {"cucumber_talk", HarnessTalk},
    // A listed reply of the conversation picked.
    {"cucumber_reply", HarnessReply},
    // The party's count, gold and large portraits.
    {"cucumber_party", HarnessParty},
    // A creature's dialogue name and portrait place.
    {"cucumber_dialog", HarnessDialog},
    // The floating text an object showed last.
    {"cucumber_floating", HarnessFloating},
    // A creature's spoken line and the action it holds.
    {"cucumber_voice", HarnessVoice},
    // The conversation the world screen shows.
    {"cucumber_conversation", HarnessConversation},
    // The pause text over the world.
    {"cucumber_pause_text", HarnessPauseText},
    // The tooltip shown for the resting pointer.
    {"cucumber_tooltip", HarnessTooltip},
};

// The action bar's buttons, which the harness reads until the bar draws them.
// cucumber_hold(slot, position, item, count): the member in that portrait slot holds the item in
// that inventory slot, count its usage; true when given.
int HarnessHold(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const int position = int(luaL_checkinteger(L, 2));
    const char* name = luaL_checkstring(L, 3);
    const int count = int(luaL_checkinteger(L, 4));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || !member->m_inventory.IsSlot(position) || count < 1 || count > 0xFFFF) return 0;
    auto item = std::make_unique<CItemInstance>();
    const uint16_t usage = uint16_t(count);
    item->ConstructFromRecord(CResourceName(name), usage, usage, usage, 0, 1);
    if (!item->IsValid()) return 0;
    member->m_inventory[position] = std::move(item);
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_memorize(slot, spell, copies, spent): the member memorizes copies of the spell in the
// book of its type and level (its slots widened to hold them), the last spent of them unready; the
// copies the book then holds.
int HarnessMemorize(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const char* name = luaL_checkstring(L, 2);
    const int copies = int(luaL_checkinteger(L, 3));
    const int spent = int(luaL_checkinteger(L, 4));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || copies < 0 || copies > 20) return 0;
    const CResourceName spell(name);
    const CSpellFileRef file(spell);
    if (!file.IsValid()) return 0;
    const uint16_t type = file.GetSpellType();
    const int level = file.GetSpellLevel();
    CPointerList& list = member->GetMemorizedListForSpell(type, level);
    for (int i = 0; i < copies; ++i) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = spell;
        copy->m_flags = i >= copies - spent ? 0 : CCreatureMemorizedSpell::kReady;
        list.AddTail(copy);
    }
    // The book's slots widen to hold them, or the next refresh would unready the copies past them.
    int index = CGameSprite::kMemorizationRecords - 1;
    if (type == CGameSprite::kSpellTypePriest && level >= 1 && level <= CGameSprite::kPriestLevels) index = level - 1;
    if (type == CGameSprite::kSpellTypeWizard && level >= 1 && level <= CGameSprite::kWizardLevels)
        index = CGameSprite::kPriestLevels + level - 1;
    if (CCreatureSpellSlots* record = member->GetMemorizationRecord(index)) {
        record->m_memorizedCount += uint32_t(copies);
        if (record->m_slots < list.GetCount()) record->m_slots = record->m_maxSlots = uint16_t(list.GetCount());
    }
    lua_pushinteger(L, list.GetCount());
    return 1;
}

// cucumber_buttons(slot, kind [, position]): the member's buttons of that kind, or with a position
// the weapon buttons of that inventory slot, as one text: per record its invoked resource (the
// spell, or the item of the slot), ':' its count, '@' the launcher's name reference when it names
// one, '#' its tooltip reference and '!' when disabled, separated by spaces.
int HarnessButtons(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const int kind = int(luaL_checkinteger(L, 2));
    const bool weapon = !lua_isnoneornil(L, 3);
    const int position = weapon ? int(luaL_checkinteger(L, 3)) : -1;
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    const std::unique_ptr<CUsableAbilityList> list =
        weapon ? member->GetItemAbilityList(position, 1, -1) : member->GetButtonList(kind, false);
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i) {
        const CUsableAbility& r = *list->GetAt(i);
        const CItemInstance* item = r.m_ref.m_kind == 2 ? member->GetItemInSlot(r.m_ref.m_slot) : nullptr;
        const CResourceName invoked = item != nullptr ? item->GetResRef() : r.m_ref.m_spellResRef;
        if (!text.empty()) text += ' ';
        text += std::string(invoked.View()) + ':' + std::to_string(r.m_count);
        if (r.m_launcherNameRef != 0xFFFFFFFF) text += '@' + std::to_string(r.m_launcherNameRef);
        text += '#' + std::to_string(r.m_ref.m_tooltipRef);
        if (r.m_disabled != 0) text += '!';
    }
    lua_pushstring(L, text.c_str());
    return 1;
}

const luaL_Reg kButtonHarnessFunctions[] = {
    {"cucumber_hold", HarnessHold},
    {"cucumber_memorize", HarnessMemorize},
    {"cucumber_buttons", HarnessButtons},
};

// The named door or container of the visible area.
CGameScriptedObject* NamedLockable(const char* name) {
    CGameArea* area = VisibleArea();
    if (CGameEntity* door = NamedObject(area, name, ObjectKind::kDoor)) return static_cast<CGameScriptedObject*>(door);
    return static_cast<CGameScriptedObject*>(NamedObject(area, name, ObjectKind::kContainer));
}

// cucumber_cast(spell, target): the first party member is ordered to cast the wizard spell at the
// named door, container or creature (an empty name: herself) with the cast-spell action a player's
// cast order queues. A spell she
// has not memorised is first learnt and memorised into a slot of its level (one more when they
// are all taken), as her book would after a rest. True when the order was queued; else false and the reason.
int HarnessCast(lua_State* L) {
    const CResourceName spell(luaL_checkstring(L, 1));
    const char* targetName = luaL_checkstring(L, 2);
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(0)) : nullptr;
    CGameScriptedObject* target = NamedLockable(targetName);
    if (target == nullptr)
        target = static_cast<CGameScriptedObject*>(NamedObject(VisibleArea(), targetName, ObjectKind::kCreature));
    if (target == nullptr && targetName[0] == 0) target = member;
    CSpellFileRef file(spell);
    if (member == nullptr || target == nullptr || !file.IsValid()) {
        lua_pushboolean(L, 0);
        lua_pushstring(L, member == nullptr ? "no member" : target == nullptr ? "no such target" : "no such spell");
        return 2;
    }
    const int level = file.GetSpellLevel() - 1;
    bool ready = false;
    for (CPointerList::Position p = member->m_memorizedWizardSpells[level].GetHeadPosition(); p != nullptr;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(member->m_memorizedWizardSpells[level].GetNext(p));
        ready = ready || (copy->m_resRef == spell && (copy->m_flags & CCreatureMemorizedSpell::kReady) != 0);
    }
    if (!ready && level >= 0 && level < CGameSprite::kWizardLevels) {
        member->AddKnownSpell(spell, 0);
        int index = 0, found = -1;
        for (CPointerList::Position p = member->m_knownWizardSpells[level].GetHeadPosition(); p != nullptr; ++index)
            if (static_cast<const CCreatureSpell*>(member->m_knownWizardSpells[level].GetNext(p))->m_resRef == spell)
                found = index;
        ready = found >= 0 && member->MemorizeWizardSpell(level, found);
        // Her slots of that level all taken: the harness gives her one more.
        CCreatureSpellSlots* slots = member->GetMemorizationRecord(CGameSprite::kPriestLevels + level);
        if (!ready && found >= 0 && slots != nullptr) {
            ++slots->m_slots;
            slots->m_maxSlots = std::max(slots->m_maxSlots, slots->m_slots);
            ready = member->MemorizeWizardSpell(level, found);
        }
        // A new copy waits for a rest; the harness readies it at once.
        if (ready) member->RestoreMemorizedWizardSpell(level + 1, spell);
    }
    if (!ready) {
        lua_pushboolean(L, 0);
        lua_pushstring(L, "not memorised");
        return 2;
    }
    // Named by its id alone, as a player's order names what was clicked: the door's or container's
    // own specifier describes no object a search would find.
    CScriptAction order(CGameSprite::kActionCastSpell, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, target->m_id), 0, 0, 0);
    order.m_text1 = CTextString(spell.GetText());
    SendToRouter(new CMessageQueueAction(order, member->m_id, member->m_id));
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_lock(name): the named door's or container's flag word, trapped, trap detected and
// flash countdown; nothing when the visible area has no such object.
int HarnessLock(lua_State* L) {
    CGameScriptedObject* object = NamedLockable(luaL_checkstring(L, 1));
    if (object == nullptr) return 0;
    if (object->GetObjectType() == ObjectKind::kDoor) {
        auto* door = static_cast<CGameDoor*>(object);
        lua_pushinteger(L, door->m_dwFlags);
        lua_pushinteger(L, door->m_nTrapped);
        lua_pushinteger(L, door->m_nTrapDetected);
        lua_pushinteger(L, door->m_nFlashCountdown);
    } else {
        auto* container = static_cast<CGameContainer*>(object);
        lua_pushinteger(L, container->m_dwFlags);
        lua_pushinteger(L, container->m_nTrapped);
        lua_pushinteger(L, container->m_nTrapDetected);
        lua_pushinteger(L, container->m_nFlashCountdown);
    }
    return 4;
}

// cucumber_highlight(on): the world screen's highlight of every object, as its key sets it.
int HarnessHighlight(lua_State* L) {
    const bool on = lua_toboolean(L, 1) != 0;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr) world->SetHighlightEnabled(on);
    lua_pushboolean(L, world != nullptr);
    return 1;
}

const luaL_Reg kEffectHarnessFunctions[] = {
    {"cucumber_cast", HarnessCast},
    {"cucumber_lock", HarnessLock},
    {"cucumber_highlight", HarnessHighlight},
};

// The gold and item read-backs.
// cucumber_holds(slot, item): the inventory slot of the first item of that name the party member
// in that portrait slot holds, or nothing.
int HarnessHolds(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    const int held = member->FindItemSlotByResRef(CResourceName(luaL_checkstring(L, 2)), 0, false, false);
    if (held < 0) return 0;
    lua_pushinteger(L, held);
    return 1;
}

const luaL_Reg kGoldItemHarnessFunctions[] = {
    {"cucumber_holds", HarnessHolds},
};

// cucumber_ground(slot, item, count): the ground pile at the feet of the party member in that
// portrait slot (made when none lies there) gets the item, count its usage; the pile's id, or nothing.
int HarnessGround(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const char* name = luaL_checkstring(L, 2);
    const int count = int(luaL_checkinteger(L, 3));
    CVelGame* game = Game();
    if (game == nullptr || count < 1 || count > 0xFFFF) return 0;
    const int32_t id = game->GetOrCreateGroundPile(game->GetCharacterIdBySlot(slot));
    auto* pile = dynamic_cast<CGameContainer*>(FindObjectById(id));
    if (pile == nullptr) return 0;
    auto item = std::make_unique<CItemInstance>();
    const uint16_t usage = uint16_t(count);
    item->ConstructFromRecord(CResourceName(name), usage, 0, 0, 0, 1);
    if (!item->IsValid()) return 0;
    pile->AddItem(std::move(item), 0, 0x7FFF, false);
    lua_pushinteger(L, id);
    return 1;
}

const luaL_Reg kInventoryHarnessFunctions[] = {
    {"cucumber_ground", HarnessGround},
};

// ---- the action bar ----

// cucumber_action_bar(slot): the bar's state, the game's state and pending mode, the item of the
// selected weapon slot of the party member in that portrait slot ("-" for none), the kinds of the
// twelve buttons as one text and their disabled marks (1 disabled, 0 not) as another; nothing
// without the member.
int HarnessActionBar(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    const CVelButtonArray& bar = game->GetButtonArray();
    const CItemInstance* weapon = member->GetItemInSlot(member->m_inventory.m_selectedWeaponSlot);
    std::string kinds, disabled;
    for (int32_t kind : bar.m_kinds) kinds += (kinds.empty() ? "" : " ") + std::to_string(kind);
    for (const SActionBarButton& button : bar.m_buttons)
        disabled += std::string(disabled.empty() ? "" : " ") + (button.m_bDisabled != 0 ? "1" : "0");
    lua_pushinteger(L, bar.m_nCurrentState);
    lua_pushinteger(L, game->m_nState);
    lua_pushinteger(L, game->m_nIconIndex);
    lua_pushstring(L, weapon != nullptr ? std::string(weapon->GetResRef().View()).c_str() : "-");
    lua_pushstring(L, kinds.c_str());
    lua_pushstring(L, disabled.c_str());
    return 6;
}

// cucumber_shot_brightness(x, y, half): the mean brightness (red + green + blue, 0..765) of the
// square of the last screenshot around the logical screen point, half its side, as the picture
// holds it (scaled from the logical screen to its pixels); nothing before a screenshot is written.
int HarnessShotBrightness(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const int half = int(luaL_checkinteger(L, 3));
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display == nullptr || half < 0 || g_nLogicalWidth == 0 || g_nLogicalHeight == 0) return 0;
    FILE* f = std::fopen(dimmResolvePath(display->GetScreenshotPath().c_str()), "rb");
    if (f == nullptr) return 0;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!DecodePng(bytes, rgba, width, height, error)) return 0;
    const int cx = x * width / g_nLogicalWidth, cy = y * height / g_nLogicalHeight;
    const int side = half * width / g_nLogicalWidth;
    double sum = 0;
    int count = 0;
    for (int py = std::max(0, cy - side); py <= std::min(height - 1, cy + side); ++py)
        for (int px = std::max(0, cx - side); px <= std::min(width - 1, cx + side); ++px) {
            const uint8_t* c = &rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
            sum += c[0] + c[1] + c[2];
            ++count;
        }
    if (count == 0) return 0;
    lua_pushnumber(L, sum / count);
    return 1;
}

const luaL_Reg kActionBarHarnessFunctions[] = {
    {"cucumber_action_bar", HarnessActionBar},
    {"cucumber_shot_brightness", HarnessShotBrightness},
};

// cucumber_item_hour(slot): the party member in that portrait slot checks its items' expiry at its
// next tick, as its hourly countdown would up to a game hour of ticks later; whether it could.
int HarnessItemHour(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member != nullptr) member->m_nItemExpiryCountdown = 0;
    lua_pushboolean(L, member != nullptr);
    return 1;
}

const luaL_Reg kExpiryHarnessFunctions[] = {
    {"cucumber_item_hour", HarnessItemHour},
};

// cucumber_music_volume(): the music volume the sound mixer plays at (0 to 100), nothing without
// a mixer.
int HarnessMusicVolume(lua_State* L) {
    const CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
    if (mixer == nullptr) return 0;
    lua_pushinteger(L, mixer->GetMusicVolume());
    return 1;
}

const luaL_Reg kOptionsHarnessFunctions[] = {
    {"cucumber_music_volume", HarnessMusicVolume},
};

// cucumber_selection(): how many creatures are selected and the portrait slot of the first (-1
// when it is no party member).
int HarnessSelection(lua_State* L) {
    const CVelGame* game = Game();
    if (game == nullptr) return 0;
    lua_pushinteger(L, game->m_selectedGroup.GetCount());
    lua_pushinteger(L, game->GetPortraitSlotOfId(game->m_selectedGroup.GetFirstId()));
    return 2;
}

const luaL_Reg kPortraitHarnessFunctions[] = {
    {"cucumber_selection", HarnessSelection},
};

// cucumber_armor(slot): the party member's armour class and missile armour class (statistics 2
// and 4 of its derived block); nothing when the slot is empty.
int HarnessArmor(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    lua_pushinteger(L, member->m_derivedStats->GetStat(2));
    lua_pushinteger(L, member->m_derivedStats->GetStat(4));
    return 2;
}

// cucumber_off_hand(slot, item): one of the item put on in the party member's first off-hand slot,
// as a drop into that slot equips it; the slot, or nothing when the slot is taken or the item
// does not load.
int HarnessOffHand(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const char* name = luaL_checkstring(L, 2);
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    const CRuleBook* rules = game != nullptr ? &game->GetRuleBook() : nullptr;
    if (member == nullptr || rules->GetItemSlotCount(CCreatureInventory::kGroupOtherHand) < 1) return 0;
    const int offHand = rules->GetItemSlot(CCreatureInventory::kGroupOtherHand, 0);
    if (member->GetItemInSlot(offHand) != nullptr) return 0;
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 1);
    if (!item->IsValid()) return 0;
    CItemInstance* placed = item.get();
    member->m_inventory[offHand] = std::move(item);
    placed->Equip(*member, offHand, false);
    member->m_bEffectsChanged = 1;
    lua_pushinteger(L, offHand);
    return 1;
}

// cucumber_morale(name [, morale, breakValue]): the named creature of the visible area, given
// its morale and morale break value when they are passed (a slow recovery, so the morale holds
// while it is watched): whether its morale holds now, the times its tick step asked it to panic,
// its morale and its break value; nothing when there is none.
int HarnessMorale(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const bool set = !lua_isnoneornil(L, 2);
    const int morale = int(luaL_optinteger(L, 2, 0)), breakValue = int(luaL_optinteger(L, 3, 0));
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    if (set) {
        creature->m_storedStats.m_nMorale = uint8_t(std::clamp(morale, 0, 255));
        creature->m_storedStats.m_nMoraleBreak = uint8_t(std::clamp(breakValue, 0, 255));
        creature->m_storedStats.m_nMoraleRecoveryTime = 1000;
        creature->m_bEffectsChanged = 1;
        creature->RefreshState();
    }
    lua_pushboolean(L, creature->CheckMorale() ? 1 : 0);
    lua_pushinteger(L, lua_Integer(creature->m_nPanicRequests));
    lua_pushinteger(L, creature->m_storedStats.m_nMorale);
    lua_pushinteger(L, creature->GetActiveStats().GetStat(46));
    return 4;
}

const luaL_Reg kConditionHarnessFunctions[] = {
    {"cucumber_armor", HarnessArmor},
    {"cucumber_off_hand", HarnessOffHand},
    {"cucumber_morale", HarnessMorale},
};

// What timed effects lay on a creature. cucumber_creature_effects(name): the named creature's
// armour class, its state word, the count of colour effects of its current block and the first
// one's colour (0 when none), its hit points and its timed effects' count; nothing when the
// visible area has no such creature.
int HarnessCreatureEffects(lua_State* L) {
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 1), ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    const CCreatureStats& stats = creature->GetActiveStats();
    lua_pushinteger(L, int16_t(stats.GetStat(2)));
    lua_pushinteger(L, lua_Integer(stats.m_dwStateFlags));
    lua_pushinteger(L, lua_Integer(stats.m_colorEffects.GetCount()));
    const CColorEffectRecord* first =
        stats.m_colorEffects.IsEmpty() ? nullptr : stats.m_colorEffects.At(stats.m_colorEffects.GetHeadPosition());
    lua_pushinteger(L, first != nullptr ? lua_Integer(first->m_dwColor) : 0);
    lua_pushinteger(L, creature->GetStoredHitPoints());
    lua_pushinteger(L, lua_Integer(creature->m_timedEffects.GetCount()));
    return 6;
}

// cucumber_wound_creature(name, points): the named creature of the visible area loses that many
// hit points, keeping one (negative points heal it, up to its most); its hit points after, or
// nothing when there is no such creature.
int HarnessWoundCreature(lua_State* L) {
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 1), ObjectKind::kCreature));
    const int points = int(luaL_checkinteger(L, 2));
    if (creature == nullptr) return 0;
    const int most = std::max(1, int(creature->GetActiveStats().m_nMaxHitPoints));
    const int left = std::clamp(int(creature->GetStoredHitPoints()) - points, 1, std::max(most, int(creature->GetStoredHitPoints())));
    creature->SetStoredHitPoints(int16_t(left));
    lua_pushinteger(L, left);
    return 1;
}

// The creature an argument names: a portrait slot's party member for a number, else the named
// creature of the visible area; null when there is none.
CGameSprite* CreatureOfArgument(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        CVelGame* game = Game();
        return game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(int(lua_tointeger(L, index)))) : nullptr;
    }
    return static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, index), ObjectKind::kCreature));
}

// cucumber_timed_opcodes(name or slot): the opcodes of the creature's timed effects, in list
// order, then its active and its stored state words; nothing when there is no such creature.
int HarnessTimedOpcodes(lua_State* L) {
    CGameSprite* creature = CreatureOfArgument(L, 1);
    if (creature == nullptr) return 0;
    const std::vector<CActiveEffect*> effects = creature->m_timedEffects.GetEffects();
    lua_createtable(L, int(effects.size()), 0);
    for (size_t i = 0; i < effects.size(); ++i) {
        lua_pushinteger(L, effects[i]->m_body.m_nOpcode);
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_pushinteger(L, lua_Integer(creature->GetActiveStats().m_dwStateFlags));
    lua_pushinteger(L, lua_Integer(creature->GetStoredStateFlags()));
    return 3;
}

const luaL_Reg kTimedEffectHarnessFunctions[] = {
    {"cucumber_creature_effects", HarnessCreatureEffects},
    {"cucumber_wound_creature", HarnessWoundCreature},
    {"cucumber_timed_opcodes", HarnessTimedOpcodes},
};

// cucumber_sound_set_line(slot, line): the member's loaded subtitle and sound of a sound-set line
// and the frames it lasts; nothing when the slot is empty or the line is outside the set.
int HarnessSoundSetLine(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    const int line = int(luaL_checkinteger(L, 2));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || line < 0 || line >= CGameSprite::kSoundSetSize) return 0;
    const CSoundSetEntry& entry = member->m_soundSetCache[size_t(line)];
    lua_pushstring(L, entry.m_subtitle.c_str());
    lua_pushstring(L, entry.m_sound.GetResourceName().GetText().c_str());
    lua_pushinteger(L, member->GetSoundSetLineDuration(line));
    return 3;
}

const luaL_Reg kSoundSetHarnessFunctions[] = {
    {"cucumber_sound_set_line", HarnessSoundSetLine},
};

// Pushes a new table, then calls visit(object, layer) for every object of the kind on the visible
// area's layers, placed or waiting to join them.
template <typename T, typename Visit>
void ForEachVisibleObject(lua_State* L, Visit visit) {
    lua_newtable(L);
    const CGameArea* area = VisibleArea();
    if (area == nullptr) return;
    for (int layer = 0; layer < CGameArea::kLayers; ++layer)
        for (const CPointerList* list : {&area->m_lLayer[layer], &area->m_lPendingAdd[layer]})
            for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;)
                if (const auto* object = dynamic_cast<const T*>(FindObjectById(LayerId(list->GetNext(p)))))
                    visit(object, layer);
}

// Appends {name, x, y, height, last} to the table on top of the stack as its entry n.
void PushObjectEntry(lua_State* L, int n, const CResourceName& name, const CGameEntity& object, int last) {
    lua_newtable(L);
    lua_pushstring(L, std::string(name.View()).c_str());
    lua_rawseti(L, -2, 1);
    const int values[] = {object.m_pos.x, object.m_pos.y, object.m_posZ, last};
    for (int i = 0; i < 4; ++i) {
        lua_pushinteger(L, values[i]);
        lua_rawseti(L, -2, i + 2);
    }
    lua_rawseti(L, -2, n);
}

// The image a projectile draws: the BAM projectile's main one, the in-place visuals' own; null
// for a projectile that draws none.
const CCellImage* ShownImage(const CMissile& missile) {
    if (const auto* bam = dynamic_cast<const CMissileBam*>(&missile)) return bam->m_pImage.get();
    if (const auto* visual = dynamic_cast<const CMissileTargetVisual*>(&missile)) return &visual->m_image;
    if (const auto* column = dynamic_cast<const CMissileFlameStrike*>(&missile)) return &column->m_image;
    if (const auto* door = dynamic_cast<const CMissileDimDoor*>(&missile)) return &door->m_image;
    return nullptr;
}

// cucumber_projectiles(): the drawn projectiles of the visible area, placed or waiting to join it,
// as a list of {image, x, y, height, layer}: the BAM name of each one's image.
int HarnessProjectiles(lua_State* L) {
    int n = 0;
    ForEachVisibleObject<CMissile>(L, [&](const CMissile* missile, int layer) {
        const CCellImage* image = ShownImage(*missile);
        if (image == nullptr) return;
        PushObjectEntry(L, ++n, image->m_animation.GetName(), *missile, layer);
    });
    return 1;
}

const luaL_Reg kProjectileHarnessFunctions[] = {
    {"cucumber_projectiles", HarnessProjectiles},
};

// The button and key releases the media library has taken in, counted as they reach its queue (and
// so before the frame that handles them runs the harness): a road waits for the releases of the
// input it asked for before it looks at what the input did.
uint32_t g_nInputReleases = 0;

int CountInputRelease(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEBUTTONUP || event->type == SDL_KEYUP) ++g_nInputReleases;
    return 0;
}

// cucumber_input_releases(): how many button and key releases have arrived since the start.
int HarnessInputReleases(lua_State* L) {
    lua_pushinteger(L, lua_Integer(g_nInputReleases));
    return 1;
}

const luaL_Reg kInputHarnessFunctions[] = {
    {"cucumber_input_releases", HarnessInputReleases},
};

// cucumber_strike_creature(name, points): the named creature of the visible area takes that much
// damage from the first party member through a damage effect, as a blow deals it (its hit event
// and the morale it costs included); its hit points after, or nothing when there is no such
// creature.
int HarnessStrikeCreature(lua_State* L) {
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 1), ObjectKind::kCreature));
    const int points = int(luaL_checkinteger(L, 2));
    CVelGame* game = Game();
    if (creature == nullptr || game == nullptr) return 0;
    const CGameSprite* striker = FindCreatureById(game->m_aPartyIds[0]);
    CEffectBlock record;
    InitEffectRecord(record, CActiveEffect::kOpcodeDamage);
    record.m_nParam1 = std::max(0, points);
    const CPosition from = striker != nullptr ? striker->m_pos : creature->m_pos;
    creature->AddEffect(CActiveEffect::Create(record, from, striker != nullptr ? striker->m_id : -1, creature->m_pos, -1),
                        CGameSprite::kTimedEffects, 0, 1);
    lua_pushinteger(L, creature->GetStoredHitPoints());
    return 1;
}

// cucumber_creature_speech(name): the sound the named creature's sound-set lines played last,
// whether it still plays and the last kind of line asked for; nothing when there is no such
// creature.
int HarnessCreatureSpeech(lua_State* L) {
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 1), ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    lua_pushstring(L, creature->m_speechSound.GetResourceName().GetText().c_str());
    lua_pushboolean(L, creature->m_speechSound.IsPlaying(true));
    lua_pushinteger(L, creature->m_nLastSoundSetLine);
    return 3;
}

// cucumber_save_refusal(battle): whether the visible area lets the game be saved now, asked with or
// without the battle check, the engine string of the refusal (-1 none) and its text; then the type
// and id of the first object of the area that refuses (nil when the area itself does or none), and
// for a creature its script name, current action and reported action.
int HarnessSaveRefusal(lua_State* L) {
    const bool battle = lua_toboolean(L, 1) != 0;
    CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    int32_t refusal = -1;
    const bool permitted = area->PermitsSaving(refusal, true, battle);
    lua_pushboolean(L, permitted ? 1 : 0);
    lua_pushinteger(L, refusal);
    lua_pushstring(L, refusal != -1 ? FetchString(refusal).c_str() : "");
    int32_t text = -1;
    CGameEntity* object = area->FindSavingRefuser(text, true, battle);
    if (object == nullptr) return 3;
    lua_pushinteger(L, object->GetObjectType());
    lua_pushinteger(L, object->m_id);
    if (object->GetObjectType() != ObjectKind::kCreature) return 5;
    const CGameSprite& creature = static_cast<const CGameSprite&>(*object);
    lua_pushstring(L, creature.m_scriptName.c_str());
    lua_pushinteger(L, creature.m_currentAction.m_actionID);
    lua_pushinteger(L, creature.m_nReportedActionId);
    return 8;
}

const luaL_Reg kMoraleHarnessFunctions[] = {
    {"cucumber_save_refusal", HarnessSaveRefusal},
    {"cucumber_strike_creature", HarnessStrikeCreature},
    {"cucumber_creature_speech", HarnessCreatureSpeech},
};

// cucumber_visual_cells(): the visual-effect cells of the visible area, placed or waiting to join
// it, as a list of {name, x, y, height, sequence}: the VVC name of each (its animation's for a bare
// one) and the main image's sequence.
int HarnessVisualCells(lua_State* L) {
    int n = 0;
    ForEachVisibleObject<CVEFVidCell>(L, [&](const CVEFVidCell* cell, int) {
        if (cell->m_pMain == nullptr) return;
        const CResourceName& name = cell->GetOwnName().IsSet() ? cell->GetOwnName() : cell->m_record.m_main;
        PushObjectEntry(L, ++n, name, *cell, cell->m_pMain->GetSequence());
    });
    return 1;
}

const luaL_Reg kVisualEffectHarnessFunctions[] = {
    {"cucumber_visual_cells", HarnessVisualCells},
};

// cucumber_progress(): the party's reputation and the number of map notes of the visible area.
int HarnessProgress(lua_State* L) {
    const CVelGame* game = Game();
    const CGameArea* area = VisibleArea();
    if (game == nullptr) return 0;
    lua_pushinteger(L, game->m_nReputation);
    lua_pushinteger(L, area != nullptr ? area->m_notes.m_lNotes.GetCount() : 0);
    return 2;
}

const luaL_Reg kProgressHarnessFunctions[] = {
    {"cucumber_progress", HarnessProgress},
};

// cucumber_journal_done(reference): the journal marks the entry done as the script action does;
// the entry's kind afterwards (nothing when it is not in the journal).
int HarnessJournalDone(lua_State* L) {
    const int32_t reference = int32_t(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    if (game == nullptr) return 0;
    game->m_questLog.MarkEntryDone(reference);
    for (int chapter = 0; chapter < CQuestLog::kChapters; ++chapter) {
        const CPointerList& entries = game->m_questLog.GetChapter(chapter);
        for (CPointerList::Position p = entries.GetHeadPosition(); p != nullptr;) {
            const auto* entry = static_cast<const CQuestEntry*>(entries.GetNext(p));
            if (entry->m_nText != uint32_t(reference)) continue;
            lua_pushinteger(L, entry->m_nKind);
            return 1;
        }
    }
    return 0;
}

const luaL_Reg kJournalHarnessFunctions[] = {
    {"cucumber_journal_done", HarnessJournalDone},
};

// cucumber_scenery(name): the kind of the visible area's named scenery object and its state: a
// static animation's frame, playing flag and point; a tiled object's second-state flag, tile
// state (as cucumber_door) and whether a second-state and a first-state cell is solid; a spawn
// point's resting, enabled and frequency; an ambient sound's playing flag. Nothing for others.
int HarnessScenery(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    CGameArea* area = VisibleArea();
    if (auto* animation = static_cast<CGameStaticAnimation*>(NamedObject(area, name, ObjectKind::kStaticAnimation))) {
        lua_pushstring(L, "animation");
        lua_pushinteger(L, animation->GetFrame());
        lua_pushboolean(L, animation->m_bPlaying != 0);
        lua_pushinteger(L, animation->m_pos.x);
        lua_pushinteger(L, animation->m_pos.y - animation->m_posZ);
        return 5;
    }
    if (auto* tiled = static_cast<CGameTiledObject*>(NamedObject(area, name, ObjectKind::kTiledObject))) {
        lua_pushstring(L, "tiled");
        lua_pushboolean(L, tiled->IsSecondState());
        lua_pushinteger(L, GroupTileState(area, tiled->m_tileGroup));
        lua_pushboolean(L, AnySolid(area, tiled->m_secondCells));
        lua_pushboolean(L, AnySolid(area, tiled->m_firstCells));
        return 5;
    }
    if (auto* spawn = static_cast<CGameSpawnPoint*>(NamedObject(area, name, ObjectKind::kSpawnPoint))) {
        lua_pushstring(L, "spawn");
        lua_pushboolean(L, spawn->IsResting());
        lua_pushboolean(L, spawn->IsEnabled());
        lua_pushinteger(L, spawn->GetFrequency());
        return 4;
    }
    if (auto* ambient = static_cast<CGameAmbientSound*>(NamedObject(area, name, ObjectKind::kAmbientSound))) {
        lua_pushstring(L, "ambient");
        lua_pushboolean(L, ambient->m_bPlaying != 0);
        return 2;
    }
    return 0;
}

// cucumber_area_variable(name[, value]): the visible area's variable, set first when a value is
// given; nothing when the area has no such variable.
int HarnessAreaVariable(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    CGameArea* area = VisibleArea();
    CVariableRecord* record = area != nullptr ? area->m_cVariables.Find(name) : nullptr;
    if (record == nullptr) return 0;
    if (lua_type(L, 2) == LUA_TNUMBER) record->m_nValue = int32_t(lua_tointeger(L, 2));
    lua_pushinteger(L, record->m_nValue);
    return 1;
}

// cucumber_made_from(resource): how many creatures of the visible area were made from the
// creature resource, and the first one's position.
int HarnessMadeFrom(lua_State* L) {
    const CResourceName resource(luaL_checkstring(L, 1));
    CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    int count = 0;
    CPosition first{-1, -1};
    for (const CPointerList* lists : {area->m_lLayer, area->m_lPendingAdd})
        for (int layer = 0; layer < 4; ++layer)
            for (CPointerList::Position p = lists[layer].GetHeadPosition(); p != nullptr;) {
                CGameSprite* creature = FindCreatureById(LayerId(lists[layer].GetNext(p)));
                if (creature == nullptr || creature->m_resRef.NotEqual(resource)) continue;
                if (count++ == 0) first = creature->m_pos;
            }
    lua_pushinteger(L, count);
    lua_pushinteger(L, first.x);
    lua_pushinteger(L, first.y);
    return 3;
}

const luaL_Reg kSceneryHarnessFunctions[] = {
    {"cucumber_made_from", HarnessMadeFrom},
    {"cucumber_scenery", HarnessScenery},
    {"cucumber_area_variable", HarnessAreaVariable},
};

// cucumber_contingencies(slot): the member's stored contingencies as one text, per entry its
// spells joined by '+', '@' its condition text reference, entries separated by spaces.
int HarnessContingencies(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    std::string text;
    const CContingencyList& list = member->m_derivedStats->m_contingencies;
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        const auto* entry = static_cast<const CContingency*>(list.GetNext(p));
        if (!text.empty()) text += ' ';
        std::string spells;
        for (const CResourceName& name : entry->m_spells)
            if (name.IsSet()) spells += (spells.empty() ? "" : "+") + std::string(name.View());
        text += spells + '@' + std::to_string(entry->m_nConditionStrref);
    }
    lua_pushstring(L, text.c_str());
    return 1;
}

// cucumber_wizard_slots(slot, level, count): the member's wizard book holds count slots at the
// 1-based level, as a level's slot table would give them (the sample has none); true when set.
int HarnessWizardSlots(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const int level = int(luaL_checkinteger(L, 2));
    const int count = int(luaL_checkinteger(L, 3));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || level < 1 || level > CGameSprite::kWizardLevels || count < 0 || count > 20) return 0;
    CCreatureSpellSlots* record = member->SetWizardSpellSlots(level - 1, uint16_t(count));
    if (record == nullptr) return 0;
    record->m_maxSlots = uint16_t(count);
    member->m_bEffectsChanged = 1;
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_learn(slot, spell): the member knows the spell in the book of its type and level, as a
// scroll's reading would leave it; true when it was added.
int HarnessLearn(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const char* name = luaL_checkstring(L, 2);
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || !member->AddKnownSpell(CResourceName(name), 0)) return 0;
    lua_pushboolean(L, 1);
    return 1;
}

const luaL_Reg kBookHarnessFunctions[] = {
    {"cucumber_learn", HarnessLearn},
};

const luaL_Reg kContingencyHarnessFunctions[] = {
    {"cucumber_contingencies", HarnessContingencies},
    {"cucumber_wizard_slots", HarnessWizardSlots},
};

// cucumber_container(name [, take]): the items of the visible area's named container as name,
// count pairs; with take set its first item goes to the first party member's pack first.
int HarnessContainer(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const bool take = lua_toboolean(L, 2) != 0;
    CGameArea* area = VisibleArea();
    CVelGame* game = Game();
    auto* container = static_cast<CGameContainer*>(NamedObject(area, name, ObjectKind::kContainer));
    if (container == nullptr || game == nullptr) return 0;
    CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(0));
    if (take && member != nullptr && !container->m_items.empty()) {
        member->GiveItemInstance(container->m_items.front().release());
        container->m_items.erase(container->m_items.begin());
    }
    int pushed = 0;
    luaL_checkstack(L, 2 * int(container->m_items.size()), "cucumber_container");
    for (const std::unique_ptr<CItemInstance>& item : container->m_items)
        if (item != nullptr) {
            lua_pushstring(L, item->GetResRef().GetText().c_str());
            lua_pushinteger(L, item->GetUsageCount(0));
            pushed += 2;
        }
    return pushed;
}

// cucumber_open_door(name): the visible area's named door opens as a player's opening does;
// whether it stands open then.
int HarnessOpenDoor(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    auto* door = static_cast<CGameDoor*>(NamedObject(VisibleArea(), name, ObjectKind::kDoor));
    if (door == nullptr) return 0;
    if (!door->IsOpen()) door->SetOpen(CObjectSpecifier(), false);
    lua_pushboolean(L, door->IsOpen() ? 1 : 0);
    return 1;
}

const luaL_Reg kStoreHarnessFunctions[] = {
    {"cucumber_container", HarnessContainer},
    {"cucumber_open_door", HarnessOpenDoor},
};

// cucumber_record_sheet(slot): the party member's record-sheet data as the character record reads
// it: the global table recordSheet gets its "classlevel" table, and the class-level text and the
// armour, hit-point, to-hit and damage texts are returned; nothing without a member.
int HarnessRecordSheet(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    lua_newtable(L);
    CTextString classes, armour, hitPoints, toHit, damage;
    member->BuildClassLevelTable(classes);
    lua_setglobal(L, "recordSheet");
    member->BuildStatisticsText(armour, hitPoints, toHit, damage);
    for (const CTextString* text : {&classes, &armour, &hitPoints, &toHit, &damage}) lua_pushstring(L, text->c_str());
    return 5;
}

const luaL_Reg kRecordSheetHarnessFunctions[] = {
    {"cucumber_record_sheet", HarnessRecordSheet},
};

// Thief work. cucumber_thief(slot, lockPicking, trapRemoval): the party member's two skills, in her
// record and in the statistics now, as a thief of the sample would have them.
int HarnessThief(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const int lockPicking = int(luaL_checkinteger(L, 2));
    const int trapRemoval = int(luaL_checkinteger(L, 3));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    member->m_storedStats.m_nLockPicking = uint8_t(lockPicking);
    member->m_storedStats.m_nFindTraps = uint8_t(trapRemoval);
    for (CCreatureStats* stats : {member->m_derivedStats.get(), member->m_tempStats.get()}) {
        stats->SetStat(26, lockPicking);
        stats->SetStat(28, trapRemoval);
    }
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_order(slot, action, name): the party member is ordered to do the action to the named
// door or container, as the special cursor's click orders it; true when queued.
int HarnessOrder(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const auto action = int16_t(luaL_checkinteger(L, 2));
    const char* name = luaL_checkstring(L, 3);
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    CGameScriptedObject* target = NamedLockable(name);
    if (target == nullptr) target = static_cast<CGameScriptedObject*>(NamedObject(VisibleArea(), name, ObjectKind::kTrigger));
    if (member == nullptr || target == nullptr) return 0;
    const CScriptAction order(action, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, target->m_id), 0, 0, 0);
    SendToRouter(new CMessageQueueAction(order, member->m_id, member->m_id));
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_feedback(slot): the last feedback id the party member reported and how many so far.
int HarnessFeedback(lua_State* L) {
    CVelGame* game = Game();
    const CGameSprite* member =
        game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(int(luaL_checkinteger(L, 1)))) : nullptr;
    if (member == nullptr) return 0;
    lua_pushinteger(L, member->m_nLastFeedback);
    lua_pushinteger(L, member->m_nFeedbackCount);
    return 2;
}

// cucumber_modal(slot, state): the party member's modal state, as its action bar button sets it.
int HarnessModal(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const int state = int(luaL_checkinteger(L, 2));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || state < 0 || state > 5) return 0;
    member->SetModalState(uint8_t(state), 1);
    lua_pushboolean(L, 1);
    return 1;
}

const luaL_Reg kThiefHarnessFunctions[] = {
    {"cucumber_thief", HarnessThief},
    {"cucumber_modal", HarnessModal},
    {"cucumber_order", HarnessOrder},
    {"cucumber_feedback", HarnessFeedback},
};

// cucumber_wander(name): the named creature's position, the point where its latest walk ended
// (its wander centre), its wander radius and whether it stands in an area; nothing when the area's
// name table does not know it.
int HarnessWander(lua_State* L) {
    auto* creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 1), ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    lua_pushinteger(L, creature->m_pos.x);
    lua_pushinteger(L, creature->m_pos.y);
    lua_pushinteger(L, creature->m_lastWalkEnd.x);
    lua_pushinteger(L, creature->m_lastWalkEnd.y);
    lua_pushinteger(L, creature->m_moveRestrictDistance);
    lua_pushboolean(L, creature->m_pArea != nullptr);
    return 6;
}

const luaL_Reg kWanderHarnessFunctions[] = {
    {"cucumber_wander", HarnessWander},
};

// cucumber_travel(area, entrance): the world map's travel of the party to the area's entrance, as
// its travel button makes it.
int HarnessTravel(lua_State* L) {
    const CResourceName area(luaL_checkstring(L, 1));
    const CTextString entrance(luaL_checkstring(L, 2));
    CScreenWorldMap* map = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorldMap() : nullptr;
    if (map != nullptr) map->TravelToArea(area, entrance, -1, false, 0);
    return 0;
}

// cucumber_movie(forget): the movie the projector last started and whether the installation holds
// it; with forget the projector's record of it is dropped afterwards.
int HarnessMovie(lua_State* L) {
    const bool forget = lua_toboolean(L, 1) != 0;
    CVastelProjector* projector = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineProjector() : nullptr;
    if (projector == nullptr || !projector->m_lastStarted.IsSet()) return 0;
    const std::string name(projector->m_lastStarted.View());
    lua_pushstring(L, name.c_str());
    constexpr int kMovieType = 1023;
    lua_pushboolean(L, dimmFindResource(projector->m_lastStarted, kMovieType, false) != nullptr);
    if (forget) projector->m_lastStarted = CResourceName();
    return 2;
}

const luaL_Reg kStoryHarnessFunctions[] = {
    {"cucumber_travel", HarnessTravel},
    {"cucumber_movie", HarnessMovie},
};

// cucumber_clock(hour, minute): the game clock set to that time of the current day, as if it had run
// there; the new game time.
int HarnessClock(lua_State* L) {
    const auto hour = uint32_t(luaL_checkinteger(L, 1)) % 24;
    const auto minute = uint32_t(luaL_optinteger(L, 2, 0)) % 60;
    CVelGame* game = Game();
    if (game == nullptr) return 0;
    CTimerWorld& clock = game->m_worldTimer;
    clock.m_gameTime = clock.m_gameTime - clock.GetTimeOfDay() + hour * CTimerWorld::kTicksPerHour +
                       minute * CTimerWorld::kTicksPerClockMinute;
    lua_pushinteger(L, lua_Integer(clock.m_gameTime));
    return 1;
}

const luaL_Reg kClockHarnessFunctions[] = {
    {"cucumber_clock", HarnessClock},
};

// cucumber_fade(): the display's fade step, whether it is wholly faded out, the game's
// cutscene-skip flag and its cursor state.
int HarnessFade(lua_State* L) {
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    const CVelGame* game = Game();
    if (display == nullptr || game == nullptr) return 0;
    lua_pushinteger(L, display->m_nFadeStep);
    lua_pushboolean(L, display->IsFadedOut());
    lua_pushinteger(L, game->m_bCutsceneSkip);
    lua_pushinteger(L, game->m_nState);
    return 4;
}

const luaL_Reg kSceneHarnessFunctions[] = {
    {"cucumber_fade", HarnessFade},
};

}  // namespace

// cucumber_death(): whether the world's time runs, the game's paused flag and the world screen's
// death-screen flag; nothing without a game.
int HarnessDeath(lua_State* L) {
    CVelGame* game = Game();
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (game == nullptr || world == nullptr) return 0;
    lua_pushboolean(L, game->m_worldTimer.m_bActive ? 1 : 0);
    lua_pushinteger(L, game->m_bPaused);
    lua_pushinteger(L, world->m_bDeathScreenOpen);
    return 3;
}

// cucumber_strike_member(slot, creature, points): the named creature's blow lands on the party
// member: a damage effect of the points from it, through the engine's own effect message; true when
// it was sent.
int HarnessStrikeMember(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    auto* attacker = static_cast<CGameSprite*>(NamedObject(VisibleArea(), luaL_checkstring(L, 2), ObjectKind::kCreature));
    const int points = int(luaL_checkinteger(L, 3));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || attacker == nullptr) return 0;
    CEffectBlock record;
    InitEffectRecord(record, CActiveEffect::kOpcodeDamage);
    record.m_nParam1 = points;
    CActiveEffect* effect = CActiveEffect::Create(record, attacker->m_pos, attacker->m_id, CPosition{-1, -1}, -1);
    SendToRouter(new CMessageAddEffect(effect, attacker->m_id, member->m_id));
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_load_state(): the load screen's engine state.
int HarnessLoadState(lua_State* L) {
    const CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr;
    if (load == nullptr) return 0;
    lua_pushinteger(L, load->GetEngineState());
    return 1;
}

const luaL_Reg kDeathHarnessFunctions[] = {
    {"cucumber_death", HarnessDeath},
    {"cucumber_load_state", HarnessLoadState},
    {"cucumber_strike_member", HarnessStrikeMember},
};

namespace {

// cucumber_act(slot, action): the party member is handed the plain script action of that id, as a
// script's response would hand it; true when queued.
int HarnessAct(lua_State* L) {
    CVelGame* game = Game();
    const int slot = int(luaL_checkinteger(L, 1));
    const auto action = int16_t(luaL_checkinteger(L, 2));
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    SendToRouter(new CMessageQueueAction(CScriptAction(action), member->m_id, member->m_id));
    lua_pushboolean(L, 1);
    return 1;
}

// cucumber_stat(name or slot, statistic [, stored]): the statistic of the named creature of the
// visible area, or of the party member in that portrait slot, in its active block; with stored
// true the stored record's field of that statistic instead. Nothing when there is no such creature
// or stored field.
int HarnessStat(lua_State* L) {
    const bool bySlot = lua_type(L, 1) == LUA_TNUMBER;
    const int slot = bySlot ? int(lua_tointeger(L, 1)) : -1;
    const char* name = bySlot ? nullptr : luaL_checkstring(L, 1);
    const int statistic = int(luaL_checkinteger(L, 2));
    const bool stored = lua_toboolean(L, 3) != 0;
    CVelGame* game = Game();
    CGameSprite* creature = nullptr;
    if (bySlot)
        creature = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    else
        creature = static_cast<CGameSprite*>(NamedObject(VisibleArea(), name, ObjectKind::kCreature));
    if (creature == nullptr) return 0;
    int32_t value = 0;
    if (!stored)
        value = creature->GetActiveStats().GetStat(statistic);
    else if (!creature->GetStoredStat(statistic, value))
        return 0;
    lua_pushinteger(L, value);
    return 1;
}

// cucumber_click_screen(x, y): a left click at that logical screen point (a list row where a
// person aims, its text), as the platform's button events.
int HarnessClickScreen(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    UIPostLeftClick(x, y);
    return 0;
}

// cucumber_list_offset(name): how far the named list is scrolled (0 at its top, negative further
// down), nothing without such an item.
int HarnessListOffset(lua_State* L) {
    const CUIMenuItem* item = UILookupItem(luaL_checkstring(L, 1));
    if (item == nullptr) return 0;
    lua_pushinteger(L, item->m_nScrollOffset);
    return 1;
}

// cucumber_wheel(x, y, steps): the pointer moves to that logical screen point and the wheel turns
// by the steps (negative: toward the user, scrolling a list down), as the platform's events.
int HarnessWheel(lua_State* L) {
    int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const int steps = int(luaL_checkinteger(L, 3));
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->LogicalToWindow(x, y);
    const uint32_t window = display != nullptr && display->GetWindow() != nullptr ? SDL_GetWindowID(display->GetWindow()) : 0;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = window;
    event.wheel.y = steps;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
    return 0;
}

const luaL_Reg kActHarnessFunctions[] = {
    {"cucumber_act", HarnessAct},
    {"cucumber_stat", HarnessStat},
    {"cucumber_click_screen", HarnessClickScreen},
    {"cucumber_wheel", HarnessWheel},
    {"cucumber_list_offset", HarnessListOffset},
};

}  // namespace

// cucumber_member_level(slot): the party member's first class level, experience, hit points and
// maximum hit points; nothing without a member.
int HarnessMemberLevel(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr) return 0;
    lua_pushinteger(L, member->m_storedStats.m_nLevel1);
    lua_pushinteger(L, lua_Integer(member->m_storedStats.m_nXP));
    lua_pushinteger(L, member->GetStoredHitPoints());
    lua_pushinteger(L, member->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints));
    return 4;
}

const luaL_Reg kRecordLevelHarnessFunctions[] = {
    {"cucumber_member_level", HarnessMemberLevel},
};

// cucumber_traps(): the armed traps of the visible area, as a list of {projectile, x, y, height,
// triggers left}; then the game time and whether it runs.
int HarnessTraps(lua_State* L) {
    int n = 0;
    ForEachVisibleObject<CMissileArea>(L, [&](const CMissileArea* trap, int) {
        if (trap->IsArmedTrap()) PushObjectEntry(L, ++n, trap->m_proName, *trap, trap->m_nTriggersLeft);
    });
    const CVelGame* game = Game();
    lua_pushinteger(L, game != nullptr ? lua_Integer(game->m_worldTimer.m_gameTime) : -1);
    lua_pushboolean(L, game != nullptr && game->m_worldTimer.m_bActive != 0);
    return 3;
}

const luaL_Reg kTrapHarnessFunctions[] = {
    {"cucumber_traps", HarnessTraps},
};

// cucumber_voices(): the sounds the mixer's voices play, in order of start, joined by commas;
// nothing without a mixer.
int HarnessVoices(lua_State* L) {
    const CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
    if (mixer == nullptr) return 0;
    std::string names;
    for (const CSoundMixer::SVoiceRecord& voice : mixer->GetVoiceRecords()) names += (names.empty() ? "" : ",") + voice.m_name;
    lua_pushstring(L, names.c_str());
    return 1;
}

const luaL_Reg kVoiceHarnessFunctions[] = {
    {"cucumber_voices", HarnessVoices},
};

// cucumber_held_item(slot, item): for the first item of that name the party member in that portrait
// slot holds, its inventory slot, its flags word (bit 0 identified) and its stack amount; or nothing.
int HarnessHeldItem(lua_State* L) {
    const int slot = int(luaL_checkinteger(L, 1));
    const CResourceName name(luaL_checkstring(L, 2));
    CVelGame* game = Game();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    const int held = member != nullptr ? member->FindItemSlotByResRef(name, 0, false, false) : -1;
    const CItemInstance* item = held >= 0 ? member->GetItemInSlot(held) : nullptr;
    if (item == nullptr) return 0;
    lua_pushinteger(L, held);
    lua_pushinteger(L, lua_Integer(item->m_dwFlags));
    lua_pushinteger(L, item->GetUsageCount(0));
    return 3;
}

const luaL_Reg kHeldItemHarnessFunctions[] = {
    {"cucumber_held_item", HarnessHeldItem},
};

void RegisterTestHarnessFunctions(lua_State* L) {
    static bool watching = false;
    if (!watching) {
        SDL_AddEventWatch(CountInputRelease, nullptr);
        watching = true;
    }
    for (const luaL_Reg& f : kInputHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kWalkHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kSpeechHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kButtonHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kEffectHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kGoldItemHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kInventoryHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kActionBarHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kExpiryHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kOptionsHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kPortraitHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kConditionHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kTimedEffectHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kSoundSetHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kProjectileHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kMoraleHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kVisualEffectHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kProgressHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kJournalHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kSceneryHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kContingencyHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kStoreHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kRecordSheetHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kThiefHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kWanderHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kBookHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kStoryHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kClockHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kSceneHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kDeathHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kActHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kRecordLevelHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kTrapHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kVoiceHarnessFunctions) lua_register(L, f.name, f.func);
    for (const luaL_Reg& f : kHeldItemHarnessFunctions) lua_register(L, f.name, f.func);
}
