#pragma once

#include "screens/base/vastel_engine.h"

// The wizard spell book.
class CScreenWizSpell : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenWizSpell();
    ~CScreenWizSpell() override;
};
