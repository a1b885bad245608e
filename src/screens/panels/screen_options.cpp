/*
 * Runs the options menu over the darkened world and leads from it to the save, load and start
 * screens. EngineActivated pauses the world when it may and notes whether it was paused before;
 * EngineDeactivated uses that note to undo only its own pause, then writes the settings. The
 * engine state decides who owns the menu: in state 0 these two methods push and pop it, while in
 * state 1 OnEscape pops it and returns to the start screen. Loading and quitting both stop the
 * music and can destroy the running game.
 */
#include "screens/panels/screen_options.h"

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/text/font.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "screens/base/menu_screen_render.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_save.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"

namespace {

constexpr const char* kOptionsMenu = "ESC_MENU";

// The world behind the menu is paused by the menu only outside a session and with an area shown.
CScreenWorld* PausableWorld() {
    // Null means that the pause is to be left alone, so callers need only this one test.
    const CVelGame* game = Game();
    if (game == nullptr || game->GetVisibleArea() == nullptr || IsApplicationSessionActive()) return nullptr;
    return EngineWorld();
}

void StopSong(bool atOnce) {
    if (CSoundMixer* mixer = g_pHollin != nullptr ? g_pHollin->GetSoundMixer() : nullptr) mixer->StopSong(atOnce);
}

}  // namespace

CScreenOptions::CScreenOptions()
    : m_pTitleFont(std::make_unique<CFont>()), m_pTextFont(std::make_unique<CFont>()) {
    InitDefaultKeyBindings(m_keyTable.m_keys);
}

CScreenOptions::~CScreenOptions() = default;

void CScreenOptions::EngineActivated() {
    if (CScreenWorld* world = PausableWorld()) {
        m_bWasPaused = world->CheckIfPaused() ? 1 : 0;
        // The call is a toggle: made on a world already paused it would set it running, hence the
        // check before it.
        if (!m_bWasPaused) world->TogglePauseGame(0, true, 0, false, 0);
    }
    m_pTitleFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "STONEBIG");
    m_pTextFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "STONESML");
    UpdateCursor(0);
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr)
        g_pVastelHollin->GetCursor()->SetCursor(0, false, -1);
    if (CVelGame* game = Game()) game->LoadKeyBindings();
    if (m_nEngineState == 0) UIPushMenu(kOptionsMenu);
}

// What the panel changed reaches the settings as it closes, so a later crash loses nothing.
void CScreenOptions::EngineDeactivated() {
    // Toggles only if the world ran before the menu opened and is still paused now; otherwise the
    // call would start a pause or lift one that was there before.
    if (CScreenWorld* world = PausableWorld(); world != nullptr && !m_bWasPaused && world->CheckIfPaused())
        world->TogglePauseGame(0, true, 0, false, 0);
    UIResetInputState();
    if (CVelGame* game = Game()) {
        game->WriteOptions();
        game->WriteMultiplayerPermissions();
    }
    if (g_pVastelHollin != nullptr) g_pVastelHollin->SaveOptions();
    if (m_nEngineState == 0) UIPopMenu(kOptionsMenu);
}

void CScreenOptions::OnFrameRender() { RenderDarkenedWorld(); }

void CScreenOptions::OnPortraitLClick(int index) {
    const CVelGame* game = Game();
    if (game == nullptr || index < 0 || index >= game->m_nCharacterCount) return;
    m_nPortraitSlot = int16_t(index);
    UpdateCursor(0);
}

void CScreenOptions::OnEscape() {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    if (m_nEngineState == 1) {
        // EngineDeactivated pops the menu only in state 0, so in state 1 it has to be popped here.
        UIPopMenu(kOptionsMenu);
        if (app->GetEngineStart() != nullptr) SelectEngine(app->GetEngineStart());
        return;
    }
    if (app->GetEngineWorld() != nullptr) SelectEngine(app->GetEngineWorld());
}

void CScreenOptions::SaveGame(int kind) {
    CVelGame* game = Game();
    CScreenSave* save = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineSave() : nullptr;
    if (game == nullptr || save == nullptr) return;
    int32_t reason = -1;
    // On refusal the reason filled in by the check is shown as a popup and the options menu stays
    // open.
    if (!game->CanSaveGame(reason, 0, 0, 0)) {
        UIShowInfoPopup(reason);
        return;
    }
    save->StartSave(kind);
    SelectEngine(save);
}

void CScreenOptions::LoadGame() {
    CVelGame* game = Game();
    CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr;
    if (load == nullptr) return;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // Read once at the start, because the choice of load kind at the end still depends on it after
    // the game has been destroyed.
    const bool session = network != nullptr && network->IsSessionActive();
    CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
    if (session && game != nullptr && game->m_multiplayerSettings.m_bLobbyFlag == 0) {
        // This machine takes the whole party before the game it plays in goes.
        for (int32_t id : game->m_aPartyIds)
            if (id != -1) messages.SendObjectOwnerChange(id);
        messages.SendRemoteIdChanges();
        game->m_multiplayerSettings.SetLobbyFlag(0);
        game->m_multiplayerSettings.SetFromInGame(1);
    }
    StopSong(false);
    // In state 1 the menu was opened from the start screen, and the game is not destroyed here.
    if (m_nEngineState != 1 && game != nullptr) game->DestroyGame(true, false);
    messages.SendObjectsPurged();
    // The kind is 3 when a session was active on entry and 2 otherwise; it is set before the load
    // screen is selected.
    load->StartLoad(session ? 3 : 2);
    SelectEngine(load);
}

void CScreenOptions::QuitGame() {
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = Game();
    if (app == nullptr) return;
    StopSong(true);
    m_bQuitFlag = 0;
    if (CScreenStart* start = app->GetEngineStart()) {
        // A tutorial game returns to the start screen in state 3, others in state 0. The flag is
        // read here because the game is destroyed at the end.
        start->SetEngineState(game != nullptr && game->m_bTutorial != 0 ? 3 : 0);
        SelectEngine(start);
    }
    if (IsApplicationSessionActive())
        if (CScreenWorld* world = app->GetEngineWorld()) world->LeaveSessionForConnection();
    // Comes last, after the session has been left and the tutorial flag read, as both steps come
    // before the game's data goes.
    if (game != nullptr) game->DestroyGame(true, false);
}
