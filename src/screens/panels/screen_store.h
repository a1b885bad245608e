#pragma once

#include "screens/base/vastel_engine.h"

// Stores, temples and inns.
class CScreenStore : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenStore();
    ~CScreenStore() override;
};
