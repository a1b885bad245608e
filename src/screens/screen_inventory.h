#pragma once

#include "core/app/vastel_engine.h"

struct CRectangle;

// The inventory.
class CScreenInventory : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenInventory();
    ~CScreenInventory() override;
    // The party member's encumbrance in a menu item's rectangle; nothing yet.
    void DrawEncumbrance(const CRectangle& rect);

    // Asked after the left panel switched here; the screen rebuilds its slots when it next
    // updates. Nothing in a multiplayer session.
    void Refresh();

    bool m_bRefreshPending = false;
};
