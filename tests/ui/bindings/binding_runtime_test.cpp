// The binding runtime on classes of the test's own: identity and retyping, the class chain, the
// argument tests and conversions, member variables and global variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "ui/bindings/script_binding_runtime.h"

namespace {

// Binds a few plain structs to Lua and checks, from scripts and from C++, how the runtime treats
// them. The fixture opens a fresh state for each test, declares classes, functions, variables, a
// global and a constant inside one module, then publishes its own objects as Lua globals. The
// bound functions take their arguments through CBindCall in stack order, close the list with End
// and demand the object last, so a bad argument is reported before a missing object. Scripts
// assert inside Lua, Run turns a failed assert into a test failure, and C++ then reads the same
// fields.
struct STestBase {
    int m_nTag = 0;
};
// Adds no members, so the object and its base part share one address. The identity test needs this
// when it pushes m_derived under the base class and expects the same Lua value back.
struct STestDerived : STestBase {};
struct STestOther {};

// The starting values differ from field to field, so a getter bound to the wrong field gives a
// visibly wrong number. m_bFlag is a 32-bit integer here but a boolean to scripts, through
// BindBoolean.
struct STestMembers {
    int32_t m_n32 = 5;
    int16_t m_n16 = 6;
    uint16_t m_u16 = 7;
    int32_t m_bFlag = 0;
};

// BindGlobal takes the address of this pointer as a template argument, so it has to be a variable
// of static storage and cannot live in the fixture.
STestMembers* g_pTestMembers = nullptr;

int BaseTag(lua_State* L) {
    CBindCall call(L, "Tag");
    STestBase* self = call.Self<STestBase>("STestBase");
    call.End();
    // Self lets nil through as a null pointer, and this call raises the "invalid 'self'" error for
    // it. The member access below must stay after it.
    call.RequireSelf(self);
    lua_pushnumber(L, self->m_nTag);
    return 1;
}

// Reads no arguments and makes no checks, so its answer shows just that the name was found in the
// derived class.
int DerivedOnly(lua_State* L) {
    lua_pushstring(L, "derived");
    return 1;
}

// Echoes every kind of argument as the binding receives it.
int Echo(lua_State* L) {
    CBindCall call(L, "Echo");
    STestBase* self = call.Self<STestBase>("STestBase");
    const int32_t integer = call.Integer();
    const uint32_t unsigned32 = call.Unsigned();
    const double number = call.Number();
    const char* text = call.Text();
    // A flag that is absent gives the default, false. A number or a string in its place is an
    // argument error, not a truth value.
    const bool flag = call.OptionalBoolean(false);
    // Closes the argument list: a value beyond the flag is refused, even a nil, which still counts
    // as an argument.
    call.End();
    call.RequireSelf(self);
    lua_pushnumber(L, integer);
    lua_pushnumber(L, unsigned32);
    lua_pushnumber(L, number);
    lua_pushstring(L, text);
    lua_pushboolean(L, flag);
    return 5;
}

// Takes an object argument other than the object itself.
int Pair(lua_State* L) {
    CBindCall call(L, "Pair");
    STestBase* self = call.Self<STestBase>("STestBase");
    // Unlike Self, Object refuses nil, so other is a real object by the time the tags are added:
    // base 3 and derived 4 give 7.
    STestBase* other = call.Object<STestBase>("STestBase");
    call.End();
    call.RequireSelf(self);
    lua_pushnumber(L, self->m_nTag + other->m_nTag);
    return 1;
}

int Make(lua_State* L) {
    CBindCall call(L, "Make");
    call.ClassTable("STestBase");
    call.End();
    // Static because Lua receives its address and uses it after the call has returned. Each call
    // hands out the same object, whose tag stays 0.
    static STestBase made;
    BindPushObject(L, &made, "STestBase");
    return 1;
}

class BindingRuntime : public testing::Test {
protected:
    // The order matters: open the runtime, register the type names, declare the classes within the
    // module, then point the C++ global at its object and push the instances.
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        BindOpenRuntime(L);
        BindOpenRuntime(L);  // a second opening finds it open
        for (const char* name : {"STestBase", "STestDerived", "STestOther", "STestMembers"}) BindRegisterType(L, name);
        BindBeginModule(L);
        BindBeginClass(L, "STestBase", nullptr);
        BindAddFunction(L, "Tag", BaseTag);
        BindAddFunction(L, "Echo", Echo);
        BindAddFunction(L, "Pair", Pair);
        BindAddFunction(L, "Make", Make);
        // A read-only number that belongs to the class: it reads the same on the class table, on
        // an object and on a derived object, and assignment raises an error.
        BindAddFixedVariable(L, "FIXED", 27000);
        BindEndClass(L);
        // The third argument names the base class, which gives STestDerived the functions Tag,
        // Echo, Pair and Make. The base has been declared and closed before this.
        BindBeginClass(L, "STestDerived", "STestBase");
        BindAddFunction(L, "DerivedOnly", DerivedOnly);
        BindEndClass(L);
        BindBeginClass(L, "STestOther", nullptr);
        BindEndClass(L);
        BindBeginClass(L, "STestMembers", nullptr);
        BindAddVariable(L, "m_n32", BindInteger<&STestMembers::m_n32>::Get, BindInteger<&STestMembers::m_n32>::Set);
        // The member pointer carries the field's type, so the setter stores with that width: 70000
        // written to a 16-bit field reads back as 4464.
        BindAddVariable(L, "m_n16", BindInteger<&STestMembers::m_n16>::Get, BindInteger<&STestMembers::m_n16>::Set);
        BindAddVariable(L, "m_u16", BindInteger<&STestMembers::m_u16>::Get, BindInteger<&STestMembers::m_u16>::Set);
        BindAddVariable(L, "m_bFlag", BindBoolean<&STestMembers::m_bFlag>::Get,
                        BindBoolean<&STestMembers::m_bFlag>::Set);
        BindEndClass(L);
        // Scripts use g_pTestMembers like a plain global, but reads and writes go through these
        // two functions to the C++ pointer.
        BindAddGlobal(L, "g_pTestMembers", "STestMembers", BindGlobal<STestMembers, &g_pTestMembers>::Get,
                      BindGlobal<STestMembers, &g_pTestMembers>::Set);
        BindAddConstant(L, "TEST_CONSTANT", 6);
        BindEndModule(L);
        // The begin and end calls must balance; a table left on the stack here would upset the
        // stack checks made later in the tests.
        EXPECT_EQ(lua_gettop(L), 0);
        m_base.m_nTag = 3;
        m_derived.m_nTag = 4;
        g_pTestMembers = &m_members;
        Push("base", &m_base, "STestBase");
        Push("derived", &m_derived, "STestDerived");
        Push("members", &m_members, "STestMembers");
        // A helper the cases use: the error message of a failing call, or "ok".
        Run("function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return e end");
    }
    void TearDown() override {
        // The pointer leads into this fixture object, which is destroyed after TearDown, so it
        // must not carry over to the next test.
        g_pTestMembers = nullptr;
        lua_close(L);
    }

    // The assignment pops the pushed value, so the Lua stack is as deep after the call as before.
    void Push(const char* global, void* object, const char* className) {
        BindPushPointer(L, object, className);
        lua_setglobal(L, global);
    }
    void Run(const std::string& text) {
        // On failure the message lies on top of the stack. It is reported without stopping the
        // test and then popped, so later stack checks still hold.
        if (luaL_dostring(L, text.c_str()) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1) << "\nin: " << text;
            lua_pop(L, 1);
        }
    }

    lua_State* L = nullptr;
    STestBase m_base;
    STestDerived m_derived;
    STestMembers m_members;
};

TEST_F(BindingRuntime, OneValuePerObjectKeepsTheDerivedClassAndTakesAnUnrelatedOne) {
    Run("assert(TEST_CONSTANT == 6)");
    Run("assert(base:Tag() == 3 and derived:Tag() == 4 and derived:DerivedOnly() == 'derived')");
    // The inherited function is the same value in both class tables, while a function of the
    // derived class stays invisible from the base.
    Run("assert(STestDerived.Tag == STestBase.Tag and STestDerived.DerivedOnly ~= nil and base.DerivedOnly == nil)");
    // Class tables take new functions, which objects of derived classes answer too.
    Run("function STestBase:Twice() return 2 * self:Tag() end assert(derived:Twice() == 8)");
    // Returned under its base, the derived object keeps its class.
    BindPushObject(L, static_cast<STestBase*>(&m_derived), "STestBase");
    lua_setglobal(L, "again");
    Run("assert(again == derived and again:DerivedOnly() == 'derived')");
    // Under an unrelated class it takes that class.
    BindPushObject(L, reinterpret_cast<STestOther*>(&m_derived), "STestOther");
    lua_setglobal(L, "other");
    // One address has one Lua value, so the push under STestOther also changed the class of the
    // value that the global derived already held. STestOther has no base, hence no Tag.
    Run("assert(other == derived and derived.Tag == nil)");
    BindPushObject(L, static_cast<STestBase*>(nullptr), "STestBase");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // Classes have no collector; objects take no fields.
    Run("assert(getmetatable(base).__gc == nil)");
    Run("assert(fails(function() base.nothing = 1 end):find('nothing'))");
}

TEST_F(BindingRuntime, ArgumentTestsAndConversions) {
    // Integer cuts toward zero and limits large values: -2.9 gives -2 and 1e300 gives 2147483647.
    // Unsigned wraps instead: -1 gives 4294967295 and 4294967296 + 5 gives 5. NaN becomes 0 in
    // both. An absent flag is left out of the unpacked range, because a trailing nil would be
    // passed as an argument.
    Run(R"(
local cases = {
  -- integer, unsigned, number, text, flag (absent when nil in the last place)
  {{2.9, -1, '7', 'a'}, {2, 4294967295, 7, 'a', false}},
  {{-2.9, 4294967296 + 5, 1.5, 12, true}, {-2, 5, 1.5, '12', true}},
  {{'3', 0/0, -0.5, nil, nil}, {3, 0, -0.5, '', false}},
  {{1e300, -1e300, 0, 'x', false}, {2147483647, 0, 0, 'x', false}},
  {{0/0, 1e300, 0, 'x'}, {0, 4294967295, 0, 'x', false}},
}
for i, case in ipairs(cases) do
  local a = case[1]
  local n = a[5] == nil and 4 or 5
  local r = {base:Echo(table.unpack(a, 1, n))}
  for k = 1, 5 do assert(r[k] == case[2][k], 'case ' .. i .. ' value ' .. k .. ': ' .. tostring(r[k])) end
end
)");
    // Argument numbers count the object as 1, so the first value after it is argument 2. Each
    // check wants the heading at the start of the message and the detail somewhere in it, compared
    // as plain text.
    Run(R"(
local function expect(message, first, line)
  assert(message:sub(1, #first) == first, message)
  assert(message:find(line, 1, true), message)
end
expect(fails(base.Echo, base, 'x', 1, 1, ''), "error in function 'Echo'.", "argument 2: got string, expected number")
expect(fails(base.Echo, base, 1, 1, 1, {}), "error in function 'Echo'.", "argument 5: got table, expected string")
expect(fails(base.Echo, base, 1, 1, 1, '', 0), "error in function 'Echo'.", "argument 6: got number, expected boolean")
expect(fails(base.Echo, base, 1, 1, 1, '', 'yes'), "error in function 'Echo'.", "argument 6: got string")
expect(fails(base.Echo, base, 1, 1, 1, '', true, nil), "error in function 'Echo'.", "argument 7: got nil, expected no value")
expect(fails(base.Echo, base, 1, 1, 1), "error in function 'Echo'.", "argument 5: got no value")
-- The object: a dot call fails on argument 1; nil there passes the test and is no object.
expect(fails(base.Tag), "error in function 'Tag'.", "argument 1: got no value, expected STestBase")
expect(fails(base.Tag, members), "error in function 'Tag'.", "argument 1: got STestMembers, expected STestBase")
assert(fails(STestBase.Tag, nil) == "invalid 'self' in function 'Tag'")
-- The argument test comes first: a bad argument with no object is an argument error.
expect(fails(base.Echo, nil, 'x'), "error in function 'Echo'.", "argument 2")
-- An object argument other than the object itself refuses nil and other classes.
assert(base:Pair(derived) == 7)
expect(fails(base.Pair, base, nil), "error in function 'Pair'.", "argument 2: got nil, expected STestBase")
expect(fails(base.Pair, base, members), "error in function 'Pair'.", "argument 2: got STestMembers")
-- A static function wants the class table, not an object.
assert(STestBase:Make():Tag() == 0)
expect(fails(base.Make, base), "error in function 'Make'.", "argument 1: got STestBase, expected class table STestBase")
expect(fails(STestBase.Make, STestDerived), "error in function 'Make'.", "got class table STestDerived")
)");
}

TEST_F(BindingRuntime, MemberVariablesKeepTheirWidthsAndRefuseWhatTheyCannotHold) {
    // Out-of-range numbers wrap to the field's width: 40000 - 65536 gives -25536 in m_n16, and -1
    // gives 65535 in m_u16. A refused assignment raises its error before storing, so m_n32 still
    // holds 77 afterwards.
    Run(R"(
assert(members.m_n32 == 5 and members.m_n16 == 6 and members.m_bFlag == false)
local cases = {
  {'m_n32', 2.9, 2}, {'m_n32', -2.9, -2}, {'m_n32', '12', 12}, {'m_n32', 4294967296 + 9, 9},
  {'m_n32', 2147483648, -2147483648}, {'m_n32', 0/0, 0},
  {'m_n16', 70000, 4464}, {'m_n16', 40000, -25536}, {'m_n16', -1, -1},
  {'m_u16', 70000, 4464}, {'m_u16', -1, 65535},
  {'m_bFlag', true, true}, {'m_bFlag', nil, false},
}
for i, case in ipairs(cases) do
  members[case[1]] = case[2]
  assert(members[case[1]] == case[3], 'case ' .. i .. ': ' .. tostring(members[case[1]]))
end
members.m_n32 = 77
local message = fails(function() members.m_n32 = 'seven' end)
assert(message:find("^invalid type in variable assignment%.\n"), message)
assert(message:find('got string, expected number', 1, true), message)
assert(fails(function() members.m_bFlag = 0 end):find("^invalid type in variable assignment%."))
assert(members.m_n32 == 77 and members.m_bFlag == false)
assert(fails(function() return STestMembers.m_n32 end) == "invalid 'self' in accessing variable 'm_n32'")
assert(fails(function() STestMembers.m_n16 = 1 end) == "invalid 'self' in accessing variable 'm_n16'")
-- A read-only variable reads the same on the class table and on any object, and takes no value.
assert(STestBase.FIXED == 27000 and base.FIXED == 27000 and derived.FIXED == 27000)
local m = fails(function() base.FIXED = 1 end) assert(m:find('read-only', 1, true), m)
assert(fails(function() STestBase.FIXED = 1 end):find('read-only', 1, true))
)");
    // Read from C++, the fields hold the last accepted values, which shows that the scripts wrote
    // to the object itself and not to a copy in Lua.
    EXPECT_EQ(m_members.m_n32, 77);
    EXPECT_EQ(m_members.m_n16, -1);
    EXPECT_EQ(m_members.m_u16, 65535);
    EXPECT_EQ(m_members.m_bFlag, 0);
    Run("members.m_bFlag = true");
    EXPECT_EQ(m_members.m_bFlag, 1);
}

TEST_F(BindingRuntime, AGlobalVariableTakesOnlyAnObjectOfItsClass) {
    STestMembers second;
    Push("second", &second, "STestMembers");
    // Each refused assignment must leave the pointer where it was, so the old object is compared
    // again before the accepted one is tried.
    Run(R"(
assert(g_pTestMembers == members)
assert(fails(function() g_pTestMembers = nil end):find("^invalid type in variable assignment%.\n"))
assert(fails(function() g_pTestMembers = base end):find("got STestBase, expected STestMembers", 1, true))
assert(fails(function() g_pTestMembers = 5 end):find("^invalid type in variable assignment%."))
assert(g_pTestMembers == members)
g_pTestMembers = second
assert(g_pTestMembers == second)
-- Other globals stay plain fields of the global table.
plain = 5 assert(rawget(_G, 'plain') == 5)
)");
    EXPECT_EQ(g_pTestMembers, &second);
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
