// The journal's done mark and removal in their least form.
#include "game/quest_log.h"

namespace {

// Searches the chapters in order and leaves the index of the match in chapter. After a miss
// chapter equals kChapters, which is no valid index, so callers test the result first.
CQuestEntry* FindQuestEntryLeast(CPointerList (&chapters)[CQuestLog::kChapters], int32_t text, int& chapter) {
    for (chapter = 0; chapter < CQuestLog::kChapters; ++chapter)
        for (CPointerList::Position p = chapters[chapter].GetHeadPosition(); p != nullptr;) {
            auto* entry = static_cast<CQuestEntry*>(chapters[chapter].GetNext(p));
            if (entry->m_nText == uint32_t(text)) return entry;
        }
    return nullptr;
}

}  // namespace

bool CQuestLog::MarkEntryDone(int32_t text) {
    int chapter = 0;
    CQuestEntry* entry = FindQuestEntryLeast(m_aChapters, text, chapter);
    if (entry == nullptr) return false;
    // No sorting is needed, since the order depends on the times alone.
    entry->m_nKind = kKindDone;
    return true;
}

bool CQuestLog::RemoveEntry(int32_t text) {
    int chapter = 0;
    CQuestEntry* entry = FindQuestEntryLeast(m_aChapters, text, chapter);
    if (entry == nullptr) return false;
    // The list gives up its pointer before the entry is deleted, so it never holds a dangling one.
    m_aChapters[chapter].RemoveAt(m_aChapters[chapter].Find(entry));
    delete entry;
    return true;
}
