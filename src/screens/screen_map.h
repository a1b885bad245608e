#pragma once

#include "core/app/vastel_engine.h"

// The area map.
class CScreenMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMap();
    ~CScreenMap() override;
};
