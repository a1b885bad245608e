#pragma once

#include "core/vastel_engine.h"

// The world map.
class CScreenWorldMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenWorldMap();
    ~CScreenWorldMap() override;
};
