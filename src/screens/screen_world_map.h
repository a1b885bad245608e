#pragma once

#include "core/app/vastel_engine.h"

struct CRectangle;

// The world map.
class CScreenWorldMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenWorldMap();
    ~CScreenWorldMap() override;
    // The world map in a menu item's rectangle; nothing yet.
    void DrawMapInRect(const CRectangle& rect);
};
