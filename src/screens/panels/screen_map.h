#pragma once

#include "screens/base/vastel_engine.h"

class CGameArea;
struct CRectangle;

// The area map.
class CScreenMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMap();
    ~CScreenMap() override;
    // The area map in a menu item's rectangle; nothing yet.
    void DrawAreaMap(const CRectangle& rect);
    // The area the map shows, and whether it shows the explored map (the world view's terrain
    // outline behind it).
    void SetArea(CGameArea* area) { m_pArea = area; }
    CGameArea* GetArea() const { return m_pArea; }
    bool DisplayExploredMap() const { return m_bExploredMap != 0; }
    void SetDisplayExploredMap(bool on) { m_bExploredMap = on ? 1 : 0; }

    CGameArea* m_pArea = nullptr;
    uint8_t m_bExploredMap = 0;
};
