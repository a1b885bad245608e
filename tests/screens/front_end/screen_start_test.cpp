// The start screen: its first frame readies the cursor, plays the start-up movies and resumes the
// campaign last chosen, its second shows the start menu; leaving takes the menu down and coming back
// shows it at once. Its script buttons through a real script state; over the sample installation
// the start menu draws its picture, title and buttons, read back from a screenshot by ImageMagick.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "net/multiplayer_network.h"
#include "screens/front_end/screen_boot.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_start.h"
#include "screens/front_end/vastel_projector.h"
#include "support/tool_run.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "support/test_paths.h"

namespace test {
namespace {

class StartScreen : public AppTest {
protected:
    CScreenStart& Screen() { return *m_app->GetEngineStart(); }
    CVelCursor& Cursor() { return *m_app->GetCursor(); }
    void TearDown() override {
        g_nEngineMode = 3;
        AppTest::TearDown();
    }
    // Empty menus of these names, for the screen to push.
    static void StageMenus(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu()) << name;
        }
    }
    // A script global as text ("nil" when absent).
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        const std::string text = lua_isnil(L, -1) ? "nil" : luaL_tolstring(L, -1, nullptr);
        lua_settop(L, 0);
        return text;
    }
    static std::string Option(const char* section, const char* key) {
        const char* value = GetOption(section, key);
        return value != nullptr ? value : "absent";
    }
    CVastelProjector& Projector() { return *m_app->GetEngineProjector(); }
    std::string Queue() {
        std::string names;
        for (const CResourceName& name : Projector().m_queue) names += std::string(name.View()) + ";";
        return names;
    }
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
    std::filesystem::copy_file(test::BinaryDir() + "/sample/override/CURSORS.bam", m_install / "override/CURSORS.bam");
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

// The launch screen hands over at once, and the first activation readies a direct session.
TEST_F(StartScreen, TheLaunchAndTheFirstFrame) {
    StageMenus({"START"});
    Start();
    ASSERT_EQ(m_app->GetActiveEngine(), &Screen());
    EXPECT_EQ(Screen().GetEngineState(), 3);
    EXPECT_EQ(Cursor().m_bEnabled, 0);
    const CMultiplayerNetwork& network = m_app->GetNetwork();
    EXPECT_EQ(network.m_bApplicationIdSet, 1);
    EXPECT_EQ(network.m_applicationId[0], 'V');
    EXPECT_EQ(network.m_bPlayerLimitSet, 1);
    EXPECT_EQ(network.m_nPlayerLimit, 6);
    EXPECT_EQ(network.m_nSessionFlags, CMultiplayerNetwork::kSessionFlagHosted);
    EXPECT_EQ(m_app->m_bDirectMultiplayerStart, 0);

    // The generator is seeded with the time and drawn once.
    const uint32_t before = uint32_t(std::time(nullptr));
    Frames(1);
    const uint32_t after = uint32_t(std::time(nullptr));
    bool seeded = false;
    for (uint32_t t = before; t <= after; ++t) seeded = seeded || EngineRandState() == t * 214013u + 2531011u;
    EXPECT_TRUE(seeded) << EngineRandState();
    // Engine mode 3 counts the credits seen and queues the opening behind the logo; neither movie is
    // there, so neither counts as seen.
    EXPECT_EQ(Option("MOVIES", "CREDITS"), "1");
    EXPECT_EQ(Projector().m_lastStarted.View(), "LOGO");
    EXPECT_EQ(Option("MOVIES", "LOGO"), "absent");
    EXPECT_EQ(Queue(), "OPENING;");
    EXPECT_EQ(Stack(), "");
    Frames(1);
    EXPECT_EQ(Stack(), "START");
}

TEST_F(StartScreen, TheFirstFrameOutsideEngineModeThreeQueuesNothing) {
    g_nEngineMode = 1;
    StageMenus({"START"});
    Start();
    Frames(1);
    EXPECT_EQ(Option("MOVIES", "CREDITS"), "absent");
    EXPECT_EQ(Projector().m_lastStarted.View(), "LOGO");
    EXPECT_EQ(Queue(), "");
}

// "Active Campaign" resumes the campaign only while the menu script uses the campaign menu; the
// campaign choice pops up on the second frame unless it was dismissed for good.
struct SResumeCase {
    const char* campaign;
    bool yelMenu;
    const char* neverYel;
    int state;
    int getCampaign;
    const char* queue;
    bool popup;
};
class StartScreenResume : public StartScreen, public testing::WithParamInterface<SResumeCase> {};

TEST_P(StartScreenResume, TheActiveCampaignIsResumedOnlyWithTheCampaignMenu) {
    const SResumeCase& c = GetParam();
    ASSERT_TRUE(WriteFile(m_install / "override/CAMPAIGN.2da",
                          "2DA V1.0\n*\n     DESCRIPTION INTRO_MOVIE\nYEL  5           YELMOVIE\n"));
    SetOption("Program Options", "Active Campaign", c.campaign);
    SetOption("Program Options", "Never Show Nuisance YEL", c.neverYel);
    StageMenus({"START", "START_CAMPAIGN_SELECT"});
    Start();
    RunLua(c.yelMenu ? "usingYELStartMenu = 1" : "usingYELStartMenu = nil");
    Frames(1);
    EXPECT_EQ(Screen().GetEngineState(), c.state);
    EXPECT_EQ(Screen().GetCampaign(), c.getCampaign);
    EXPECT_EQ(Queue(), c.queue);
    EXPECT_EQ(Option("Program Options", "Active Campaign"), c.campaign) << "a resume writes what it read";
    Frames(1);
    EXPECT_EQ(Stack(), c.popup ? "START,START_CAMPAIGN_SELECT" : "START");
}

INSTANTIATE_TEST_SUITE_P(
    Campaigns, StartScreenResume,
    testing::Values(SResumeCase{"0", true, "0", 0, 1, "OPENING;INTRO;", true},
                    SResumeCase{"1", true, "0", 0, 2, "OPENING;MURKHOLD;", true},
                    SResumeCase{"2", true, "0", 0, 3, "OPENING;YELMOVIE;", true},
                    SResumeCase{"7", true, "0", 3, 1, "OPENING;", true},
                    SResumeCase{"2", true, "1", 0, 3, "OPENING;YELMOVIE;", false},
                    SResumeCase{"0", false, "0", 3, 1, "OPENING;", false},
                    SResumeCase{"1", false, "0", 3, 1, "OPENING;", false},
                    SResumeCase{"2", false, "0", 3, 1, "OPENING;", false}));

// Only an explicit "0" asks for the one-time popup, and only once.
class StartScreenPopup : public StartScreen, public testing::WithParamInterface<const char*> {};

TEST_P(StartScreenPopup, TheOneTimePopup) {
    const std::string stored = GetParam();
    if (stored != "absent") SetOption("Game Options", "One Time Popup", stored.c_str());
    StageMenus({"START", "POPUP_INFO"});
    Start();
    Frames(1);
    const bool shown = stored == "0";
    EXPECT_EQ(Stack(), shown ? "POPUP_INFO" : "");
    EXPECT_EQ(Global("TEXT_popup_info"), shown ? FetchString(0xF002DC).c_str() : "nil");
    EXPECT_EQ(Option("Game Options", "One Time Popup"), shown ? "1" : stored);
    Frames(1);
    EXPECT_EQ(Stack(), shown ? "POPUP_INFO,START" : "START");
}

INSTANTIATE_TEST_SUITE_P(Stored, StartScreenPopup, testing::Values("absent", "0", "1"));

// The campaign buttons through the bound methods: the flags GetCampaign answers by and what each
// stores for the next start.
TEST_F(StartScreen, CampaignButtonsSetTheFlagsAndTheStoredCampaign) {
    ASSERT_TRUE(WriteFile(m_install / "override/CAMPAIGN.2da",
                          "2DA V1.0\n*\n     DESCRIPTION INTRO_MOVIE\nYEL  5           YELMOVIE\n"));
    StageMenus({"START", "START_CAMPAIGN_SELECT"});
    Start();
    OpenScriptPackage(L);
    CVelGame& game = *m_app->GetGame();
    struct SCase {
        const char* call;
        int campaign;
        const char* stored;
        int expansion;
        int tutorial;
    };
    SetOption("Program Options", "Active Campaign", "5");
    const SCase cases[] = {
        {"startEngine:OnCampaignButtonClick('YEL', false)", 3, "2", 0, 0},
        {"startEngine:OnKXJButtonClick(false)", 2, "1", 0, 0},
        // Without its movie the expansion keeps the KXJ mode.
        {"startEngine:OnZulButtonClick(false)", 2, "1", 1, 0},
        {"startEngine:OnCampaignButtonClick('NOWHERE', false)", 1, "2", 0, 0},
        {"startEngine:OnJovButtonClick(false)", 1, "0", 0, 0},
        {"startEngine:OnKXJButtonClick(false)", 2, "1", 0, 0},
        {"startEngine:OnCampaignButtonClick('YEL', false)", 3, "2", 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.call);
        game.m_bTutorial = 1;
        Screen().SetEngineState(3);
        RunLua(c.call);
        RunLua("campaign = startEngine:GetCampaign() state = startEngine:GetEngineState()");
        EXPECT_EQ(Global("campaign"), std::to_string(c.campaign));
        EXPECT_EQ(Global("state"), "0");
        EXPECT_EQ(Option("Program Options", "Active Campaign"), c.stored);
        EXPECT_EQ(game.m_bExpansionActive, c.expansion);
        EXPECT_EQ(game.m_bTutorial, c.tutorial);
    }
    EXPECT_EQ(game.m_sCampaign, "YEL");

    // With the movie flag the campaign's movie plays.
    RunLua("startEngine:OnCampaignButtonClick('YEL', true)");
    EXPECT_EQ(Projector().m_lastStarted.View(), "YELMOVIE");
    RunLua("startEngine:OnKXJButtonClick(true)");
    EXPECT_EQ(Projector().m_lastStarted.View(), "MURKHOLD");

    // Dismissing the campaign choice is kept for good.
    ASSERT_TRUE(UIPushMenu("START_CAMPAIGN_SELECT"));
    RunLua("startEngine:DismissChooseCampaignPopup()");
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(Option("Program Options", "Never Show Nuisance YEL"), "1");
    EXPECT_EQ(game.m_options.m_bNeverShowNuisanceYEL, 1);
    RunLua("startEngine:SetEngineState(4)");
    EXPECT_EQ(Screen().GetScreenMode(), 4);
}

// The last-save key: a named campaign, then the engine mode with the game's flags.
TEST_F(StartScreen, TheLastSaveKeyAndName) {
    ASSERT_TRUE(WriteFile(m_install / "override/CAMPAIGN.2da", "2DA V1.0\n*\n     DESCRIPTION\nYEL  5\n"));
    Start();
    CVelGame& game = *m_app->GetGame();
    struct SCase {
        const char* campaign;
        int mode;
        int expansion;
        int kxj;
        const char* key;
    };
    const SCase cases[] = {
        {"YEL", 3, 1, 1, "Last Save YEL"}, {"", 2, 1, 0, "Last Save QEM"}, {"", 2, 0, 1, "Last Save HRW"},
        {"", 1, 1, 1, "Last Save ZUL"},    {"", 1, 0, 1, "Last Save KXJ"}, {"", 1, 0, 0, "Last Save JOV"},
        {"", 3, 1, 1, "Last Save KXJ"},    {"", 3, 1, 0, "Last Save"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.key);
        game.SetCampaign(c.campaign);
        g_nEngineMode = c.mode;
        game.m_bExpansionActive = c.expansion;
        game.m_nCampaignFlags = c.kxj;
        SetOption("Game Options", c.key, "000000001-Slot");
        EXPECT_EQ(Screen().GetLastSaveName(), "000000001-Slot");
        Screen().ClearLastSaveName();
        EXPECT_EQ(Option("Game Options", c.key), "");
        EXPECT_EQ(Screen().GetLastSaveName(), "");
    }
    g_nEngineMode = 3;
    game.SetCampaign("");
    game.m_nCampaignFlags = 0;
    RemoveOption("Game Options", "Last Save");
    EXPECT_EQ(Screen().GetLastSaveName(), "") << "absent";
    SetOption("Game Options", "Last Save", std::string(300, 'n').c_str());
    EXPECT_EQ(Screen().GetLastSaveName(), std::string(255, 'n').c_str());
}

// Engine mode 3 and "Over Confirm Everything" ask through the quit overlay; otherwise the next
// render ends the program the orderly way.
struct SQuitCase {
    int mode;
    bool confirm;
    bool asks;
};
class StartScreenQuit : public StartScreen, public testing::WithParamInterface<SQuitCase> {};

TEST_P(StartScreenQuit, QuitAsksOrEndsOnTheNextRender) {
    const SQuitCase& c = GetParam();
    g_nEngineMode = c.mode;
    StageMenus({"START"});
    Start();
    m_app->GetGame()->m_options.m_bOverConfirmEverything = c.confirm ? 1 : 0;
    RunLua("overlays = '' function Velmora_SetOverlay(name) overlays = overlays .. name .. ';' end");
    Frames(2);
    Screen().OnQuitButtonClick();
    EXPECT_EQ(Global("overlays"), c.asks ? "QuitMenu;" : "");
    EXPECT_EQ(s_nEnds, 0);
    m_app->DrawFrame();
    EXPECT_EQ(s_nEnds, c.asks ? 0 : 1);
    if (!c.asks) {
        EXPECT_EQ(s_nEndStatus, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StartScreenQuit,
                         testing::Values(SQuitCase{3, false, true}, SQuitCase{1, true, true}, SQuitCase{1, false, false}));

// Print Screen asks for a screenshot; Escape, Return, '8' and Tab do nothing here.
TEST_F(StartScreen, OnlyPrintScreenActs) {
    // As the sample's start menu, the menus leave Escape to the screen.
    g_uiStagingMenu.m_szName = "START";
    g_uiStagingMenu.m_bIgnoreEsc = 1;
    ASSERT_TRUE(UIFinishMenu());
    Start();
    Frames(2);
    CDisplayMode& display = *m_app->GetDisplayMode();
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_RETURN, SDLK_8, SDLK_TAB}) {
        PushKey(SDL_KEYDOWN, key);
        PushKey(SDL_KEYUP, key);
        Pump();
        Frames(1);
        EXPECT_FALSE(display.m_bScreenshotPending) << key;
        EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
        EXPECT_EQ(Stack(), "START");
        EXPECT_EQ(s_nEnds, 0);
    }
    PushKey(SDL_KEYDOWN, SDLK_PRINTSCREEN);
    Pump();
    EXPECT_TRUE(display.m_bScreenshotPending);
}

// The lighter render choice: 30 frames a second and six drawing options off, written to the
// settings file as a stock interpreter reads it back; any other choice changes nothing.
TEST_F(StartScreen, TheLighterRenderChoice) {
    Start();
    CGameOptions& options = m_app->GetGame()->m_options;
    const char* keys[][2] = {{"Program Options", "Maximum Frame Rate"}, {"Game Options", "Smooth Area Transitions"},
                             {"Graphics", "Use Linear Scaling"},       {"Graphics", "Use Sprite Outlines"},
                             {"Graphics", "Greyscale On Pause"},       {"Graphics", "Use Character Highlights"},
                             {"Graphics", "Gameworld Scaling"}};
    g_nFrameRate = 40;
    options.m_bGreyscaleOnPause = 1;
    Screen().SelectRenderOptions(true);
    EXPECT_EQ(g_nFrameRate, 40u);
    for (const auto& key : keys) EXPECT_EQ(Option(key[0], key[1]), "absent") << key[1];

    Screen().SelectRenderOptions(false);
    EXPECT_EQ(g_nFrameRate, 30u);
    for (int32_t member : {options.m_bSmoothAreaTransitions, options.m_bUseLinearScaling, options.m_bUseSpriteOutlines,
                           options.m_bGreyscaleOnPause, options.m_bUseCharacterHighlights, options.m_bGameworldScaling})
        EXPECT_EQ(member, 0);
    SaveOptionsFile();
    const std::string dump = m_home / "dump.lua";
    ASSERT_TRUE(WriteFile(dump,
                          "options = {}\n"
                          "function SetPrivateProfileString(s, k, v)\n"
                          "  options[s] = options[s] or {}\n"
                          "  options[s][k] = v\n"
                          "end\n"
                          "dofile(arg[1])\n"
                          "for s, t in pairs(options) do for k, v in pairs(t) do io.write(s, '|', k, '=', v, '\\n') end end\n"));
    std::string out;
    ASSERT_EQ(RunCommand("lua5.2 " + Quote(dump) + " " + Quote(m_homeFolder + "/Vastel.lua"), out), 0) << out;
    std::map<std::string, std::string> saved;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find('='); at != std::string::npos) saved[line.substr(0, at)] = line.substr(at + 1);
    EXPECT_EQ(saved["Program Options|Maximum Frame Rate"], "30");
    for (const auto& key : keys) EXPECT_EQ(saved[std::string(key[0]) + "|" + key[1]], key[1] == std::string("Maximum Frame Rate") ? "30" : "0") << key[1];
}

// A new game in engine mode 3 shows the welcome page first (never under the touch interface), then
// makes the game new and starts character generation for slot 0 on a "CHARBASE" creature.
class StartScreenNewGame : public StartScreen, public testing::WithParamInterface<bool> {};

TEST_P(StartScreenNewGame, ANewGameStartsCharacterGeneration) {
    const bool touch = GetParam();
    std::error_code ec;
    std::filesystem::copy(test::BinaryDir() + "/sample", m_install.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    if (touch) SetOption("Program Options", "Fake Touch UI", "1");
    // The sample's start-up movies would take the screen first.
    SetOption("Program Options", "Disable Movies", "1");
    Start();
    OpenScriptPackage(L);
    Frames(2);
    RunLua("startEngine:OnNewGameButtonClick()");
    if (!touch) {
        EXPECT_EQ(Global("welcomePageFrom"), "newgame");
        EXPECT_TRUE(UIIsMenuOnStack("WELCOME_MENU"));
        EXPECT_EQ(Option("Program Options", "Never Show Nuisance QRM"), "1");
        EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
        RunLua("startEngine:OnNewGameButtonClick()");
    } else {
        EXPECT_EQ(Global("welcomePageFrom"), "nil");
        EXPECT_EQ(Option("Program Options", "Never Show Nuisance QRM"), "absent");
    }
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    ASSERT_EQ(m_app->GetActiveEngine(), &chargen);
    EXPECT_EQ(chargen.GetScreenMode(), 1);
    EXPECT_EQ(chargen.m_nCharacterSlot, 0);
    EXPECT_EQ(Screen().GetEngineState(), 0);
    EXPECT_EQ(m_app->GetGame()->m_sSaveName, "default") << "the game was made new";
    const CGameSprite* creature = FindCreatureById(chargen.m_nCharacterId);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_resRef.View(), "CHARBASE");
}

INSTANTIATE_TEST_SUITE_P(Interfaces, StartScreenNewGame, testing::Bool());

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
    std::filesystem::copy(test::BinaryDir() + "/sample", m_install.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    ASSERT_FALSE(ec) << ec.message();
    // The sample's start-up movies would take the screen first.
    SetOption("Program Options", "Disable Movies", "1");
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

    // The picture where nothing covers it: the sky, the sun beside the buttons, the hills.
    const int points[][2] = {{10, 10}, {1000, 30}, {300, 300}, {700, 560}, {60, 700}, {980, 650}};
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
    EXPECT_GT(shot.Count(714, 736, 1014, 760, 216, 200, 160, 40), 20);
}

}  // namespace
}  // namespace test
