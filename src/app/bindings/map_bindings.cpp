// The area map screen as the script class CScreenMap: the class's one registration. Each method
// checks its arguments, runs one operation of the screen or reads its state, and pushes the result.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "screens/panels/screen_map.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Connects script calls on the map screen to CScreenMap members. Methods without arguments come
// from three macros that differ in what they push: a boolean, an integer or nothing. Methods with
// arguments are written out around CBindCall, which takes the object, then the arguments, then the
// end of the list before the member runs. The wrappers meet in kMapFunctions, which registration
// and MapScreenFunctions share.
constexpr const char* kMapClass = "CScreenMap";

CScreenMap* PlainMap(lua_State* L, const char* name) { return BindPlainSelf<CScreenMap>(L, kMapClass, name); }

// Name supplies the wrapper's suffix, the method name given to the object check and the member
// called. With MAP_ENTRY doing the same for the table, renaming a member here also renames the
// method that scripts see.
#define MAP_BOOLEAN(Name)                                   \
    int Map##Name(lua_State* L) {                           \
        lua_pushboolean(L, PlainMap(L, #Name)->Name() ? 1 : 0); \
        return 1;                                           \
    }
// The conversion to lua_Integer gives one Lua type whatever integral or enum type the member
// returns. GetMapName therefore reaches the script as an integer, not as text.
#define MAP_NUMBER(Name)                                    \
    int Map##Name(lua_State* L) {                           \
        lua_pushinteger(L, lua_Integer(PlainMap(L, #Name)->Name())); \
        return 1;                                           \
    }
#define MAP_ACTION(Name)                                    \
    int Map##Name(lua_State* L) {                           \
        PlainMap(L, #Name)->Name();                         \
        return 0;                                           \
    }

MAP_BOOLEAN(DisplayExploredMap)
MAP_ACTION(EnterNotePlacementMode)
MAP_ACTION(ExitNotePlacementMode)
MAP_NUMBER(GetColorChoice)
MAP_NUMBER(GetMapName)
MAP_BOOLEAN(InNotePlacementMode)

int MapIsNoteVisible(lua_State* L) {
    CBindCall call(L, "IsNoteVisible");
    CScreenMap* self = call.Self<CScreenMap>(kMapClass);
    // Separate locals fix the order of the two reads. Nested inside the member call, they would
    // have no guaranteed order and x could be swapped with y.
    const int32_t x = call.Integer();
    const int32_t y = call.Integer();
    call.End();
    // self is first dereferenced after this check, so keep the member call below it.
    call.RequireSelf(self);
    lua_pushboolean(L, self->IsNoteVisible(x, y) ? 1 : 0);
    return 1;
}

int MapOnColorChoice(lua_State* L) {
    CBindCall call(L, "OnColorChoice");
    CScreenMap* self = call.Self<CScreenMap>(kMapClass);
    const int32_t colour = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->OnColorChoice(colour);
    return 0;
}

int MapOnMapAddNote(lua_State* L) {
    CBindCall call(L, "OnMapAddNote");
    CScreenMap* self = call.Self<CScreenMap>(kMapClass);
    const int32_t x = call.Integer();
    const int32_t y = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->OnMapAddNote(x, y);
    return 0;
}

int MapOnUserNoteClick(lua_State* L) {
    CBindCall call(L, "OnUserNoteClick");
    CScreenMap* self = call.Self<CScreenMap>(kMapClass);
    const int32_t key = call.Integer();
    const int32_t x = call.Integer();
    const int32_t y = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->OnUserNoteClick(key, x, y);
    return 0;
}

MAP_ACTION(OnUserNoteDeleteButtonClick)
MAP_ACTION(OnUserNoteDoneButtonClick)
MAP_ACTION(ToggleDisplayExploredMap)

#define MAP_ENTRY(Name) {#Name, Map##Name}
constexpr SBindFunction kMapFunctions[] = {
    MAP_ENTRY(DisplayExploredMap),
    MAP_ENTRY(EnterNotePlacementMode),
    MAP_ENTRY(ExitNotePlacementMode),
    MAP_ENTRY(GetColorChoice),
    MAP_ENTRY(GetMapName),
    MAP_ENTRY(InNotePlacementMode),
    MAP_ENTRY(IsNoteVisible),
    MAP_ENTRY(OnColorChoice),
    MAP_ENTRY(OnMapAddNote),
    MAP_ENTRY(OnUserNoteClick),
    MAP_ENTRY(OnUserNoteDeleteButtonClick),
    MAP_ENTRY(OnUserNoteDoneButtonClick),
    MAP_ENTRY(ToggleDisplayExploredMap),
};
static_assert(std::size(kMapFunctions) == 13);

}  // namespace

void BindMapScreenClass(lua_State* L) { BindAddClass(L, kMapClass, "CVastelEngine", kMapFunctions); }
// The view owns nothing; it refers to a namespace-scope array and so stays valid for the whole
// run.
std::span<const SBindFunction> MapScreenFunctions() { return kMapFunctions; }
