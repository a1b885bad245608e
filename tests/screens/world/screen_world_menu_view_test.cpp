// The menu functions of the scripts on the world screen: a push or pop there sets the visible
// area's view again, which keeps it inside the area.
#include <gtest/gtest.h>

#include "ui/menus/menu_table.h"
#include "world/area/game_area.h"
#include "screens/world_fixture.h"

namespace test {
namespace {

class WorldMenuView : public WorldTest {
protected:
    void SetUp() override {
        // Menus are held in one sorted table: this one joins before any is stacked.
        g_uiStagingMenu.m_szName = "CONTROLLER_START_MENU";
        ASSERT_TRUE(UIFinishMenu());
        WorldTest::SetUp();
        m_area = LoadedArea(0, "AR0100");
        Game().SetVisibleArea(0);
        m_app->m_pActiveEngine = &World();
    }
    void TearDown() override {
        m_app->m_pActiveEngine = nullptr;
        WorldTest::TearDown();
    }
    // Puts the view outside the area, runs the script and answers where the view is.
    std::string ViewAfter(const std::string& script) {
        m_area->m_cViewport.m_ptViewPosition = CPosition{5000, 5000};
        Run(script);
        const CPosition p = m_area->m_cViewport.GetViewPosition();
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }

    CGameArea* m_area = nullptr;
};

TEST_F(WorldMenuView, PushesAndPopsSetTheViewAgain) {
    // A 2,000 x 1,500 area seen through 1,024 x 768.
    const std::string clamped = "976,732", untouched = "5000,5000";
    EXPECT_EQ(ViewAfter("Velmora_PushMenu('NOPE')"), untouched);
    EXPECT_EQ(ViewAfter("Velmora_PushMenu('textflash')"), clamped);
    EXPECT_EQ(ViewAfter("Velmora_PopMenu('textflash')"), clamped);
    Run("Velmora_PushMenu('WORLD_DEATH')");
    EXPECT_EQ(ViewAfter("Velmora_PopMenu()"), clamped);
    EXPECT_EQ(ViewAfter("Velmora_PopMenu('NOPE')"), untouched);
    // With the controller's start menu up the named pop leaves the view.
    Run("Velmora_PushMenu('textflash') Velmora_PushMenu('CONTROLLER_START_MENU')");
    EXPECT_EQ(ViewAfter("Velmora_PopMenu('textflash')"), untouched);
    // Another screen in front: no view is touched.
    m_app->m_pActiveEngine = nullptr;
    EXPECT_EQ(ViewAfter("Velmora_PushMenu('textflash')"), untouched);
}

}  // namespace
}  // namespace test
