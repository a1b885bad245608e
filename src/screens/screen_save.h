#pragma once

#include "core/app/vastel_engine.h"

// The list of saved games to save over.
class CScreenSave : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenSave();
    ~CScreenSave() override;
};
