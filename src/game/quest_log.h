#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "core/types/text_string.h"
#include "game/game_file_layout.h"

class CTimerWorld;

// One journal entry: its text, when it was written, its kind (0 a user note, 1 open, 2 done,
// 4 information), the party slots whose players see it (0xFF everybody) and a byte kept as read.
struct CQuestEntry : CObjectBase {
    uint32_t m_nText = 0;
    uint32_t m_nTime = 0;
    int16_t m_nKind = 0;
    uint8_t m_nVisibility = 0xFF;
    uint8_t m_nExtra = 0xFF;
};

// The journal: the quest and note entries in 30 chapter lists.
class CQuestLog {
public:
    static constexpr int kChapters = gamefile::kJournalChapters;

    CQuestLog() = default;
    ~CQuestLog();
    CQuestLog(const CQuestLog&) = delete;
    CQuestLog& operator=(const CQuestLog&) = delete;

    static constexpr int16_t kKindOpen = 1;
    static constexpr int16_t kKindDone = 2;
    static constexpr int16_t kKindInformation = 4;
    // The feedback notices of a new entry: of a kind other than 0, and of a user note.
    static constexpr int16_t kNoticeEntry = 9;
    static constexpr int16_t kNoticeNote = 13;

    void Clear();
    int CountEntries() const;
    // At the current chapter (the global "CHAPTER", clamped to the chapters; absent 0) and the
    // current game time.
    bool AddEntry(int32_t text, int16_t kind);
    // An entry of that text in any chapter only takes the kind (its chapter sorted again when the
    // kind changed); otherwise a new one is appended to the chapter, which is sorted. Unless the UI
    // script's checkEntryComplete knows it, a notice shows. The UI hears of it either way. The
    // other players' journals follow with the journal packets.
    bool AddEntryAt(int32_t text, int chapter, uint32_t time, int16_t kind);
    // The entry of that text becomes done; false when there is none.
    bool MarkEntryDone(int32_t text);
    // The entry of that text leaves the journal; false when there is none.
    bool RemoveEntry(int32_t text);
    // The current chapter as AddEntry files entries.
    int GetCurrentChapter() const;
    // updateJournalEntry (text, time, kind, chapter, time text), protected.
    void NotifyScript(int32_t text, uint32_t time, int16_t kind, int chapter, const CTextString& timeText);
    // Chapters in order, each chapter's entries in list order.
    void WriteEntries(std::vector<gamefile::SJournalEntry>& out) const;
    // Appends each entry to its chapter (chapters past the last are skipped), a visibility of 0
    // read as 1, and tells the UI script ("updateJournalEntry", protected) with the time as text;
    // then sorts every chapter.
    void ReadEntries(std::span<const gamefile::SJournalEntry> entries, CTimerWorld& clock);
    // Newest first by the signed difference of the times; entries of equal time come out in the
    // reverse of their previous order. The chapter is clamped to the journal's.
    void SortChapter(int chapter);
    const CPointerList& GetChapter(int chapter) const { return m_aChapters[chapter]; }

private:
    CPointerList m_aChapters[kChapters];  // CQuestEntry, owned
};
