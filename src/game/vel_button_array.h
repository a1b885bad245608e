#pragma once

#include <cstdint>

// The in-game action bar: twelve buttons whose set follows a numbered state and the first
// selected creature.
class CVelButtonArray {
public:
    static constexpr int kButtons = 12;
    static constexpr int32_t kEmptyKind = 100;

    CVelButtonArray();

    int32_t m_kinds[kButtons];
    int32_t m_nCurrentState = 0;
    int32_t m_nPreviousState = 0;
    // The kind of the button shown as active; 100 none.
    int32_t m_nActiveKind = kEmptyKind;
    // Which of two spell kinds the second button of the spell-list state shows.
    int32_t m_nSpellListToggle = 1;
    // The last pressed button.
    int32_t m_nLastButton = 0;
};
