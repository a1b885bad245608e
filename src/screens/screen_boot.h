#pragma once

#include "core/app/vastel_engine.h"

// The initial engine: activating it hands over to the start screen at once.
class CScreenBoot : public CVastelEngine {
public:
    CScreenBoot();
    ~CScreenBoot() override;

    // Before the main loop: the cursor art is loaded and the cursor made visible.
    void OnStartup() override;
    void EngineActivated() override;
};
