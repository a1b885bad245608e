#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "core/types/text_string.h"
#include "game/saves/game_file_layout.h"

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
    // The current chapter as AddEntry files entries.
    int GetCurrentChapter() const;
    // The first entry of that text in chapters 0 up to the current one: an open one (kind 1)
    // becomes done. A client also asks the host, which announces it.
    void MarkEntryDone(int32_t text);
    // The first entry of that text in any chapter: "removeJournalEntry(%d)" is run, then it goes.
    void RemoveEntry(int32_t text);
    // A note of the player's at the end of the current chapter, now, seen by the slots this
    // machine controls.
    bool AddUserEntry(const CTextString& text, int position, int16_t kind);
    // An empty text is refused. position counts the chapter's entries that share a bit with the
    // visibility (-1 or never reached: the end). Reference -1 makes a new override string (the
    // UI hears of it); a given one, the host's, only takes the text. Only kinds other than 0 sort
    // the chapter. A client sends the note to the host and adds nothing itself.
    bool AddUserEntryAt(const CTextString& text, int position, int chapter, uint32_t time, uint8_t visibility,
                        int16_t kind, int32_t reference);
    // The note of that reference in the chapter the UI script's global "chapter" names.
    void EditUserEntry(int32_t reference, const CTextString& text);
    // The index-th entry of the chapter among those the visibility sees: a text replaces its
    // override string, an empty one deletes the note (override, "removeUserEntry", entry).
    void SetUserEntryText(int index, const CTextString& text, int chapter, uint8_t visibility);
    // The index of the entry of that reference among the chapter's entries the mask sees; -1.
    int FindVisibleIndex(int chapter, uint8_t mask, int32_t reference) const;
    // updateJournalEntry (text, time, kind, chapter, time text), protected.
    void NotifyScript(int32_t text, uint32_t time, int16_t kind, int chapter, const CTextString& timeText);
    // Chapters in order, each chapter's entries in list order.
    void WriteEntries(std::vector<gamefile::SJournalEntry>& out) const;
    // Appends each entry to its chapter (records of chapter 30 or more fit no chapter and are
    // skipped, as the stored games always had it), a visibility of 0
    // read as 1, and tells the UI script ("updateJournalEntry", protected) with the time as text;
    // then sorts every chapter.
    void ReadEntries(std::span<const gamefile::SJournalEntry> entries, CTimerWorld& clock);
    // Newest first by the signed difference of the times; entries of equal time come out in the
    // reverse of their previous order. The chapter is clamped to the journal's.
    void SortChapter(int chapter);
    const CPointerList& GetChapter(int chapter) const { return m_aChapters[chapter]; }

private:
    CQuestEntry* FindEntry(int32_t text, int lastChapter, int* chapter = nullptr) const;
    CPointerList m_aChapters[kChapters];  // CQuestEntry, owned
};
