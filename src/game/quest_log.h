#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "game/game_file_layout.h"

class CTimerWorld;

// One journal entry: its text, when it was written, its kind, state (1 open, 2 done) and mask.
struct CQuestEntry : CObjectBase {
    uint32_t m_nText = 0;
    uint32_t m_nTime = 0;
    uint8_t m_nKind = 0;
    uint8_t m_nState = 1;
    uint8_t m_nMask = 0;
};

// The journal: the quest and note entries in 30 chapter lists.
class CQuestLog {
public:
    static constexpr int kChapters = gamefile::kJournalChapters;

    CQuestLog() = default;
    ~CQuestLog();
    CQuestLog(const CQuestLog&) = delete;
    CQuestLog& operator=(const CQuestLog&) = delete;

    void Clear();
    int CountEntries() const;
    // Chapters in order, each chapter's entries in list order.
    void WriteEntries(std::vector<gamefile::SJournalEntry>& out) const;
    // Appends each entry to its chapter (chapters past the last are skipped), a state of 0 read
    // as open, and tells the UI script ("updateJournalEntry", protected) with the time as text;
    // then sorts every chapter.
    void ReadEntries(std::span<const gamefile::SJournalEntry> entries, CTimerWorld& clock);
    // Newest first by the signed difference of the times; entries of equal time come out in the
    // reverse of their previous order. The chapter is clamped to the journal's.
    void SortChapter(int chapter);
    const CPointerList& GetChapter(int chapter) const { return m_aChapters[chapter]; }

private:
    CPointerList m_aChapters[kChapters];  // CQuestEntry, owned
};
