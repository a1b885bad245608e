#include "messages/world/message_play_sound.h"

#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"
#include "world/objects/game_entity.h"

void CMessagePlaySound::Run() {
    if (!m_sound.IsSet()) return;
    CSoundSample sample;
    sample.SetResource(m_sound);
    CGameEntity* target = FindObjectById(m_targetId);
    // Without its target the sound still plays, unplaced, on the area channel.
    sample.SetChannel(target != nullptr ? m_nChannel : 15, target != nullptr ? target->m_pArea : nullptr);
    if (!sample.IsLooping()) sample.SetFireAndForget(true);
    if (target != nullptr)
        sample.PlayAt(target->m_pos.x, target->m_pos.y, 0, false);
    else
        sample.Play(false);
}
