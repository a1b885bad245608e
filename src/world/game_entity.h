#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "script/object_specifier.h"

class CGameArea;

// Base of everything placed in an area: its type byte, id, position, area and object specifier.
// Objects refer to each other by id through the object-id table, never by pointer.
class CGameEntity {
public:
    static constexpr uint8_t kTypeDoor = 0x21;
    static constexpr uint8_t kTypeCreature = 0x31;
    static constexpr uint8_t kTypeAreaScriptRunner = 0x61;
    static constexpr uint8_t kTypeGameScriptRunner = 0x71;

    explicit CGameEntity(uint8_t objectType) : m_nObjectType(objectType) {}
    virtual ~CGameEntity();
    CGameEntity(const CGameEntity&) = delete;
    CGameEntity& operator=(const CGameEntity&) = delete;

    // Bit 0 set: the object runs scripts (a CGameScriptedObject).
    virtual uint8_t GetObjectType() const { return m_nObjectType; }
    virtual CObjectSpecifier& GetObjectSpecifier() { return m_objectSpecifier; }
    bool IsScripted() const { return (GetObjectType() & 1) != 0; }

    int32_t m_id = -1;
    CPosition m_pos;
    CGameArea* m_pArea = nullptr;
    CObjectSpecifier m_objectSpecifier;
    // The node of the area's layer list that holds this object's id (null until the area has
    // inserted it) and the layer it was added to (0 the main list, 1 the back list).
    CPointerList::Position m_posLayerNode = nullptr;
    uint8_t m_nDrawLayer = 0;
    // An object that travels with this one (null when none), and this object's 16-bit flag word.
    CGameEntity* m_pAttached = nullptr;
    uint16_t m_nEntityFlags = 0;

private:
    uint8_t m_nObjectType;
};
