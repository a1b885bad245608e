#include "messages/display/message_floating_string.h"

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"
#include "resources/text/string_table.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/game_scripted_object.h"

namespace {

constexpr uint16_t kFloatingStringFade = 7;
// The colour the messages give their floating texts; the message's own colour is not drawn with.
constexpr uint32_t kFloatingStringColour = 0xFFFFFF;

}  // namespace

void CMessageDisplayFloatingString::Run() {
    if (g_pVastelHollin == nullptr) return;
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(m_nStringRef, fetched);
    int32_t duration = kDuration;
    const bool hasSound = fetched.m_sound.m_name.IsSet();
    if (hasSound) {
        CSoundSample sound;
        sound.SetResource(fetched.m_sound.m_name);
        duration = sound.GetDurationMs() / 60 + kSoundExtraTicks;
    }
    auto* target = dynamic_cast<CGameScriptedObject*>(m_targetId != -1 ? FindObjectById(m_targetId) : nullptr);
    if (target == nullptr) return;
    auto* shown = dynamic_cast<CGameFloatingText*>(
        target->m_nFloatingTextId != -1 ? FindObjectById(target->m_nFloatingTextId) : nullptr);
    if (shown != nullptr && shown->m_pArea == target->m_pArea && target->m_pArea != nullptr) {
        shown->SetText(m_point, 0, duration, kFloatingStringFade, fetched.m_text, hasSound);
        return;
    }
    // A target in no area keeps what it showed (or showed nothing) and its remembered id.
    if (target->m_pArea == nullptr) return;
    const int32_t owner = target->GetObjectType() == ObjectKind::kAreaScriptRunner ? -1 : target->m_id;
    if (CGameFloatingText* made = CGameFloatingText::Create(target->m_pArea, m_point, 0, duration, kFloatingStringFade,
                                                            fetched.m_text, hasSound, owner, 0, kFloatingStringColour))
        target->m_nFloatingTextId = made->m_id;
}
