#pragma once

#include <cstdint>

#include "core/app/vastel_engine.h"

// The start screen, the first one the player sees: its first frame readies the cursor, its second
// shows the start menu "START".
class CScreenStart : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenStart();
    ~CScreenStart() override;

    // The first activation hides the cursor; a later one shows it and pushes "START".
    void EngineActivated() override;
    // Ends the pointer interaction and pops "START".
    void EngineDeactivated() override;
    void OnFrameUpdate() override;

    // The state word, which the start screen reports as its screen mode.
    int GetScreenMode() override { return m_nEngineState; }

    // The end credits roll when the start screen is next shown.
    void RequestEndCredits() { m_bEndCreditsRequested = 1; }

    int m_nEngineState = 0;
    // Cleared by the first frame update.
    int32_t m_bFirstStart = 1;
    // Set by the first frame: the next one shows the start menu.
    uint8_t m_bStartMenuPending = 0;
    uint8_t m_bEndCreditsRequested = 0;
};
