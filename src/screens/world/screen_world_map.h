#pragma once

#include "screens/base/vastel_engine.h"
#include "core/types/text_string.h"
#include "resources/resource_name.h"

struct CRectangle;

// The world map.
class CScreenWorldMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenWorldMap();
    ~CScreenWorldMap() override;
    // The world map in a menu item's rectangle; nothing yet.
    void DrawMapInRect(const CRectangle& rect);

    // When set, the next journey goes to this area and entrance whatever is chosen.
    CResourceName m_forcedDestination;
    CTextString m_sForcedEntrance;
    // The background picture's size once it is loaded (0 before): area positions in engine mode 3
    // are scaled to it.
    int32_t m_nBackgroundWidth = 0;
    int32_t m_nBackgroundHeight = 0;
};
