#pragma once

#include "screens/base/vastel_engine.h"

// The splash screens shown at start.
class CScreenSplash : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenSplash();
    ~CScreenSplash() override;
};
