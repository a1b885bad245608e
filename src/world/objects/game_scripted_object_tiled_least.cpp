// The tiled-object state action until the actions on doors, containers and regions bring theirs.
#include "world/objects/game_scripted_object.h"
#include "world/objects/game_tiled_object.h"

int16_t CGameScriptedObject::RunSetTiledObjectState() {
    CGameEntity* target = ResolveCurrentActionTarget();
    if (target == nullptr || target->GetObjectType() != ObjectKind::kTiledObject) return -2;
    auto* tiled = static_cast<CGameTiledObject*>(target);
    // An object already in the wanted state is left alone.
    if (tiled->IsSecondState() == (m_currentAction.m_parameter1 != 0)) tiled->ToggleState();
    return -1;
}
