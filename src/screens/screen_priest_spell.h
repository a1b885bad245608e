#pragma once

#include "screens/vastel_engine.h"

// The priest spell book.
class CScreenPriestSpell : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenPriestSpell();
    ~CScreenPriestSpell() override;
};
