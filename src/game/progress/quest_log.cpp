/*
 * Keeps the journal as one list of entries per chapter and carries changes to it through a
 * multiplayer session. A change asks JournalRoute who carries it out: a client sends the host a
 * request, the host changes its own lists and then announces it, and a machine without a session
 * or applying a packet changes its lists silently. Marking done and removing also act on the
 * client's copy at once. Entries hold string numbers, and text written by players sits in the
 * string overrides under such a number. NotifyScript passes added and changed entries on to the
 * interface script.
 */
#include "game/progress/quest_log.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "resources/names/engine_constants.h"
#include "resources/names/variable_hash.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int32_t kJournalTimeText = 0xF0044C;
constexpr int32_t kJournalTimeTextMode3 = 0xF004A5;

int32_t TimeTextTemplate() { return g_nEngineMode == 3 ? kJournalTimeTextMode3 : kJournalTimeText; }

// Brings a chapter into 0 to kChapters - 1, so -2 becomes 0 and one past the end becomes the last;
// the result can index the lists.
int ClampChapter(int chapter) { return chapter < 0 ? 0 : (chapter >= CQuestLog::kChapters ? CQuestLog::kChapters - 1 : chapter); }

CTextString EntryTimeText(uint32_t time) {
    CVelGame* game = Game();
    return game != nullptr ? game->m_worldTimer.FormatTimeString(time, TimeTextTemplate()) : CTextString();
}

// Who carries out a journal change: this machine alone (no session, or a packet being applied),
// the host (which announces it) or a client (which asks the host).
enum class EJournalRoute { kHere, kApplyingPacket, kHost, kClient };

EJournalRoute JournalRoute() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || g_pVastelHollin == nullptr) return EJournalRoute::kHere;
    // Checked before the host and client cases: a change that came in a packet must not be
    // requested or announced again, or it would travel round the session.
    if (g_pVastelHollin->GetMultiplayerMessages().m_bApplyingRemoteJournal) return EJournalRoute::kApplyingPacket;
    return network->IsHost() ? EJournalRoute::kHost : EJournalRoute::kClient;
}

// Uses the application pointer unchecked, so call it only when JournalRoute gave something other
// than kHere, which rules out a null one.
CMultiplayerMessages& JournalMessages() { return g_pVastelHollin->GetMultiplayerMessages(); }

// Stays true on a client that is applying a packet, where JournalRoute gives kApplyingPacket
// instead of kClient.
bool IsSessionClient() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && !network->IsHost();
}

CStringOverrides* Overrides() {
    return g_pVastelHollin != nullptr ? &g_pVastelHollin->GetStringTable().GetOverrides() : nullptr;
}

// The index-th entry of the chapter among those whose visibility shares a bit with the mask; null
// when there are fewer (or the index is negative).
CPointerList::Position FindVisibleEntry(const CPointerList& list, uint8_t mask, int index) {
    int seen = 0;
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr && index >= 0;) {
        // GetNext moves p on, so the entry's own position is kept for the caller to insert before
        // or remove at.
        const CPointerList::Position at = p;
        const auto* entry = static_cast<const CQuestEntry*>(list.GetNext(p));
        // Only visible entries move the count. With visibilities 1, 2, 3, mask 1 and index 1, the
        // second entry is passed over and the third is returned.
        if ((entry->m_nVisibility & mask) != 0 && seen++ == index) return at;
    }
    return nullptr;
}

// The global "CHAPTER" as it stands: a negative one stops the done-marking.
int RawChapter() {
    CVelGame* game = Game();
    // Without a game or the variable the chapter is 0, so marking still works in the first
    // chapter.
    if (game == nullptr || !game->m_globalVariables) return 0;
    const CVariableRecord* chapter = game->m_globalVariables->Find(g_sChapterVariable.c_str());
    return chapter != nullptr ? chapter->m_nValue : 0;
}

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
            out.push_back(
                {entry->m_nText, entry->m_nTime, uint8_t(c), entry->m_nExtra, uint8_t(entry->m_nKind), entry->m_nVisibility});
        }
}

// Adds to the entries already held; the lists are not emptied here. The script hears of each entry
// in the order of the records, and the chapters are sorted once at the end.
void CQuestLog::ReadEntries(std::span<const gamefile::SJournalEntry> entries, CTimerWorld& clock) {
    for (const gamefile::SJournalEntry& e : entries) {
        // A record with a chapter out of range is dropped, not moved to the last chapter as
        // ClampChapter would do.
        if (e.m_nChapter >= kChapters) continue;
        auto* entry = new CQuestEntry;
        entry->m_nText = e.m_nText;
        entry->m_nTime = e.m_nTime;
        entry->m_nKind = e.m_nKind;
        // A visibility of 0 would share no bit with any mask, and the entry could never be found
        // as visible, so it becomes 1.
        entry->m_nVisibility = e.m_nState == 0 ? 1 : e.m_nState;
        // The names cross over here: the record's mask fills m_nExtra, while its state gave the
        // visibility.
        entry->m_nExtra = e.m_nMask;
        m_aChapters[e.m_nChapter].AddTail(entry);
        NotifyScript(int32_t(e.m_nText), e.m_nTime, entry->m_nKind, e.m_nChapter,
                     clock.FormatTimeString(e.m_nTime, TimeTextTemplate()));
    }
    for (int c = 0; c < kChapters; ++c) SortChapter(c);
}

int CQuestLog::GetCurrentChapter() const { return ClampChapter(RawChapter()); }

// Searches from chapter 0 up to and including lastChapter and stops at the first match. The
// chapter is written only on a hit, so the caller's value survives a miss.
CQuestEntry* CQuestLog::FindEntry(int32_t text, int lastChapter, int* chapter) const {
    for (int c = 0; c <= lastChapter && c < kChapters; ++c)
        for (CPointerList::Position p = m_aChapters[c].GetHeadPosition(); p != nullptr;) {
            auto* entry = static_cast<CQuestEntry*>(m_aChapters[c].GetNext(p));
            if (entry->m_nText == uint32_t(text)) {
                if (chapter != nullptr) *chapter = c;
                return entry;
            }
        }
    return nullptr;
}

void CQuestLog::MarkEntryDone(int32_t text) {
    const int current = RawChapter();
    if (current < 0) return;
    const EJournalRoute route = JournalRoute();
    // A client marks its own copy too; the host's announcement then finds it done already.
    if (route == EJournalRoute::kClient) JournalMessages().SendJournalEntryDoneRequest(text);
    // Later chapters than the current one are not searched, so an entry there stays open.
    CQuestEntry* entry = FindEntry(text, ClampChapter(current));
    // Only an open entry can become done. Repeating the call therefore changes nothing and sends
    // no second announcement.
    if (entry == nullptr || entry->m_nKind != kKindOpen) return;
    entry->m_nKind = kKindDone;
    // The script gets -1 as the time number, while the text still shows the entry's own time. The
    // chapter passed is the current one, which may be later than the one holding the entry.
    NotifyScript(text, uint32_t(-1), kKindDone, ClampChapter(current), EntryTimeText(entry->m_nTime));
    if (route == EJournalRoute::kHost) JournalMessages().SendJournalEntryDone(text);
}

void CQuestLog::RemoveEntry(int32_t text) {
    const EJournalRoute route = JournalRoute();
    if (route == EJournalRoute::kClient) JournalMessages().SendJournalEntryRemoveRequest(text);
    int chapter = 0;
    // All chapters are searched, unlike when marking done. A client removes its own copy right
    // after asking, so the host's later announcement finds nothing and ends here.
    CQuestEntry* entry = FindEntry(text, kChapters - 1, &chapter);
    if (entry == nullptr) return;
    CTextString call;
    call.Format("removeJournalEntry(%d)", int(text));
    UIRunScriptText(call.c_str(), true);
    // The list is searched for the pointer, so the entry has to be unlinked before it is deleted.
    m_aChapters[chapter].RemoveAt(m_aChapters[chapter].Find(entry));
    delete entry;
    if (route == EJournalRoute::kHost) JournalMessages().SendJournalEntryRemoved(text);
}

bool CQuestLog::AddUserEntry(const CTextString& text, int position, int16_t kind) {
    CVelGame* game = Game();
    // Without a game the time is 0 and the mask 0xFF has all bits set, so the entry is visible
    // under any nonzero mask. The reference -1 asks for a new string number.
    return AddUserEntryAt(text, position, GetCurrentChapter(), game != nullptr ? game->GetGameTime() : 0,
                          game != nullptr ? game->GetLocalPartyMask() : 0xFF, kind, -1);
}

// The position counts only entries visible under the given mask; a negative one, or one past the
// last, puts the entry at the end. The reference is -1 for new text, or the number already given
// to it, so that machines share the same one.
bool CQuestLog::AddUserEntryAt(const CTextString& text, int position, int chapter, uint32_t time,
                               uint8_t visibility, int16_t kind, int32_t reference) {
    if (text.IsEmpty()) return false;
    chapter = ClampChapter(chapter);
    const EJournalRoute route = JournalRoute();
    // A client adds nothing yet and returns what the sending gave. Its entry comes with the host's
    // packet, when the route is kApplyingPacket.
    if (route == EJournalRoute::kClient)
        return JournalMessages().SendJournalUserEntryRequest(text, uint8_t(kind), chapter, int32_t(time), position,
                                                             visibility, reference);
    CPointerList& list = m_aChapters[chapter];
    const CPointerList::Position before = FindVisibleEntry(list, visibility, position);
    CStringOverrides* overrides = Overrides();
    if (reference == -1) {
        reference = overrides != nullptr ? overrides->Add(text.c_str()) : -1;
        // Fails before the entry exists, so the list and the script are left untouched.
        if (reference == -1) return false;
        NotifyScript(reference, time, 0, chapter, EntryTimeText(time));
    } else if (overrides != nullptr) {
        overrides->Set(reference, text.c_str());
    }
    auto* entry = new CQuestEntry;
    entry->m_nText = uint32_t(reference);
    entry->m_nTime = time;
    entry->m_nKind = kind;
    entry->m_nVisibility = visibility;
    if (before != nullptr) list.InsertBefore(before, entry);
    else list.AddTail(entry);
    // Kind 0 keeps the place it was inserted at. Other kinds are sorted by time, which overrides
    // the position.
    if (kind != 0) SortChapter(chapter);
    CVelGame* game = Game();
    // Shown only if the local party can see the entry, and not on a client, even while it applies
    // the host's packet.
    if (game != nullptr && (visibility & game->GetLocalPartyMask()) != 0 && !IsSessionClient())
        game->ShowFeedbackFlash(kind != 0 ? kNoticeEntry : kNoticeNote, reference);
    // The reference goes along so that receivers store the text under the host's number instead of
    // making one of their own.
    if (route == EJournalRoute::kHost)
        JournalMessages().SendJournalUserEntry(text, uint8_t(kind), chapter, int32_t(time), position, visibility,
                                               reference);
    return true;
}

// The reverse of FindVisibleEntry: the index given here leads back to the same entry under the
// same chapter and mask. It is -1 if the reference isn't there or isn't visible.
int CQuestLog::FindVisibleIndex(int chapter, uint8_t mask, int32_t reference) const {
    int index = 0;
    const CPointerList& list = m_aChapters[ClampChapter(chapter)];
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        const auto* entry = static_cast<const CQuestEntry*>(list.GetNext(p));
        if ((entry->m_nVisibility & mask) == 0) continue;
        if (entry->m_nText == uint32_t(reference)) return index;
        ++index;
    }
    return -1;
}

void CQuestLog::EditUserEntry(int32_t reference, const CTextString& text) {
    CVelGame* game = Game();
    // The chapter comes from the script's own variable, so the edit applies to the chapter chosen
    // there, not the game's current one. An entry held in another chapter is left alone.
    const int chapter = ClampChapter(UIGetScriptGlobalInt("chapter", 0));
    const uint8_t mask = game != nullptr ? game->GetLocalPartyMask() : 0xFF;
    const int index = FindVisibleIndex(chapter, mask, reference);
    if (index >= 0) SetUserEntryText(index, text, chapter, mask);
}

void CQuestLog::SetUserEntryText(int index, const CTextString& text, int chapter, uint8_t visibility) {
    chapter = ClampChapter(chapter);
    CPointerList& list = m_aChapters[chapter];
    const CPointerList::Position found = FindVisibleEntry(list, visibility, index);
    if (found == nullptr) return;
    auto* entry = static_cast<CQuestEntry*>(list.GetAt(found));
    // Copied now because the entry may be deleted below, and the host's message still needs the
    // number.
    const int32_t reference = int32_t(entry->m_nText);
    const EJournalRoute route = JournalRoute();
    if (route == EJournalRoute::kClient) {
        JournalMessages().SendPacketjc(text, visibility, chapter, reference);
        // The client's own text stays as it was until the host's change arrives.
        return;
    }
    CStringOverrides* overrides = Overrides();
    if (!text.IsEmpty()) {
        // New text replaces only the string behind the number; the entry keeps its time, kind and
        // place.
        if (overrides != nullptr) overrides->Set(reference, text.c_str());
    } else {
        CTextString held;
        // Empty text means removal. The override is dropped only if there is one for this number,
        // then the script is told and the entry goes.
        if (overrides != nullptr && overrides->Get(reference, held)) overrides->Remove(reference);
        UICallScriptFunction("removeUserEntry", {reference});
        list.RemoveAt(found);
        delete entry;
    }
    if (route == EJournalRoute::kHost) JournalMessages().SendJournalEntryChanged(text, visibility, chapter, reference);
}

bool CQuestLog::AddEntry(int32_t text, int16_t kind) {
    CVelGame* game = Game();
    return AddEntryAt(text, GetCurrentChapter(), game != nullptr ? game->GetGameTime() : 0, kind);
}

bool CQuestLog::AddEntryAt(int32_t text, int chapter, uint32_t time, int16_t kind) {
    chapter = ClampChapter(chapter);
    const EJournalRoute route = JournalRoute();
    // The host's packet adds it here; the host itself takes no add while it applies one.
    if (route == EJournalRoute::kClient) {
        // True here means only that the request was sent; the list hasn't changed yet.
        JournalMessages().SendJournalEntryAddRequest(text, chapter, int32_t(time), uint16_t(kind));
        return true;
    }
    if (route == EJournalRoute::kApplyingPacket && !IsSessionClient()) return true;
    // Looks through all chapters, not just the given one, so adding a known text again updates its
    // kind instead of making a second entry.
    CQuestEntry* found = FindEntry(text, kChapters - 1);
    // Asked before NotifyScript below passes the entry on, so the answer reflects what the script
    // knew until now. It only decides whether a new entry flashes a notice.
    const int32_t known = UICallScriptNumber("checkEntryComplete", {text, int32_t(kind)}, 0);
    uint32_t shownTime = time;
    if (found != nullptr) {
        // An entry already held keeps its first time, and the script is shown that one rather than
        // the time passed in.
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
    NotifyScript(text, shownTime, kind, chapter, EntryTimeText(shownTime));
    if (route == EJournalRoute::kHost) JournalMessages().SendJournalEntryAdded(text, chapter, int32_t(time), uint16_t(kind));
    return true;
}

// The number, times and chapter go over as plain values with the time already formatted, so the
// script never holds a pointer to an entry.
void CQuestLog::NotifyScript(int32_t text, uint32_t time, int16_t kind, int chapter, const CTextString& timeText) {
    UICallScriptFunction("updateJournalEntry", {text, int32_t(time), int32_t(kind), int32_t(chapter), timeText.c_str()});
}

// Rebuilds the chapter newest first by inserting each entry into a second list. Times 5, 9, 7 give
// 5, then 9 5, then 9 7 5. An entry goes ahead of those with the same time.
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
    // Only the pointers move to the second list and back, so the entries stay at the same address
    // and pointers to them remain good.
    list.AddTailList(sorted);
}
