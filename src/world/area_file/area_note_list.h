#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "world/area_file/map_note_record.h"

class CStringOverrides;

// The fields of a map-note record as its 52 bytes hold them.
namespace map_note {
constexpr size_t kX = 0;
constexpr size_t kY = 2;
constexpr size_t kText = 4;
constexpr size_t kFlags = 8;  // the text kind (low half) and the colour (high half) as one word
constexpr size_t kKey = 12;
constexpr uint32_t kKeptFlagBits = 0x11110000;

inline uint16_t X(const CMapNoteRecord& r) { return uint16_t(r.GetField(kX, 2)); }
inline uint16_t Y(const CMapNoteRecord& r) { return uint16_t(r.GetField(kY, 2)); }
inline int32_t Text(const CMapNoteRecord& r) { return int32_t(r.GetField(kText, 4)); }
inline uint32_t Flags(const CMapNoteRecord& r) { return r.GetField(kFlags, 4); }
inline int32_t Key(const CMapNoteRecord& r) { return int32_t(r.GetField(kKey, 4)); }
inline uint16_t Colour(const CMapNoteRecord& r) { return uint16_t(r.GetField(kFlags + 2, 2)); }
// The flags of a note made in the game with a colour.
constexpr uint32_t FlagsOfColour(int32_t colour) { return uint32_t(colour) * 65536u + 1u; }
}  // namespace map_note

// An area's map notes. Constructed empty with its area; the area's loading appends its stored
// records. While the area map shows them (the UI is active), the notes also live in the script
// tables "mapnoteSettings" and "areaNoteGrid" and as instances of "TEMPLATE_mapnote", keyed by a
// UI key; a record's text is a string-override reference, never the text itself.
class CAreaNoteList {
public:
    static constexpr int32_t kDefaultIconWidth = 38;
    static constexpr int32_t kDefaultIconHeight = 42;
    static constexpr int32_t kFirstKey = 10;
    static constexpr const char* kTemplate = "TEMPLATE_mapnote";

    CAreaNoteList();
    ~CAreaNoteList();
    CAreaNoteList(const CAreaNoteList&) = delete;
    CAreaNoteList& operator=(const CAreaNoteList&) = delete;

    // Appends a copy of a stored record.
    void AddNoteRecord(const CMapNoteRecord& record);
    // Copies every record in list order into the image at the position, advancing it by 52 each;
    // records that would not fit are left out.
    void WriteNotes(std::span<uint8_t> image, size_t& position) const;
    // The player's note at a point: joined to the note shown there (the given text first unless
    // append), else a note of its own with the colour.
    void AddNote(int32_t textReference, int32_t colour, int32_t x, int32_t y, bool append);
    // The common add, change and delete path. In a session the host gives a missing reference
    // first and tells the others; a client asks the host unless the change comes from it.
    void SetNote(const CResourceName& areaName, int32_t x, int32_t y, const char* text, uint32_t flags,
                 int32_t textReference, bool fromHost = false);
    // A note stored at once (the area map is closed, or another player added it): in a session
    // the host gives a missing reference and tells the others, a client asks the host unless
    // the note comes from it. While the notes are shown it is shown too.
    void StoreNote(const CResourceName& areaName, int32_t x, int32_t y, const char* text, uint32_t flags,
                   int32_t textReference, bool fromHost);
    // Cuts the first occurrence of the reference's text out of the note shown at the point.
    void CutNoteText(int32_t textReference, int32_t x, int32_t y);
    // Deletes the shown note of the key; a key that names no note changes nothing.
    void RemoveShownNote(int32_t key, bool fromHost = false);
    void ShowNotes();
    void HideNotes() { m_bUIActive = 0; }
    // The record shown at the point by "areaNoteGrid"; null when none.
    CMapNoteRecord* FindNoteAt(int32_t x, int32_t y);
    bool HasNoteAt(int32_t x, int32_t y) const;
    // The text reference of the shown note of the key, -1 when none.
    int32_t FindNoteByKey(int32_t key) const;
    // Moves the note widgets to where their points are in the view now.
    void UpdateNoteWidgets();

    // The area map editor's pending note: its text stored as an override and added at the
    // pending point with the colour choice.
    void AddPendingNote();

    // The text of a reference; empty when it does not resolve.
    static CTextString GetNoteText(int32_t textReference);

    int GetCount() const { return m_lNotes.GetCount(); }
    const CMapNoteRecord* GetRecord(int index) const;

    uint8_t m_bUIActive = 0;
    int32_t m_nIconWidth = kDefaultIconWidth;
    int32_t m_nIconHeight = kDefaultIconHeight;
    CPosition m_ptAnchor{9, 9};
    CPointerList m_lNotes;  // CMapNoteRecord, owned
    CMapNoteRecord m_current;
    CResourceName m_areaName;
    CTextString m_sText;

    // The note the area map's editor works on: its point, the key under edit (-1 none), whether
    // it is a new note, its text; and the colour choice (0-7) for new notes.
    uint16_t m_nPendingX = 0;
    uint16_t m_nPendingY = 0;
    int32_t m_nPendingKey = -1;
    uint8_t m_bPendingNew = 0;
    CTextString m_sPendingText;
    uint8_t m_nColorChoice = 0;

private:
    // Keys while no world screen counts them.
    int32_t m_nOwnKeyCounter = kFirstKey;
    // Shows one note at the point with the next key; the record is given the key.
    int32_t ShowNote(CMapNoteRecord& record, int32_t x, int32_t y);
    CPosition ScreenPointOf(int32_t x, int32_t y) const;
    CMapNoteRecord* FindByKey(int32_t key) const;
    // Whether a note is at the point: the shown one by the grid while the notes are shown, else
    // a record with exactly these coordinates.
    bool HasNoteAtPoint(int32_t x, int32_t y) const;
    void Delete(CMapNoteRecord* record);
    CMapNoteRecord* Append(int32_t x, int32_t y, int32_t textReference, uint32_t flags);
};
