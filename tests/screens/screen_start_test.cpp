// The start screen: its first frame readies the cursor, its second shows the start menu; leaving
// takes the menu down and coming back shows it at once. Over the sample installation the start menu
// draws its picture, title and buttons, read back from a screenshot by ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_fixture.h"
#include "core/app/frame_rate.h"
#include "media/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "screens/screen_boot.h"
#include "screens/screen_start.h"
#include "support/tool_run.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"

namespace test {
namespace {

class StartScreen : public AppTest {
protected:
    CScreenStart& Screen() { return *m_app->GetEngineStart(); }
    CVelCursor& Cursor() { return *m_app->GetCursor(); }
    // The stacked menus' names, bottom first.
    static std::string Stack() {
        std::string names;
        for (int i = 0; i <= UIGetTopIndex(); ++i) {
            const CUIMenu* menu = UIGetStackMenu(i);
            if (menu == nullptr) continue;
            if (!names.empty()) names += ",";
            names += menu->m_szName.c_str();
        }
        return names;
    }
};

TEST_F(StartScreen, TheSecondFrameShowsTheStartMenuOnce) {
    std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/sample/override/CURSORS.bam", m_install / "override/CURSORS.bam");
    g_uiStagingMenu.m_szName = "START";
    ASSERT_TRUE(UIFinishMenu());
    Start();
    ASSERT_EQ(m_app->GetActiveEngine(), &Screen());
    // The boot screen's start-up loaded the cursors, which the first activation hides.
    EXPECT_EQ(Cursor().m_normalCell.m_animation.GetName().View(), "CURSORS");
    EXPECT_EQ(Cursor().m_bEnabled, 0);
    EXPECT_EQ(Stack(), "");

    Frames(1);
    EXPECT_EQ(Screen().m_bFirstStart, 0);
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(Cursor().GetCursor(), CVelCursor::kScroll);
    EXPECT_EQ(Cursor().m_bEnabled, 0);

    Frames(1);
    EXPECT_EQ(Stack(), "START");
    EXPECT_EQ(Cursor().GetCursor(), CVelCursor::kNormal);
    EXPECT_EQ(Cursor().m_bEnabled, 1);
    Frames(3);
    EXPECT_EQ(Stack(), "START");

    // Leaving ends the pointer's business with the menus and takes the menu down.
    CUIMenu* start = UIFindMenu("START", 0, 0);
    ASSERT_NE(start, nullptr);
    CUIMenuItem hovered;
    g_pUiHoveredItem = &hovered;
    CRecordingEngine other;
    Activate(other);
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
    EXPECT_EQ(Stack(), "");

    // Coming back shows it at once, with the normal cursor; the frames after add nothing.
    Cursor().m_bEnabled = 0;
    Cursor().SetCursor(CVelCursor::kScroll);
    m_app->SelectEngine(&Screen());
    EXPECT_EQ(Stack(), "START");
    EXPECT_EQ(Cursor().GetCursor(), CVelCursor::kNormal);
    EXPECT_EQ(Cursor().m_bEnabled, 1);
    Frames(2);
    EXPECT_EQ(Stack(), "START");
}

// A start menu the scripts already pushed is not pushed again; without one loaded the screen logs
// the failed push and runs on.
TEST_F(StartScreen, AStackedOrMissingStartMenuIsNotPushedAgain) {
    g_uiStagingMenu.m_szName = "START";
    ASSERT_TRUE(UIFinishMenu());
    g_uiStagingMenu.m_szName = "OVER";
    ASSERT_TRUE(UIFinishMenu());
    Start();
    Frames(1);
    ASSERT_TRUE(UIPushMenu("START"));
    ASSERT_TRUE(UIPushMenu("OVER"));
    Frames(2);
    EXPECT_EQ(Stack(), "START,OVER");
    UIClearMenus();
    CRecordingEngine other;
    Activate(other);
    m_app->SelectEngine(&Screen());
    Frames(2);
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
}

// A picture read back as 8-bit RGB, through ImageMagick.
struct SPicture {
    int width = 0;
    int height = 0;
    std::string rgb;
    bool Read(const std::string& png, const std::string& scratch) {
        // -strip: no comment line in the header.
        if (!Run("convert " + Quote(png) + " -strip -depth 8 " + Quote(scratch))) return false;
        const std::string ppm = ReadFile(scratch);
        int maxValue = 0, used = 0;
        if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3 || maxValue != 255)
            return false;
        rgb = ppm.substr(size_t(used) + 1);
        return rgb.size() == size_t(width) * size_t(height) * 3;
    }
    // "r,g,b" of a pixel.
    std::string At(int x, int y) const {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return std::to_string(uint8_t(rgb[at])) + "," + std::to_string(uint8_t(rgb[at + 1])) + "," +
               std::to_string(uint8_t(rgb[at + 2]));
    }
    bool Near(int x, int y, int r, int g, int b, int tolerance = 6) const {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return std::abs(uint8_t(rgb[at]) - r) <= tolerance && std::abs(uint8_t(rgb[at + 1]) - g) <= tolerance &&
               std::abs(uint8_t(rgb[at + 2]) - b) <= tolerance;
    }
    // The pixels of the box close to the colour.
    int Count(int left, int top, int right, int bottom, int r, int g, int b, int tolerance) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += Near(x, y, r, g, b, tolerance) ? 1 : 0;
        return n;
    }
};

// The sample's start menu over a 1024 x 768 screen: the 2048-wide picture centred (its column
// 512 at the screen's left edge), the banner in the installation's gold, the two buttons in the
// button cell's normal fill and the version.
TEST_F(StartScreen, TheSampleStartMenuDrawsItsPictureTitleAndButtons) {
    std::error_code ec;
    std::filesystem::copy(std::string(TEST_BINARY_DIR) + "/sample", m_install.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    ASSERT_FALSE(ec) << ec.message();
    Start();
    OpenScriptPackage(L);
    Frames(2);
    ASSERT_EQ(Stack(), "START");
    ASSERT_EQ(g_nLogicalWidth, 1024);
    ASSERT_EQ(g_nLogicalHeight, 768);
    m_app->GetDisplayMode()->m_bScreenshotPending = true;
    m_app->DrawFrame();
    SPicture shot, back;
    ASSERT_TRUE(shot.Read(m_homeFolder + "/ScrnShot/Lnthr000.png", m_home / "shot.ppm"));
    ASSERT_TRUE(back.Read(m_install / "override/SMPLBACK.png", m_home / "back.ppm"));
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    ASSERT_EQ(back.width, 2048);

    // The picture where nothing covers it: the sky, the sun under the buttons, the hills.
    const int points[][2] = {{10, 10}, {1000, 30}, {300, 300}, {512, 560}, {60, 700}, {980, 650}};
    for (const auto& p : points) {
        const std::string want = back.At(p[0] + 512, p[1]);
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(want.c_str(), "%d,%d,%d", &r, &g, &b), 3);
        EXPECT_TRUE(shot.Near(p[0], p[1], r, g, b)) << p[0] << "," << p[1] << ": " << shot.At(p[0], p[1])
                                                     << " for " << want;
    }
    // The buttons (menu 904..1144 across) in the normal fill inside their rims, with dark text.
    for (const int top : {420, 480}) {
        EXPECT_TRUE(shot.Near(392 + 6, top + 20, 168, 120, 64)) << top << ": " << shot.At(398, top + 20);
        EXPECT_TRUE(shot.Near(392, top + 20, 40, 28, 16)) << top << ": " << shot.At(392, top + 20);
        EXPECT_GT(shot.Count(392 + 30, top + 8, 632 - 30, top + 32, 32, 24, 16, 40), 20) << top;
    }
    // The banner in gold over the dark sky; none of it outside its box.
    EXPECT_GT(shot.Count(112, 140, 912, 230, 240, 208, 96, 40), 300);
    EXPECT_EQ(shot.Count(112, 20, 912, 110, 240, 208, 96, 40), 0);
    // The version in the parchment colour, low on the right.
    EXPECT_GT(shot.Count(714, 736, 1014, 760, 160, 200, 216, 40), 20);
}

}  // namespace
}  // namespace test
