// Saving a game into its folder, deleting a save and the small path services around them.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/platform_services.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "platform/path_resolver.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource.h"
#include "resources/resource_helpers.h"
#include "resources/text/string_table.h"
#include "rules/shop.h"
#include "screens/front_end/screen_connection.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/panels/screen_save.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/save_list_script_calls.h"
#include "world/area/game_area.h"

namespace {

// A save is written whole into a staging folder and then swapped by renames for the folder of its
// name, so a failed write leaves the earlier save alone. Names must pass IsPlainName before they
// join a path, and GetSaveFolder supplies the parent folder, where an empty string means there is
// none. SaveGame first brings the live state into resources and files, then packs the save set,
// then swaps. Deleting removes the local folder before its cloud copies, and FinishQuitAfterSave
// leaves the game if the save screen asked for that.
constexpr int kSaveTotal = 5000000;
// A save is written here first and takes the save's place only when every file is written. The
// leading '.' keeps both out of the save lists (no save name begins with one).
constexpr const char* kStagingFolder = ".saving";
constexpr const char* kReplacedFolder = ".replaced";

// An empty name is refused separately because folder + "/" + "" is the save folder itself, which
// DeleteSaveGame would then remove with all its saves.
bool IsPlainName(const CTextString& name) {
    return !name.IsEmpty() && IsSafeFileName(std::string_view(name.c_str(), size_t(name.GetLength())));
}

// The staged folder takes the target's place; a target that was there goes only after that
// worked, and comes back when it did not.
bool PutInPlace(const std::string& staged, const std::string& target, const std::string& replaced) {
    namespace fs = std::filesystem;
    // Both moves are renames inside one save folder, so no file is copied and a half-filled target
    // cannot appear.
    std::error_code error;
    // A folder left by an earlier swap would block the rename below, since a folder cannot be
    // renamed onto one that has content.
    fs::remove_all(replaced, error);
    const bool hadTarget = fs::exists(target, error);
    if (hadTarget) {
        // If this fails nothing has moved yet, so the old save still stands under its name.
        fs::rename(target, replaced, error);
        if (error) return false;
    }
    fs::rename(staged, target, error);
    if (error) {
        // The caller gets false whether or not the old save could be moved back.
        std::error_code ignored;
        if (hadTarget) fs::rename(replaced, target, ignored);
        return false;
    }
    // The new save is in place by now, so a failed removal does not count as a failed save; the
    // next swap begins by clearing the remains.
    if (hadTarget) fs::remove_all(replaced, error);
    return true;
}

}  // namespace

// A set campaign gets a key made from its own name. Otherwise the engine mode decides: mode 2
// looks only at the expansion flag, mode 1 lets the expansion win over m_nCampaignFlags, and other
// modes ignore the expansion. Mode 1 without the expansion but with campaign flags gives "Last
// Save KXJ".
CTextString CVelGame::GetLastSaveKey() const {
    if (m_bCampaignSet) return CTextString((std::string("Last Save ") + m_sCampaign.c_str()).c_str());
    const bool expansion = m_bExpansionActive != 0;
    const bool secondMode = m_nCampaignFlags != 0;
    if (g_nEngineMode == 2) return expansion ? "Last Save QEM" : "Last Save HRW";
    if (g_nEngineMode == 1) return expansion ? "Last Save ZUL" : (secondMode ? "Last Save KXJ" : "Last Save JOV");
    return secondMode ? "Last Save KXJ" : "Last Save";
}

// Takes the last part of the current save folder with its slash: "home:/mpsave" gives "/mpsave_".
// This keeps cloud copies of equal names from different folders apart.
CTextString CVelGame::GetCloudSavePrefix() const {
    const std::string folder = GetSaveFolder(0).c_str();
    const size_t slash = folder.rfind('/');
    return CTextString(((slash == std::string::npos ? folder : folder.substr(slash)) + "_").c_str());
}

// A folder alone is no save; VASTEL.GAM must be in it. Kind 0 looks in the folder of the current
// mode.
bool CVelGame::SavedGameExists(const CTextString& name, int kind) const {
    if (!IsPlainName(name)) return false;
    const CTextString folder = GetSaveFolder(kind);
    if (folder.IsEmpty()) return false;
    return dimmFileExists((std::string(folder.c_str()) + "/" + name.c_str() + "/VASTEL.GAM").c_str());
}

// Returns 1 once the local folder is gone, even if a cloud copy could not be removed. A refused
// name, an absent save folder and a failed deletion all give 0 and leave the cloud copies alone.
int CVelGame::DeleteSaveGame(const CTextString& name) {
    // A script's name becomes a folder to remove: only a plain name inside the save folder.
    if (!IsPlainName(name)) return 0;
    const CTextString folder = GetSaveFolder(0);
    if (folder.IsEmpty()) return 0;
    if (!dimmDeleteFolder((std::string(folder.c_str()) + "/" + name.c_str()).c_str())) return 0;
    if (m_options.m_bCloudSavesEnabled) {
        const std::string cloud = std::string(GetCloudSavePrefix().c_str()) + name.c_str();
        PlatformServices().DeleteCloudSave(cloud.c_str());
        dimmDeleteFile(("home:/cloudsave/" + cloud + ".cloud").c_str());
        dimmDeleteFile(("home:/cloudsave/" + cloud + ".cloud.meta").c_str());
    }
    return 1;
}

// The name comes from m_sSaveName, which must be set beforehand. From the staging step on, written
// carries the outcome: once it is false the remaining write steps are skipped and the cleanup near
// the end runs.
bool CVelGame::SaveGame(bool showProgress, bool multiplayerStart, bool takePictures, bool exportArchive) {
    (void)takePictures;
    (void)exportArchive;
    if (m_sSaveName.IsEmpty()) return false;
    if (!IsPlainName(m_sSaveName)) {
        EngineLog("save game: \"%s\" is no save name", m_sSaveName.c_str());
        return false;
    }
    const std::string folder = GetSaveFolder(0).c_str();
    if (folder.empty()) return false;
    CVastelHollin* app = g_pVastelHollin;
    // The session's other machines stand still until they have caught up with the saved state.
    if (const CMultiplayerNetwork* network = GetApplicationNetwork();
        app != nullptr && !multiplayerStart && network != nullptr && network->IsSessionActive() && network->IsHost())
        if (CScreenWorld* world = app->GetEngineWorld()) world->StopForSave();
    CAppWaitState* wait = app != nullptr ? &app->m_waitState : nullptr;
    // Implies that wait is set, so the later uses under ownProgress need no null check of their
    // own.
    const bool ownProgress = showProgress && !multiplayerStart && wait != nullptr;
    if (ownProgress) {
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = kSaveTotal;
        wait->m_bProgressShown = 1;
    }

    const std::string staging = folder + "/" + kStagingFolder;
    // The whole folder becomes the save, so files left by an interrupted attempt would end up in
    // the new one.
    dimmDeleteFolder(staging.c_str());
    bool written = dimmCreatePath(staging.c_str());
    if (written) {
        // Cached stores are ahead of their resources and must be written back before the save set
        // is made, or their latest stock would be missing from it.
        for (const std::unique_ptr<CShop>& shop : m_apStoreCache)
            if (shop != nullptr) shop->WriteToResource();
        std::vector<uint8_t> image;
        WriteGam(image, false);
        written = dimmWriteResourceFile(staging.c_str(), "VASTEL", CGameFileRef::kType, image.data(), int(image.size()));
    }
    if (written && m_worldMap.m_resName.IsSet()) {
        // In the save set, and beside the game file, where a game without a campaign reads it back.
        m_worldMap.Write();
        const std::vector<uint8_t> map = m_worldMap.WriteImage();
        written = dimmWriteResourceFile(staging.c_str(), m_worldMap.m_resName.GetText().c_str(), CWorldMapFileRef::kType,
                                        map.data(), int(map.size()));
    }
    if (written) {
        // Areas with bit 0 of m_nFlagsByte set are passed over, so their resources are not
        // refreshed here.
        for (CGameArea* area : m_apAreas)
            if (area != nullptr && (area->m_nFlagsByte & 1) == 0) area->StoreAsResource();
        if (app != nullptr) app->GetStringTable().GetOverrides().Save();
        std::string options;
        // If the script call fails, the options resource keeps its earlier content and the save
        // goes on.
        if (UICallScriptText("getSaveOptionsAsString", options)) {
            // The stored text keeps its terminating NUL.
            if (CResource* resource = dimmFindResource(CResourceName("options"), kOptionsScriptType, true))
                dimmSetResourceData(resource, options.data(), int(options.size() + 1), true, true);
        }
        // Comes after the stores, map, areas, overrides and options, since it can only carry what
        // has reached the resources by now.
        written = dimmWriteSaveSet((staging + "/VASTEL.SAV").c_str());
        // The stored images carry the waiting moves as effects; the queues keep serving them here.
        m_transferWaiting.ClearTransferFlags();
        m_transferDelayed.ClearTransferFlags();
    }
    if (written) {
        // std::filesystem knows nothing of the "home:/" prefix, so all paths are resolved before
        // the swap.
        const std::string real = dimmResolvePath(folder.c_str());
        const std::string target = dimmResolvePath((folder + "/" + m_sSaveName.c_str()).c_str());
        written = PutInPlace(dimmResolvePath(staging.c_str()), target, real + "/" + kReplacedFolder);
        platform::ForgetListings(real);
    }
    if (!written) {
        dimmDeleteFolder(staging.c_str());
        if (ownProgress) wait->m_bProgressShown = 0;
        EngineLog("save game %s: the save could not be written into %s", m_sSaveName.c_str(), folder.c_str());
        return false;
    }

    // Reached only with the save in place, so the last-save entry below cannot name a save that
    // failed. A network session leaves that entry as it was.
    WriteOptions();
    if (app != nullptr) app->SaveOptions();
    if (!IsApplicationSessionActive()) SetOption("Game Options", GetLastSaveKey().c_str(), m_sSaveName.c_str());
    if (ownProgress) {
        wait->m_nProgressDone = wait->m_nProgressTotal;
        wait->m_bProgressShown = 0;
    }
    if (wait != nullptr) wait->m_bRedraw = 1;
    return true;
}

// Does nothing unless a quit was requested, and clears the request first so that a second call has
// no effect. In a session the connection screen, where there is one, replaces the start screen
// chosen just before. The game is destroyed last, after the screen change and the disconnect.
void CVelGame::FinishQuitAfterSave() {
    CVastelHollin* app = g_pVastelHollin;
    CScreenSave* save = app != nullptr ? app->GetEngineSave() : nullptr;
    if (save == nullptr || !save->IsQuitAfterSaveRequested()) return;
    save->ClearQuitAfterSave();
    if (app->GetEngineStart() != nullptr) save->SelectEngine(app->GetEngineStart());
    if (IsApplicationSessionActive()) {
        if (CScreenMultiPlayer* lobby = app->GetEngineMultiPlayer()) {
            lobby->Logout();
            lobby->UpdateChatViewed(1);
        }
        if (app->GetEngineConnection() != nullptr) save->SelectEngine(app->GetEngineConnection());
        if (CMultiplayerNetwork* network = GetApplicationNetwork()) network->Disconnect(true);
    }
    DestroyGame(true, false);
}
