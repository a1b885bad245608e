#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "resources/resource_name.h"
#include "world/game_scripted_object.h"

// A trigger region of an area: so far the point its trap's spell is cast from, which projectiles
// aim at, and a travel region's destination.
class CGameTrigger : public CGameScriptedObject {
public:
    CGameTrigger() : CGameScriptedObject(ObjectKind::kTrigger) {}

    int32_t m_nTrapLaunchX = 0;
    int32_t m_nTrapLaunchY = 0;
    // A travel region's destination: the area and the entrance there.
    CResourceName m_destinationArea;
    CTextString m_sDestinationEntrance;
};
