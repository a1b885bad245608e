/*
 * Picks one entry of a sound list at random and plays it once at a creature's position, on that
 * creature's sound channel. Pick makes the choice and clears the played mark; PlayChosen sets the
 * mark on success, so later calls answer true without a second start until the next Pick.
 */
#include "animation/random_sound_list.h"

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "media/sound/sound_sample.h"

void CRandomSoundList::Pick() {
    const int32_t r = EngineRand();
    m_bPlayed = 0;
    if (m_entries.empty()) {
        m_nChosen = -1;
        return;
    }
    // Scales the draw to an index: with 3 entries, a draw of 16384 gives 49152 >> 15 = 1.
    m_nChosen = int32_t((r * int64_t(m_entries.size())) >> 15);
}

bool CRandomSoundList::PlayChosen(int32_t frame, CGameSprite* creature) {
    if (m_bPlayed) return true;
    if (creature == nullptr) return false;
    m_nChannel = uint8_t(creature->GetSoundChannel());
    if (m_nChosen < 0 || size_t(m_nChosen) >= m_entries.size()) return false;
    const SEntry& entry = m_entries[size_t(m_nChosen)];
    if (!entry.m_name.IsSet()) return false;
    // A frame of -1 skips the frame test.
    if (frame != -1 && frame != entry.m_nFrame) return false;
    CSoundSample sample;
    sample.SetResource(entry.m_name);
    sample.SetVariationA(5);
    sample.SetVariationB(20);
    sample.SetChannel(m_nChannel, creature->m_pArea);
    if (!sample.IsLooping()) sample.SetFireAndForget(true);
    sample.PlayAt(creature->m_pos.x, creature->m_pos.y, 0, false);
    m_bPlayed = 1;
    return true;
}

CRandomSoundList::SEntry& CRandomSoundList::EntryAt(size_t index) {
    if (index >= m_entries.size()) m_entries.resize(index + 1);
    return m_entries[index];
}
