#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace test {

// Runs script text in the state; an error fails the test with the script's message.
inline void RunLua(lua_State* L, const std::string& text) {
    if (luaL_dostring(L, text.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

// The expression's value through tostring; an error fails the test and answers "".
inline std::string EvalLua(lua_State* L, const std::string& expression) {
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return {};
    }
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

}  // namespace test
