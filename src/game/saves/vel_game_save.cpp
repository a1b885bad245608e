// Saving a game into its folder, deleting a save and the small path services around them.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/platform_services.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "platform/fault_points.h"
#include "platform/path_resolver.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_helpers.h"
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

constexpr int kSaveTotal = 5000000;
constexpr int32_t kSaveStep = 312500;
constexpr int32_t kSaveLastStep = 1250000;
constexpr uint32_t kRedrawInterval = 250;
constexpr uint32_t kBroadcastInterval = 1000;
constexpr uint32_t kBroadcastRestart = 5000;
constexpr int kBitmapType = 1;
constexpr int kStoreResourceType = 1014;
constexpr int kZipDeflated = 8;
constexpr int kZipLevel = 6;
// The save's screenshot is the middle of the screen; a portrait the slot's picture without its frame.
constexpr int32_t kShotWidth = 510;
constexpr int32_t kShotHeight = 384;
constexpr CRectangle kPortraitRect{5, 103, 59, 187};
// A save is written here first and takes the save's place only when every file is written. The
// leading '.' keeps both out of the save lists (no save name begins with one).
constexpr const char* kStagingFolder = ".saving";
// Only where folders cannot trade places: "<this>-<slot>", the old slot while the new one moves in.
constexpr const char* kReplacedFolder = ".replaced";

bool IsPlainName(const CTextString& name) {
    return !name.IsEmpty() && IsSafeFileName(std::string_view(name.c_str(), size_t(name.GetLength())));
}

// The old copy a replacement moved aside where the folders could not trade places: named for its
// slot, so that a kill between the two renames leaves it where the next save finds it.
std::string ReplacedName(const std::string& slot) { return std::string(kReplacedFolder) + "-" + slot; }

// The staged folder takes the target's place. Where the file system lets two folders trade places
// in one step, the staged save and the old slot do, and the old copy (now at the staged path) goes
// after: at no moment is the slot without a whole save. Elsewhere the old slot is moved aside
// first and comes back when the second rename fails. False with errno's reason.
bool PutInPlace(const std::string& staged, const std::string& target, const std::string& folder,
                const std::string& slot, int& error) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const bool hadTarget = fs::exists(target, ignored);
    if (!hadTarget) {
        if (::rename(staged.c_str(), target.c_str()) == 0) return true;
        error = errno;
        return false;
    }
    const int refused = platform::CheckFaultPoint(platform::kFaultSlotExchange, target.c_str());
    if (refused != 0) errno = refused;
    if (refused == 0 && ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        if (const int fault = platform::CheckFaultPoint(platform::kFaultSlotExchanged, target.c_str())) {
            error = fault;
            return true;  // the slot holds the new save; the old copy waits at the staged path
        }
        fs::remove_all(staged, ignored);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = errno;
        return false;
    }
    const std::string replaced = folder + "/" + ReplacedName(slot);
    fs::remove_all(replaced, ignored);
    if (::rename(target.c_str(), replaced.c_str()) != 0) {
        error = errno;
        return false;
    }
    if (const int fault = platform::CheckFaultPoint(platform::kFaultSlotMovedAside, target.c_str())) {
        error = fault;
        return false;
    }
    if (::rename(staged.c_str(), target.c_str()) != 0) {
        error = errno;
        ::rename(replaced.c_str(), target.c_str());
        return false;
    }
    fs::remove_all(replaced, ignored);
    return true;
}

// The text of an error number, for the player.
std::string ReasonOf(int error) { return error != 0 ? std::strerror(error) : "the files could not be written"; }

}  // namespace

void CVelGame::RecoverReplacedSaves(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string real = dimmResolvePath(folder.c_str());
    std::error_code error;
    const std::string prefix = ReplacedName("");
    for (fs::directory_iterator it(real, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
        const std::string slot = name.substr(prefix.size());
        if (!IsSafeFileName(slot)) continue;
        std::error_code ignored;
        const fs::path target = fs::path(real) / slot;
        // A slot that stands again holds the newer save: the copy put aside for it is old.
        if (fs::exists(target, ignored)) {
            fs::remove_all(it->path(), ignored);
        } else if (::rename(it->path().c_str(), target.c_str()) == 0) {
            EngineLog("save folder %s: the save %s, put aside by a save that did not finish, is back in its slot",
                      folder.c_str(), slot.c_str());
        }
    }
    platform::ForgetListings(real);
}

namespace {

// The save folder's last component with its leading '/', then '_'.
std::string CloudPrefixOf(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return (slash == std::string::npos ? folder : folder.substr(slash)) + "_";
}

}  // namespace

CTextString CVelGame::GetLastSaveKey() const {
    if (m_bCampaignSet) return CTextString((std::string("Last Save ") + m_sCampaign.c_str()).c_str());
    const bool expansion = m_bExpansionActive != 0;
    const bool secondMode = m_nCampaignFlags != 0;
    if (g_nEngineMode == 2) return expansion ? "Last Save QEM" : "Last Save HRW";
    if (g_nEngineMode == 1) return expansion ? "Last Save ZUL" : (secondMode ? "Last Save KXJ" : "Last Save JOV");
    return secondMode ? "Last Save KXJ" : "Last Save";
}

CTextString CVelGame::GetCloudSavePrefix() const { return CTextString(CloudPrefixOf(GetSaveFolder(0).c_str()).c_str()); }

bool CVelGame::SavedGameExists(const CTextString& name, int kind) const {
    if (!IsPlainName(name)) return false;
    const CTextString folder = GetSaveFolder(kind);
    if (folder.IsEmpty()) return false;
    RecoverReplacedSaves(folder.c_str());
    return dimmFileExists((std::string(folder.c_str()) + "/" + name.c_str() + "/VASTEL.GAM").c_str());
}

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

bool CVelGame::SaveGame(bool showProgress, bool multiplayerStart, bool takePictures, bool exportArchive) {
    m_sSaveFailure = CTextString();
    if (m_sSaveName.IsEmpty()) return false;
    if (!IsPlainName(m_sSaveName)) {
        EngineLog("save game: \"%s\" is no save name", m_sSaveName.c_str());
        m_sSaveFailure = CTextString((std::string("\"") + m_sSaveName.c_str() + "\" is no save name").c_str());
        return false;
    }
    // What a load that failed left is no game: saved, it would take the place of a good one.
    if (!m_bGameInProgress) {
        EngineLog("save game %s: no game runs", m_sSaveName.c_str());
        m_sSaveFailure = "no game runs";
        return false;
    }
    const std::string folder = GetSaveFolder(0).c_str();
    if (folder.empty()) return false;
    RecoverReplacedSaves(folder);
    dimmClearLastWriteError();
    CVastelHollin* app = g_pVastelHollin;
    CAppWaitState* wait = app != nullptr ? &app->m_waitState : nullptr;
    const bool ownProgress = showProgress && !multiplayerStart && wait != nullptr;
    const bool progress = showProgress || multiplayerStart;
    if (ownProgress) {
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = kSaveTotal;
        wait->m_bProgressShown = 1;
    }
    // The creatures still on their way into an area are saved as their moves by the master area's
    // image below, which gives the moves to the image alone; given here as well, the live creatures
    // would keep a move that no image carries.
    if (progress) AdvanceProgress(0, true);
    // The session's other machines stand still until they have caught up with the saved state.
    if (const CMultiplayerNetwork* network = GetApplicationNetwork();
        app != nullptr && !multiplayerStart && network != nullptr && network->IsSessionActive() && network->IsHost())
        if (CScreenWorld* world = app->GetEngineWorld()) world->StopForSave();
    AdvanceProgress(kSaveStep, false);
    if (multiplayerStart) AdvanceProgress(kSaveStep, false);

    const std::string staging = folder + "/" + kStagingFolder;
    dimmDeleteFolder(staging.c_str());
    bool written = dimmCreatePath(staging.c_str());
    if (written) {
        // The store's own write leaves its image out of every set; the save keeps it.
        for (const std::unique_ptr<CShop>& shop : m_apStoreCache)
            if (shop != nullptr && shop->WriteToResource())
                if (CResource* stored = dimmFindResource(shop->m_name, kStoreResourceType, false))
                    stored->m_nFolder = dimmGetSaveSetStamp();
        std::vector<uint8_t> image;
        WriteGam(image, false);
        written = dimmWriteResourceFile(staging.c_str(), "VASTEL", CGameFileRef::kType, image.data(), int(image.size()));
    }
    if (written) {
        for (CGameArea* area : m_apAreas)
            if (area != nullptr && (area->m_nFlagsByte & 1) == 0) area->StoreAsResource();
        if (m_worldMap.m_resName.IsSet()) {
            // Beside the game file, where a game without a campaign reads it back, and in the save
            // set: the file's write registers the name afresh, so the save set's stamp comes after it.
            const std::vector<uint8_t> map = m_worldMap.WriteImage();
            written = dimmWriteResourceFile(staging.c_str(), m_worldMap.m_resName.GetText().c_str(),
                                            CWorldMapFileRef::kType, map.data(), int(map.size()));
            m_worldMap.Write();
        }
        m_maze.Save();
        if (app != nullptr) app->GetStringTable().GetOverrides().Save();
    }
    if (written) {
        std::string options;
        if (UICallScriptText("getSaveOptionsAsString", options)) {
            // The stored text keeps its terminating NUL.
            if (CResource* resource = dimmFindResource(CResourceName("options"), kOptionsScriptType, true))
                dimmSetResourceData(resource, options.data(), int(options.size() + 1), true, true);
        }
        written = dimmWriteSaveSet((staging + "/VASTEL.SAV").c_str());
    }
    int error = written ? 0 : dimmLastWriteError();
    if (written) {
        const std::string real = dimmResolvePath(folder.c_str());
        const std::string target = dimmResolvePath((folder + "/" + m_sSaveName.c_str()).c_str());
        written = PutInPlace(dimmResolvePath(staging.c_str()), target, real, m_sSaveName.c_str(), error);
        platform::ForgetListings(real);
    }
    if (!written) {
        dimmDeleteFolder(staging.c_str());
        m_transferWaiting.ClearTransferFlags();
        m_transferDelayed.ClearTransferFlags();
        if (ownProgress) wait->m_bProgressShown = 0;
        m_sSaveFailure = CTextString(ReasonOf(error).c_str());
        EngineLog("save game %s: the save could not be written into %s: %s", m_sSaveName.c_str(), folder.c_str(),
                  m_sSaveFailure.c_str());
        return false;
    }

    // The pictures go into the save's own folder, now that the staged one has taken its place.
    const std::string saved = folder + "/" + m_sSaveName.c_str();
    m_screenshotArea = CResourceName();
    if (takePictures) {
        m_bPendingScreenshot = 1;
        if (const CGameArea* visible = GetVisibleArea()) m_screenshotArea = visible->m_resName;
        if (IsAutoSaveName(m_sSaveName))
            if (CGameArea* area = GetAreaByResRef(m_screenshotArea.GetText())) {
                area->m_cViewport.InvalidateTileTextures();
                WriteSaveScreenshot(*area, saved);
            }
        WriteSavePortraits(saved);
    }
    if (progress) {
        AdvanceProgress(kSaveStep, false);
        if (wait != nullptr) wait->m_bRedraw = 1;
        AdvanceProgress(kSaveStep, false);
    }

    WriteOptions();
    if (app != nullptr) app->SaveOptions();
    if (progress) AdvanceProgress(kSaveLastStep, false);
    if (ownProgress) {
        wait->m_nProgressDone = wait->m_nProgressTotal;
        wait->m_bRedraw = 1;
        wait->m_bProgressShown = 0;
    }
    if (!IsApplicationSessionActive()) SetOption("Game Options", GetLastSaveKey().c_str(), m_sSaveName.c_str());
    // The stored images carry the waiting moves as effects; the queues keep serving them here.
    m_transferWaiting.ClearTransferFlags();
    m_transferDelayed.ClearTransferFlags();
    if (exportArchive && app != nullptr && app->IsTouchUI()) {
        const char* suffix = g_nEngineMode == 0 ? ".kv1save" : g_nEngineMode == 3 ? ".qrmsave" : ".kv2save";
        if (!dimmZipFolder(saved.c_str(), (saved + suffix).c_str(), "", "*", kZipDeflated, kZipLevel, nullptr))
            EngineLog("save game %s: the archive %s%s could not be written", m_sSaveName.c_str(), saved.c_str(), suffix);
    }
    if (wait != nullptr) wait->m_bRedraw = 1;
    return true;
}

void CVelGame::AdvanceProgress(int32_t amount, bool restart) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    CMultiplayerMessages& messages = app->GetMultiplayerMessages();
    const uint32_t now = messages.GetWaitTime();
    if (restart) {
        m_nProgressRedrawTime = now - kRedrawInterval;
        m_nProgressBroadcastTime = now - kBroadcastRestart;
    }
    app->m_waitState.m_nProgressDone += amount;
    if (now - m_nProgressBroadcastTime >= kBroadcastInterval) {
        m_nProgressBroadcastTime = now;
        if (IsApplicationSessionActive()) messages.SendProgressRecord();
    }
    if (now - m_nProgressRedrawTime >= kRedrawInterval) {
        if (CSoundMixer* mixer = app->GetSoundMixer()) mixer->SetMusicVolume(m_options.m_soundMusicVolume);
        app->m_waitState.m_bRedraw = 1;
        m_nProgressRedrawTime = now;
    }
}

CRectangle CVelGame::GetSaveScreenshotRect(int32_t width, int32_t height, float scale, int& factor) {
    const float left = std::round(float(width / 2 - kShotWidth / 2) * scale);
    const float top = std::round(float(height / 2 - kShotHeight / 2) * scale);
    CRectangle rect{int32_t(left), int32_t(top), int32_t(std::round(float(kShotWidth) * scale + left)),
                    int32_t(std::round(float(kShotHeight) * scale + top))};
    factor = rect.right - rect.left < 400 ? 2 : 3;
    return rect;
}

bool CVelGame::IsAutoSaveName(const CTextString& name) const {
    CTextString autosave;
    GetRuleTableText(autosave, 0, 0);
    return !autosave.IsEmpty() && autosave == name;
}

bool CVelGame::WriteSaveScreenshot(CGameArea& area, const std::string& folder) {
    CVastelHollin* app = g_pVastelHollin;
    CDisplayMode* display = app != nullptr ? app->GetDisplayMode() : nullptr;
    CScreenWorld* world = app != nullptr ? app->GetEngineWorld() : nullptr;
    if (display == nullptr || world == nullptr) return false;
    // The picture shows the world as it plays, not greyed or tinted by a pause.
    const int32_t greyscale = std::exchange(m_nGreyscaleCounter, 0);
    const int32_t tint = std::exchange(m_nTintCounter, 0);
    world->RenderAreaForScreenshot(&area);
    m_nGreyscaleCounter = greyscale;
    m_nTintCounter = tint;
    int factor = 3;
    const CRectangle rect =
        GetSaveScreenshotRect(int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight), display->GetVerticalScale(), factor);
    std::vector<uint8_t> bitmap;
    uint32_t size = 0;
    if (!display->CaptureBitmap(bitmap, rect, size, factor)) return false;
    return dimmWriteResourceFile(folder.c_str(), "VASTEL", kBitmapType, bitmap.data(), int(bitmap.size()));
}

int CVelGame::WriteSavePortraits(const std::string& folder) {
    CVastelHollin* app = g_pVastelHollin;
    CDisplayMode* display = app != nullptr ? app->GetDisplayMode() : nullptr;
    int written = 0;
    for (int place = 0; place < kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        if (member == nullptr) continue;
        const std::string name = "PORTRT" + std::to_string(written);
        if (g_nEngineMode == 3) {
            // The member's own bitmap, byte for byte.
            CResource* resource = dimmFindResource(member->m_storedStats.m_resSmallPortrait, kBitmapType, false);
            const uint8_t* bytes = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
            if (bytes == nullptr || resource->m_nSize <= 0) continue;
            if (dimmWriteResourceFile(folder.c_str(), name.c_str(), kBitmapType, bytes, resource->m_nSize)) ++written;
            continue;
        }
        if (display == nullptr) continue;
        const CRectangle rect = kPortraitRect;
        member->RenderPortrait(CPosition{rect.left, rect.top}, CPosition{rect.right - rect.left, rect.bottom - rect.top},
                               false, false, false, rect, true);
        std::vector<uint8_t> bitmap;
        uint32_t size = 0;
        if (!display->CaptureBitmap(bitmap, rect, size, 1)) continue;
        if (!dimmWriteResourceFile(folder.c_str(), name.c_str(), kBitmapType, bitmap.data(), int(bitmap.size()))) continue;
        if (written == 0 && m_bExpansionActive)
            dimmWriteResourceFile(folder.c_str(), "ZULTEMP", kBitmapType, bitmap.data(), int(bitmap.size()));
        ++written;
    }
    return written;
}

void CVelGame::WriteCloudCopy(const std::string& folder, const std::string& saveName) {
    const std::string cloudName = CloudPrefixOf(folder) + saveName;
    dimmCreatePath("home:/cloudsave/");
    // The last component keeps its '/', so the path has two after the folder: the catalog's copy
    // back from the cloud reads the names this way.
    const std::string path = "home:/cloudsave/" + cloudName + ".cloud";
    dimmDeleteFile(path.c_str());
    if (!dimmZipFolder((folder + "/" + saveName).c_str(), path.c_str(), "", "*", kZipDeflated, kZipLevel, nullptr))
        EngineLog("save game %s: the cloud copy %s could not be written", saveName.c_str(), path.c_str());
    EngineLog("Cloud save path: %s", path.c_str());
    PlatformServices().UploadCloudSave(cloudName.c_str());
}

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
