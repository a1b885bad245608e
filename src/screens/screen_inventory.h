#pragma once

#include "core/app/vastel_engine.h"

// The inventory.
class CScreenInventory : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenInventory();
    ~CScreenInventory() override;

    // Asked after the left panel switched here; the screen rebuilds its slots when it next
    // updates. Nothing in a multiplayer session.
    void Refresh();

    bool m_bRefreshPending = false;
};
