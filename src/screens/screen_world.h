#pragma once

#include <cstdint>
#include <vector>

#include "core/types/text_string.h"
#include "core/app/vastel_engine.h"

// The world screen: the game's main view, with its text area.
class CScreenWorld : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kMaxTextLines = 512;

    CScreenWorld();
    ~CScreenWorld() override;

    // Pauses a running game or resumes a paused one.
    void TogglePauseGame(int a, int b, void* c, int d, int e);
    // A line of the text area; the oldest lines go beyond kMaxTextLines.
    void DisplayText(const CTextString& speaker, const CTextString& text, int32_t colour, int flag);
    bool HighlightEnabled() const { return m_bHighlight; }
    // With the application's interface-hiding option on: hides the interface unless it is hidden,
    // and shows it again when it is.
    void ApplyInterfaceHiding();
    void UnhideInterface();
    // Whether menu items show the navigation-focus frame while this screen is active.
    bool IsMenuFocusShown() const { return m_bMenuFocusShown; }
    // The frame-time bars of a menu item; nothing yet.
    void DrawFrameTimes();

    bool m_bDebug = false;
    bool m_bHighlight = false;
    bool m_bHideCursor = false;
    bool m_bMenuFocusShown = true;
    // While set the menus are not drawn.
    int32_t m_bHold = 0;
    std::vector<CTextString> m_textLines;
    // The combat log's lines; a game's end empties it in engine mode 3.
    std::vector<CTextString> m_combatLog;
    // 0: a ground or group order cancels the selected creatures' current actions first.
    int32_t m_nOrderMode = 0;
    // How many stops of the clock showed the hidden interface; each start takes one back.
    uint8_t m_nHideSuspendCount = 0;
    // Ticks of the last clock jump, which the next world update lets every loaded area pass.
    uint32_t m_nPendingTimeStep = 0;
};
