#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "script/object_specifier.h"

class CDisplayMode;
class CGameArea;
class CScriptTrigger;

// The kinds of objects placed in an area (the type byte). Bit 0 set: the class derives from
// CGameScriptedObject.
namespace ObjectKind {
inline constexpr uint8_t kPlain = 0x00;
inline constexpr uint8_t kScripted = 0x01;
inline constexpr uint8_t kAmbientSound = 0x10;
inline constexpr uint8_t kContainer = 0x11;
inline constexpr uint8_t kSpawnPoint = 0x20;
inline constexpr uint8_t kDoor = 0x21;
inline constexpr uint8_t kStaticAnimation = 0x30;
inline constexpr uint8_t kCreature = 0x31;
inline constexpr uint8_t kMarkerLayer = 0x40;
inline constexpr uint8_t kTrigger = 0x41;
inline constexpr uint8_t kAreaMissile = 0x50;
inline constexpr uint8_t kTiledObject = 0x51;
inline constexpr uint8_t kAnimationActor = 0x60;
inline constexpr uint8_t kAreaScriptRunner = 0x61;
inline constexpr uint8_t kSpreadingSpell = 0x70;
inline constexpr uint8_t kGameScriptRunner = 0x71;
}  // namespace ObjectKind

// Base of everything placed in an area: its kind, position, area, draw layer, script identity and
// game-wide id. Objects refer to each other by id through the object-id table, never by pointer;
// the area's layer lists hold ids too.
//
// The virtual operations are kept in the order of the design's table (slots 0 to 24).
class CGameEntity {
public:
    static constexpr uint8_t kTypeDoor = ObjectKind::kDoor;
    static constexpr uint8_t kTypeCreature = ObjectKind::kCreature;
    static constexpr uint8_t kTypeAreaScriptRunner = ObjectKind::kAreaScriptRunner;
    static constexpr uint8_t kTypeGameScriptRunner = ObjectKind::kGameScriptRunner;
    // The refusal of the base PermitsSaving: engine string 888.
    static constexpr int32_t kSavingRefusedText = 0xF00000 + 888;

    explicit CGameEntity(uint8_t objectType = ObjectKind::kPlain);
    CGameEntity(const CGameEntity&) = delete;
    CGameEntity& operator=(const CGameEntity&) = delete;

    // 0: takes the object out of its area first (the base RemoveFromArea, not the kind's).
    virtual ~CGameEntity();
    // 1
    virtual uint8_t GetObjectType() const { return m_objectType; }
    // 2: queues the object on the area's layer; false when it is already placed (in any area).
    // The object has no list node until the area's next list update.
    virtual bool AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer);
    // 3
    virtual void AIUpdate() {}
    // 4
    virtual CObjectSpecifier& GetObjectSpecifier() { return m_objectSpecifier; }
    // 5: the linked object (creatures: the familiar or summoner); -1 none.
    virtual int32_t GetLinkedObjectId() const { return -1; }
    // 6: where the object is headed; the base stands still.
    virtual void GetDestination(CPosition& out) const { out = m_pos; }
    // 7
    virtual CPointerList::Position GetListNode() const { return m_posLayerNode; }
    // 8
    virtual uint8_t GetDrawLayer() const { return m_nDrawLayer; }
    // 9: whether saving may go on now; the refusal text reference is written out.
    virtual bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle);
    // 10: whether the object stays after time has passed; the base leaves its area.
    virtual bool PassTime(int32_t ticks);
    // 11
    virtual void DebugDump(const CTextString&, bool) {}
    // 12
    virtual bool IsOver(const CPosition&) { return false; }
    // 13: whether the object lies in a selection rectangle.
    virtual bool IntersectsRect(const CRectangle&) { return false; }
    // 14: placed, also before the area has inserted it.
    virtual bool IsInArea() const { return m_pArea != nullptr && m_pos.x >= 0 && m_pos.y >= 0; }
    // 15: the player's order on an object without an order of its own.
    virtual void OnGroupOrder(const CPosition& point);
    // 16: a click released over the object.
    virtual void OnClick(const CPosition& point);
    // 17: leaves the area unplaced at (-1, -1), height 0, alive; nothing when unplaced.
    virtual void RemoveFromArea();
    // 18
    virtual void Render(CGameArea*, CDisplayMode*) {}
    // 19: whether the object updates this frame: never while the clock stands, else when the
    // frame counter and the id agree under the update mask.
    virtual bool IsUpdateDue(bool clockRunning, uint32_t frameCounter);
    // 20
    virtual void SetObjectSpecifier(const CObjectSpecifier& specifier) { m_objectSpecifier = specifier; }
    // 21: the cursor over the object by game state.
    virtual void SetHoverCursor(const CPosition& point);
    // 22
    virtual void ReservedHook(int32_t, int32_t, int32_t) {}
    // 23
    virtual void SetListNode(CPointerList::Position node) { m_posLayerNode = node; }
    // 24: non-zero when the status trigger holds; some tests answer the value they read.
    virtual int32_t EvaluateStatusTrigger(const CScriptTrigger&) { return 0; }

    // The removal most kinds use: out of the area, then the id given up; the object deletes
    // itself only when the table removed the id. A stale or invalid id leaves it alive.
    void RemoveAndDelete();
    // The permitting body the kinds share: no refusal text (-1), true.
    static bool PermitsSavingAlways(int32_t& refusalText, bool checkSituation, bool checkBattle);
    // No session runs, or the object's owning player is this machine's.
    bool IsOwnedLocally() const;
    bool IsScripted() const { return (GetObjectType() & 1) != 0; }

    // ---- members, in the order of the design ----
    uint8_t m_objectType;
    CPosition m_pos{-1, -1};
    int32_t m_posZ = 0;
    CGameArea* m_pArea = nullptr;
    // The node of the area's layer list that holds this object's id; null until the area has
    // inserted it.
    CPointerList::Position m_posLayerNode = nullptr;
    uint8_t m_nDrawLayer = 0;
    CObjectSpecifier m_objectSpecifier;
    int32_t m_id = -1;
    // Reserved for the kinds; creatures count their seen-by-party time down here.
    int16_t m_nKindTimer = 0;
    // In a session: the player whose machine owns the object and the object's id there.
    int32_t m_ownerPlayerId = 0;
    int32_t m_ownerObjectId = -1;
    uint8_t m_updateMask = 1;
    uint8_t m_kindByte = 0;
    uint8_t m_updatePhase = 0;

    // An object that travels with this one (null when none), and this object's 16-bit flag word.
    CGameEntity* m_pAttached = nullptr;
    uint16_t m_nEntityFlags = 0;
};
