#pragma once

#include <cstdint>
#include <span>
#include <string>

class CMultiplayerNetwork;
struct lua_State;

namespace test {

// tests/net/network_ui_fixture.lua, loaded as text into the state; false (with the error on the
// log) when it does not load.
bool LoadNetworkUiFixture(lua_State* L, const std::string& path);
// The fixture's recorded clearCharacterSlot and clearPlayerSlot calls since the last take.
std::string TakeClearedSlots(lua_State* L);
// mp_sessions[index] as one line of "field=value" words, "none" without the entry.
std::string DescribeSession(lua_State* L, int index);
// Hosts "Ashcrest Hall" (six players, its own player "Host") on the default port, tried again
// while another process of this machine still holds the port; false when no session could be had.
bool HostOnDefaultPort(CMultiplayerNetwork& network);
// The bytes as two lower-case hexadecimal digits each, as the driver's "packet" command takes them
// and its reports print them.
std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace test
