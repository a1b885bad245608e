#pragma once

#include "core/app/vastel_engine.h"

// The initial engine: activating it hands over to the start screen at once.
class CScreenBoot : public CVastelEngine {
public:
    CScreenBoot();
    ~CScreenBoot() override;

    void EngineActivated() override;
};
