#pragma once

// Scripted objects in a real area for the status-trigger tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "world/area_fixture.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"

namespace test {

// A pattern no object of the fixture matches.
inline CObjectSpecifier Nobody() { return CObjectSpecifier(77, 0, 0, 0, 0, 0, 0, -1); }

inline CObjectSpecifier IdOf(const CGameEntity& object) { return CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, object.m_id); }

inline CScriptTrigger Trigger(int16_t id, int32_t p1, const CObjectSpecifier& specifier, int32_t p2 = 0, int32_t p3 = 0,
                       const char* text1 = "") {
    CScriptTrigger t(id, p1);
    t.m_parameter2 = p2;
    t.m_parameter3 = p3;
    t.m_text1 = text1;
    t.m_specifier = specifier;
    return t;
}

// The asking creature S at cell (6, 8); others one, two and three cells to the right, the last
// behind a sight-blocking cell; an enemy on the point (300, 240); the area's script runner.
class StatusTriggerTest : public AreaTest {
protected:
    void SetUp() override {
        AreaTest::SetUp();
        Build({{8, 11}});
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        Game().m_apAreas[0] = m_area.get();
        Game().m_globalVariables = std::make_unique<CVariableHash>(16);
        m_area->m_cSightMap.m_nDefaultSightRadius = 14;

        s = &Creature(100, 100, 2);
        oneCell = &Creature(116, 100, 3);
        twoCells = &Creature(132, 100, 3);
        behindWall = &Creature(100, 160, 3);  // cell (6, 13), the wall at (8, 11) is not between
        walled = &Creature(150, 150, 3);      // cell (9, 12): the line passes the wall
        enemy = &Creature(300, 240, 255);
        runner = &Scripted(CGameEntity::kTypeAreaScriptRunner, 0, 0, 1);
    }
    void TearDown() override {
        RemoveObjects();
        Game().m_apAreas[0] = nullptr;
        m_app.reset();
        AreaTest::TearDown();
    }
    CVelGame& Game() { return *m_app->GetGame(); }

    std::unique_ptr<CVastelHollin> m_app;
    CGameSprite *s = nullptr, *oneCell = nullptr, *twoCells = nullptr, *behindWall = nullptr, *walled = nullptr,
                *enemy = nullptr;
    CGameScriptedObject* runner = nullptr;
};


// The stored record is the creature file from its ninth byte on: CRE offset X is byte X - 8.
inline void SetStoredByte(CGameSprite& creature, int creOffset, uint8_t value) {
    const auto bytes = creature.m_storedStats.ToBytes();
    uint8_t raw[CCreatureBaseStats::kSize];
    std::memcpy(raw, bytes.data(), sizeof raw);
    raw[creOffset - 8] = value;
    ASSERT_TRUE(creature.m_storedStats.FromBytes(raw));
}

}  // namespace test
