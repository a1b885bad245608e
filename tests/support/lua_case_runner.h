#pragma once

#include <lua.hpp>

#include <string>

namespace test {

// The script function `check(cases)` over a case table {name, function, expected}: runs each
// function protected and answers the failures, one a line (empty when every case holds).
inline constexpr const char* kLuaCaseRunner = R"lua(
function check(cases)
  local bad = {}
  for _, c in ipairs(cases) do
    local ok, got = pcall(c[2])
    if not ok then got = 'raised ' .. tostring(got) end
    if not ok or got ~= c[3] then bad[#bad + 1] = c[1] .. ': got ' .. tostring(got) .. ', want ' .. tostring(c[3]) end
  end
  return table.concat(bad, '\n')
end
)lua";

// Runs the script text, which builds the table `cases`, through `check`: the failures, or the
// script's own error.
inline std::string CheckCases(lua_State* L, const std::string& cases) {
    if (luaL_dostring(L, (cases + "\nreturn check(cases)").c_str()) != LUA_OK) {
        std::string error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "error";
        lua_pop(L, 1);
        return error;
    }
    std::string failures = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "no result";
    lua_pop(L, 1);
    return failures;
}

}  // namespace test
