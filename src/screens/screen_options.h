#pragma once

#include "core/app/vastel_engine.h"

// The options screen.
class CScreenOptions : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenOptions();
    ~CScreenOptions() override;

    // Cleared by the left panel before it switches here.
    float m_fPanelValue = 0.0f;
};
