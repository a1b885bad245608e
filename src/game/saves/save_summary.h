#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "media/image/resource_bitmap.h"
#include "resources/names/resource_name.h"

// What the save lists show of one saved game, read from its folder without loading the game.
// The pictures are handed to the UI scripts as light user values: they stay registered as live
// bitmap holders for as long as the summary lives.
class CSaveSummary {
public:
    static constexpr int kPortraits = 6;
    static constexpr int kFactions = 5;

    CSaveSummary();
    ~CSaveSummary();
    CSaveSummary(const CSaveSummary&) = delete;
    CSaveSummary& operator=(const CSaveSummary&) = delete;

    CTextString m_sFileName;
    CTextString m_sSlotName;
    // The leader's name: what the list shows as the save's name.
    CTextString m_sLeaderName;
    CResourceBitmap m_screenshot;
    CResourceBitmap m_portraits[kPortraits];
    CResourceName m_leaderPortrait;
    int32_t m_nTime = 0;
    int32_t m_nChapter = 0;
    CTextString m_sChapterText;
    CTextString m_sAreaText;
    uint8_t m_nAlignment = 0;
    uint8_t m_nReserved = 0;
    // Faction 5, 1, 2, 3, 4.
    int32_t m_aFactions[kFactions] = {};
    // The leader's class.
    uint8_t m_nClass = 0;
};
