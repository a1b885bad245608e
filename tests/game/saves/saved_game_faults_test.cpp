#include <gtest/gtest.h>

#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "rules/creature_stats.h"

namespace test {
namespace {

class SavedGameFaultsTest : public SampleGameTest {};

TEST_F(SavedGameFaultsTest, Experiment) {
    CVelGame& game = *m_app->GetGame();
    game.NewGame(false, false);
    uint8_t version = 0;
    const int32_t id = game.ImportCharacter(CTextString("SMPLIDRS"), version, 0);
    ASSERT_GT(game.AddCharacterToParty(id, 0), -100);
    game.PlacePartyAtStart(false);
    CGameSprite* m = FindCreatureById(game.GetCharacterIdBySlot(0));
    ASSERT_NE(m, nullptr);
    printf("hp %d max %d\n", m->GetStoredHitPoints(), m->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints));
    m->SetStoredHitPoints(int16_t(m->GetStoredHitPoints() - 5));
    printf("hp %d max %d\n", m->GetStoredHitPoints(), m->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints));
    game.m_sSaveName = "000000007-Hurt";
    ASSERT_TRUE(game.SaveGame(false, false, false, false));
    ASSERT_TRUE(game.LoadGame(false, false));
    m = FindCreatureById(game.GetCharacterIdBySlot(0));
    ASSERT_NE(m, nullptr);
    printf("hp %d max %d\n", m->GetStoredHitPoints(), m->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints));
}

}  // namespace
}  // namespace test
