#pragma once

#include <cstdint>
#include <vector>

#include "resources/names/resource_name.h"

class CGameSprite;

// The sounds of one animation sequence: entries of a sound name and the frame at which it plays,
// the entry chosen for the sequence being played, whether it has played, and the channel it
// played on last.
class CRandomSoundList {
public:
    struct SEntry {
        CResourceName m_name;
        int32_t m_nFrame = 0;
    };

    // Chooses one entry evenly, (r x count) >> 15, and clears the played flag; an empty list
    // leaves nothing chosen.
    void Pick();
    // Plays the chosen entry at the creature when the frame is its frame or -1. Answers true once
    // it has played (and on every call after, without playing again until the next Pick).
    bool PlayChosen(int32_t frame, CGameSprite* creature);

    // Entry i, appended (empty name, frame 0) while the list is shorter.
    SEntry& EntryAt(size_t index);

    std::vector<SEntry> m_entries;
    // Index into m_entries; -1 when none is chosen.
    int32_t m_nChosen = -1;
    uint8_t m_bPlayed = 0;
    uint8_t m_nChannel = 15;
};
