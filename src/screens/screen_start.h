#pragma once

#include <cstdint>

#include "core/app/vastel_engine.h"

// The start screen, the first one the player sees.
class CScreenStart : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenStart();
    ~CScreenStart() override;

    void EngineActivated() override;

    // The state word, which the start screen reports as its screen mode.
    int GetScreenMode() override { return m_nEngineState; }

    // The end credits roll when the start screen is next shown.
    void RequestEndCredits() { m_bEndCreditsRequested = 1; }

    int m_nEngineState = 0;
    uint8_t m_bEndCreditsRequested = 0;
};
