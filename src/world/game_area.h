#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "resources/resource_name.h"
#include "resources/variable_hash.h"
#include "world/path_grid.h"
#include "world/sight_map.h"
#include "world/velmora.h"

class CMissile;
class CObjectSpecifier;

// An area: so far what the rules object reads and writes of it (its name, flag words, the objects
// placed in it, its light), the projectiles flying in it, and the object searches and line test
// that scripts ask of it.
class CGameArea {
public:
    static constexpr int kLayers = 4;
    static constexpr int kScriptNameSlots = 512;

    CGameArea();
    ~CGameArea();
    CGameArea(const CGameArea&) = delete;
    CGameArea& operator=(const CGameArea&) = delete;

    // The ids of layers 0, 1 and 2 in list order, appended to the list.
    void CollectObjectIds(std::vector<int32_t>& ids) const;
    // 24-bit light colour (red in the low byte) at a point raised by a height: the area's light
    // map cell when it has one, else its ambient light.
    uint32_t GetLightColor(const CPosition& point, int32_t height) const;
    int32_t GetHeightOffset(const CPosition& point, int layer) const;
    // Takes ownership of a launched projectile.
    void AddMissile(CMissile* missile);

    // ---- the ambient loops as the world clock drives them ----
    // Until the songs block and the loops' sounds are built, only the loops' levels follow: both
    // loops count as full volume (100).
    // The full day state: the day loop at its volume, the night loop silent; night the reverse.
    void StartDayAmbientLoop();
    void StartNightAmbientLoop();
    // A dawn (dusk) step: level is the share of daylight in 256ths.
    void SetDayAmbientFade(uint8_t level, bool flag);
    void SetNightAmbientFade(uint8_t level, bool flag);

    // ---- searches and line tests ----
    // Distances count a vertical difference as 4/3 of a horizontal one. The searches test a
    // creature only while it is active and present, and one in state 0x10 only with searchFlag.

    // Whether the straight line crosses no cell the terrain table blocks and is within range (0:
    // 32 x the visibility map's default sight radius).
    bool HasLineOfSight(const CPosition& from, const CPosition& to, const uint8_t* terrain, int32_t range);
    // The id of the (n+1)-th nearest object of the main layer within range of the source that fits
    // the specifier, walking out from the source's node; around the source's position when it is
    // not in the main list. -1 when none.
    int32_t GetNearestObject(int32_t sourceId, const CObjectSpecifier& specifier, int32_t range,
                             const uint8_t* terrain, bool lineOfSight, int searchFlag, int n);
    // The same around a point.
    int32_t GetNearestObjects(const CPosition& point, const CObjectSpecifier& specifier, int32_t range,
                              const uint8_t* terrain, bool lineOfSight, int searchFlag, int n);
    // The (n+1)-th farthest fitting object of the main layer within range of the source; -1 when
    // none, and when the source is not in the main list.
    int32_t GetNthFarthestFromObject(int32_t sourceId, const CObjectSpecifier& specifier, int32_t range,
                                     const uint8_t* terrain, bool lineOfSight, int searchFlag, int n);
    // The (n+1)-th nearest door of the main layer, seen from a source in the main list, whose flags
    // share no bit with excludedFlags: when more than n qualify, the one at rank n wherever it
    // stands; otherwise the nearest within the radius, or -1.
    int32_t GetNthNearestDoor(int32_t sourceId, int32_t radius, uint32_t excludedFlags, int n);
    // Appends the ids of the back-layer objects within the radius of the point that fit the
    // specifier (objects that still carry the default entity values fit only with matchFlag);
    // dead creatures only with includeDead.
    void GetBackObjectsInRange(const CPosition& point, const CObjectSpecifier& specifier, int32_t radius,
                               const uint8_t* terrain, std::vector<int32_t>& out, bool lineOfSight, bool matchFlag,
                               bool includeDead = false);

    CResourceName m_resName;
    // Set once the area has been built from its data; the world clock leaves it alone until then.
    uint8_t m_bLoaded = 0;
    // The ambient loops' current levels, in the percent scale of their volumes.
    int16_t m_nDayAmbientLevel = 0;
    int16_t m_nNightAmbientLevel = 0;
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
    uint32_t m_nAmbientLight = 0xFFFFFF;
    // Light map: cells of kLightCell x kLightCell points, row by row.
    static constexpr int kLightCell = 16;
    std::vector<uint32_t> m_lightMap;
    int32_t m_nLightMapWidth = 0;
    std::vector<std::unique_ptr<CMissile>> m_missiles;

    // The draw layers: object ids, never pointers. Layer 0 is the main list, kept sorted by y;
    // layer 1 the back list.
    CPointerList m_lLayer[kLayers];
    CVelmora m_cViewport;
    CPathGrid m_cSearchMap;
    CSightMap m_cSightMap;
    // Object script names to ids.
    CVariableHash m_cObjectNames{kScriptNameSlots};
};

// Ids stand in a layer list in place of pointers.
inline void* LayerEntry(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
inline int32_t LayerId(void* entry) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(entry)); }
