/*
 * Runs the main menu from activation through its frames. While m_bFirstStart is set, activation
 * stops short of the menu; the first update clears it, starts the opening films, applies the
 * stored campaign and leaves m_bStartMenuPending for the following update, which shows START.
 * Credits, splash and quit are request flags, carried out by a later update or render. The last
 * save's name lives in the settings under a key that the game supplies.
 */
#include "screens/front_end/screen_start.h"
#include "screens/front_end/screen_chapter.h"

#include <SDL_keycode.h>
#include <SDL_log.h>

#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "rules/seen_movies.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_mixer.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "net/multiplayer_network.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_splash.h"
#include "screens/front_end/vastel_projector.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

constexpr int32_t kOneTimePopupText = 0xF002DC;
// A longer value is cut, not refused: of 300 characters in the settings the first 255 are used.
constexpr int kLastSaveNameLimit = 255;
// The game's identifier in direct sessions: peers of another game never meet this one.
constexpr uint8_t kApplicationId[CMultiplayerNetwork::kApplicationIdSize] = {
    0x56, 0x45, 0x4C, 0x4D, 0x4F, 0x52, 0x41, 0x2D, 0x41, 0x53, 0x48, 0x43, 0x52, 0x45, 0x53, 0x54};

CVelCursor* Cursor() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr; }
CVastelProjector* Projector() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineProjector() : nullptr; }

}  // namespace

void CScreenStart::ShowNormalCursor(bool force) {
    if (CVelCursor* cursor = Cursor()) {
        cursor->SetCursor(CVelCursor::kNormal, force);
        cursor->m_bEnabled = 1;
    }
}

CScreenStart::CScreenStart() : m_pMenuFont(std::make_unique<CFont>()) { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenStart::~CScreenStart() = default;

void CScreenStart::EngineActivated() {
    m_pMenuFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "STONESML");
    if (s_pSoundMixer != nullptr) s_pSoundMixer->DimMusic(false);
    CVastelHollin* app = g_pVastelHollin;
    if (app != nullptr) {
        // The flag is cleared below after one use, so coming back to this screen does not
        // configure the network again.
        if (app->m_bDirectMultiplayerStart != 0) {
            CMultiplayerNetwork& network = app->GetNetwork();
            // The identifier and the player limit each have a flag beside them that marks the
            // value as set; change value and flag together.
            std::copy(std::begin(kApplicationId), std::end(kApplicationId), network.m_applicationId);
            network.m_bApplicationIdSet = 1;
            network.SetMaxPlayers(CMultiplayerNetwork::kPlayerSlots);
            network.m_bPlayerLimitSet = 1;
            network.SetSessionFlag(1);
        }
        app->m_bDirectMultiplayerStart = 0;
    }
    CVelCursor* cursor = Cursor();
    // The first update is about to start the films, so the cursor stays off and no menu is pushed
    // yet.
    if (m_bFirstStart != 0) {
        if (cursor != nullptr) cursor->m_bEnabled = 0;
        return;
    }
    ShowNormalCursor();
    UIPushMenu("START");
}

void CScreenStart::EngineDeactivated() {
    UIResetInputState();
    UIPopMenu("START");
}

void CScreenStart::OnKeyDown(int count) { OnScreenshotKeyDown(count); }

void CScreenStart::OnFrameUpdate() {
    CVastelHollin* app = g_pVastelHollin;
    if (m_bSplashRequested != 0) {
        // Dropped before the switch, so a request is served once; without a splash engine it is
        // lost, not retried.
        m_bSplashRequested = 0;
        if (app != nullptr && app->GetEngineSplash() != nullptr) SelectEngine(app->GetEngineSplash());
    }
    const bool campaignMenu = UIGetScriptBool("usingYELStartMenu");
    CVelCursor* cursor = Cursor();
    CVelGame* game = Game();
    if (m_bFirstStart != 0) {
        SeedEngineRandom();
        // This branch runs once, and the pending flag hands over to the block below on the next
        // update.
        m_bFirstStart = 0;
        m_bStartMenuPending = 1;
        if (cursor != nullptr) {
            cursor->SetCursor(CVelCursor::kNormal);
            cursor->m_bEnabled = 1;
            cursor->SetCursor(CVelCursor::kScroll);
            cursor->m_bEnabled = 0;
            cursor->Update();
        }
        CVastelProjector* projector = Projector();
        if (g_nEngineMode == 3) MarkMovieSeen("CREDITS");
        if (projector != nullptr) {
            // PlayMovie starts the first film and QueueMovie lines up the others: mode 3 with
            // campaign 0 gives LOGO, OPENING, INTRO.
            projector->PlayMovie("LOGO");
            if (g_nEngineMode == 3) projector->QueueMovie("OPENING");
        }
        if (campaignMenu) {
            // The game's own copy of the option comes first; the settings are asked only when
            // there is no game.
            const int campaign = game != nullptr ? game->m_options.m_nActiveCampaign
                                                 : GetOptionInt("Program Options", "Active Campaign", 0);
            // The handlers get false because their film is queued here behind the logo; with true
            // they would call PlayMovie themselves. A number outside 0 to 2 applies no campaign.
            switch (campaign) {
            case 0:
                if (projector != nullptr) projector->QueueMovie("INTRO");
                OnJovButtonClick(false);
                break;
            case 1:
                if (s_pSoundMixer != nullptr) s_pSoundMixer->StartSong(-1, 5, false);
                if (projector != nullptr) projector->QueueMovie("murkhold");
                OnKXJButtonClick(false);
                break;
            case 2:
                if (s_pSoundMixer != nullptr) s_pSoundMixer->StartSong(-1, 5, false);
                if (projector != nullptr) {
                    const CTextString movie = GetCampaignIntroMovie(CTextString("YEL"));
                    // The campaign table may name no film; the campaign is still chosen below.
                    if (!movie.IsEmpty()) projector->QueueMovie(movie.c_str());
                }
                OnCampaignButtonClick(CTextString("YEL"), false);
                break;
            default: break;
            }
        }
        // Absent counts as shown: only an explicit 0 asks for the popup.
        if (GetOptionInt("Game Options", "One Time Popup", 1) == 0) {
            // Written before the popup is pushed, so an explicit 0 shows it once.
            SetOption("Game Options", "One Time Popup", "1");
            UISetScriptText("TEXT_popup_info", FetchString(kOneTimePopupText).c_str());
            UIPushMenu("POPUP_INFO");
        }
        return;
    }
    if (m_bStartMenuPending != 0) {
        m_bStartMenuPending = 0;
        ShowNormalCursor(true);
        // If the screen was activated again after the films, EngineActivated has already pushed
        // START, since m_bFirstStart is 0 by then. The test prevents a second copy on the stack.
        if (!UIIsMenuOnStack("START")) UIPushMenu("START");
        // Pushed after START so that it lies on top. The pending flag limits it to once per run,
        // and DismissChooseCampaignPopup stops it for good.
        if (campaignMenu && game != nullptr && game->m_options.m_bNeverShowNuisanceYEL == 0)
            UIPushMenu("START_CAMPAIGN_SELECT");
    }
    if (cursor != nullptr) {
        UpdateCursor(cursor->GetCursor());
        cursor->Update();
    }
}

void CScreenStart::OnFrameRender() {
    if (m_bCreditsRequested != 0) {
        // Cleared first, so the switch happens once and a request without a chapter screen is
        // dropped.
        m_bCreditsRequested = 0;
        if (CScreenChapter* chapter = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr) {
            chapter->StartTextScreen(CTextString("25ecred"));
            SelectEngine(chapter);
        }
    }
    if (m_bQuitRequested != 0 && g_pVastelHollin != nullptr) g_pVastelHollin->ExitWithSave(-1, nullptr, 0, nullptr);
}

void CScreenStart::ClearLastSaveName() {
    if (const CVelGame* game = Game()) SetOption("Game Options", game->GetLastSaveKey().c_str(), "");
}

CTextString CScreenStart::GetLastSaveName() const {
    const CVelGame* game = Game();
    if (game == nullptr) return CTextString();
    const char* value = GetOption("Game Options", game->GetLastSaveKey().c_str());
    // A std::string must not be built from a null pointer, so an absent option has to leave here.
    if (value == nullptr) return CTextString();
    return CTextString(std::string(value).substr(0, kLastSaveNameLimit).c_str());
}
