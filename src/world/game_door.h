#pragma once

#include <cstdint>

#include "world/game_scripted_object.h"

// A door of an area: so far its flag word, which the door searches test.
class CGameDoor : public CGameScriptedObject {
public:
    static constexpr uint32_t kFlagOpen = 0x0001;
    static constexpr uint32_t kFlagLocked = 0x0002;
    static constexpr uint32_t kFlagSecret = 0x0080;

    CGameDoor() : CGameScriptedObject(kTypeDoor) {}

    uint32_t m_dwFlags = 0;
};
