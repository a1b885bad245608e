#pragma once

#include "core/app/vastel_engine.h"

// The world map.
class CScreenWorldMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenWorldMap();
    ~CScreenWorldMap() override;
};
