/*
 * Keeps an area's map notes as a list of owned records and changes them along two paths, depending
 * on whether the area map is showing them. While it is closed, a note is found by its stored
 * coordinates and only the record and its override text change. While it is open, a point leads
 * through the UI grid to a key and the key to a record, so grid, widget, settings and record have
 * to change together. RouteNote runs before an add, change or removal touches the list, and a
 * client's own request stops there. ShowNotes builds the open state and must run before the
 * methods that work on shown notes have any effect.
 */
#include "world/area_file/area_note_list.h"

#include <cstring>

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_instances.h"
#include "ui/script_calls/map_note_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"

namespace {

// Null until the application object exists, so callers test the result before storing or removing
// text.
CStringOverrides* NoteOverrides() {
    return g_pVastelHollin != nullptr ? &g_pVastelHollin->GetStringTable().GetOverrides() : nullptr;
}

// Routing of a note change in a session: 0 not in a session, 1 the host, 2 a client.
enum class ENoteRoute { kLocal, kHost, kClient };
ENoteRoute NoteRoute() {
    if (g_pHollin == nullptr || !g_pHollin->IsMultiplayer()) return ENoteRoute::kLocal;
    return g_pHollin->IsHosting() ? ENoteRoute::kHost : ENoteRoute::kClient;
}

CMultiplayerMessages* NoteMessages() {
    return g_pVastelHollin != nullptr ? &g_pVastelHollin->GetMultiplayerMessages() : nullptr;
}

// Routes a note change in a session: the host gives a missing reference first and tells the
// others; a client asks the host unless the change comes from it. False when this machine
// changes nothing itself.
bool RouteNote(bool add, const CResourceName& area, int32_t x, int32_t y, const char* text, int32_t& textReference,
               uint32_t flags, bool fromHost) {
    // The text must not be null, because the host case reads its first character; the callers
    // reject null or pass an empty string.
    CMultiplayerMessages* messages = NoteMessages();
    switch (NoteRoute()) {
    case ENoteRoute::kHost:
        // The reference is an in-out parameter. Filling it before the broadcast means the message
        // and the caller's record carry the same number.
        if (textReference == -1 && add && text[0] != 0)
            if (CStringOverrides* overrides = NoteOverrides()) textReference = overrides->Add(text);
        if (messages != nullptr) {
            if (add) messages->BroadcastNoteAdd(area, x, y, text, textReference, flags);
            else messages->BroadcastNoteChange(area, x, y, text, textReference, flags);
        }
        return true;
    case ENoteRoute::kClient:
        if (fromHost) return true;
        if (messages != nullptr) {
            if (add) messages->SendNoteAddToHost(area, x, y, text, textReference, flags);
            else messages->SendNoteChangeToHost(area, x, y, text, textReference, flags);
        }
        // A client drops its own change here even when no message object exists. Its list changes
        // when the call comes with fromHost set.
        return false;
    case ENoteRoute::kLocal:
        break;
    }
    return true;
}

// The text joined to another on a new line, either one alone when the other is empty.
CTextString JoinLines(const CTextString& first, const CTextString& second) {
    // Testing for empty sides first keeps a lone newline out of the result: "Inn" and "Cellar"
    // give "Inn\nCellar", while "" and "Cellar" give just "Cellar".
    if (first.IsEmpty()) return second;
    if (second.IsEmpty()) return first;
    CTextString joined = first;
    joined += '\n';
    joined += second;
    return joined;
}

}  // namespace

CAreaNoteList::CAreaNoteList() = default;

CAreaNoteList::~CAreaNoteList() {
    // The list holds plain pointers, so the records are deleted one by one before RemoveAll drops
    // the entries.
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;)
        delete static_cast<CMapNoteRecord*>(m_lNotes.GetNext(p));
    m_lNotes.RemoveAll();
}

const CMapNoteRecord* CAreaNoteList::GetRecord(int index) const {
    CPointerList::Position p = m_lNotes.FindIndex(index);
    return p != nullptr ? static_cast<const CMapNoteRecord*>(m_lNotes.GetAt(p)) : nullptr;
}

CTextString CAreaNoteList::GetNoteText(int32_t textReference) {
    // -1 marks a note without text and is answered before the string table is asked.
    if (textReference == -1 || g_pVastelHollin == nullptr) return CTextString();
    // A player's note is an override; a note that came with the area may name an ordinary string.
    CStringFetchResult fetched;
    if (!g_pVastelHollin->GetStringTable().Fetch(textReference, fetched, true)) return CTextString();
    return fetched.m_text;
}

void CAreaNoteList::AddNoteRecord(const CMapNoteRecord& record) { m_lNotes.AddTail(new CMapNoteRecord(record)); }

void CAreaNoteList::WriteNotes(std::span<uint8_t> image, size_t& position) const {
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        const auto* record = static_cast<const CMapNoteRecord*>(m_lNotes.GetNext(p));
        // The first test guards the unsigned subtraction, which would wrap if the position lay
        // past the end. With 100 bytes and position 60 only 40 remain, less than 52, so writing
        // stops and the position stays at 60.
        if (position > image.size() || image.size() - position < CMapNoteRecord::kSize) return;
        std::memcpy(image.data() + position, record->m_bytes.data(), CMapNoteRecord::kSize);
        position += CMapNoteRecord::kSize;
    }
}

// The key field is not set here; ShowNote fills it once the note gets a widget. The list owns the
// returned record.
CMapNoteRecord* CAreaNoteList::Append(int32_t x, int32_t y, int32_t textReference, uint32_t flags) {
    auto* record = new CMapNoteRecord();
    record->SetField(map_note::kX, 2, uint32_t(x));
    record->SetField(map_note::kY, 2, uint32_t(y));
    record->SetField(map_note::kText, 4, uint32_t(textReference));
    record->SetField(map_note::kFlags, 4, flags);
    m_lNotes.AddTail(record);
    return record;
}

CMapNoteRecord* CAreaNoteList::FindByKey(int32_t key) const {
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        auto* record = static_cast<CMapNoteRecord*>(m_lNotes.GetNext(p));
        // The first match in list order wins. ShowNotes relies on this, because records it has not
        // reached yet may still hold a key from their stored bytes.
        if (map_note::Key(*record) == key) return record;
    }
    return nullptr;
}

void CAreaNoteList::Delete(CMapNoteRecord* record) {
    // A record that is not in this list is neither removed nor deleted.
    if (CPointerList::Position p = m_lNotes.Find(record)) {
        m_lNotes.RemoveAt(p);
        delete record;
    }
}

CMapNoteRecord* CAreaNoteList::FindNoteAt(int32_t x, int32_t y) {
    // The grid gives -1 for a free point. A grid key that no record holds also ends in null.
    const int32_t key = UIGetAreaNoteGrid(x, y);
    return key == -1 ? nullptr : FindByKey(key);
}

bool CAreaNoteList::HasNoteAt(int32_t x, int32_t y) const { return UIGetAreaNoteGrid(x, y) != -1; }

bool CAreaNoteList::HasNoteAtPoint(int32_t x, int32_t y) const {
    // Shown notes are looked up by grid because ShowNotes places them half an icon away from their
    // stored coordinates.
    if (m_bUIActive) return HasNoteAt(x, y);
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        const auto* record = static_cast<const CMapNoteRecord*>(m_lNotes.GetNext(p));
        // Coordinates are read back as 16 bits, so the arguments are narrowed the same way: -5
        // compares as 65531.
        if (map_note::X(*record) == uint16_t(x) && map_note::Y(*record) == uint16_t(y)) return true;
    }
    return false;
}

int32_t CAreaNoteList::FindNoteByKey(int32_t key) const {
    const CMapNoteRecord* record = FindByKey(key);
    return record != nullptr ? map_note::Text(*record) : -1;
}

CPosition CAreaNoteList::ScreenPointOf(int32_t x, int32_t y) const {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameArea* area = game != nullptr ? game->GetAreaByResRef(m_areaName.GetText()) : nullptr;
    // Without a loaded area there is no view to convert with, and the area point is returned
    // unchanged.
    if (area == nullptr) return CPosition{x, y};
    const CVelmora& view = area->m_cViewport;
    const float zoom = view.m_fZoom > 0 ? view.m_fZoom : 1.0f;
    const CPosition origin = view.GetViewPosition();
    // With the view's edge at 100, its origin at 300 and zoom 2, x 500 lands at (100 + 500 - 300)
    // / 2 = 150. A zoom of zero or less was replaced by 1 above, which keeps the division valid.
    return CPosition{int32_t(float(view.m_rView.left + x - origin.x) / zoom),
                     int32_t(float(view.m_rView.top + y - origin.y) / zoom)};
}

int32_t CAreaNoteList::ShowNote(CMapNoteRecord& record, int32_t x, int32_t y) {
    const CPosition screen = ScreenPointOf(x, y);
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const int32_t key = world != nullptr ? world->m_nNoteKeyCounter++ : m_nOwnKeyCounter++;
    UIInstanceTemplate(kTemplate, screen.x, screen.y, 0, 0, key, false);
    UISetMapNoteSettings(key, map_note::Colour(record), map_note::Text(record), x, y, screen.x, screen.y);
    UISetAreaNoteGrid(x, y, key);
    // The grid and the record must both hold the key, since FindNoteAt goes from point to key and
    // then from key to record.
    record.SetField(map_note::kKey, 4, uint32_t(key));
    return key;
}

void CAreaNoteList::UpdateNoteWidgets() {
    if (!m_bUIActive) return;
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        const auto* record = static_cast<const CMapNoteRecord*>(m_lNotes.GetNext(p));
        int32_t x = 0, y = 0;
        const int32_t key = map_note::Key(*record);
        // The point comes from the widget's settings, not the record, because the two can differ
        // by half an icon. A record whose key the UI does not know is skipped.
        if (!UIGetMapNoteWorldCoord(key, x, y)) continue;
        const CPosition screen = ScreenPointOf(x, y);
        UIMoveInstance(kTemplate, key, screen.x, screen.y);
        UISetMapNoteScreenCoord(key, screen.x, screen.y);
    }
}

void CAreaNoteList::AddNote(int32_t textReference, int32_t colour, int32_t x, int32_t y, bool append) {
    CTextString text = GetNoteText(textReference);
    const uint32_t flags = map_note::FlagsOfColour(colour);
    if (!m_bUIActive) {
        // The text is passed with reference -1, so the stored note gets an override of its own and
        // does not share the caller's.
        StoreNote(m_areaName, x, y, text.c_str(), flags, -1, false);
        return;
    }
    if (const CMapNoteRecord* shown = FindNoteAt(x, y)) {
        const CTextString old = GetNoteText(map_note::Text(*shown));
        // With "Inn" shown and "Cellar" given, append yields "Inn\nCellar"; otherwise it is
        // "Cellar\nInn".
        text = append ? JoinLines(old, text) : JoinLines(text, old);
    }
    SetNote(m_areaName, x, y, text.c_str(), flags, -1);
}

void CAreaNoteList::AddPendingNote() {
    if (m_sPendingText.IsEmpty()) return;
    CStringOverrides* overrides = NoteOverrides();
    if (overrides == nullptr) return;
    // The reference only carries the text into AddNote, which gives the note its own.
    const int32_t carrier = overrides->Add(m_sPendingText.c_str());
    AddNote(carrier, m_nColorChoice, m_nPendingX, m_nPendingY, false);
    // The carrier can go now because AddNote has already read its text and stored it under another
    // reference.
    overrides->Remove(carrier);
}

void CAreaNoteList::StoreNote(const CResourceName& areaName, int32_t x, int32_t y, const char* text, uint32_t flags,
                              int32_t textReference, bool fromHost) {
    if (text == nullptr || text[0] == 0) return;
    // The open map needs a widget and a grid entry as well, so SetNote takes over and does the
    // routing itself. Routing before this point would send the note twice.
    if (m_bUIActive) {
        SetNote(areaName, x, y, text, flags, textReference, fromHost);
        return;
    }
    if (!RouteNote(true, areaName, x, y, text, textReference, flags, fromHost)) return;
    if (CStringOverrides* overrides = NoteOverrides()) {
        // A reference given by the host is kept and the text stored under it, so a client's record
        // uses the host's number.
        if (textReference == -1) textReference = overrides->Add(text);
        else overrides->Set(textReference, text);
    }
    Append(x, y, textReference, flags);
}

void CAreaNoteList::SetNote(const CResourceName& areaName, int32_t x, int32_t y, const char* text, uint32_t flags,
                            int32_t textReference, bool fromHost) {
    if (text == nullptr) text = "";
    // A missing reference becomes a new one on the host only when a note is made; a change
    // keeps the reference of the note at the point.
    if (!RouteNote(textReference == -1 && text[0] != 0 && !HasNoteAtPoint(x, y), areaName, x, y, text, textReference,
                   flags, fromHost))
        return;
    CStringOverrides* overrides = NoteOverrides();
    const bool empty = text[0] == 0;
    // Returns the reference the record should store: a new one for -1, otherwise the same one with
    // its text overwritten. Without an override table the reference passes through unchanged.
    auto giveText = [&](int32_t reference) {
        if (overrides == nullptr) return reference;
        if (reference == -1) return overrides->Add(text);
        overrides->Set(reference, text);
        return reference;
    };

    if (m_bUIActive) {
        if (CMapNoteRecord* shown = FindNoteAt(x, y)) {
            if (empty) {
                // The change was routed above, so fromHost is true; with false a client would ask
                // the host again and leave the note in place.
                RemoveShownNote(map_note::Key(*shown), true);
                return;
            }
            const uint32_t word = (map_note::Flags(*shown) & map_note::kKeptFlagBits) | flags;
            shown->SetField(map_note::kFlags, 4, word);
            // The widget shows the colour given; the kept bits are the record's own.
            UISetMapNoteField(map_note::Key(*shown), "sequence", int32_t(flags >> 16));
            const int32_t reference = giveText(map_note::Text(*shown));
            shown->SetField(map_note::kText, 4, uint32_t(reference));
            UISetMapNoteField(map_note::Key(*shown), "text", reference);
            return;
        }
        if (empty) return;
        CMapNoteRecord* record = Append(x, y, giveText(textReference), flags);
        m_current = *record;
        ShowNote(*record, x, y);
        return;
    }

    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        auto* record = static_cast<CMapNoteRecord*>(m_lNotes.GetNext(p));
        if (map_note::X(*record) != uint16_t(x) || map_note::Y(*record) != uint16_t(y)) continue;
        if (empty) {
            // The override is removed first because its reference is read from the record that
            // Delete frees.
            if (overrides != nullptr) overrides->Remove(map_note::Text(*record));
            Delete(record);
            return;
        }
        record->SetField(map_note::kFlags, 4, (map_note::Flags(*record) & map_note::kKeptFlagBits) | flags);
        const int32_t reference = map_note::Text(*record);
        // The record's own reference wins; the given one is used only when the record has none.
        record->SetField(map_note::kText, 4, uint32_t(giveText(reference != -1 ? reference : textReference)));
        return;
    }
    if (!empty) Append(x, y, giveText(textReference), flags);
}

void CAreaNoteList::CutNoteText(int32_t textReference, int32_t x, int32_t y) {
    if (!m_bUIActive) return;
    CMapNoteRecord* shown = FindNoteAt(x, y);
    if (shown == nullptr) return;
    CTextString text = GetNoteText(map_note::Text(*shown));
    if (textReference != -1) {
        const CTextString cut = GetNoteText(textReference);
        const int at = cut.IsEmpty() ? -1 : text.FindText(cut.c_str());
        // An empty or unmatched cut text leaves the note untouched.
        if (at < 0) return;
        text.Delete(at, cut.GetLength());
    } else {
        // Reference -1 clears the whole text, which leads to the removal below.
        text.Empty();
    }
    if (text.IsEmpty()) {
        // Here fromHost stays false, so a client's removal goes to the host as a request.
        RemoveShownNote(map_note::Key(*shown));
        return;
    }
    const uint32_t flags = (map_note::Flags(*shown) & map_note::kKeptFlagBits) | 1u;
    SetNote(m_areaName, x, y, text.c_str(), flags, map_note::Text(*shown));
}

void CAreaNoteList::RemoveShownNote(int32_t key, bool fromHost) {
    // Only the note of the key goes: a key that names none must not cost another note.
    CMapNoteRecord* record = m_bUIActive ? FindByKey(key) : nullptr;
    if (record == nullptr) return;
    int32_t x = map_note::X(*record), y = map_note::Y(*record);
    // The grid entry cleared below lies at the widget's point, so the record's coordinates serve
    // only as starting values.
    UIGetMapNoteWorldCoord(key, x, y);
    int32_t reference = map_note::Text(*record);
    if (!RouteNote(false, m_areaName, x, y, "", reference, map_note::Flags(*record), fromHost)) return;
    UIDestroyInstanceById(kTemplate, key);
    if (CStringOverrides* overrides = NoteOverrides()) overrides->Remove(map_note::Text(*record));
    UISetAreaNoteGrid(x, y, -1);
    // The record goes last because its text reference is still needed for removing the override.
    Delete(record);
}

void CAreaNoteList::ShowNotes() {
    {
        // The block limits the image's lifetime to reading its frame size.
        CCellImage flag{CResourceName("FLAG1")};
        int width = 0, height = 0;
        if (flag.GetFrameSize(width, height) && width > 0 && height > 0) {
            m_nIconWidth = width;
            m_nIconHeight = height;
        } else {
            m_nIconWidth = kDefaultIconWidth;
            m_nIconHeight = kDefaultIconHeight;
        }
    }
    // The grid must be empty before the loop, or a leftover key could make a single note look like
    // a second one on its spot.
    UISetScriptEmptyTable("areaNoteGrid");
    UISetScriptEmptyTable("forcedTooltips");
    // Set before the loop because RemoveShownNote, called at its end, does nothing while this is
    // 0.
    m_bUIActive = 1;
    UIDestroyInstances(kTemplate);
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        world->m_nNoteKeyCounter = kFirstKey;
    // Keys can restart at 10 since the old widgets and grid entries are gone.
    m_nOwnKeyCounter = kFirstKey;

    CStringOverrides* overrides = NoteOverrides();
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        CPointerList::Position at = p;
        auto* record = static_cast<CMapNoteRecord*>(m_lNotes.GetNext(p));
        // Centres the icon on the note: with the default 38 by 42 icon, a note at (500, 400) is
        // placed at (481, 379).
        const int32_t x = int32_t(map_note::X(*record)) - m_nIconWidth / 2;
        const int32_t y = int32_t(map_note::Y(*record)) - m_nIconHeight / 2;
        CMapNoteRecord* shown = FindNoteAt(x, y);
        if (shown == nullptr) {
            ShowNote(*record, x, y);
            continue;
        }
        // Two notes on one spot become one: the second's text joins the first and only the first
        // is kept, so only one is written back.
        const CTextString added = GetNoteText(map_note::Text(*record));
        // Bit 0 of the second note's flags decides: set, its text is added on a new line; clear,
        // it replaces the first note's text.
        const CTextString merged =
            (map_note::Flags(*record) & 1u) != 0 ? JoinLines(GetNoteText(map_note::Text(*shown)), added) : added;
        const int32_t shownKey = map_note::Key(*shown);
        if (overrides != nullptr) overrides->Set(map_note::Text(*shown), merged.c_str());
        // The saved position is removed; p has already moved on and stays usable.
        m_lNotes.RemoveAt(at);
        delete record;
        // The shown note lies earlier in the list than p, so deleting it does not disturb the
        // walk.
        if (merged.IsEmpty()) RemoveShownNote(shownKey, true);
    }
}
