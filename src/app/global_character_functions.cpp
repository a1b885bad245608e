// The global script functions that change a character: the appearance colours.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "ui/script_calls/script_arguments.h"

namespace {

// The picker index of the kind for the character being made (on character generation) or the
// selected one.
template <int Kind>
int SetAppearanceColorOfShown(lua_State* L) {
    const int32_t index = ScriptArgInt(L, 1);
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (CGameSprite* character = game != nullptr ? game->GetShownCharacter() : nullptr)
        character->SetAppearanceColor(Kind, index);
    return 0;
}

const luaL_Reg kCharacterFunctions[] = {
    {"Velmora_SetHairColor", SetAppearanceColorOfShown<6>},
    {"Velmora_SetSkinColor", SetAppearanceColorOfShown<3>},
    {"Velmora_SetMajorColor", SetAppearanceColorOfShown<2>},
    {"Velmora_SetMinorColor", SetAppearanceColorOfShown<1>},
};

}  // namespace

void RegisterGlobalCharacterFunctions(lua_State* L) {
    for (const luaL_Reg& f : kCharacterFunctions) lua_register(L, f.name, f.func);
}
