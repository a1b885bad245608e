#pragma once

#include "core/app/vastel_engine.h"

// The list of saved games to load.
class CScreenLoad : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenLoad();
    ~CScreenLoad() override;
};
