#pragma once

#include <memory>

#include "screens/base/vastel_engine.h"

class CItemInstance;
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
    // The item's take sound then its drop sound, as interface sounds (none when the item type
    // names none).
    static void PlayItemMoveSounds(const CItemInstance& item);
    static void PlayItemTakeSound(const CItemInstance& item);
    static void PlayItemDropSound(const CItemInstance& item);

    bool m_bRefreshPending = false;
    // The item held on the screen's cursor (the screen owns it) and the portrait slot of the
    // character shown (-1 none).
    std::unique_ptr<CItemInstance> m_pCursorItem;
    int m_nSelectedPortrait = -1;
};
