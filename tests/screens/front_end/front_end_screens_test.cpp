// The chapter, movies, party-creation and load screens through their bound classes, in the
// engine's own script state over the real screens and a running game.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_movies.h"
#include "screens/panels/screen_options.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/front_end/vastel_projector.h"
#include "support/log_capture.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "screens/world_fixture.h"

namespace test {
namespace {

class FrontEndScreens : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_app->m_pEngineChapter = std::make_unique<CScreenChapter>();
        m_app->m_pEngineMovies = std::make_unique<CScreenMovies>();
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineStart = std::make_unique<CScreenStart>();
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        m_app->m_pEngineOptions = std::make_unique<CScreenOptions>();
        m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
        m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
        for (const char* name : {"CHAPTER", "EPILOGUE"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        OpenScriptPackage(L);
        Run("function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return e end "
            "function sortSaves() end");
    }
    CWarp* Active() { return m_app->GetActiveEngine(); }
    // The number of functions the class table holds of its own.
    std::string FunctionCount(const char* className) {
        return Eval(std::string("(function() local n = 0 for k, v in pairs(") + className +
                    ") do if type(v) == 'function' and k:sub(1, 2) ~= '__' and k:sub(1, 1) ~= '.' then n = n + 1 "
                    "end end return n end)()");
    }
};

TEST_F(FrontEndScreens, TheClassesRegisterTheirMethods) {
    struct Class {
        const char* name;
        const char* count;
        const char* methods;
    };
    const Class classes[] = {
        {"CScreenChapter", "5",
         "IsDoneButtonClickable OnDoneButtonClick IsReplayButtonClickable OnReplayButtonClick StartTextScreen"},
        {"CScreenMovies", "5", "OnMovieItemSelect IsPlayButtonClickable OnPlayButtonClick OnCreditsButtonClick OnDoneButtonClick"},
        {"CScreenCreateParty", "4", "OnDoneButtonClick OnBackButtonClick OnCreateDeleteButtonClick OnPortraitButtonClick"},
        {"CScreenLoad", "4", "StartLoad LoadGame DeleteGame OnMainCancelButtonClick"},
        {"CScreenSave", "5", "DeleteGame SaveGame OnMainCancelButtonClick RefreshGameSlots SetDefaultSaveName"},
        {"CScreenStart", "21", "OnNewGameButtonClick GetCampaign SetEngineState"},
    };
    for (const Class& c : classes) {
        EXPECT_EQ(FunctionCount(c.name), c.count) << c.name;
        Run(std::string("for name in ('") + c.methods + "'):gmatch('%S+') do assert(rawget(" + c.name +
            ", name), name) end");
    }
}

TEST_F(FrontEndScreens, ChapterDoneGoesWhereTheEngineStateSays) {
    CScreenChapter& chapter = *m_app->GetEngineChapter();
    struct Case {
        int state;
        CWarp* next;
    };
    const Case cases[] = {
        {0, m_app->GetEngineWorld()},  {1, m_app->GetEngineWorld()},  {2, m_app->GetEngineStore()},
        {3, m_app->GetEngineStart()},  {4, m_app->GetEngineMovies()}, {5, m_app->GetEngineWorld()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_app->SelectEngine(&chapter);
        chapter.m_nEngineState = c.state;
        m_app->GetEngineStart()->m_nEngineState = 7;
        UIPushMenu("CHAPTER");
        UIPushMenu("EPILOGUE");
        EXPECT_EQ(Eval("chapterScreen:IsDoneButtonClickable()"), "true");
        Run("chapterScreen:OnDoneButtonClick()");
        EXPECT_FALSE(UIIsMenuOnStack("CHAPTER"));
        EXPECT_FALSE(UIIsMenuOnStack("EPILOGUE"));
        EXPECT_EQ(Active(), c.next);
        EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, c.state == 3 ? 0 : 7);
    }
    // The text's name picks the state; a credits name is longer than a resource name.
    const std::pair<const char*, int> texts[] = {{"25ecred", 3}, {"25ecredNORM", 4}, {"CHPTXT2", 5}};
    for (const auto& [name, state] : texts) {
        Run(std::string("chapterScreen:StartTextScreen('") + name + "')");
        EXPECT_EQ(chapter.m_nEngineState, state) << name;
    }
    EXPECT_EQ(Eval("chapterScreen:IsReplayButtonClickable()"), "true");
    m_app->GetNetwork().m_bSessionActive = 1;
    EXPECT_EQ(Eval("chapterScreen:IsReplayButtonClickable()"), "false");
    m_app->GetNetwork().m_bSessionActive = 0;
}

TEST_F(FrontEndScreens, TheMovieListPlaysOnlyAListedNameAndTheCredits) {
    CScreenMovies& movies = *m_app->GetEngineMovies();
    CVastelProjector& projector = *m_app->GetEngineProjector();
    movies.m_aMovies = {CTextString("INTRO"), CTextString("ASHFALL")};
    Run("moviesScreen:OnMovieItemSelect('intro')");
    EXPECT_EQ(Eval("moviesScreen:IsPlayButtonClickable()"), "false") << "letter case counts";
    Run("moviesScreen:OnPlayButtonClick()");
    EXPECT_TRUE(projector.m_lastStarted.View().empty());
    Run("moviesScreen:OnMovieItemSelect('ASHFALL')");
    EXPECT_EQ(Eval("moviesScreen:IsPlayButtonClickable()"), "true");
    Run("moviesScreen:OnPlayButtonClick()");
    EXPECT_EQ(projector.m_lastStarted.View(), "ASHFALL");

    struct Credits {
        int mode;
        int expansion;
        const char* movie;
    };
    for (const Credits c : {Credits{2, 1, "CREDITS"}, Credits{3, 0, "CREDITS"}, Credits{1, 0, "ENDCRDIT"}}) {
        g_nEngineMode = c.mode;
        Game().m_bExpansionActive = c.expansion;
        Run("moviesScreen:OnCreditsButtonClick()");
        EXPECT_EQ(projector.m_lastStarted.View(), c.movie) << c.mode;
    }
    g_nEngineMode = 1;
    Game().m_bExpansionActive = 1;
    Run("moviesScreen:OnCreditsButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineChapter());
    EXPECT_EQ(m_app->GetEngineChapter()->m_nEngineState, 4);
    Run("moviesScreen:OnDoneButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineOptions());
}

TEST_F(FrontEndScreens, PartyCreationsBackButtonAndItsRefusedSlots) {
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    // Slot 0 holds the party's leader: character generation takes it back, complete.
    CGameSprite* leader = Member(0, nullptr);
    ASSERT_NE(leader, nullptr);
    Game().m_aPartyIds[0] = leader->m_id;
    chargen.m_nEngineState = 5;
    Run("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(Active(), &chargen);
    EXPECT_EQ(chargen.m_nCharacterId, leader->m_id);
    EXPECT_EQ(chargen.m_nCurrentStep, 18);
    EXPECT_EQ(chargen.m_nEngineState, 1);

    // The alternative game mode ends the game instead.
    Game().m_nCampaignFlags = 1;
    Run("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineStart());
    Game().m_nCampaignFlags = 0;

    test::LogCapture log;
    for (const char* call : {"OnCreateDeleteButtonClick(6)", "OnPortraitButtonClick(-1)", "OnCreateDeleteButtonClick(2)"})
        Run(std::string("createPartyScreen:") + call);
    EXPECT_FALSE(log.Contains("OnPortraitButtonClick does nothing yet")) << "a refused slot logs nothing";
    EXPECT_TRUE(log.Contains("OnCreateDeleteButtonClick does nothing yet"));
    Run("message = fails(createPartyScreen.OnPortraitButtonClick, createPartyScreen, 'one')");
    EXPECT_NE(Eval("message").find("argument 2"), std::string::npos) << Eval("message");
}

TEST_F(FrontEndScreens, TheLoadKindIsADwordAndNilStartsNothing) {
    CScreenLoad& load = *m_app->GetEngineLoad();
    uint32_t kind = 2;
    BindPushPointer(L, &kind, "DWORD");
    lua_setglobal(L, "kind");
    Run("loadScreen:StartLoad(kind)");
    EXPECT_EQ(load.GetEngineState(), 2);
    kind = 0xFFFFFFFFu;
    Run("loadScreen:StartLoad(kind)");
    EXPECT_EQ(load.GetEngineState(), -1) << "all 32 bits pass";
    {
        test::LogCapture log;
        Run("loadScreen:StartLoad(nil)");
        EXPECT_EQ(load.GetEngineState(), -1);
        EXPECT_TRUE(log.Contains("CScreenLoad.StartLoad"));
    }
    Run("message = fails(loadScreen.StartLoad, loadScreen, 3)");
    EXPECT_NE(Eval("message").find("expected DWORD"), std::string::npos) << Eval("message");
    Run("message = fails(CScreenLoad.StartLoad, nil, kind)");
    EXPECT_EQ(Eval("message"), "invalid 'self' in function 'StartLoad'");
}

}  // namespace
}  // namespace test
