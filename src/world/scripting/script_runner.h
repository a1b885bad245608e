#pragma once

#include "world/objects/scripted/game_scripted_object.h"

// The invisible scripted objects that run an area's script (kind 0x61) and the game's own
// (kind 0x71). Both may be saved at any time and let time pass without effect; the game's
// runner stands in no area, and the names its scripts use are looked up in the visible area.
class CScriptRunner : public CGameScriptedObject {
public:
    // A runner with an id in the object-id table, which owns it; null, with nothing left
    // behind, when the table has no free slot.
    static CScriptRunner* CScriptRunnerForArea();
    static CScriptRunner* CScriptRunnerForGame();

private:
    explicit CScriptRunner(uint8_t objectType) : CGameScriptedObject(objectType) {}
    static CScriptRunner* Register(uint8_t objectType);
};
