// The creature's statistic blocks, its schedule, its construction defaults and its appearance
// colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>

#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "creature/state/color_choices.h"
#include "rules/creature_stats.h"
#include "rules/stat_lists.h"

namespace {

// The derived block is the active one on a fresh creature. Its 30 is copied into the temporary
// block before it drops to 12, so the two hold different values and each read shows which block
// answered.
TEST(GameSprite, TheSelectionFlagChoosesTheActiveBlock) {
    CGameSprite creature;
    creature.m_derivedStats->m_nMaxHitPoints = 30;
    creature.m_tempStats->Assign(*creature.m_derivedStats);
    creature.m_derivedStats->m_nMaxHitPoints = 12;
    EXPECT_EQ(creature.GetActiveStats().GetStat(1), 12);
    // With the flag cleared the temporary block answers. It still holds 30, so Assign must copy
    // values and not share them.
    creature.m_bUseDerivedStats = 0;
    EXPECT_EQ(creature.GetActiveStats().GetStat(1), 30);
    EXPECT_NE(creature.m_bonusStats.get(), creature.m_derivedStats.get());
}

// The hours are a bit mask with bit h for hour h, at 4500 ticks an hour and 108000 a day. The hour
// is (time + 2250) / 4500, wrapped at 24: tick 2249 gives 0, 2250 gives 1, and 105750 gives 24,
// which is hour 0 again.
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

// The walk and sight defaults differ at entries 8, 12 and 14 alone, where walking has 0xFF and
// sight has 5. The third table starts equal to the sight table.
TEST(GameSprite, TerrainTablesStartFromTheDefaults) {
    const CGameSprite creature;
    const uint8_t walk[] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 0xFF, 5, 0xFF, 0xFF, 0xFF, 5};
    const uint8_t sight[] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 5, 0xFF, 5, 5};
    EXPECT_TRUE(std::equal(std::begin(walk), std::end(walk), creature.m_walkTerrain));
    EXPECT_TRUE(std::equal(std::begin(sight), std::end(sight), creature.m_sightTerrain));
    EXPECT_TRUE(std::equal(std::begin(sight), std::end(sight), creature.m_terrain3));
}

// The colour each range was given last (-1: none).
class RangeRecorder : public CCreatureAnimation {
public:
    // The mask keeps the index inside the sixteen entries, so a range above 15 lands in the entry
    // of its low four bits.
    void SetColorRange(uint8_t range, uint8_t color) override { m_ranges[range & 0xF] = color; }
    int m_ranges[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Each colour kind picks from its list: the index is kept inside the list, the colour stored and
// drawn, unless a colour override holds that range, which leaves the drawing alone; a kind
// without a list changes nothing.
TEST(GameSprite, AnAppearanceColourComesFromItsKindsList) {
    // A size of -1 marks a kind without a list. Its table is then an empty span, which is why the
    // length is compared with the size raised to 0 and the ends are left unread.
    const struct {
        int kind, size, first, last;
    } kinds[] = {{1, 126, 21, 174}, {2, 126, 21, 174}, {3, 52, 8, 157}, {6, 32, 0, 107},
                 {0, -1, 0, 0},     {4, -1, 0, 0},     {5, -1, 0, 0},   {7, -1, 0, 0}};
    for (const auto& k : kinds) {
        EXPECT_EQ(GetColorPaletteSize(k.kind), k.size) << k.kind;
        const std::span<const int32_t> list = GetColorRangeTable(k.kind);
        ASSERT_EQ(int(list.size()), std::max(k.size, 0)) << k.kind;
        if (list.empty()) continue;
        EXPECT_EQ(list.front(), k.first) << k.kind;
        EXPECT_EQ(list.back(), k.last) << k.kind;
    }

    CGameSprite creature;
    // The creature's animation holder owns the recorder; the raw pointer is kept just to read back
    // what was drawn.
    auto* recorder = new RangeRecorder;
    creature.m_animation.m_pAnimation.reset(recorder);
    const struct {
        // Index -4 is raised to 0 and gives the first colour, 8; index 500 is lowered to 51 and
        // gives the last, 157.
        int kind, index, colour;
    } picks[] = {{6, 8, 79}, {6, 31, 107}, {3, -4, 8}, {3, 500, 157}, {1, 125, 174}};
    for (const auto& p : picks) {
        creature.SetAppearanceColor(p.kind, p.index);
        EXPECT_EQ(creature.m_storedStats.m_colors[p.kind], p.colour) << p.kind << " " << p.index;
        EXPECT_EQ(creature.m_colors[p.kind], p.colour) << p.kind << " " << p.index;
        EXPECT_EQ(recorder->m_ranges[p.kind], p.colour) << p.kind << " " << p.index;
    }
    // Range 2 was not picked above, so its record is still -1 and a draw despite the override
    // would show.
    creature.GetActiveStats().m_colorOverrides.Add(new CColorOverride{2, 50});
    creature.SetAppearanceColor(2, 0);
    EXPECT_EQ(creature.m_storedStats.m_colors[2], 21);
    EXPECT_EQ(recorder->m_ranges[2], -1) << "the override keeps the range";
    // The stored colour's default is read first, since the test is about it staying as it was,
    // whatever its value.
    const uint8_t before = creature.m_storedStats.m_colors[4];
    creature.SetAppearanceColor(4, 3);
    EXPECT_EQ(creature.m_storedStats.m_colors[4], before);
    EXPECT_EQ(recorder->m_ranges[4], -1);
}

}  // namespace
