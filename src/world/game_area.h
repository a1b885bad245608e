#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"
#include "resources/resource_name.h"

class CMissile;

// An area: so far what the rules object reads and writes of it (its name, flag words, the objects
// placed in it, its light) and the projectiles flying in it.
class CGameArea {
public:
    CGameArea();
    ~CGameArea();
    CGameArea(const CGameArea&) = delete;
    CGameArea& operator=(const CGameArea&) = delete;

    // The ids of the main-layer and back-layer objects, appended to the list.
    void CollectObjectIds(std::vector<int32_t>& ids) const;
    // 24-bit light colour (red in the low byte) at a point raised by a height: the area's light
    // map cell when it has one, else its ambient light.
    uint32_t GetLightColor(const CPosition& point, int32_t height) const;
    int32_t GetHeightOffset(const CPosition& point, int layer) const;
    // Takes ownership of a launched projectile.
    void AddMissile(CMissile* missile);

    CResourceName m_resName;
    // The area flags of its file header (bit 0 forbids saving).
    uint32_t m_nAreaFlags = 0;
    // In a session: the player that owns the area, and the serial of the first object id handed
    // out while it was built (-1 none).
    int32_t m_nOwnerPlayerId = 0;
    int16_t m_nFirstObjectSerial = -1;
    // The id of the area's script runner, -1 none.
    int32_t m_iAreaScript = -1;
    uint16_t m_wFlags = 0;
    uint16_t m_wFlags2 = 0;
    // Cleared when a cinematic freeze starts and ends.
    int32_t m_nFreezeValue = 0;
    std::vector<int32_t> m_mainObjects;
    std::vector<int32_t> m_backObjects;
    uint32_t m_nAmbientLight = 0xFFFFFF;
    // Light map: cells of kLightCell x kLightCell points, row by row.
    static constexpr int kLightCell = 16;
    std::vector<uint32_t> m_lightMap;
    int32_t m_nLightMapWidth = 0;
    std::vector<std::unique_ptr<CMissile>> m_missiles;
};
