#pragma once

#include <cstdint>

struct CPosition;
struct CRectangle;

// The in-game action bar: twelve buttons whose set follows a numbered state and the first
// selected creature.
class CVelButtonArray {
public:
    static constexpr int kButtons = 12;
    static constexpr int32_t kEmptyKind = 100;
    // The default bar.
    static constexpr int32_t kDefaultState = 100;

    CVelButtonArray();

    // Applies the current state again, keeping the previous one. The numbered layouts come with
    // the bar's buttons; a state without one of its own only has the buttons redrawn.
    void RefreshState();
    // Whether the button (0 to 11) may be pressed: the layouts that enable buttons by the
    // selection come with the bar's buttons; until then a button of the bar is enabled unless
    // marked off in m_dwDisabledButtons.
    bool IsButtonEnabled(int button) const {
        return button >= 0 && button < kButtons && (m_dwDisabledButtons & (1u << button)) == 0;
    }
    // Back to the previous state, redrawn.
    void RestorePreviousState();
    // The bar takes the numbered state, the old one kept as the previous state.
    void SetState(int32_t state);
    // Refills the buttons from the kinds and the first selected creature. The buttons' records
    // come with the bar's art; until then the bar is redrawn and the refills are counted.
    void UpdateButtons();

    // A button drawn for a menu item at the point, cut by the clip; false when nothing was drawn
    // (the bar's art is not built yet, so every button reports nothing drawn).
    bool DrawButton(const CPosition& point, const CRectangle& clip, bool pressed, int button);
    // The spell icon of the button over it; nothing yet.
    void DrawSpellButton(const CPosition& point, const CRectangle& clip, bool pressed, int button);

    int32_t m_kinds[kButtons];
    int32_t m_nCurrentState = 0;
    int32_t m_nPreviousState = 0;
    // The kind of the button shown as active; 100 none.
    int32_t m_nActiveKind = kEmptyKind;
    // Which of two spell kinds the second button of the spell-list state shows.
    int32_t m_nSpellListToggle = 1;
    // The last pressed button.
    int32_t m_nLastButton = 0;
    // Set when the buttons are to be drawn anew.
    int32_t m_bRedraw = 0;
    uint32_t m_nButtonUpdates = 0;
    // Bit n set: button n is disabled.
    uint32_t m_dwDisabledButtons = 0;
};
