#include "ui/bindings/script_binding_runtime.h"

#include <cmath>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Registry keys: the addresses of these.
char kClasses;   // type name -> class table
char kNames;     // class table -> type name
char kGetters;   // class table or module -> {name -> reader}
char kSetters;   // class table or module -> {name -> writer or false (read-only)}
char kIdentity;  // engine address -> script value (weak values)
char kRootMeta;  // the metatable of class tables without a base

struct SBoundObject {
    void* m_pPointer;
};

void PushRegistryTable(lua_State* L, const char* key) { lua_rawgetp(L, LUA_REGISTRYINDEX, key); }

// The class table of a type name, or nil.
void PushClass(lua_State* L, const char* name) {
    PushRegistryTable(L, &kClasses);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
}

// The type name of a class table at index, or nullptr.
const char* ClassName(lua_State* L, int index) {
    index = lua_absindex(L, index);
    PushRegistryTable(L, &kNames);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const char* name = lua_tostring(L, -1);  // interned in the names table, which keeps it
    lua_pop(L, 2);
    return name;
}

// The class of a script object of ours at index pushed, or nothing and false.
bool PushObjectClass(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(SBoundObject)) return false;
    if (!lua_getmetatable(L, index)) return false;
    if (ClassName(L, -1) == nullptr) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Replaces the class table on top with its base, or pops it and answers false.
bool StepToBase(lua_State* L) {
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_remove(L, -2);
    if (ClassName(L, -1) == nullptr) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Whether the class table on top is the class of that name or derives from it; pops it.
bool ClassOnTopDerivesFrom(lua_State* L, const char* base) {
    PushClass(L, base);
    const int target = lua_gettop(L);
    lua_pushvalue(L, -2);
    bool found = false;
    do {
        if (lua_rawequal(L, -1, target)) {
            found = true;
            lua_pop(L, 1);
            break;
        }
    } while (StepToBase(L));
    lua_pop(L, 2);
    return found;
}

// Pushes the accessor of key in the kind's table for the class or module at index, or nil.
void PushAccessor(lua_State* L, const char* kind, int owner, int key) {
    PushRegistryTable(L, kind);
    lua_pushvalue(L, owner);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) return;
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// The class whose walk an index event on the value at index starts with, pushed; false for a
// value that is neither an object of ours nor a class table.
bool PushStartClass(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TTABLE) {
        if (ClassName(L, index) == nullptr) return false;
        lua_pushvalue(L, index);
        return true;
    }
    return PushObjectClass(L, index);
}

// __index of objects and class tables: functions and variable readers up the class chain.
int IndexEvent(lua_State* L) {
    if (!PushStartClass(L, 1)) return 0;
    do {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
        PushAccessor(L, &kGetters, lua_gettop(L), 2);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_call(L, 1, 1);
            return 1;
        }
        lua_pop(L, 1);
    } while (StepToBase(L));
    return 0;
}

[[noreturn]] void RaiseText(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    lua_error(L);
    __builtin_unreachable();
}

// With the writer of a name on top (nil, false for read-only, or a function): runs it with the
// table or object at 1 and the value at 3, or raises for a read-only variable. False when there
// is no writer (popped).
bool RunWriter(lua_State* L) {
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return true;
    }
    if (lua_isboolean(L, -1)) {
        lua_pushfstring(L, "variable '%s' is read-only", lua_tostring(L, 2));
        lua_error(L);
    }
    lua_pop(L, 1);
    return false;
}

// __newindex: variable writers up the class chain; a class table takes new fields (scripts may
// add functions to a class), an object takes none.
int NewIndexEvent(lua_State* L) {
    if (!PushStartClass(L, 1)) return 0;
    do {
        PushAccessor(L, &kSetters, lua_gettop(L), 2);
        if (RunWriter(L)) return 0;
    } while (StepToBase(L));
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    PushObjectClass(L, 1);
    const char* className = ClassName(L, -1);
    const char* key = luaL_tolstring(L, 2, nullptr);
    lua_pushfstring(L, "no variable '%s' in an object of %s", key, className);
    lua_error(L);
    return 0;
}

// The module's own events: its variables, else the plain fields.
int ModuleIndexEvent(lua_State* L) {
    PushAccessor(L, &kGetters, 1, 2);
    if (!lua_isfunction(L, -1)) return 0;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

int ModuleNewIndexEvent(lua_State* L) {
    PushAccessor(L, &kSetters, 1, 2);
    if (RunWriter(L)) return 0;
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

void SetEvents(lua_State* L, int table, BindFunction index, BindFunction newIndex) {
    table = lua_absindex(L, table);
    lua_pushcfunction(L, index);
    lua_setfield(L, table, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, table, "__newindex");
}

void NewRegistryTable(lua_State* L, const char* key, const char* mode) {
    lua_newtable(L);
    if (mode != nullptr) {
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

// The accessor table of the kind for the table at owner, made when missing; pushed.
void PushOwnAccessors(lua_State* L, const char* kind, int owner) {
    PushRegistryTable(L, kind);
    lua_pushvalue(L, owner);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, owner);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// Stores the reader and writer (nullptr: read-only) of a variable of the table entered last as
// closures over the name and, when extra is not 0, the value at that index.
void AddAccessors(lua_State* L, const char* name, BindFunction getter, BindFunction setter, int extra) {
    const int owner = lua_gettop(L) - (extra != 0 ? 1 : 0);
    if (extra != 0) extra = lua_absindex(L, extra);
    const int upvalues = extra != 0 ? 2 : 1;
    PushOwnAccessors(L, &kGetters, owner);
    lua_pushstring(L, name);
    if (extra != 0) lua_pushvalue(L, extra);
    lua_pushcclosure(L, getter, upvalues);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    PushOwnAccessors(L, &kSetters, owner);
    if (setter != nullptr) {
        lua_pushstring(L, name);
        if (extra != 0) lua_pushvalue(L, extra);
        lua_pushcclosure(L, setter, upvalues);
    } else {
        lua_pushboolean(L, 0);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// The name of a value's type for an error line: the class of our objects, else Lua's.
const char* TypeNameOf(lua_State* L, int index) {
    if (lua_gettop(L) < index) return "no value";
    if (PushObjectClass(L, index)) {
        const char* name = ClassName(L, -1);
        lua_pop(L, 1);
        return name;
    }
    if (lua_type(L, index) == LUA_TTABLE) {
        if (const char* name = ClassName(L, index)) return lua_pushfstring(L, "class table %s", name);
    }
    return luaL_typename(L, index);
}

}  // namespace

void BindOpenRuntime(lua_State* L) {
    PushRegistryTable(L, &kClasses);
    const bool open = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (open) return;
    NewRegistryTable(L, &kClasses, nullptr);
    NewRegistryTable(L, &kNames, nullptr);
    NewRegistryTable(L, &kGetters, nullptr);
    NewRegistryTable(L, &kSetters, nullptr);
    NewRegistryTable(L, &kIdentity, "v");
    lua_newtable(L);
    SetEvents(L, -1, IndexEvent, NewIndexEvent);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRootMeta);
}

void BindRegisterType(lua_State* L, const char* name) {
    PushClass(L, name);
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (known) return;
    lua_newtable(L);
    SetEvents(L, -1, IndexEvent, NewIndexEvent);
    PushRegistryTable(L, &kRootMeta);
    lua_setmetatable(L, -2);
    PushRegistryTable(L, &kClasses);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    PushRegistryTable(L, &kNames);
    lua_pushvalue(L, -2);
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void BindBeginModule(lua_State* L) {
    lua_pushglobaltable(L);
    if (!lua_getmetatable(L, -1)) lua_newtable(L);
    SetEvents(L, -1, ModuleIndexEvent, ModuleNewIndexEvent);
    lua_setmetatable(L, -2);
}

void BindEndModule(lua_State* L) { lua_pop(L, 1); }

void BindBeginClass(lua_State* L, const char* name, const char* base) {
    BindRegisterType(L, name);
    PushClass(L, name);
    if (base != nullptr) {
        BindRegisterType(L, base);
        PushClass(L, base);
        lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
}

void BindEndClass(lua_State* L) { lua_pop(L, 1); }

void BindAddFunction(lua_State* L, const char* name, BindFunction function) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_rawset(L, -3);
}

void BindAddVariable(lua_State* L, const char* name, BindFunction getter, BindFunction setter) {
    AddAccessors(L, name, getter, setter, 0);
}

void BindAddFunctions(lua_State* L, std::span<const SBindFunction> functions) {
    for (const SBindFunction& entry : functions) BindAddFunction(L, entry.m_szName, entry.m_pFunction);
}

void BindAddClass(lua_State* L, const char* name, const char* base, std::span<const SBindFunction> functions) {
    BindBeginClass(L, name, base);
    BindAddFunctions(L, functions);
    BindEndClass(L);
}

namespace {

int FixedVariable(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(2));
    return 1;
}

}  // namespace

void BindAddFixedVariable(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    AddAccessors(L, name, FixedVariable, nullptr, -1);
    lua_pop(L, 1);
}

void BindAddConstant(lua_State* L, const char* name, double value) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

bool BindIsObjectOf(lua_State* L, int index, const char* className) {
    if (!PushObjectClass(L, index)) return false;
    return ClassOnTopDerivesFrom(L, className);
}

bool BindIsClassTable(lua_State* L, int index, const char* className) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    PushClass(L, className);
    const bool same = lua_rawequal(L, index, -1);
    lua_pop(L, 1);
    return same;
}

bool BindDerivesFrom(lua_State* L, const char* derived, const char* base) {
    PushClass(L, derived);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return ClassOnTopDerivesFrom(L, base);
}

void* BindToPointer(lua_State* L, int index) {
    if (!PushObjectClass(L, index)) return nullptr;
    lua_pop(L, 1);
    return static_cast<SBoundObject*>(lua_touserdata(L, index))->m_pPointer;
}

int64_t BindNumberToInt64(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double; anything at or above it saturates.
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

int32_t BindNumberToInt32(double value) {
    const int64_t wide = BindNumberToInt64(value);
    if (wide > INT32_MAX) return INT32_MAX;
    if (wide < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(wide);
}

uint32_t BindNumberToUnsigned(double value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(BindNumberToInt64(value)));
}

void BindPushPointer(lua_State* L, void* pointer, const char* className) {
    if (pointer == nullptr) {
        lua_pushnil(L);
        return;
    }
    PushClass(L, className);
    const int wanted = lua_gettop(L);
    if (lua_isnil(L, wanted)) return;  // not a registered type: nil
    PushRegistryTable(L, &kIdentity);
    lua_rawgetp(L, -1, pointer);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        auto* block = static_cast<SBoundObject*>(lua_newuserdata(L, sizeof(SBoundObject)));
        block->m_pPointer = pointer;
        lua_pushvalue(L, wanted);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, pointer);
    } else {
        lua_getmetatable(L, -1);
        if (!ClassOnTopDerivesFrom(L, className)) {
            lua_pushvalue(L, wanted);
            lua_setmetatable(L, -2);
        }
    }
    lua_replace(L, wanted);
    lua_settop(L, wanted);
}

void BindRaise(lua_State* L, const char* message, const SBindFailure* failure) {
    if (failure != nullptr && message[0] == '#' && (message[1] == 'f' || message[1] == 'v')) {
        // The given type is named before anything is pushed: an absent argument stays absent.
        const int index = failure->m_nArgument > 0 ? failure->m_nArgument : 2;
        const char* given = TypeNameOf(L, index);
        if (message[1] == 'f')
            lua_pushfstring(L, "%s\n    argument %d: got %s, expected %s", message + 2, failure->m_nArgument, given,
                            failure->m_szExpected);
        else
            lua_pushfstring(L, "%s\n    value: got %s, expected %s", message + 2, given, failure->m_szExpected);
        lua_error(L);
    }
    RaiseText(L, message);
}

void* CBindCall::SelfPointer(const char* className) {
    const int index = m_nNext;
    if (!lua_isnil(m_L, index) && !BindIsObjectOf(m_L, index, className)) Fail(className);
    ++m_nNext;
    return BindToPointer(m_L, index);
}

void* CBindCall::ObjectPointer(const char* className) {
    const int index = m_nNext;
    if (!BindIsObjectOf(m_L, index, className)) Fail(className);
    ++m_nNext;
    return BindToPointer(m_L, index);
}

void CBindCall::ClassTable(const char* className) {
    if (!BindIsClassTable(m_L, m_nNext, className)) {
        lua_pushfstring(m_L, "class table %s", className);
        Fail(lua_tostring(m_L, -1));
    }
    ++m_nNext;
}

int32_t CBindCall::Integer() {
    if (!lua_isnumber(m_L, m_nNext)) Fail("number");
    return BindNumberToInt32(lua_tonumber(m_L, m_nNext++));
}

uint32_t CBindCall::Unsigned() {
    if (!lua_isnumber(m_L, m_nNext)) Fail("number");
    return BindNumberToUnsigned(lua_tonumber(m_L, m_nNext++));
}

double CBindCall::Number() {
    if (!lua_isnumber(m_L, m_nNext)) Fail("number");
    return lua_tonumber(m_L, m_nNext++);
}

const char* CBindCall::Text() {
    const int index = m_nNext;
    if (lua_gettop(m_L) >= index && lua_isnil(m_L, index)) {
        ++m_nNext;
        return "";
    }
    if (!lua_isstring(m_L, index)) Fail("string");
    ++m_nNext;
    return lua_tostring(m_L, index);
}

bool CBindCall::Boolean() {
    const int index = m_nNext;
    if (lua_gettop(m_L) < index) Fail("boolean");
    if (!lua_isnil(m_L, index) && !lua_isboolean(m_L, index)) Fail("boolean");
    ++m_nNext;
    return lua_toboolean(m_L, index) != 0;
}

bool CBindCall::OptionalBoolean(bool absent) {
    if (lua_gettop(m_L) < m_nNext) {
        ++m_nNext;
        return absent;
    }
    return Boolean();
}

int CBindCall::Value() {
    if (lua_gettop(m_L) < m_nNext) Fail("value");
    return m_nNext++;
}

void CBindCall::End() {
    if (lua_gettop(m_L) >= m_nNext) Fail("no value");
}

void CBindCall::RequireSelf(const void* self) const {
    if (self != nullptr) return;
    lua_pushfstring(m_L, "invalid 'self' in function '%s'", m_szName);
    lua_error(m_L);
}

void CBindCall::Fail(const char* expected) const {
    // Formatted into the frame, not onto the stack, so an absent argument stays absent.
    char message[160];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", m_szName);
    const SBindFailure failure{m_nNext, expected};
    BindRaise(m_L, message, &failure);
}

void* BindMemberSelf(lua_State* L) {
    void* self = BindToPointer(L, 1);
    if (self == nullptr) {
        lua_pushfstring(L, "invalid 'self' in accessing variable '%s'", lua_tostring(L, lua_upvalueindex(1)));
        lua_error(L);
    }
    return self;
}

int64_t BindMemberInteger(lua_State* L) {
    if (!lua_isnumber(L, 2)) {
        const SBindFailure failure{0, "number"};
        BindRaise(L, "#vinvalid type in variable assignment.", &failure);
    }
    return BindNumberToInt64(lua_tonumber(L, 2));
}

bool BindMemberBoolean(lua_State* L) {
    if (!lua_isnil(L, 2) && !lua_isboolean(L, 2)) {
        const SBindFailure failure{0, "boolean"};
        BindRaise(L, "#vinvalid type in variable assignment.", &failure);
    }
    return lua_toboolean(L, 2) != 0;
}

void BindPushInteger(lua_State* L, int64_t value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }

void BindPushBoolean(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }

void BindPushGlobal(lua_State* L, void* pointer) {
    BindPushPointer(L, pointer, lua_tostring(L, lua_upvalueindex(2)));
}

void* BindGlobalValue(lua_State* L) {
    const char* className = lua_tostring(L, lua_upvalueindex(2));
    if (!BindIsObjectOf(L, 2, className)) {
        const SBindFailure failure{0, className};
        BindRaise(L, "#vinvalid type in variable assignment.", &failure);
    }
    return BindToPointer(L, 2);
}

void BindAddGlobal(lua_State* L, const char* name, const char* className, BindFunction getter,
                   BindFunction setter) {
    lua_pushstring(L, className);
    AddAccessors(L, name, getter, setter, -1);
    lua_pop(L, 1);
}
