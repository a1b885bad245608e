/*
 * Floats a string over a scripted object or at the message's point, for as long as its sound lasts
 * if it has one.
 */
#include "messages/display/message_floating_string.h"

#include "core/app/vastel_hollin.h"
#include "creature/drawing/float_over_object.h"
#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"
#include "resources/text/string_table.h"
#include "world/objects/scripted/game_scripted_object.h"

void CMessageDisplayFloatingString::Run() {
    if (g_pVastelHollin == nullptr) return;
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(m_nStringRef, fetched);
    int32_t duration = kDuration;
    const bool hasSound = fetched.m_sound.m_name.IsSet();
    if (hasSound) {
        CSoundSample sound;
        sound.SetResource(fetched.m_sound.m_name);
        // Each 60 ms count as one tick, rounded down: 3,050 ms give 50, plus the extra ticks.
        duration = sound.GetDurationMs() / 60 + kSoundExtraTicks;
    }
    // Id -1, an unknown id and an unscripted object all come out as null.
    auto* target = dynamic_cast<CGameScriptedObject*>(m_targetId != -1 ? FindObjectById(m_targetId) : nullptr);
    if (target == nullptr) return;
    const int32_t owner = target->GetObjectType() == ObjectKind::kAreaScriptRunner ? -1 : target->m_id;
    FloatTextAt(*target, m_point, 0, owner, fetched.m_text, duration, hasSound);
}
