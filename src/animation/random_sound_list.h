#pragma once

#include <cstdint>
#include <vector>

#include "resources/resource_name.h"

// The sounds of one animation sequence: entries of a sound name and the frame at which it plays,
// the entry chosen for the sequence being played, whether it has played, and the channel it
// played on last.
class CRandomSoundList {
public:
    struct SEntry {
        CResourceName m_name;
        int32_t m_nFrame = 0;
    };

    std::vector<SEntry> m_entries;
    // Index into m_entries; -1 when none is chosen.
    int32_t m_nChosen = -1;
    uint8_t m_bPlayed = 0;
    uint8_t m_nChannel = 15;
};
