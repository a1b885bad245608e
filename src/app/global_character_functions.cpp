// The global script functions of the party's characters: the portraits' clicks and tooltips, the
// character table, the appearance colours, the world message box and the view.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "screens/base/vastel_engine.h"
#include "screens/panels/screen_character.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_input_state.h"
#include "ui/script_calls/script_arguments.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"

namespace {

// Lua scripts reach the party, the world view and the character record through the small C
// functions here, which a table binds to global names at registration. Each call reads its
// arguments from the Lua stack, looks up the game or screen again through g_pVastelHollin, and
// quietly does nothing or pushes a default when one is missing. Clicks are passed to the active
// screen, whose resulting selection is then published back to the scripts. The functions keep no
// state of their own; the shared state is the application object, the drag handler pointer and the
// Lua globals.
CVelGame* PartyGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// Null when there is no application, no active engine, or an active engine that is not a
// CVastelEngine, so callers have to test the result even while the program is running.
CVastelEngine* ActiveScreen() {
    return g_pVastelHollin != nullptr ? dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()) : nullptr;
}

// The scripts' `id` and character table follow the character.
void PublishCharacter(CGameSprite& character) {
    UISetScriptInt("id", character.m_id);
    character.BuildCharacterTable();
}

// Without a game the script still receives the number 0, so a loop up to this count simply runs no
// times.
int PartyGetNumCharacters(lua_State* L) {
    const CVelGame* game = PartyGame();
    lua_pushinteger(L, game != nullptr ? game->GetPartyCount() : 0);
    return 1;
}

// The member's portrait tooltip; nothing for a slot without a member.
int PartyGetPortraitTooltip(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const CVelGame* game = PartyGame();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetPartyId(slot)) : nullptr;
    // Returning 0 means no results were pushed, so the script sees nil rather than an empty
    // string.
    if (member == nullptr) return 0;
    lua_pushstring(L, member->GetPortraitTooltip().c_str());
    return 1;
}

// The active screen's portrait click, then the character it selected published and the table's
// view refreshed. Nothing while an item is dragged: the release over a portrait hands it over.
void PortraitLeftClick(int32_t slot) {
    CVastelEngine* active = ActiveScreen();
    const CVelGame* game = PartyGame();
    if (active == nullptr || game == nullptr) return;
    // The click has to come first: the member published below is looked up from the selection the
    // screen holds afterwards, which need not be the slot that was clicked if the screen turned
    // the click down.
    active->OnPortraitLClick(slot);
    // The screens keep their selection as a portrait place.
    CGameSprite* member = FindCreatureById(game->GetCharacterListId(active->GetSelectedCharacter()));
    if (member == nullptr) return;
    PublishCharacter(*member);
    // The nil test is needed because calling an undefined Lua global raises an error, and a menu
    // may be running without updateAttrTable.
    UIRunScriptText("if updateAttrTable ~= nil then updateAttrTable() end");
}

int PartyOnPortraitLClick(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    if (g_pfnUiDrag == nullptr) PortraitLeftClick(slot);
    return 0;
}

// On the world screen a double click centres the view on the member; on any other screen it acts
// as one more single click, publishing included.
int PartyOnPortraitDblClick(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    if (g_pfnUiDrag != nullptr || g_pVastelHollin == nullptr) return 0;
    CVelGame* game = PartyGame();
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    if (game != nullptr && world != nullptr && g_pVastelHollin->GetActiveEngine() == world)
        game->CenterViewOnPortrait(slot);
    else
        PortraitLeftClick(slot);
    return 0;
}

// The world screen opens the member's inventory; another screen (not the store) goes back to the
// world with the member selected and in view.
int PartyOnPortraitRClick(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = PartyGame();
    if (g_pfnUiDrag != nullptr || app == nullptr || game == nullptr) return 0;
    CWarp* active = app->GetActiveEngine();
    CScreenWorld* world = app->GetEngineWorld();
    // The store is refused before anything is changed, so a right click there neither moves the
    // selection nor leaves the screen.
    if (active == nullptr || world == nullptr || active == app->GetEngineStore()) return 0;
    // With a party of four, slots 0 to 3 pass, while -1 and 4 are ignored.
    if (slot < 0 || slot >= game->GetPartyCount()) return 0;
    if (active == world) {
        CScreenInventory* inventory = app->GetEngineInventory();
        if (inventory == nullptr) return 0;
        // The member is chosen before the switch, so the inventory already has its selection when
        // it becomes active; the refresh follows once it has been selected as the engine.
        inventory->OnPortraitLClick(slot);
        world->SelectEngine(inventory);
        inventory->Refresh();
        return 0;
    }
    // The world first takes over the leaving screen's selection, and only then is the clicked
    // member selected, so the click has the last word. An engine that is not a CVastelEngine has
    // no selection to hand over and skips this step.
    if (CVastelEngine* screen = dynamic_cast<CVastelEngine*>(active)) world->SetSelectedCharacter(screen->GetSelectedCharacter());
    game->SelectPortraitCharacter(slot);
    game->CenterViewOnPortrait(slot);
    active->SelectEngine(world);
    return 0;
}

int PartyUpdateLuaStats(lua_State*) {
    CVelGame* game = PartyGame();
    if (CGameSprite* character = game != nullptr ? game->GetShownCharacter() : nullptr) PublishCharacter(*character);
    return 0;
}

int PartyIsPlayerMoving(lua_State* L) {
    CVelGame* game = PartyGame();
    const CGameSprite* character = game != nullptr ? game->GetShownCharacter() : nullptr;
    // Negative coordinates stand for no destination. Starting from -1, -1 makes the answer false
    // if nothing fills the point in; a destination of 300, 0 counts as moving, since zero is a
    // valid coordinate.
    CPosition destination{-1, -1};
    if (character != nullptr) character->GetDestination(destination);
    lua_pushboolean(L, character != nullptr && destination.x >= 0 && destination.y >= 0);
    return 1;
}

// The picker index of the kind for the character being made (on character generation) or the
// selected one.
template <int Kind>
int SetAppearanceColorOfShown(lua_State* L) {
    const int32_t index = ScriptArgInt(L, 1);
    CVelGame* game = PartyGame();
    if (CGameSprite* character = game != nullptr ? game->GetShownCharacter() : nullptr)
        character->SetAppearanceColor(Kind, index);
    return 0;
}

int PartyDisplayString(lua_State* L) {
    const char* text = ScriptArgText(L, ScriptArgFromTop(L, 1, 1));
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr && text != nullptr) world->DisplayText(CTextString(), CTextString(text), -1);
    return 0;
}

// The visible area's view centred on the named object, the fine scroll reset.
int PartyLookAtObjectInWorld(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    CGameArea* area = nullptr;
    CPosition point;
    const CVelGame* game = PartyGame();
    // An object that is not found leaves the view where it was; past this line the area has been
    // filled in and can be dereferenced.
    if (game == nullptr || !game->FindVisibleObjectPoint(name, area, point)) return 0;
    CVelmora& view = area->m_cViewport;
    // A zoom of zero or less is treated as 1, which keeps the divisions below defined.
    const float zoom = view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f;
    view.SetViewPosition(int32_t(float(point.x - int32_t(g_nLogicalWidth) / 2) / zoom),
                         int32_t(float(point.y - int32_t(g_nLogicalHeight) / 2) / zoom), true);
    return 0;
}

int PartyCloseEngine(lua_State*) {
    CWarp* active = g_pVastelHollin != nullptr ? g_pVastelHollin->GetActiveEngine() : nullptr;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (active != nullptr && world != nullptr) active->SelectEngine(world);
    return 0;
}

// ---- the character record ----

CScreenCharacter* RecordScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr; }

// The record shown for the member of the party slot, its level-up begun.
int RecordActivate(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const CVelGame* game = PartyGame();
    CScreenCharacter* record = RecordScreen();
    CWarp* active = g_pVastelHollin != nullptr ? g_pVastelHollin->GetActiveEngine() : nullptr;
    // Everything is checked before the switch, so a slot without a member leaves the current
    // screen in place. With no active engine the record is asked to select itself.
    if (game == nullptr || record == nullptr || FindCreatureById(game->GetCharacterIdBySlot(slot)) == nullptr) return 0;
    (active != nullptr ? active : record)->SelectEngine(record);
    // The member has to be selected before the level-up button is pressed, because that call takes
    // no slot and works on the record's own state.
    record->OnPortraitLClick(slot);
    record->OnLevelUpButtonClick();
    return 0;
}

// Takes no slot, unlike RecordActivate: it presses the button on the record as it stands, without
// switching screens or changing the member.
int RecordLevelUp(lua_State*) {
    if (CScreenCharacter* record = RecordScreen()) record->OnLevelUpButtonClick();
    return 0;
}

// 0 or 1; nothing at all for a slot without a member.
int RecordCanLevelUp(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const CVelGame* game = PartyGame();
    const CScreenCharacter* record = RecordScreen();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(slot)) : nullptr;
    if (member == nullptr || record == nullptr) return 0;
    // Pushed as a number, not a boolean. Lua treats 0 as true, so a script must compare the result
    // with 1 instead of testing it directly.
    lua_pushinteger(L, record->CanLevelUp(*member) ? 1 : 0);
    return 1;
}

// A Lua C function receives only the state, so the record method is fixed as a template argument
// and each one gets its own plain function. The index goes through unchecked, which leaves its
// range to the chosen method.
template <void (CScreenCharacter::*Select)(int32_t)>
int RecordSelect(lua_State* L) {
    const int32_t index = ScriptArgInt(L, 1);
    if (CScreenCharacter* record = RecordScreen()) (record->*Select)(index);
    return 0;
}

int RecordUpdateExportPanel(lua_State*) {
    CScreenCharacter* record = RecordScreen();
    // The selected member is tested first, so the export selection is left alone while the record
    // has nobody to show.
    if (record != nullptr && record->GetSelectedMember() != nullptr) record->SetExportCharacter(-1);
    return 0;
}

// The names on the left are what scripts call, so changing one breaks the menus that use it. The
// numbers given to SetAppearanceColorOfShown are the colour kinds passed on to the character;
// hair, for example, calls SetAppearanceColor(6, index).
const luaL_Reg kCharacterFunctions[] = {
    {"Velmora_GetNumCharacters", PartyGetNumCharacters},
    {"Velmora_GetPortraitTooltip", PartyGetPortraitTooltip},
    {"Velmora_OnPortraitLClick", PartyOnPortraitLClick},
    {"Velmora_OnPortraitDblClick", PartyOnPortraitDblClick},
    {"Velmora_OnPortraitRClick", PartyOnPortraitRClick},
    {"Velmora_UpdateLuaStats", PartyUpdateLuaStats},
    {"Velmora_IsPlayerMoving", PartyIsPlayerMoving},
    {"Velmora_SetHairColor", SetAppearanceColorOfShown<6>},
    {"Velmora_SetSkinColor", SetAppearanceColorOfShown<3>},
    {"Velmora_SetMajorColor", SetAppearanceColorOfShown<2>},
    {"Velmora_SetMinorColor", SetAppearanceColorOfShown<1>},
    {"Velmora_DisplayString", PartyDisplayString},
    {"Velmora_LookAtObjectInWorld", PartyLookAtObjectInWorld},
    {"Velmora_CloseEngine", PartyCloseEngine},
    {"Velmora_ActivateRecord", RecordActivate},
    {"Velmora_LevelUp", RecordLevelUp},
    {"Velmora_CanLevelUp", RecordCanLevelUp},
    {"Velmora_OnCharacterItemSelect", RecordSelect<&CScreenCharacter::SetExportCharacter>},
    {"Velmora_UpdateCharacterRecordExportPanel", RecordUpdateExportPanel},
    {"Velmora_OnScriptItemSelect", RecordSelect<&CScreenCharacter::OnScriptItemSelect>},
    {"Velmora_OnSoundItemSelect", RecordSelect<&CScreenCharacter::OnSoundItemSelect>},
};

}  // namespace

// Each entry becomes a Lua global, replacing any earlier value of that name, so this must run
// before a script calls one of them. The table has no null entry at its end, which suits this loop
// but not library calls such as luaL_setfuncs that look for one.
void RegisterGlobalCharacterFunctions(lua_State* L) {
    for (const luaL_Reg& f : kCharacterFunctions) lua_register(L, f.name, f.func);
}
