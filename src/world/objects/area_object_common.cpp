/*
 * Keeps a flash countdown in step between machines, turns the pending special cursor into orders
 * for the selected group, and prints debug lines to standard output. The helpers hold no state of
 * their own: the caller passes its countdown by reference and its lock and trap facts as flags.
 * Giving an order also resets the game's cursor state, so one choice of the cursor yields one
 * order.
 */
#include "world/objects/area_object_common.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "messages/world/message_door.h"
#include "messages/message_router.h"
#include "script/script_action.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

namespace areaobject {

void SetFlashTimer(const CGameEntity& object, int16_t& countdown, int16_t value) {
    // The comparison has to come before the store, or no change would be seen; the second test
    // keeps a received value from being sent out again.
    if (value != countdown && !CMessageSetFlashTimer::IsApplying())
        SendToRouter(new CMessageSetFlashTimer(value, object.m_id, object.m_id));
    countdown = value;
}

int16_t FlashAfterTicks(int16_t countdown, int32_t ticks) {
    // Worked in 32 bits before narrowing: countdown 100 after 30 ticks gives 70, 10 after 15 gives
    // 0, and negative ticks count as 0.
    return int16_t(std::max<int32_t>(0, int32_t(countdown) - std::max(0, ticks)));
}

CScriptAction ObjectOrder(int16_t action, int32_t id) {
    CScriptAction order(action, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, id), id, 0, 0);
    return order;
}

bool OrderLockOrTrap(CVelGame& game, int32_t id, bool forcible, bool locked, bool trapKnown) {
    CSelectedGroup& group = game.m_selectedGroup;
    const int32_t kind = game.m_nStateValue;
    if (kind == 12) {
        if (forcible) {
            group.AddActionToAll(ObjectOrder(CSelectedGroup::kActionForceOpen, id), true, nullptr);
            game.SetState(0, 0);
        }
        // Kind 12 ends here even when nothing could be forced; the cursor state then stays set.
        return false;
    }
    // Kind 20 waits for the game's pending action targets.
    if (kind == 20) return false;
    // A known trap comes before the lock: with both, only the trap order is given. With neither,
    // the state is kept.
    if (kind == 36) {
        if (trapKnown)
            group.AddActionToAll(ObjectOrder(CSelectedGroup::kActionRemoveTrap, id), true, nullptr);
        else if (locked)
            group.AddActionToAll(ObjectOrder(CSelectedGroup::kActionPickLock, id), true, nullptr);
        else
            return true;
        game.SetState(0, 0);
        return false;
    }
    return kind == 18 || kind == 40 || kind == 255;
}

const char* Truth(bool value) { return value ? "TRUE" : "FALSE"; }

void PrintPlace(const CTextString& text, const CGameEntity& object) {
    const std::string area = object.m_pArea != nullptr ? std::string(object.m_pArea->m_resName.View()) : std::string();
    std::printf("%s\n", text.c_str());
    std::printf("Current Area: %.*s\n", 8, area.c_str());
    std::printf("Current Position: x=%d y=%d\n", object.m_pos.x, object.m_pos.y);
}

void PrintTrap(const STrapDump& trap) {
    const std::string key(trap.key.View()), script(trap.script.View());
    std::printf("Key Type: %.*s\n", 8, key.c_str());
    std::printf("Trapped: %s\n", Truth(trap.trapped));
    std::printf("Trap Detected: %s\n", Truth(trap.detected));
    std::printf("Reset Trap: %s\n", Truth(trap.resets));
    std::printf("Trap Detection Difficulty: %d%%\n", trap.detection);
    std::printf("Trap Removal Difficulty: %d%%\n", trap.removal);
    std::printf("Trap Script: %.*s\n", 8, script.c_str());
    std::printf("Trap Launching Point: x=%d y=%d\n", trap.launchX, trap.launchY);
}

void PrintLockAndTrap(bool locked, int lockDifficulty, const STrapDump& trap) {
    std::printf("Locked: %s\n\n", Truth(locked));
    std::printf("Lock Difficulty: %d%%\n\n", lockDifficulty);
    PrintTrap(trap);
}

}  // namespace areaobject
