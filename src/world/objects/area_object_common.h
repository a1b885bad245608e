#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "script/script_action.h"

class CGameEntity;
class CVelGame;

// What doors, containers and regions share: the outline's flash countdown, which the other
// machines follow, the special cursor's orders on a lock or trap, and the lines of their debug
// dumps.
namespace areaobject {

// Stores the countdown; a change is sent to the other machines unless a received countdown is
// being applied.
void SetFlashTimer(const CGameEntity& object, int16_t& countdown, int16_t value);
// The countdown once the ticks passed, never below 0.
int16_t FlashAfterTicks(int16_t countdown, int32_t ticks);

// The special cursor's order on a lockable, trappable object (force open with kind 12 when
// `forcible`, remove a detected trap or pick the lock with kind 36); true when the order falls to
// the entity's own group order instead.
bool OrderLockOrTrap(CVelGame& game, int32_t id, bool forcible, bool locked, bool trapKnown);
// The order on the object of the id, named in the action's target (as the thief's handlers resolve
// it) and in its first parameter.
CScriptAction ObjectOrder(int16_t action, int32_t id);

const char* Truth(bool value);
// The dump's text, then "Current Area" and "Current Position" of the object.
void PrintPlace(const CTextString& text, const CGameEntity& object);

struct STrapDump {
    CResourceName key;
    bool trapped = false;
    bool detected = false;
    bool resets = false;
    int detection = 0;
    int removal = 0;
    CResourceName script;
    int launchX = 0;
    int launchY = 0;
};
// "Key Type" to "Trap Launching Point".
void PrintTrap(const STrapDump& trap);
// "Locked" and "Lock Difficulty", then the trap lines.
void PrintLockAndTrap(bool locked, int lockDifficulty, const STrapDump& trap);

}  // namespace areaobject
