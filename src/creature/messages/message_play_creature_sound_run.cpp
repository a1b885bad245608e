/*
 * Plays a line of the creature's sound set or, for one special line number, a fixed sound in the
 * creature's area.
 */
#include "messages/creature/message_play_creature_sound.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"

void CMessagePlayCreatureSound::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    if (m_nLine != kFixedSoundLine) {
        creature->PlaySoundSetIndex(m_nLine, m_bFlag != 0);
        return;
    }
    CSoundSample sample;
    sample.SetResource(CResourceName(kFixedSound));
    sample.SetChannel(kFixedSoundChannel, creature->m_pArea);
    // The sample object ends with this method, so a sound that does not loop is set to finish by
    // itself before it starts.
    if (!sample.IsLooping()) sample.SetFireAndForget(true);
    sample.Play(false);
}
