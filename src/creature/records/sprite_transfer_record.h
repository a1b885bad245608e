#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"

// What was last sent of a creature to the other players: its path and its state icons (owned
// copies), their counts, the area name, and the full-update request the next update answers.
class CSpriteTransferRecord {
public:
    CSpriteTransferRecord() { Reset(0); }

    // Frees both copies, zeroes every count, empties the name and stores the request.
    void Reset(int32_t fullUpdate);

    std::unique_ptr<int32_t[]> m_pPath;
    int16_t m_nPathLength = 0;
    int16_t m_nPathPosition = 0;
    std::unique_ptr<uint16_t[]> m_pIcons;
    int16_t m_nIconCount = 0;
    CTextString m_sAreaName;
    int32_t m_bFullUpdate = 0;
};
