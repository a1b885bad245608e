#pragma once

#include <cstdint>

#include "world/game_scripted_object.h"

// A trigger region of an area: so far the point its trap's spell is cast from, which projectiles
// aim at.
class CGameTrigger : public CGameScriptedObject {
public:
    CGameTrigger() : CGameScriptedObject(ObjectKind::kTrigger) {}

    int32_t m_nTrapLaunchX = 0;
    int32_t m_nTrapLaunchY = 0;
};
