// The area's map notes in their least form: the scripts' notes kept by text and point.
#include "world/area_file/area_note_list.h"

#include "core/types/object_base.h"

namespace {

// One heap-allocated note; the list hands back untyped elements, so every walk casts them to this
// type.
struct SAreaNoteLeast : CObjectBase {
    int32_t m_nText = -1;
    int32_t m_nColour = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nFlag = 0;
};

}  // namespace

CAreaNoteList::~CAreaNoteList() { m_lNotes.DeleteAllObjects(); }

void CAreaNoteList::AddNote(int32_t text, int32_t colour, int32_t x, int32_t y, int32_t flag) {
    // Clearing the same text and point first keeps that triple unique: adding it again replaces
    // colour and flag and moves the note to the tail.
    RemoveNoteAt(text, x, y);
    auto* note = new SAreaNoteLeast;
    note->m_nText = text;
    note->m_nColour = colour;
    note->m_nX = x;
    note->m_nY = y;
    note->m_nFlag = flag;
    m_lNotes.AddTail(note);
}

void CAreaNoteList::RemoveNoteAt(int32_t text, int32_t x, int32_t y) {
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;) {
        // GetNext advances p, so the current position is saved for RemoveAt, and p has already
        // left the node being removed.
        const CPointerList::Position at = p;
        auto* note = static_cast<SAreaNoteLeast*>(m_lNotes.GetNext(p));
        if (note->m_nText == text && note->m_nX == x && note->m_nY == y) {
            m_lNotes.RemoveAt(at);
            delete note;
        }
    }
}

// Texts come in list order, repeats kept: text 5 at two points gives {5, 5}.
std::vector<int32_t> CAreaNoteList::GetNoteTexts() const {
    std::vector<int32_t> texts;
    for (CPointerList::Position p = m_lNotes.GetHeadPosition(); p != nullptr;)
        texts.push_back(static_cast<const SAreaNoteLeast*>(m_lNotes.GetNext(p))->m_nText);
    return texts;
}
