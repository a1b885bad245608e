// The start screen's script buttons: new and loaded games, campaigns, character making, options,
// quitting and the render choice.
#include <SDL_log.h>

#include <string_view>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_mixer.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_load.h"
#include "screens/panels/screen_options.h"
#include "screens/front_end/screen_start.h"
#include "screens/front_end/vastel_projector.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The campaign handlers call this before their film; without a mixer it does nothing.
void StopMusic() {
    if (CWarp::s_pSoundMixer != nullptr) CWarp::s_pSoundMixer->StartSong(-1, 5, false);
}

void PlayMovie(const char* name) {
    // Without a projector the film is skipped and the calling handler goes on with its set-up.
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineProjector() != nullptr)
        g_pVastelHollin->GetEngineProjector()->PlayMovie(name);
}

// The last-save name comes from the settings file, which the user can edit: it must stay one
// folder inside the save folder. Menus ask every frame whether there is a game to continue, so
// only the continue button logs a refusal.
bool IsUsableSaveName(const CTextString& name, bool log) {
    // Having no last save is an ordinary case, so it is refused without a log line.
    if (name.IsEmpty()) return false;
    // A name such as "../other" fails here on its separator, before it is used to look for a save.
    if (CScreenLoad::IsSafeSaveName(std::string_view(name.c_str(), size_t(name.GetLength())))) return true;
    if (log) SDL_Log("start screen: the last save \"%s\" is no save name", name.c_str());
    return false;
}

// A cell of the campaign table's "INTRO_MOVIE" column; empty when the table names none.
CTextString IntroMovie(const CVelGame& game, const CTextString& campaign) {
    const CTextTable& table = game.GetRuleBook().m_tabCAMPAIGN;
    const CTextString movie = table.GetAt(CTextString("INTRO_MOVIE"), campaign);
    // A cell equal to the table's default counts as no film, so the default text is not handed on
    // as a movie name.
    return movie == table.GetDefault() ? CTextString() : movie;
}

}  // namespace

// Stands in front of the new-game and options buttons. Both the live option and the stored one are
// set before the page opens, so the next press gets false here and the button does its own work.
bool CScreenStart::ShowWelcomePage(const char* from, bool popStartMenus) {
    CVelGame* game = Game();
    if (g_nEngineMode != 3 || game == nullptr || game->m_options.m_bNeverShowNuisanceQRM != 0) return false;
    if (g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI()) return false;
    game->m_options.m_bNeverShowNuisanceQRM = 1;
    SetOption("Program Options", "Never Show Nuisance QRM", "1");
    // The name is pasted between single quotes: "newgame" becomes welcomePageFrom = 'newgame'. It
    // must therefore hold no quote or backslash; the callers pass fixed words.
    UIRunScriptText((std::string("welcomePageFrom = '") + from + "'").c_str());
    // The options button asks for this; the new-game button leaves both menus on the stack.
    if (popStartMenus) {
        UIPopMenu("ESC_MENU");
        UIPopMenu("START_MAIN");
    }
    UIPushMenu("WELCOME_MENU");
    return true;
}

// Callers that go on to character slot 0 pass true; party creation and the pre-generate button,
// which uses slot -1, pass false. The slot is marked only after NewGame has run.
void CScreenStart::StartNewGame(bool reserveSlot) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->NewGame(true, false);
    if (reserveSlot) game->m_multiplayerSettings.SetCharacterStatus(0, 8, true, true);
}

void CScreenStart::SelectCreateChar(int slot, int state) {
    CScreenCreateChar* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCreateChar() : nullptr;
    if (screen == nullptr) return;
    // The character is prepared before the screen is selected. OnCreatePartyButtonClick works the
    // other way round: it selects its screen, then fills it.
    screen->StartNewCharacter(slot, state);
    SelectEngine(screen);
}

void CScreenStart::OnNewGameButtonClick() {
    // When the welcome page appears, the press ends here and no game is started.
    if (ShowWelcomePage("newgame", false)) return;
    UIResetInputState();
    CVelGame* game = Game();
    if (game == nullptr) return;
    // OnKXJButtonClick sets this to 1, which leads to the party screen; with 0 a single character
    // is made in slot 0.
    if (game->m_nCampaignFlags != 0) {
        OnCreatePartyButtonClick();
        return;
    }
    m_nEngineState = 0;
    StartNewGame(true);
    SelectCreateChar(0, 1);
}

void CScreenStart::OnLoadGameButtonClick() {
    CVelGame* game = Game();
    CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr;
    // Both are checked before anything changes, so a missing screen leaves the mode flags and the
    // input state as they were.
    if (game == nullptr || load == nullptr) return;
    game->m_nGameModeFlags = 0;
    UIResetInputState();
    // State 0 names the start screen as the opener, so the load screen's exits come back here.
    load->StartLoad(0);
    SelectEngine(load);
    m_nEngineState = 0;
}

bool CScreenStart::HasGameToContinue() {
    const CVelGame* game = Game();
    const CTextString name = GetLastSaveName();
    // A stored name is not enough, as its save may be gone. The order matters: the game is tested
    // before it is used, and the name is checked before the save is looked up.
    return game != nullptr && IsUsableSaveName(name, false) && game->SavedGameExists(name, 0);
}

bool CScreenStart::OnContinueGame() {
    CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr;
    const CTextString name = GetLastSaveName();
    if (load == nullptr || !IsUsableSaveName(name, true)) return false;
    m_nEngineState = 0;
    // StartLoad must come before LoadGame, which acts according to the state set here. The load
    // list itself is not selected on this path.
    load->StartLoad(0);
    load->LoadGame(name);
    return true;
}

// Used by the start-up sequence, which queues the film behind the logo instead of playing it.
CTextString CScreenStart::GetCampaignIntroMovie(const CTextString& campaign) {
    const CVelGame* game = Game();
    return game != nullptr ? IntroMovie(*game, campaign) : CTextString();
}

void CScreenStart::OnCampaignButtonClick(const CTextString& name, bool playMovie) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // Has to come first: the film below is looked up by the game's m_sCampaign, not by the
    // argument.
    game->SetCampaign(name);
    if (playMovie) {
        StopMusic();
        PlayMovie(IntroMovie(*game, game->m_sCampaign).c_str());
    }
    m_nEngineState = 0;
    // An earlier button may have left these marks. A leftover m_nCampaignFlags of 1, for example,
    // would send the new-game button to party creation.
    game->m_bTutorial = 0;
    game->m_nCampaignFlags = 0;
    game->m_bExpansionActive = 0;
    ShowNormalCursor();
    // The first OnFrameUpdate turns this number back into a handler: 0 for Jov, 1 for KXJ, 2 for
    // this one. The values written must match its cases.
    SetOption("Program Options", "Active Campaign", "2");
}

void CScreenStart::OnJovButtonClick(bool playMovie) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->SetCampaign(CTextString());
    if (playMovie) {
        StopMusic();
        // Modes 0 and 2 play INTRO and mode 1 plays INTRO15F; in mode 3 the music call is made but
        // no film follows.
        if (g_nEngineMode == 0 || g_nEngineMode == 2) PlayMovie("INTRO");
        else if (g_nEngineMode == 1) PlayMovie("INTRO15F");
    }
    m_nEngineState = 0;
    game->m_bTutorial = 0;
    game->m_bExpansionActive = 0;
    game->m_nCampaignFlags = 0;
    game->LoadCampaignStartValues(CTextString("STARTARE"));
    // Mode 2 also needs a start party, and each handler names its own table: HRWPARTY here,
    // KXJPARTY and QEMPARTY in the next two.
    if (g_nEngineMode == 2) game->LoadStartPartyTable(CTextString("HRWPARTY"));
    ShowNormalCursor();
    SetOption("Program Options", "Active Campaign", "0");
}

void CScreenStart::OnKXJButtonClick(bool playMovie) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (playMovie) {
        StopMusic();
        PlayMovie("murkhold");
    }
    game->SetCampaign(CTextString());
    m_nEngineState = 0;
    game->m_bTutorial = 0;
    game->m_bExpansionActive = 0;
    // Read by OnNewGameButtonClick, which then makes a party, and by GetCampaign, which answers 2
    // unless a named campaign is set.
    game->m_nCampaignFlags = 1;
    game->LoadCampaignStartValues(CTextString("STARTXJ"));
    if (g_nEngineMode == 2) game->LoadStartPartyTable(CTextString("KXJPARTY"));
    SetOption("Program Options", "Active Campaign", "1");
}

void CScreenStart::OnZulButtonClick(bool playMovie) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->SetCampaign(CTextString());
    if (playMovie) {
        StopMusic();
        game->m_nCampaignFlags = 0;
        PlayMovie(g_nEngineMode == 2 ? "QEMSEER" : "INTRO");
    }
    m_nEngineState = 0;
    game->m_bTutorial = 0;
    // The expansion mark identifies this choice; the credits button of the movies screen reads it
    // too.
    game->m_bExpansionActive = 1;
    game->LoadCampaignStartValues(CTextString("STARTARE"));
    if (g_nEngineMode == 2) game->LoadStartPartyTable(CTextString("QEMPARTY"));
    // The campaign stored stays: the next start resumes the one chosen before.
}

void CScreenStart::OnTutorialButtonClick() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->SetCampaign(CTextString());
    game->m_bTutorial = 1;
    game->LoadCampaignStartValues(CTextString("STARTARE"));
    // Must be 0 before the call below, or the tutorial would open party creation instead of a
    // single character.
    game->m_nCampaignFlags = 0;
    OnNewGameButtonClick();
}

int CScreenStart::GetCampaign() {
    const CVelGame* game = Game();
    if (game == nullptr) return 1;
    // Tested before the flags, so a named campaign gives 3 whatever they hold. Without a game the
    // answer is 1, the same as with neither mark set.
    if (game->m_bCampaignSet != 0) return 3;
    return game->m_nCampaignFlags != 0 ? 2 : 1;
}

void CScreenStart::DismissChooseCampaignPopup() {
    UIPopMenu("START_CAMPAIGN_SELECT");
    // Stored for later runs, while the live option below serves this one; OnFrameUpdate tests the
    // live copy before it pushes the popup.
    SetOption("Program Options", "Never Show Nuisance YEL", "1");
    if (CVelGame* game = Game()) game->m_options.m_bNeverShowNuisanceYEL = 1;
}

void CScreenStart::OnCreatePartyButtonClick() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->m_nGameModeFlags = 0;
    StartNewGame(false);
    if (CScreenCreateParty* screen = g_pVastelHollin->GetEngineCreateParty()) {
        SelectEngine(screen);
        screen->FillPresetParty(false);
    }
    m_nEngineState = 0;
}

void CScreenStart::OnPreGenerateButtonClick() {
    UIResetInputState();
    StartNewGame(false);
    // No slot was reserved above, because the screen is opened with slot -1 and not with party
    // slot 0.
    SelectCreateChar(-1, 4);
}

// Ends like the new-game button's single-character path, but shows no welcome page and ignores the
// campaign flags, so it does not turn to party creation.
void CScreenStart::OnPregenSelectButtonClick() {
    UIResetInputState();
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->m_nGameModeFlags = 0;
    StartNewGame(true);
    SelectCreateChar(0, 1);
    m_nEngineState = 0;
}

void CScreenStart::OnImportCharacterButtonClick() {
    StartNewGame(true);
    SelectCreateChar(0, 7);
    // Opens the import list straight away. It has to follow SelectCreateChar, which first puts the
    // screen in state 7.
    if (CScreenCreateChar* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCreateChar() : nullptr)
        screen->OnImportSaveButtonClick();
}

void CScreenStart::OnMultiPlayerButtonClick() {
    UIResetInputState();
    CScreenConnection* connection = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineConnection() : nullptr;
    if (connection == nullptr) return;
    connection->BeginWaiting();
    SelectEngine(connection);
}

void CScreenStart::OnOptionsButtonClick() {
    // Passing true also takes ESC_MENU and START_MAIN off the stack before the welcome page is
    // pushed.
    if (ShowWelcomePage("options", true)) return;
    UIResetInputState();
    CScreenOptions* options = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineOptions() : nullptr;
    // The same state that the movies screen's done button sets on its way back to the options.
    if (options != nullptr) options->m_nEngineState = 1;
    CVelGame* game = Game();
    if (game != nullptr) game->ReadWrittenOptions();
    if (options != nullptr) SelectEngine(options);
}

void CScreenStart::OnQuitButtonClick() {
    const CVelGame* game = Game();
    // Here the press only opens the overlay and m_bQuitRequested stays as it was. Mode 3 takes
    // this way even without a game.
    if (g_nEngineMode == 3 || (game != nullptr && game->m_options.m_bOverConfirmEverything != 0)) {
        UICallScriptFunction("Velmora_SetOverlay", {"QuitMenu"});
        return;
    }
    UIResetInputState();
    // Only a mark: the exit itself is made by OnFrameRender, outside this button's call.
    m_bQuitRequested = 1;
}

// The drawing choices are written twice, to the settings for later runs and to the game's live
// options for this one. The frame rate goes to g_nFrameRate instead, so it changes at once even
// when there is no game.
void CScreenStart::SelectRenderOptions(bool enable) {
    // Does not bring back what an earlier call with false turned off.
    if (enable) return;
    g_nFrameRate = 30;
    SetOption("Program Options", "Maximum Frame Rate", "30");
    SetOption("Game Options", "Smooth Area Transitions", "0");
    SetOption("Graphics", "Use Linear Scaling", "0");
    SetOption("Graphics", "Use Sprite Outlines", "0");
    SetOption("Graphics", "Greyscale On Pause", "0");
    SetOption("Graphics", "Use Character Highlights", "0");
    SetOption("Graphics", "Gameworld Scaling", "0");
    if (CVelGame* game = Game()) {
        CGameOptions& options = game->m_options;
        options.m_bSmoothAreaTransitions = 0;
        options.m_bUseLinearScaling = 0;
        options.m_bUseSpriteOutlines = 0;
        options.m_bGreyscaleOnPause = 0;
        options.m_bUseCharacterHighlights = 0;
        options.m_bGameworldScaling = 0;
    }
}
