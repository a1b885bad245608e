/*
 * Lists the saved games, loads, deletes or imports one, and chooses the next screen. Everything
 * turns on m_nEngineState: 0 and 2 lead to the world or back to the start screen, 1 and 3 to the
 * multiplayer lobby or back to the connection screen, 4 and 5 import into character generation.
 * StartLoad sets the state before it builds the list, since the state decides which saves are
 * listed. m_aSaveGames and the script's list are filled in step, so a position means the same
 * entry in both.
 */
#include "screens/front_end/screen_load.h"

#include "screens/base/menu_screen_render.h"

#include <SDL_keycode.h>
#include <SDL_log.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/platform_services.h"
#include "core/app/vastel_hollin.h"
#include "game/saves/save_summary.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"
#include "screens/base/saved_game_notices.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "ui/menu_frames.h"
#include "ui/menus/ui_menu.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/save_list_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

namespace {

// The character slot statuses a loaded session game marks: a character there, or none.
constexpr int kSlotTaken = 11;
constexpr int kSlotFree = 12;

CMultiplayerNetwork* Network() { return GetApplicationNetwork(); }

// A free function cannot switch screens by itself, so the calling screen is passed in. The start
// screen's state is set first, and nothing at all happens when that screen does not exist.
void SelectStartScreen(CWarp& from) {
    if (g_pVastelHollin == nullptr || g_pVastelHollin->GetEngineStart() == nullptr) return;
    g_pVastelHollin->GetEngineStart()->m_nEngineState = 1;
    from.SelectEngine(g_pVastelHollin->GetEngineStart());
}

}  // namespace

CScreenLoad::CScreenLoad() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenLoad::~CScreenLoad() = default;

// The save screen refuses DEL with the control characters; a name it could not write is no save.
bool CScreenLoad::IsSafeSaveName(std::string_view name) {
    return !name.empty() && IsSafeFileName(name) && name.find('\x7F') == std::string_view::npos;
}

// Any index outside the list gives null. The list owns the summary, so the pointer is good only
// until the next refresh or drop.
const CSaveSummary* CScreenLoad::GetSave(int index) const {
    return index >= 0 && index < int(m_aSaveGames.size()) ? m_aSaveGames[size_t(index)].get() : nullptr;
}

void CScreenLoad::DropSaveList() {
    m_aSaveGames.clear();
    m_nNumSaves = 0;
}

void CScreenLoad::StartLoad(int state) {
    CVelGame* game = Game();
    if (game != nullptr && game->m_options.m_bCloudSavesEnabled) {
        dimmCreatePath("home:/save");
        dimmCreatePath("home:/cloudsave");
        CPlatform& platform = PlatformServices();
        platform.SyncCloudSaves();
        const int sync = platform.GetCloudSyncState();
        // State 0 copies the cloud saves at once, so the refresh below already sees them; -1 skips
        // the copy, and any other state opens the update menu instead.
        if (sync == 0) dimmCopyFromCloud();
        else if (sync != -1) UIPushMenu("CloudSaveUpdateMenu");
    }
    m_nEngineState = state;
    RefreshSaveList();
    // Opens the list at its last rows; with fewer saves than visible rows the result would be
    // negative, hence the 0.
    m_nTopRow = std::max(0, m_nNumSaves - kVisibleRows);
}

void CScreenLoad::RefreshSaveList() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    m_bExpansion = game->m_bExpansionActive != 0 ? 1 : 0;
    m_bNotExpansion = m_bExpansion ? 0 : 1;
    const bool importing = m_nEngineState == 4 || m_nEngineState == 5;
    const std::vector<CTextString> candidates =
        importing ? game->ListSaveGames()
                  : game->GetSaveGameList(false, false, true, m_bNotExpansion != 0, m_bExpansion != 0, false);

    DropSaveList();
    m_aSaveGames.reserve(candidates.size());
    // Keeps the scroll position across a refresh but pulls it back when the list has become
    // shorter, for example after a deletion.
    m_nTopRow = std::max(0, std::min(m_nTopRow, int(candidates.size()) - kVisibleRows));

    const std::string folder = game->GetSaveFolder(0).c_str();
    UIBeginGameSaves();
    for (const CTextString& candidate : candidates) {
        if (candidate == "default") continue;
        const std::string text = candidate.c_str();
        CTextString name = candidate;
        CTextString path;
        if (importing) {
            // Import candidates are full paths: "dir/000-Name" is listed as "000-Name". The path
            // itself is kept as well, because LoadGame recognises an import by it.
            const size_t slash = text.rfind('/');
            name = CTextString(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
            path = candidate;
        } else {
            path = CTextString((folder + "/" + text).c_str());
        }
        // Tested a second time because an import path ending in "/default" shows that name only
        // after the folder has been cut off.
        if (name == "default") continue;
        std::unique_ptr<CSaveSummary> summary = game->ReadSaveSummary(name, path, importing);
        // A save without a readable summary is left out before it takes a position, so the
        // numbering has no gaps.
        if (summary == nullptr) continue;
        // Taken before the push, the size is the index the new entry is about to get: the first
        // save has position 0.
        const int position = int(m_aSaveGames.size());
        m_aSaveGames.push_back(std::move(summary));
        game->PushSaveSlotInfo(*m_aSaveGames.back(), position);
        UIAppendGameSaveEntry();
    }
    UISetGameSavesInt("isImporting", importing ? 1 : 0);
    UIPublishGameSaves();
    // Sorting is left to the script and comes after publishing, when the whole list is there; the
    // order of m_aSaveGames does not change.
    UIRunScriptText("sortSaves()");
    m_nNumSaves = int(m_aSaveGames.size());
}

// The result does not say whether a game was loaded. False means that the request was refused and
// the running game stands; true also covers an import handed on and a load that failed after the
// old game had ended. The music stops in every case, even for a refused name.
bool CScreenLoad::LoadGame(const CTextString& name) {
    if (s_pSoundMixer != nullptr) s_pSoundMixer->StopSong(true);
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = Game();
    if (app == nullptr || game == nullptr) return false;
    if (m_nEngineState == 4 || m_nEngineState == 5) {
        // The import list names saves by their full paths: only a path of the list is handed on.
        const bool listed = std::any_of(m_aSaveGames.begin(), m_aSaveGames.end(),
                                        [&](const std::unique_ptr<CSaveSummary>& save) { return save->m_sFileName == name; });
        if (!listed) {
            SDL_Log("load screen: \"%s\" is not in the import list", name.c_str());
            return false;
        }
        if (CScreenCreateChar* chargen = app->GetEngineCreateChar()) {
            SelectEngine(chargen);
            chargen->ImportFromSavedGame(name);
        }
        return true;
    }
    // The name becomes a folder of a path: a script's or the settings' name with path pieces is
    // refused before anything is built from it.
    if (!IsSafeSaveName(std::string_view(name.c_str(), size_t(name.GetLength())))) {
        SDL_Log("load screen: \"%s\" is no save name", name.c_str());
        return false;
    }
    if (!game->SavedGameExists(name, 0)) {
        ShowSavedGameNotice(ESavedGameNotice::kLoadRefused, CTextString((std::string(name.c_str()) + ": missing").c_str()));
        return false;
    }

    // A save refused before anything ended leaves the game, its names and the list as they were.
    const CTextString runningName = game->m_sSaveName;
    const CTextString runningGameName = game->m_multiplayerSettings.m_sGameName;
    // LoadGame takes no name, so it has to be set beforehand; the copies above put it back if the
    // load is refused.
    game->m_sSaveName = name;
    bool loaded = false;
    if (m_nEngineState == 3 && IsApplicationSessionHost()) {
        // Every character is the local player's while the game loads, then back to its owner.
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        // The restore has to follow the load whether or not it succeeded, so it stands before any
        // test of the result.
        settings.SetAllCharacterOwners(Network()->m_nOwnPlayerId);
        loaded = game->LoadGame(true, false);
        settings.RestoreCharacterOwners();
    } else {
        // The game name is what follows the first dash: "001-Old-Mill" gives "Old-Mill". A name
        // without a dash is used whole.
        const char* dash = std::strchr(name.c_str(), '-');
        game->m_multiplayerSettings.m_sGameName = CTextString(dash != nullptr ? dash + 1 : name.c_str());
        loaded = game->LoadGame(true, false);
    }
    // Only a load that changed nothing may restore the names; after any other failure the old game
    // is gone and they would belong to nothing.
    if (!loaded && game->m_bLoadChangedNothing) {
        game->m_sSaveName = runningName;
        game->m_multiplayerSettings.m_sGameName = runningGameName;
        ShowSavedGameNotice(ESavedGameNotice::kLoadRefused, game->m_sLoadFailure);
        return false;
    }
    // The parameter may refer to the name inside a list entry, which is freed here, so it must not
    // be read from this point on.
    DropSaveList();
    UIResetInputState();

    if (!loaded) {
        // The load ended the game it replaced; the list comes back so that another save can be
        // chosen, or Back taken to the start screen.
        if (game->m_bGameInProgress) game->DestroyGame(true, false);
        // Set first as the fallback, then replaced when the pack number is a valid record: with
        // three records, 1 to 3 give a name while 0 and 4 leave "unknown".
        game->SetToken("MISSING_CONTENT", "unknown");
        const int pack = dimmMissingArchiveDlc();
        if (pack > 0 && pack <= DlcRegistry().GetCount())
            game->SetToken("MISSING_CONTENT", FetchString(DlcRegistry().GetRecord(pack)->m_nDisplayName));
        RefreshSaveList();
        ShowSavedGameNotice(ESavedGameNotice::kLoadFailed, game->m_sLoadFailure);
        return true;
    }
    ContinueLoadedGame();
    return true;
}

// Relies on LoadGame having found both the application and the game, as neither is tested again
// here.
void CScreenLoad::ContinueLoadedGame() {
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = Game();
    switch (m_nEngineState) {
        case 0:
        case 2:
            if (app->GetEngineWorld() != nullptr) SelectEngine(app->GetEngineWorld());
            break;
        case 1:
        case 3: {
            game->m_remoteIds.Clear();
            game->GetPartyAreaNames();
            CMultiplayerSettings& settings = game->m_multiplayerSettings;
            // Each slot is marked anew from the loaded party, so no status from the game before
            // survives: an id of -1 frees the slot, any other takes it.
            for (int i = 0; i < CMultiplayerSettings::kSlots; ++i)
                settings.SetCharacterStatus(i, game->GetCharacterIdBySlot(i) != -1 ? kSlotTaken : kSlotFree, true, false);
            // Sending the settings, the session's lobby flag and the lobby's chat state come with
            // the lobby screen.
            if (app->GetEngineMultiPlayer() != nullptr) SelectEngine(app->GetEngineMultiPlayer());
            break;
        }
        // The import states do not get here through LoadGame, which returns before loading
        // anything for them.
        default:
            break;
    }
}

void CScreenLoad::DeleteGame(int index) {
    // The index comes from a script: only a listed save.
    const CSaveSummary* save = GetSave(index);
    CVelGame* game = Game();
    if (save == nullptr || game == nullptr) return;
    game->DeleteSaveGame(save->m_sFileName);
    // The refresh frees the summary and numbers the remaining saves afresh, so neither the pointer
    // nor an old index may be used afterwards.
    RefreshSaveList();
}

// Called only after the application object has been tested. The session is checked before
// Disconnect, while it can still count as active; the lobby is then logged out before the
// connection screen takes over.
void CScreenLoad::LeaveSession() {
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = Game();
    if (IsApplicationSessionActive() && game != nullptr) game->m_multiplayerSettings.m_bFromInGame = 0;
    if (CMultiplayerNetwork* network = Network()) network->Disconnect(true);
    if (CScreenMultiPlayer* lobby = app->GetEngineMultiPlayer()) {
        lobby->Logout();
        lobby->UpdateChatViewed(0);
    }
    if (app->GetEngineConnection() != nullptr) SelectEngine(app->GetEngineConnection());
}

// The list is dropped whatever the state, and coming back needs StartLoad or a refresh to fill it
// again.
void CScreenLoad::OnMainCancelButtonClick() {
    DropSaveList();
    UIResetInputState();
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    switch (m_nEngineState) {
        case 0:
        case 2:
            SelectStartScreen(*this);
            break;
        case 1:
        case 3:
            LeaveSession();
            break;
        case 4:
            if (CScreenCreateChar* chargen = app->GetEngineCreateChar()) {
                // Import from state 4 goes back to character generation, set to step 0 before it
                // is selected; the game in memory is kept.
                chargen->m_nCurrentStep = 0;
                SelectEngine(chargen);
            }
            break;
        case 5:
            // State 5 abandons the game, so it is destroyed before the start screen is shown,
            // whereas states 0 and 2 leave it alone.
            if (CVelGame* game = Game()) game->DestroyGame(true, false);
            SelectStartScreen(*this);
            break;
        default:
            SDL_Log("Unhandled state on cancel button: %d", m_nEngineState);
            break;
    }
}

void CScreenLoad::EngineActivated() {
    UpdateCursor(0);
    if (g_pVastelHollin != nullptr) g_pVastelHollin->CheckGUISong();
    // Paired with the pop in EngineDeactivated; the menu is on the stack only while this screen is
    // the active one.
    UIPushMenu("LOAD");
}

void CScreenLoad::EngineDeactivated() {
    UIResetInputState();
    UIPopMenu("LOAD");
}

void CScreenLoad::OnKeyDown(int count) { OnScreenshotKeyDown(count); }

void CScreenLoad::OnFrameUpdate() {
    // Sending the settings to newly connected players comes with the settings messages.
    UpdateCursor(0);
    CVelGame* game = Game();
    // Raised on the first update inside a session and left alone afterwards; LeaveSession sets it
    // back to 0.
    if (IsApplicationSessionActive() && game != nullptr && game->m_multiplayerSettings.m_bFromInGame == 0)
        game->m_multiplayerSettings.m_bFromInGame = 1;
}

void CScreenLoad::OnFrameRender() { RenderDarkenedWorld(); }
