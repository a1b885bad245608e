// The actions that pace a script in time: the waits, counted down one call a tick.
#include <algorithm>
#include <cstdint>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "core/types/saturate.h"
#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/velmora_game.h"

namespace {

// Script counts are 32-bit. They are held at the ends rather than wrapped, so that a wait of the
// longest time (0x7FFFFFFF seconds holds an object still) never turns into one that ends at once.
int32_t Held(int64_t value) { return SaturateToInt32(value); }

bool FastPassOn() {
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    return world != nullptr && world->m_bFastPass != 0;
}

// Ticks in one second counted in frames: the frame-rate option over the 30 frames a second of
// the rule's own timing, at 15 ticks a second.
int64_t TicksPerRealSecond() {
    return int64_t(GetOptionInt("Program Options", "Maximum Frame Rate", 30)) * 15 / 30;
}

}  // namespace

int16_t CGameScriptedObject::RunWait() {
    CScriptAction& action = m_currentAction;
    if (action.m_actionID == kActionWaitRandom) {
        // In 64 bits: bounds far apart (the whole 32-bit range too) still draw between them.
        const int64_t low = std::min(action.m_parameter1, action.m_parameter2);
        const int64_t high = std::max(action.m_parameter1, action.m_parameter2);
        action.m_parameter1 = int32_t(low + int64_t(EngineRand()) % (high - low + 1));
        action.m_actionID = kActionWait;
    }
    if (g_nEngineMode == 3 && FastPassOn()) {
        if (g_pHollin != nullptr) g_pHollin->m_nFrameCounter = Held(int64_t(action.m_parameter1) * 30);
        return -1;
    }
    if (m_actionTicks == 0) {
        if (action.m_actionID == kActionWait || action.m_actionID == kActionWaitAlt)
            action.m_parameter1 = Held(int64_t(action.m_parameter1) * 15);
        else if (action.m_actionID == kActionWaitRealSeconds)
            action.m_parameter1 = Held(int64_t(action.m_parameter1) * TicksPerRealSecond());
    }
    CountWaitTick();
    return action.m_parameter1 > 0 ? 1 : -1;
}

void CGameScriptedObject::CountWaitTick() {
    int64_t step = 1;
    if (g_nEngineMode != 3) {
        if (auto* creature = dynamic_cast<CGameSprite*>(this)) {
            const uint32_t state = creature->GetActiveStats().m_dwStateFlags;
            if ((state & kStateSlowed) != 0)
                step = ((velmora::FrameCounter() ^ uint32_t(m_id)) & 1) == 0 ? 1 : 0;
            else if ((state & kStateHasted) != 0)
                step = 2;
        }
    }
    m_currentAction.m_parameter1 = Held(int64_t(m_currentAction.m_parameter1) - step);
}
