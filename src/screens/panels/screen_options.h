#pragma once

#include "screens/base/vastel_engine.h"

// The options screen.
class CScreenOptions : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenOptions();
    ~CScreenOptions() override;

    int GetScreenMode() override { return m_nEngineState; }
    // The panel "OPTIONS" opens with the screen; closing it writes the options back.
    void EngineActivated() override;
    void EngineDeactivated() override;
    // Over the darkened world.
    void OnFrameRender() override;

    // Cleared by the left panel before it switches here.
    float m_fPanelValue = 0.0f;
    // Where the screen was opened from: 1 from the start screen or the movie list.
    int32_t m_nEngineState = 0;
};
