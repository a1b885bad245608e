// The load and save screens as the script classes CScreenLoad and CScreenSave.
#include <SDL_log.h>

#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/types/text_string.h"
#include "screens/front_end/screen_load.h"
#include "screens/panels/screen_save.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Gives scripts two separate classes, one for loading games and one for saving them, each with its
// own wrapper table and registration function. Wrappers check the object and arguments first, then
// build any CTextString the screen needs, then call the member. LoadGame is the one method here
// that pushes a result itself; the DeleteGame wrappers leave their result count to
// BindIntegerMethod.
constexpr const char* kLoadClass = "CScreenLoad";
constexpr const char* kSaveClass = "CScreenSave";

// The kind arrives as a DWORD object whose 32 bits pass unchanged. nil passes the argument test
// but holds no kind: nothing starts.
int LoadStartLoad(lua_State* L) {
    CBindCall call(L, "StartLoad");
    CScreenLoad* self = call.Self<CScreenLoad>(kLoadClass);
    const uint32_t* kind = call.NullableObject<uint32_t>("DWORD");
    call.End();
    call.RequireSelf(self);
    // Tested after End and RequireSelf, so a nil kind does not bypass the checks on the object and
    // the argument list.
    if (kind == nullptr) {
        SDL_Log("CScreenLoad.StartLoad: no kind given (nil): nothing started");
        return 0;
    }
    // The bits are reinterpreted as a signed int: 5 stays 5, while 0xFFFFFFFF becomes -1.
    self->StartLoad(int(*kind));
    return 0;
}
int LoadDeleteGame(lua_State* L) {
    return BindIntegerMethod<CScreenLoad, &CScreenLoad::DeleteGame>(L, kLoadClass, "DeleteGame");
}

int LoadLoadGame(lua_State* L) {
    CBindCall call(L, "LoadGame");
    CScreenLoad* self = call.Self<CScreenLoad>(kLoadClass);
    const char* name = call.Text();
    call.End();
    call.RequireSelf(self);
    // Declared outside the block because the answer must outlive text, which is destroyed before
    // the boolean is pushed.
    bool loaded = false;
    {
        // Built only after the checks. A failed check leaves by Lua's error jump, which would skip
        // the destructor of an object already made.
        const CTextString text(name);
        loaded = self->LoadGame(text);
    }
    lua_pushboolean(L, loaded ? 1 : 0);
    return 1;
}

int LoadOnMainCancelButtonClick(lua_State* L) {
    BindPlainSelf<CScreenLoad>(L, kLoadClass, "OnMainCancelButtonClick")->OnMainCancelButtonClick();
    return 0;
}

int SaveDeleteGame(lua_State* L) {
    return BindIntegerMethod<CScreenSave, &CScreenSave::DeleteGame>(L, kSaveClass, "DeleteGame");
}

int SaveSaveGame(lua_State* L) {
    CBindCall call(L, "SaveGame");
    CScreenSave* self = call.Self<CScreenSave>(kSaveClass);
    // The script passes the slot first and the name second; these reads must stay in that order.
    const int32_t slot = call.Integer();
    const char* name = call.Text();
    call.End();
    call.RequireSelf(self);
    {
        // As in LoadLoadGame, the text is made after the last check and its block ends before
        // control goes back to Lua.
        const CTextString text(name);
        self->SaveGame(slot, text);
    }
    return 0;
}

int SaveOnMainCancelButtonClick(lua_State* L) {
    BindPlainSelf<CScreenSave>(L, kSaveClass, "OnMainCancelButtonClick")->OnMainCancelButtonClick();
    return 0;
}

int SaveRefreshGameSlots(lua_State* L) {
    BindPlainSelf<CScreenSave>(L, kSaveClass, "RefreshGameSlots")->RefreshGameSlots();
    return 0;
}

int SaveSetDefaultSaveName(lua_State* L) {
    BindPlainSelf<CScreenSave>(L, kSaveClass, "SetDefaultSaveName")->SetDefaultSaveName();
    return 0;
}

constexpr SBindFunction kLoadFunctions[] = {
    {"StartLoad", LoadStartLoad},
    {"LoadGame", LoadLoadGame},
    {"DeleteGame", LoadDeleteGame},
    {"OnMainCancelButtonClick", LoadOnMainCancelButtonClick},
};
static_assert(std::size(kLoadFunctions) == 4);

// DeleteGame, OnMainCancelButtonClick and SaveGame or LoadGame are looked up per class, so the two
// tables can share script names while pointing to different wrappers.
constexpr SBindFunction kSaveFunctions[] = {
    {"DeleteGame", SaveDeleteGame},
    {"SaveGame", SaveSaveGame},
    {"OnMainCancelButtonClick", SaveOnMainCancelButtonClick},
    {"RefreshGameSlots", SaveRefreshGameSlots},
    {"SetDefaultSaveName", SaveSetDefaultSaveName},
};
static_assert(std::size(kSaveFunctions) == 5);

}  // namespace

void BindLoadScreenClass(lua_State* L) { BindAddClass(L, kLoadClass, "CVastelEngine", kLoadFunctions); }
void BindSaveScreenClass(lua_State* L) { BindAddClass(L, kSaveClass, "CVastelEngine", kSaveFunctions); }
std::span<const SBindFunction> LoadScreenFunctions() { return kLoadFunctions; }
std::span<const SBindFunction> SaveScreenFunctions() { return kSaveFunctions; }
