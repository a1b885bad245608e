// The creature's statistic blocks.
#include <gtest/gtest.h>

#include "creature/game_sprite.h"
#include "rules/creature_stats.h"

namespace {

TEST(GameSprite, TheSelectionFlagChoosesTheActiveBlock) {
    CGameSprite creature;
    creature.m_pWorkingStats->m_nMaxHitPoints = 30;
    creature.m_pSecondStats->Assign(*creature.m_pWorkingStats);
    creature.m_pWorkingStats->m_nMaxHitPoints = 12;
    EXPECT_EQ(creature.GetActiveStats().GetStat(1), 12);
    creature.m_bUseWorkingStats = 0;
    EXPECT_EQ(creature.GetActiveStats().GetStat(1), 30);
    EXPECT_NE(creature.m_pBonusStats.get(), creature.m_pWorkingStats.get());
}

}  // namespace
