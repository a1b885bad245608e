#include "game/quest_log.h"

#include "core/app/engine_mode.h"
#include "game/timer_world.h"
#include "ui/game_script_calls.h"

namespace {

constexpr int32_t kJournalTimeText = 0xF0044C;
constexpr int32_t kJournalTimeTextMode3 = 0xF004A5;

}  // namespace

CQuestLog::~CQuestLog() { Clear(); }

void CQuestLog::Clear() {
    for (CPointerList& chapter : m_aChapters) chapter.DeleteAllObjects();
}

int CQuestLog::CountEntries() const {
    int count = 0;
    for (const CPointerList& chapter : m_aChapters) count += chapter.GetCount();
    return count;
}

void CQuestLog::WriteEntries(std::vector<gamefile::SJournalEntry>& out) const {
    for (int c = 0; c < kChapters; ++c)
        for (CPointerList::Position p = m_aChapters[c].GetHeadPosition(); p != nullptr;) {
            const auto* entry = static_cast<const CQuestEntry*>(m_aChapters[c].GetNext(p));
            out.push_back({entry->m_nText, entry->m_nTime, uint8_t(c), entry->m_nMask, entry->m_nKind, entry->m_nState});
        }
}

void CQuestLog::ReadEntries(std::span<const gamefile::SJournalEntry> entries, CTimerWorld& clock) {
    const int32_t timeText = g_nEngineMode == 3 ? kJournalTimeTextMode3 : kJournalTimeText;
    for (const gamefile::SJournalEntry& e : entries) {
        if (e.m_nChapter >= kChapters) continue;
        auto* entry = new CQuestEntry;
        entry->m_nText = e.m_nText;
        entry->m_nTime = e.m_nTime;
        entry->m_nKind = e.m_nKind;
        entry->m_nState = e.m_nState == 0 ? 1 : e.m_nState;
        entry->m_nMask = e.m_nMask;
        m_aChapters[e.m_nChapter].AddTail(entry);
        const CTextString time = clock.FormatTimeString(e.m_nTime, timeText);
        UICallScriptFunction("updateJournalEntry", {int32_t(e.m_nText), int32_t(e.m_nTime), int32_t(e.m_nKind),
                                                    int32_t(e.m_nChapter), time.c_str()});
    }
    for (int c = 0; c < kChapters; ++c) SortChapter(c);
}

void CQuestLog::SortChapter(int chapter) {
    CPointerList& list = m_aChapters[chapter < 0 ? 0 : (chapter >= kChapters ? kChapters - 1 : chapter)];
    CPointerList sorted;
    while (!list.IsEmpty()) {
        auto* entry = static_cast<CQuestEntry*>(list.RemoveHead());
        CPointerList::Position p = sorted.GetHeadPosition();
        // The difference, not the comparison, so that times wrapped past 2^31 still order.
        while (p != nullptr && int32_t(entry->m_nTime - static_cast<const CQuestEntry*>(sorted.GetAt(p))->m_nTime) < 0)
            sorted.GetNext(p);
        if (p != nullptr) sorted.InsertBefore(p, entry);
        else sorted.AddTail(entry);
    }
    list.AddTailList(sorted);
}
