// The side screens over a real game, world screen and script state: the key table each screen
// reads by its own key, the options menu's engine states, the rest button, the journal's opening
// and the options menu's save, load and quit.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "messages/creature/message_sprite_update.h"
#include "net/multiplayer_network.h"
#include "screens/front_end/screen_connection.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_journal.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_save.h"
#include "screens/panels/screen_wiz_spell.h"
#include "screens/world_fixture.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "world/area/game_area.h"

namespace test {

class SideScreensTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        m_app->m_pEngineJournal = std::make_unique<CScreenJournal>();
        m_app->m_pEngineOptions = std::make_unique<CScreenOptions>();
        m_app->m_pEngineWizSpell = std::make_unique<CScreenWizSpell>();
        m_app->m_pEnginePriestSpell = std::make_unique<CScreenPriestSpell>();
        m_app->m_pEngineStart = std::make_unique<CScreenStart>();
        m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
        m_app->m_pEngineSave = std::make_unique<CScreenSave>();
        for (const char* name : {"JOURNAL", "ESC_MENU", "POPUP_INFO", "MAGE", "PRIEST", "SPELLS", "LOAD", "SAVE"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        m_area = LoadedArea(0, "AR0100");
        Game().m_nVisibleArea = 0;
        Game().m_nInterfaceState = -1;
        Run("function loadBindings() for _, b in ipairs({{'i', 1}, {'w', 3}, {'j', 4}, {'b', 6}, {'p', 7}, {'o', 8}, "
            "{'u', 9}, {'z', 32}, {0x4000003B, 177}}) do Velmora_SetKey(string.byte(b[1]) or b[1], b[2]) end end "
            "function Velmora_OnRest() end "
            "function popup2Button(r, n, f) calls[#calls + 1] = 'popup2Button ' .. r .. ' ' .. n .. ' ' .. tostring(f == Velmora_OnRest) end");
        Game().LoadKeyBindings();
        m_app->m_pActiveEngine = &World();
        SDL_SetModState(KMOD_NONE);
    }
    void TearDown() override {
        m_app->m_pActiveEngine = nullptr;
        g_nEngineMode = m_nOldMode;
        WorldTest::TearDown();
    }
    void Keys(CVastelEngine& screen, std::initializer_list<int> keys) {
        int n = 0;
        for (int key : keys) screen.GetVirtualKeyBuffer()[n++] = key;
        screen.OnKeyDown(n);
    }
    void Open(CVastelEngine& screen) { m_app->SelectEngine(&screen); }
    CWarp* Active() { return m_app->GetActiveEngine(); }

    CGameArea* m_area = nullptr;
    int m_nOldMode = 0;
};

// Each screen's own key goes back to the world, the others' keys to their screens; no panel key
// with Ctrl held, the multiplayer key only in a session, and the options menu at engine state 2
// takes only Print Screen, Return and Escape.
TEST_F(SideScreensTest, EachScreensKeysByItsOwnKey) {
    CVastelEngine* journal = m_app->GetEngineJournal();
    CVastelEngine* options = m_app->GetEngineOptions();
    CVastelEngine* mage = m_app->GetEngineWizSpell();
    CVastelEngine* priest = m_app->GetEnginePriestSpell();
    CVastelEngine* world = &World();
    struct Case {
        CVastelEngine* screen;
        int key;
        CVastelEngine* after;
    };
    const Case cases[] = {
        {journal, 'j', world},  {journal, 'o', options}, {journal, 'b', mage},   {journal, 'w', world},
        {options, 'o', world},  {options, 'j', journal}, {options, 'p', priest}, {mage, 'b', world},
        {mage, 'p', priest},    {mage, 'j', journal},    {priest, 'p', world},   {priest, 'b', mage},
        {priest, 'o', options}, {journal, 'u', journal}, {options, 'x', options},
    };
    for (const Case& c : cases) {
        Open(*c.screen);
        ASSERT_EQ(Active(), c.screen);
        Keys(*c.screen, {c.key});
        EXPECT_EQ(Active(), c.after) << c.screen->GetScreenMode() << " key " << char(c.key);
    }
    for (CVastelEngine* screen : {journal, options, mage, priest}) {
        Open(*screen);
        screen->OnCtrl(1);
        Keys(*screen, {'w', 'j', 'o'});
        EXPECT_EQ(Active(), screen) << "no panel key with Ctrl";
        screen->OnCtrl(0);
    }
    auto* menu = m_app->GetEngineOptions();
    menu->SetEngineState(2);
    Open(*menu);
    Keys(*menu, {'j', SDLK_RETURN, 'w'});
    EXPECT_EQ(Active(), menu);
    Keys(*menu, {SDLK_ESCAPE});
    EXPECT_EQ(Active(), world);
    menu->SetEngineState(0);
}

// The rest button of the side screens: a refusal's reason in POPUP_INFO; allowed, with "Over
// Confirm Everything" the question, else the rest.
TEST_F(SideScreensTest, TheRestButtonAsksOrRests) {
    Open(*m_app->GetEngineJournal());
    Keys(*m_app->GetEngineJournal(), {'z'});
    EXPECT_TRUE(UIIsMenuOnStack("POPUP_INFO")) << "nobody stands in an area";
    int32_t reason = -1;
    Game().CanRest(reason, false);
    EXPECT_EQ(Eval("TEXT_popup_info"), std::to_string(reason));
    UIPopMenu("POPUP_INFO");

    CGameSprite* member = Member(0, m_area);
    (void)member;
    ASSERT_TRUE(Game().CanRest(reason, false)) << std::hex << reason;
    SetOption("Game Options", "Over Confirm Everything", "1");
    Calls();
    Keys(*m_app->GetEngineJournal(), {'z'});
    EXPECT_NE(Calls().find("popup2Button 15729567 REST_BUTTON true"), std::string::npos);
    SetOption("Game Options", "Over Confirm Everything", "0");
    const uint32_t before = Game().m_worldTimer.m_gameTime;
    Keys(*m_app->GetEngineJournal(), {'z'});
    EXPECT_FALSE(UIIsMenuOnStack("POPUP_INFO"));
    EXPECT_GT(Game().m_worldTimer.m_gameTime, before) << "the party rested";
}

// The journal pauses the running world while it is open and leaves a paused one paused; the
// script gets the variables through onSetGlobal, or none, and initializedSpeedy ends false; the
// bestiary entry is marked for a positive value only.
TEST_F(SideScreensTest, TheJournalPausesAndHandsOverTheVariables) {
    CVelGame& game = Game();
    game.m_worldTimer.StartTime();
    CScreenJournal& journal = *m_app->GetEngineJournal();
    for (bool paused : {false, true}) {
        if (paused) World().TogglePauseGame(1, true, 0, false, 0);
        Open(journal);
        EXPECT_TRUE(game.m_bPaused);
        EXPECT_TRUE(UIIsMenuOnStack("JOURNAL"));
        Open(World());
        EXPECT_EQ(game.m_bPaused != 0, paused);
        EXPECT_FALSE(UIIsMenuOnStack("JOURNAL"));
    }
    CVariableRecord record;
    std::snprintf(record.m_name, sizeof record.m_name, "%s", "HALL_REACHED");
    record.m_nInteger = 7;
    game.m_globalVariables->Add(record);
    Run("seen = '' function initQuests() seen = seen .. 'init ' end "
        "function onSetGlobal(n, v) seen = seen .. n .. '=' .. v .. (initializedSpeedy and '+' or '-') .. ' ' end");
    Open(journal);
    const std::string seen = Eval("seen");
    EXPECT_EQ(seen.rfind("init ", 0), 0u) << seen;
    EXPECT_NE(seen.find(" HALL_REACHED=7+ "), std::string::npos) << seen;
    EXPECT_EQ(seen.find('-'), std::string::npos) << seen;
    EXPECT_EQ(Eval("initializedSpeedy"), "false");
    Open(World());
    Run("onSetGlobal = nil initializedSpeedy = nil");
    Open(journal);
    EXPECT_EQ(Eval("initializedSpeedy"), "false");
    Open(World());

    CDuskmantle rules(&game.GetRuleBook());
    CGameSprite* leader = Member(0, m_area);
    game.m_selectedGroup.AddMember(*leader);
    for (int32_t value : {-3, 0, 1}) {
        CVariableRecord met;
        std::snprintf(met.m_name, sizeof met.m_name, "%s", CScreenJournal::kBestiaryVariable);
        met.m_nInteger = value;
        if (CVariableRecord* old = game.m_globalVariables->Find(CScreenJournal::kBestiaryVariable))
            old->m_nInteger = value;
        else
            game.m_globalVariables->Add(met);
        Open(journal);
        EXPECT_EQ(rules.m_bestiaryKnown[CScreenJournal::kBestiaryEntry] == 1, value > 0) << value;
        Open(World());
    }
}

// The options menu: saving refused in a conversation shows the reason and stays; opened from the
// start screen (state 1) Escape goes back there and loading destroys nothing; quitting a tutorial
// opens the start screen in mode 3; the menu's opening reads the bindings again.
TEST_F(SideScreensTest, TheOptionsMenuSavesLoadsAndQuits) {
    CVelGame& game = Game();
    CScreenOptions& options = *m_app->GetEngineOptions();
    Open(options);
    EXPECT_TRUE(UIIsMenuOnStack("ESC_MENU"));
    EXPECT_EQ(game.m_keyBindingCodes[0], 'i');
    World().m_bConversationShown = 1;
    game.m_nInterfaceState = 386;
    options.SaveGame(1);
    EXPECT_EQ(Active(), &options);
    EXPECT_TRUE(UIIsMenuOnStack("POPUP_INFO"));
    UIPopMenu("POPUP_INFO");
    World().m_bConversationShown = 0;
    game.m_nInterfaceState = -1;
    // The world's own activation leaves a special input state behind.
    game.m_nState = 2;
    Open(World());
    EXPECT_FALSE(UIIsMenuOnStack("ESC_MENU"));
    EXPECT_EQ(game.m_nState, 0);

    options.SetEngineState(1);
    Open(options);
    EXPECT_FALSE(UIIsMenuOnStack("ESC_MENU")) << "its opener pushes it";
    Keys(options, {SDLK_ESCAPE});
    EXPECT_EQ(Active(), m_app->GetEngineStart());
    Open(options);
    options.LoadGame();
    EXPECT_EQ(Active(), m_app->GetEngineLoad());
    EXPECT_EQ(game.m_bGameInProgress, 1) << "nothing destroyed";
    options.SetEngineState(0);

    Open(options);
    game.m_bTutorial = 1;
    options.QuitGame();
    EXPECT_EQ(Active(), m_app->GetEngineStart());
    EXPECT_EQ(m_app->GetEngineStart()->GetEngineState(), 3);
    EXPECT_EQ(game.m_bGameInProgress, 0);
}

// In a session the options menu's load takes the party over before the game goes: the host
// re-maps another player's member at once and tells the players ("Ma", "Ml", then "OC" and, once
// the game is gone, "OP"). Quitting the session leaves it for the connection screen with the
// provider's popup.
TEST_F(SideScreensTest, TheOptionsMenuLeavesASessionWithThePartyHandedOver) {
    CScreenOptions& options = *m_app->GetEngineOptions();
    m_app->m_pEngineConnection = std::make_unique<CScreenConnection>();
    m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
    CGameSprite* own = Member(0, m_area);
    CGameSprite* theirs = Member(1, m_area);
    OpenSession(true);
    // In the game, not back in the lobby.
    Game().m_multiplayerSettings.m_bLobbyFlag = 0;
    own->m_ownerPlayerId = 1;
    theirs->m_ownerPlayerId = 2;
    theirs->m_ownerObjectId = 77;
    Game().m_remoteIds.Add(2, 77, theirs->m_id, false);
    Open(options);
    options.LoadGame();
    EXPECT_EQ(Active(), m_app->GetEngineLoad());
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bFromInGame, 1);
    std::string codes;
    for (const CMessageRecord& record : Network().m_queues[1].m_outgoing)
        if (record.m_data.size() >= 3) codes += std::string{char(record.m_data[1]), char(record.m_data[2]), ' '};
    // The member taken over is announced first, as a creature update of its state.
    EXPECT_EQ(codes, "C" + std::string(1, char(CMessageSpriteUpdate::kSubType)) + " OC Ma Ml OP ");

    Open(options);
    options.QuitGame();
    EXPECT_EQ(Active(), m_app->GetEngineConnection());
    EXPECT_TRUE(UIIsMenuOnStack("POPUP_INFO"));
    EXPECT_EQ(Eval("TEXT_popup_info"), std::to_string(0xF00366));
    EXPECT_FALSE(Network().IsSessionActive());
}

}  // namespace test
