#pragma once

#include "core/app/vastel_engine.h"

struct CRectangle;

// The area map.
class CScreenMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMap();
    ~CScreenMap() override;
    // The area map in a menu item's rectangle; nothing yet.
    void DrawAreaMap(const CRectangle& rect);
};
