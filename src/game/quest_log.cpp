/*
 * Keeps the journal as one list of owned entries per chapter and tells the UI script about entries
 * as they arrive. New entries come through AddEntry, which supplies the current chapter and game
 * time, and end in AddEntryAt, which searches the whole journal for the text before it adds
 * anything. Saved entries come through ReadEntries, which appends them without that search. Both
 * paths rely on SortChapter for the newest-first order and report through NotifyScript.
 */
#include "game/quest_log.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/timer_world.h"
#include "game/vel_game.h"
#include "resources/engine_constants.h"
#include "resources/variable_hash.h"
#include "ui/script_calls/game_script_calls.h"

namespace {

constexpr int32_t kJournalTimeText = 0xF0044C;
constexpr int32_t kJournalTimeTextMode3 = 0xF004A5;

int32_t TimeTextTemplate() { return g_nEngineMode == 3 ? kJournalTimeTextMode3 : kJournalTimeText; }

// The result can index m_aChapters: -3 becomes 0 and, with 30 chapters, 30 becomes 29.
int ClampChapter(int chapter) { return chapter < 0 ? 0 : (chapter >= CQuestLog::kChapters ? CQuestLog::kChapters - 1 : chapter); }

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
            // m_nExtra and m_nVisibility travel as the saved entry's mask and state, the pairing
            // ReadEntries undoes. The kind is cut to its low byte, so 300 would be saved as 44.
            out.push_back(
                {entry->m_nText, entry->m_nTime, uint8_t(c), entry->m_nExtra, uint8_t(entry->m_nKind), entry->m_nVisibility});
        }
}

// Neither clears the journal nor looks for texts already in it, so reading the same entries twice
// files them twice.
void CQuestLog::ReadEntries(std::span<const gamefile::SJournalEntry> entries, CTimerWorld& clock) {
    for (const gamefile::SJournalEntry& e : entries) {
        if (e.m_nChapter >= kChapters) continue;
        auto* entry = new CQuestEntry;
        entry->m_nText = e.m_nText;
        entry->m_nTime = e.m_nTime;
        entry->m_nKind = e.m_nKind;
        entry->m_nVisibility = e.m_nState == 0 ? 1 : e.m_nState;
        entry->m_nExtra = e.m_nMask;
        m_aChapters[e.m_nChapter].AddTail(entry);
        NotifyScript(int32_t(e.m_nText), e.m_nTime, entry->m_nKind, e.m_nChapter,
                     clock.FormatTimeString(e.m_nTime, TimeTextTemplate()));
    }
    // Sorting waits until all entries are in, so the script hears of them in saved order. Entries
    // A and B of equal time, saved in that order, end up as B, A.
    for (int c = 0; c < kChapters; ++c) SortChapter(c);
}

int CQuestLog::GetCurrentChapter() const {
    CVelGame* game = Game();
    if (game == nullptr || !game->m_globalVariables) return 0;
    const CVariableRecord* chapter = game->m_globalVariables->Find(g_sChapterVariable.c_str());
    return ClampChapter(chapter != nullptr ? chapter->m_nValue : 0);
}

bool CQuestLog::AddEntry(int32_t text, int16_t kind) {
    CVelGame* game = Game();
    return AddEntryAt(text, GetCurrentChapter(), game != nullptr ? game->GetGameTime() : 0, kind);
}

bool CQuestLog::AddEntryAt(int32_t text, int chapter, uint32_t time, int16_t kind) {
    chapter = ClampChapter(chapter);
    CQuestEntry* found = nullptr;
    // All chapters are searched, so a text filed in chapter 2 is not added again for chapter 5.
    for (int c = 0; c < kChapters && found == nullptr; ++c)
        for (CPointerList::Position p = m_aChapters[c].GetHeadPosition(); p != nullptr;) {
            auto* entry = static_cast<CQuestEntry*>(m_aChapters[c].GetNext(p));
            if (entry->m_nText == uint32_t(text)) {
                found = entry;
                break;
            }
        }
    const int32_t known = UICallScriptNumber("checkEntryComplete", {text, int32_t(kind)}, 0);
    uint32_t shownTime = time;
    if (found != nullptr) {
        // A text already filed keeps its first time, and the UI is shown that one instead of the
        // argument.
        shownTime = found->m_nTime;
        if (found->m_nKind != kind) {
            found->m_nKind = kind;
            SortChapter(GetCurrentChapter());
        }
    } else {
        auto* entry = new CQuestEntry;
        entry->m_nText = uint32_t(text);
        entry->m_nTime = time;
        entry->m_nKind = kind;
        m_aChapters[chapter].AddTail(entry);
        SortChapter(chapter);
        if (known == 0) {
            if (CVelGame* game = Game()) game->ShowFeedbackFlash(kind != 0 ? kNoticeEntry : kNoticeNote, text);
        }
    }
    CTextString timeText;
    if (CVelGame* game = Game()) timeText = game->m_worldTimer.FormatTimeString(shownTime, TimeTextTemplate());
    NotifyScript(text, shownTime, kind, chapter, timeText);
    return true;
}

void CQuestLog::NotifyScript(int32_t text, uint32_t time, int16_t kind, int chapter, const CTextString& timeText) {
    UICallScriptFunction("updateJournalEntry", {text, int32_t(time), int32_t(kind), int32_t(chapter), timeText.c_str()});
}

void CQuestLog::SortChapter(int chapter) {
    CPointerList& list = m_aChapters[chapter < 0 ? 0 : (chapter >= kChapters ? kChapters - 1 : chapter)];
    CPointerList sorted;
    // Insertion sort into a second list: each entry passes those newer than itself. Times 100,
    // 300, 200 give 100, then 300 100, then 300 200 100. A time of 0x10 counts as newer than
    // 0xFFFFFFF0, the difference being +0x20.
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
