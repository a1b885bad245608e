/*
 * Keeps a count of overlapping style requests, so one withdrawal cannot cancel another's request.
 */
#include "world/selection_marker.h"

uint8_t CSelectionMarker::UpdateStyleCount(uint8_t request) {
    if (request == 0) {
        ++m_nStyleCount;
        m_bPlainStyle = 0;
    } else if (request == 1 && m_nStyleCount > 0) {
        if (--m_nStyleCount == 0) m_bPlainStyle = 1;
    }
    return m_bPlainStyle;
}
