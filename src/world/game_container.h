#pragma once

#include <memory>
#include <vector>

#include "world/game_scripted_object.h"

class CItemInstance;

// A container or ground pile placed in an area: so far its item slots.
class CGameContainer : public CGameScriptedObject {
public:
    CGameContainer();
    ~CGameContainer() override;

    // The slots in order; an emptied slot holds null until the slots are compacted.
    std::vector<std::unique_ptr<CItemInstance>> m_items;

    // The empty slots are taken out, the others keeping their order.
    void CompactItems();

    // The point the trap's spell is cast from, which projectiles aim at.
    int32_t m_nTrapLaunchX = 0;
    int32_t m_nTrapLaunchY = 0;
    // The record's container type; 4 is a pile on the ground.
    static constexpr uint16_t kTypePile = 4;
    uint16_t m_nContainerType = 0;
};
