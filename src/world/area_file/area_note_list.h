#pragma once

#include <cstdint>
#include <vector>

#include "core/types/pointer_list.h"

// An area's map notes. Constructed empty with its area; the notes' loading fills it.
class CAreaNoteList {
public:
    CAreaNoteList() = default;
    ~CAreaNoteList();
    CAreaNoteList(const CAreaNoteList&) = delete;
    CAreaNoteList& operator=(const CAreaNoteList&) = delete;
    // A note of the text reference and colour at the point (flag: the script's own).
    void AddNote(int32_t text, int32_t colour, int32_t x, int32_t y, int32_t flag);
    // The note of the text reference at the point goes.
    void RemoveNoteAt(int32_t text, int32_t x, int32_t y);

    // The notes' text references in list order.
    std::vector<int32_t> GetNoteTexts() const;

    CPointerList m_lNotes;
};
