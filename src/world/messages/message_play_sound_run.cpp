/*
 * Plays a named sound at its target's position, or without a position when the target is gone; an
 * unset name plays nothing.
 */
#include "messages/world/message_play_sound.h"

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "world/objects/game_entity.h"

void CMessagePlaySound::Run() {
    if (!m_sound.IsSet()) return;
    CSoundSample sample;
    sample.SetResource(m_sound);
    CGameEntity* target = FindObjectById(m_targetId);
    if (target != nullptr) {
        sample.SetChannel(m_nChannel, target->m_pArea);
    } else {
        // Without its target the sound still plays, unplaced, on every machine alike.
        const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
        // The message's own channel is used only with a target. Here the default one applies, with
        // a null area when there is no game.
        sample.SetChannel(kDefaultChannel, game != nullptr ? game->GetVisibleArea() : nullptr);
    }
    if (!sample.IsLooping()) sample.SetFireAndForget(true);
    if (target != nullptr)
        sample.PlayAt(target->m_pos.x, target->m_pos.y, 0, false);
    else
        sample.Play(false);
}
