#pragma once

#include <span>

struct lua_State;
struct SBindFunction;

// Each registers one bound class into the module entered last: the class with its base, then its
// functions and variables in their fixed order. The package calls them in its own order.
void BindLuaConsoleClass(lua_State* L);
void BindLuaCheatsClass(lua_State* L);
void BindTimerWorldClass(lua_State* L);
void BindButtonArrayClass(lua_State* L);
void BindGameClass(lua_State* L);
void BindHollinClass(lua_State* L);
void BindVastelHollinClass(lua_State* L);
void BindWarpClass(lua_State* L);
void BindVastelEngineClass(lua_State* L);
void BindDuskmantleClass(lua_State* L);
void BindGameOptionsClass(lua_State* L);
void BindCursorClass(lua_State* L);
void BindSoundMixerClass(lua_State* L);
void BindProjectorClass(lua_State* L);
void BindCreateCharClass(lua_State* L);
void BindLoadScreenClass(lua_State* L);
void BindStartScreenClass(lua_State* L);
void BindWorldScreenClass(lua_State* L);
void BindSaveScreenClass(lua_State* L);
void BindWorldScreenClass(lua_State* L);
void BindChapterScreenClass(lua_State* L);
void BindMoviesScreenClass(lua_State* L);
void BindCreatePartyScreenClass(lua_State* L);
void BindInventoryScreenClass(lua_State* L);
void BindStoreScreenClass(lua_State* L);
void BindWizSpellScreenClass(lua_State* L);
void BindPriestSpellScreenClass(lua_State* L);
void BindMapScreenClass(lua_State* L);
void BindToolTipClass(lua_State* L);
void BindPlatformClass(lua_State* L);
void BindWorldMapScreenClass(lua_State* L);
void BindOptionsScreenClass(lua_State* L);
void BindWorldScreenClass(lua_State* L);
void BindCharacterScreenClass(lua_State* L);

// The global variables g_pVastelHollin and g_QRM.
void BindApplicationGlobal(lua_State* L);
void BindGameRulesGlobal(lua_State* L);

// The front-end screens' functions in their registration order, as the classes above register them.
std::span<const SBindFunction> CreateCharFunctions();
std::span<const SBindFunction> StartScreenFunctions();
std::span<const SBindFunction> LoadScreenFunctions();
std::span<const SBindFunction> SaveScreenFunctions();
std::span<const SBindFunction> ChapterScreenFunctions();
std::span<const SBindFunction> MoviesScreenFunctions();
std::span<const SBindFunction> CreatePartyScreenFunctions();
std::span<const SBindFunction> WorldScreenFunctions();
std::span<const SBindFunction> InventoryScreenFunctions();
std::span<const SBindFunction> StoreScreenFunctions();
std::span<const SBindFunction> WorldMapScreenFunctions();
std::span<const SBindFunction> MapScreenFunctions();
std::span<const SBindFunction> CharacterScreenFunctions();
