/*
 * Keeps the bar's current and previous state numbers and raises the redraw flag when they change.
 */
#include "game/vel_button_array.h"

CVelButtonArray::CVelButtonArray() {
    for (int32_t& kind : m_kinds) kind = kEmptyKind;
}

void CVelButtonArray::RefreshState() { m_bRedraw = 1; }

void CVelButtonArray::UpdateButtons() {
    ++m_nButtonUpdates;
    m_bRedraw = 1;
}

void CVelButtonArray::SetState(int32_t state) {
    // One step back is kept; setting the same state twice makes both equal.
    m_nPreviousState = m_nCurrentState;
    m_nCurrentState = state;
    RefreshState();
}

bool CVelButtonArray::DrawButton(const CPosition& point, const CRectangle& clip, bool pressed, int button) {
    return false;
}

void CVelButtonArray::DrawSpellButton(const CPosition& point, const CRectangle& clip, bool pressed, int button) {}

void CVelButtonArray::RestorePreviousState() {
    // The previous state stays, so a second restore changes no state.
    m_nCurrentState = m_nPreviousState;
    m_bRedraw = 1;
}
