#pragma once

#include "core/app/vastel_engine.h"

// Party creation for a new game.
class CScreenCreateParty : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenCreateParty();
    ~CScreenCreateParty() override;
};
