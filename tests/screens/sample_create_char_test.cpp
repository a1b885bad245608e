// A character generation run in the built sample installation: its "CHARBASE" and its thief-skill
// tables.
#include <gtest/gtest.h>

#include <memory>

#include "../resources/catalog_fixture.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "screens/screen_create_char.h"
#include "screens/screen_world.h"

namespace {

class SampleCreateChar : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    }
    void TearDown() override {
        m_app.reset();
        GetObjectIdTable().Empty();
        SampleInstallationTest::TearDown();
    }
    std::unique_ptr<CVastelHollin> m_app;
};

TEST_F(SampleCreateChar, ANewCharacterOfTheSampleGetsItsThiefSkills) {
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    screen.StartNewCharacter(0, 1);
    CGameSprite* creature = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_objectSpecifier.m_class, 0);
    EXPECT_EQ(creature->GetActiveStats().GetStat(152), 0x4000) << "no kit";
    EXPECT_EQ(creature->m_storedStats.m_nXP, 89000u);

    // An elf thief of dexterity 15: the elf's 10 and dexterity's 28 for pick pockets, all of it;
    // the elf's 5 and dexterity's 18 for detecting illusions.
    screen.m_nCurrentStep = 3;
    screen.OnRaceSelectButtonClick(2);
    screen.m_nCurrentStep = 4;
    screen.OnClassSelectButtonClick(4);
    creature->m_storedStats.m_nDEX = 15;
    screen.m_nCurrentStep = 9;
    screen.OnMenuButtonClick();
    EXPECT_EQ(screen.m_nCurrentStep, 14);
    EXPECT_EQ(creature->m_storedStats.m_nPickPockets, 38);
    EXPECT_EQ(creature->m_storedStats.m_nDetectIllusion, 23);

    // A fighter moves silently at a fifth of the elf's 10 and dexterity's 28.
    screen.m_nCurrentStep = 4;
    screen.OnClassSelectButtonClick(2);
    screen.m_nCurrentStep = 9;
    screen.OnMenuButtonClick();
    EXPECT_EQ(creature->m_storedStats.m_nMoveSilently, 7);
    EXPECT_EQ(creature->m_storedStats.m_nPickPockets, 0);
}

}  // namespace
