#pragma once

// Creatures scattered by the engine's generator over one area on the sample's search map, for the
// benchmarks that step many creatures of one area.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"

// The area is the last member, so it goes first and lets go of the creatures while they live.
struct SCreatureWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CGameArea area;
};

// count creatures at random points of a width x height area; setup (creature, index) gives each
// its values before it enters the area.
template <class Setup>
std::unique_ptr<SCreatureWorld> MakeCreatureWorld(int count, uint32_t seed, int width, int height, Setup setup) {
    GetObjectIdTable().Empty();
    EngineSeed(seed);
    auto world = std::make_unique<SCreatureWorld>();
    world->area.m_cViewport.m_nAreaWidth = width;
    world->area.m_cViewport.m_nAreaHeight = height;
    world->area.m_cSearchMap.Initialize(&world->area, "SAMPLESR");
    for (int i = 0; i < count; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature.get());
        creature->m_objectSpecifier.m_instanceID = id;
        setup(*creature, i);
        creature->AddToArea(&world->area, CPosition{int32_t(EngineRand() % width), int32_t(EngineRand() % height)}, 0, 0);
        world->creatures.push_back(std::move(creature));
    }
    world->area.UpdateObjectLists();
    return world;
}
