#pragma once

#include <cstdint>
#include <span>
#include <string>

class CGameSprite;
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
// This machine's speed-fighting rule run on the creature as an enemy in sight (allegiance 255, its
// sighting timer running), on an even and then an odd frame of the application's frame counter:
// " E O", each 1 when the rule took the creature on that frame (the area's base count or used
// count went up). The frame counter is given back afterwards.
std::string SpeedFightFrames(CGameSprite& creature);

}  // namespace test
