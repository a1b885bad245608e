#pragma once

#include "core/types/pointer_list.h"

// An area's map notes. Constructed empty with its area; the notes' loading fills it.
class CAreaNoteList {
public:
    CPointerList m_lNotes;
};
