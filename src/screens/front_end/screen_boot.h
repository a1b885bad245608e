#pragma once

#include "screens/base/vastel_engine.h"

// The launch screen, the application's first engine: activating it puts the start screen in
// engine state 3 and hands over to it at once.
class CScreenBoot : public CVastelEngine {
public:
    CScreenBoot();
    ~CScreenBoot() override;

    // Before the main loop, as every screen's start-up: the cursor art ("CURSARW", and "CURS2X" or
    // "CURSORS" by the double-size option) is loaded and the cursor made visible.
    void OnStartup() override;
    void EngineActivated() override;
};
