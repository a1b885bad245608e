#pragma once

#include "screens/base/vastel_engine.h"

// The character record.
class CScreenCharacter : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenCharacter();
    ~CScreenCharacter() override;
};
