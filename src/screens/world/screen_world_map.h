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
    // Prepared for travel from the entry (mode 1); the local player's map when forThisPlayer.
    void StartWorldMap(int32_t mode, int32_t entry, int32_t forThisPlayer);
    // The entry the map was opened at last, -1 before.
    int32_t m_nOpenedEntry = -1;

    // When set, the next journey goes to this area and entrance whatever is chosen.
    CResourceName m_forcedDestination;
    CTextString m_sForcedEntrance;
    // The background picture's size once it is loaded (0 before): area positions in engine mode 3
    // are scaled to it.
    int32_t m_nBackgroundWidth = 0;
    int32_t m_nBackgroundHeight = 0;
};
