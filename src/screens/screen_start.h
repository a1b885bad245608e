#pragma once

#include "core/app/vastel_engine.h"

// The start screen, the first one the player sees.
class CScreenStart : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenStart();
    ~CScreenStart() override;

    void EngineActivated() override;

    // The state word, which the start screen reports as its screen mode.
    int GetScreenMode() override { return m_nState; }

    int m_nState = 0;
};
