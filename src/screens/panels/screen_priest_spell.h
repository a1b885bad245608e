#pragma once

#include "screens/base/vastel_engine.h"

// The priest spell book.
class CScreenPriestSpell : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenPriestSpell();
    ~CScreenPriestSpell() override;
};
