/*
 * Gives the network tests their shared helpers around the Lua state, the network object and a
 * creature. The script helpers go through one protected call that turns each outcome into text, so
 * a script error appears in the failed comparison. They need the fixture script loaded into the
 * same state first.
 */
#include "net/network_ui_fixture.h"

#include <SDL_log.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/app/hollin.h"
#include "creature/game_sprite.h"
#include "net/multiplayer_network.h"
#include "world/area/game_area.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace test {

namespace {

// Calls a global function of the fixture with an optional number and answers its text result.
std::string CallText(lua_State* L, const char* function, const int* argument) {
    lua_getglobal(L, function);
    int count = 0;
    if (argument != nullptr) {
        lua_pushinteger(L, *argument);
        count = 1;
    }
    // A protected call leaves one value on the stack either way, the result or the error, and each
    // path pops it.
    if (lua_pcall(L, count, 1, 0) != LUA_OK) {
        std::string error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return "error: " + error;
    }
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

}  // namespace

bool LoadNetworkUiFixture(lua_State* L, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string chunk = text.str();
    // Mode "t" refuses precompiled chunks. An unreadable file ends the condition before Lua is
    // touched.
    if (!file || luaL_loadbufferx(L, chunk.data(), chunk.size(), "network_ui_fixture", "t") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        SDL_Log("network UI fixture %s: %s", path.c_str(), lua_gettop(L) > 0 ? lua_tostring(L, -1) : "not read");
        return false;
    }
    return true;
}

std::string TakeClearedSlots(lua_State* L) { return CallText(L, "takeCleared", nullptr); }

std::string DescribeSession(lua_State* L, int index) { return CallText(L, "describeSession", &index); }

bool HostOnDefaultPort(CMultiplayerNetwork& n) {
    n.EnumerateProviders();
    // Closing resets name, limit and flags, so each attempt sets them again. Ten pauses of two
    // seconds bound the wait at about 20 seconds; a failed CreatePlayer is not retried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!n.SelectBackend(0) || !n.OpenSession(true)) return false;
        n.SetSessionName("Ashcrest Hall");
        n.SetMaxPlayers(6);
        n.SetSessionFlag(1);
        n.SetPlayerName("Host");
        if (n.HostSession()) {
            int code = -1;
            n.CreatePlayer(code);
            return code == 0;
        }
        n.CloseSession();
        sleep(2);
    }
    return false;
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", unsigned(b));
        text += digits;
    }
    return text;
}

std::string SpeedFightFrames(CGameSprite& creature) {
    creature.m_objectSpecifier.m_EA = 255;
    if (creature.m_nKindTimer <= 0) creature.m_nKindTimer = 1;
    const int frame = g_pHollin->m_nFrameCounter;
    std::string frames;
    for (int parity = 0; parity < 2; ++parity) {
        // Clearing the lowest bit gives the even frame first: from 7 the rule runs on 6, then 7.
        g_pHollin->m_nFrameCounter = (frame & ~1) + parity;
        // The sum catches a rise in either count.
        const int32_t before = creature.m_pArea->m_nSpeedFightBase + creature.m_pArea->m_nSpeedFightUsed;
        creature.ApplySpeedFighting();
        frames += creature.m_pArea->m_nSpeedFightBase + creature.m_pArea->m_nSpeedFightUsed != before ? " 1" : " 0";
    }
    g_pHollin->m_nFrameCounter = frame;
    return frames;
}

}  // namespace test
