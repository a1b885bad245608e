// The inventory screen as the script class CScreenInventory: the class's one registration.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "screens/panels/screen_inventory.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Lets scripts ask the inventory screen two yes-or-no questions. Both wrappers obtain the
// CScreenInventory object through BindPlainSelf, call the member of the same name and push its
// answer as a Lua boolean. BindInventoryScreenClass registers the wrapper table, and
// InventoryScreenFunctions exposes that same table.
constexpr const char* kInventoryClass = "CScreenInventory";

int InventoryIsMultiPlayerViewable(lua_State* L) {
    const bool viewable =
        BindPlainSelf<CScreenInventory>(L, kInventoryClass, "IsMultiPlayerViewable")->IsMultiPlayerViewable();
    lua_pushboolean(L, viewable ? 1 : 0);
    return 1;
}

int InventoryIsSpriteOrderable(lua_State* L) {
    const bool orderable = BindPlainSelf<CScreenInventory>(L, kInventoryClass, "IsSpriteOrderable")->IsSpriteOrderable();
    lua_pushboolean(L, orderable ? 1 : 0);
    return 1;
}

constexpr SBindFunction kInventoryFunctions[] = {
    {"IsMultiPlayerViewable", InventoryIsMultiPlayerViewable},
    {"IsSpriteOrderable", InventoryIsSpriteOrderable},
};
// Pins the table size, so adding or dropping an entry fails to compile until this count is changed
// too.
static_assert(std::size(kInventoryFunctions) == 2);

}  // namespace

void BindInventoryScreenClass(lua_State* L) { BindAddClass(L, kInventoryClass, "CVastelEngine", kInventoryFunctions); }
std::span<const SBindFunction> InventoryScreenFunctions() { return kInventoryFunctions; }
