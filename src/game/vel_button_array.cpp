#include "game/vel_button_array.h"

CVelButtonArray::CVelButtonArray() {
    for (int32_t& kind : m_kinds) kind = kEmptyKind;
}

void CVelButtonArray::RefreshState() { m_bRedraw = 1; }

bool CVelButtonArray::DrawButton(const CPosition& point, const CRectangle& clip, bool pressed, int button) {
    return false;
}

void CVelButtonArray::DrawSpellButton(const CPosition& point, const CRectangle& clip, bool pressed, int button) {}
