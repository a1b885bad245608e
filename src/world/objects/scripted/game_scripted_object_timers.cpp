// The object's script timers: started or restarted by id, with a given count of seconds or one
// drawn between two bounds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/types/random.h"
#include "world/objects/scripted/game_scripted_object.h"

int16_t CGameScriptedObject::RunSetTimer() {
    const uint8_t id = uint8_t(m_currentAction.m_parameter1);
    const int32_t seconds = m_currentAction.m_parameter2;
    const auto found =
        std::find_if(m_timers.begin(), m_timers.end(), [id](const CScriptTimer& timer) { return timer.m_id == id; });
    if (found != m_timers.end())
        found->m_remaining = seconds;
    else
        m_timers.push_back(CScriptTimer{seconds, id});
    return -1;
}

int16_t CGameScriptedObject::RunSetTimerRandom() {
    CScriptAction& action = m_currentAction;
    // In 64 bits: bounds far apart (the whole 32-bit range too) still draw between them.
    const int64_t low = std::min(action.m_parameter2, action.m_parameter3);
    const int64_t count = std::llabs(int64_t(action.m_parameter3) - int64_t(action.m_parameter2)) + 1;
    action.m_parameter2 = int32_t(low + RandomBelowWide(count));
    action.m_actionID = kActionSetTimer;
    return RunSetTimer();
}
