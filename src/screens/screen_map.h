#pragma once

#include "core/vastel_engine.h"

// The area map.
class CScreenMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMap();
    ~CScreenMap() override;
};
