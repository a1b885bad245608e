// The creature's statistic blocks, its schedule and its construction defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "creature/game_sprite.h"
#include "rules/creature_stats.h"

namespace {

TEST(GameSprite, TheSelectionFlagChoosesTheActiveBlock) {
    CGameSprite creature;
    creature.m_derivedStats->m_nMaxHitPoints = 30;
    creature.m_tempStats->Assign(*creature.m_derivedStats);
    creature.m_derivedStats->m_nMaxHitPoints = 12;
    EXPECT_EQ(creature.GetActiveStats().GetStat(1), 12);
    creature.m_bUseDerivedStats = 0;
    EXPECT_EQ(creature.GetActiveStats().GetStat(1), 30);
    EXPECT_NE(creature.m_bonusStats.get(), creature.m_derivedStats.get());
}

TEST(GameSprite, ScheduleFollowsTheNearestHour) {
    struct Case {
        uint32_t hours;
        uint32_t time;
        bool active;
    };
    const Case cases[] = {
        {0, 0, false},           {0, 50000, false},       {0xFFFFFF, 0, true},
        {0xFFFFFF, 2250, true},  {0xFFFFFF, 107999, true}, {1u << 1, 2249, false},
        {1u << 1, 2250, true},   {1u << 1, 6749, true},   {1u << 1, 6750, false},
        // From half past 23 the hour reads 0, also across the day's end.
        {1u << 0, 105749, false}, {1u << 0, 105750, true}, {1u << 23, 105749, true},
        {1u << 0, 108000 + 2249, true}, {1u << 5, 5 * 4500 - 2250 + 3 * 108000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGameSprite::IsActiveAtTime(c.hours, c.time), c.active) << c.hours << " at " << c.time;
}

TEST(GameSprite, TerrainTablesStartFromTheDefaults) {
    const CGameSprite creature;
    const uint8_t walk[] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 0xFF, 5, 0xFF, 0xFF, 0xFF, 5};
    const uint8_t sight[] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 5, 0xFF, 5, 5};
    EXPECT_TRUE(std::equal(std::begin(walk), std::end(walk), creature.m_walkTerrain));
    EXPECT_TRUE(std::equal(std::begin(sight), std::end(sight), creature.m_sightTerrain));
    EXPECT_TRUE(std::equal(std::begin(sight), std::end(sight), creature.m_terrain3));
}

}  // namespace
