#pragma once

#include <cstdint>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "rules/creature_stats.h"

namespace test {

// A creature entered in the object-id table for its lifetime, so that rules find it by its id.
struct RegisteredCreature {
    explicit RegisteredCreature(uint8_t classId = 2, uint8_t race = 1) {
        int32_t id = -1;
        GetObjectIdTable().Add(id, &creature);
        creature.m_objectSpecifier.m_class = classId;
        creature.m_objectSpecifier.m_race = race;
    }
    ~RegisteredCreature() { GetObjectIdTable().Remove(creature.m_id); }
    RegisteredCreature(const RegisteredCreature&) = delete;
    RegisteredCreature& operator=(const RegisteredCreature&) = delete;

    CCreatureStats& Stats() { return creature.GetActiveStats(); }
    const CObjectSpecifier& Spec() const { return creature.m_objectSpecifier; }
    // A dual-classed creature: its former class by the stored flags.
    void MakeDual(uint32_t formerClassFlag) { creature.SetStoredFlags(formerClassFlag); }
    void Levels(int a, int b = 0, int c = 0) {
        Stats().m_nLevel1 = uint16_t(a);
        Stats().m_nLevel2 = uint16_t(b);
        Stats().m_nLevel3 = uint16_t(c);
    }

    CGameSprite creature;
};

}  // namespace test
