// The area writing itself back into the save set, as an area file image of its live state.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "projectiles/missile.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "script/compiled_script.h"
#include "world/area/area_transfer_queue.h"
#include "world/area/game_area.h"
#include "world/area_file/area_file.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/game_trigger.h"
#include "world/scripting/script_runner.h"

namespace {

constexpr int kAreaType = 1010;
constexpr uint32_t kReportInterval = 1000;
constexpr uint32_t kRedrawInterval = 250;
constexpr uint16_t kNightAreaType = 0x0040;

// The lists the image is gathered from, in their order, and which kinds each gives.
enum class EStoreList : uint8_t { kFront, kTop, kMain, kLeaving, kBack };

bool Writes(uint8_t kind, EStoreList list, const CGameEntity& object) {
    const bool back = list == EStoreList::kBack, main = list == EStoreList::kMain;
    const bool upper = list == EStoreList::kFront || list == EStoreList::kTop;
    switch (kind) {
    case ObjectKind::kAmbientSound:
    case ObjectKind::kSpawnPoint: return upper || back;
    case ObjectKind::kContainer: return back;
    case ObjectKind::kDoor: return main;
    case ObjectKind::kStaticAnimation:
    case ObjectKind::kAreaMissile: return list != EStoreList::kLeaving;
    case ObjectKind::kTrigger: return main || back;
    // Global creatures travel with the game, except those drawn above everything.
    case ObjectKind::kCreature: return upper || static_cast<const CGameSprite&>(object).m_bGlobal == 0;
    default: return false;
    }
}

// One object's record with its variable parts into the contents.
void Gather(CGameEntity& object, CAreaFile& file) {
    switch (object.GetObjectType()) {
    case ObjectKind::kAmbientSound:
        static_cast<CGameAmbientSound&>(object).Marshal(file.m_ambientSounds.emplace_back());
        break;
    case ObjectKind::kSpawnPoint:
        static_cast<CGameSpawnPoint&>(object).Marshal(file.m_spawnPoints.emplace_back());
        break;
    case ObjectKind::kStaticAnimation:
        static_cast<CGameStaticAnimation&>(object).Marshal(file.m_staticAnimations.emplace_back());
        break;
    case ObjectKind::kContainer: {
        SAreaContainer& c = file.m_containers.emplace_back();
        static_cast<CGameContainer&>(object).Marshal(c.m_record, c.m_runs[0], c.m_items);
        break;
    }
    case ObjectKind::kDoor: {
        SAreaDoor& d = file.m_doors.emplace_back();
        static_cast<CGameDoor&>(object).Marshal(d.m_record, d.m_runs);
        break;
    }
    case ObjectKind::kTrigger: {
        SAreaRegion& r = file.m_regions.emplace_back();
        static_cast<CGameTrigger&>(object).Marshal(r.m_record, r.m_runs[0]);
        break;
    }
    case ObjectKind::kCreature: {
        SAreaActor& a = file.m_actors.emplace_back();
        static_cast<CGameSprite&>(object).BuildCreatureImage(a.m_record, a.m_creatureData);
        break;
    }
    case ObjectKind::kAreaMissile: {
        const auto& missile = static_cast<const CMissile&>(object);
        if (missile.IsArmedTrap()) missile.WriteTrapRecord(file.m_traps.emplace_back());
        break;
    }
    default: break;
    }
}

bool IsSessionClient() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && !network->IsHost();
}

}  // namespace

void CGameArea::ReportProgress(int32_t units, bool reset) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    CMultiplayerMessages& messages = app->GetMultiplayerMessages();
    const uint32_t now = messages.GetWaitTime();
    if (reset) {
        m_nProgressRedrawTime = now - kRedrawInterval;
        m_nProgressReportTime = now - 5 * kReportInterval;
    }
    app->m_waitState.m_nProgressDone += units;
    if (now - m_nProgressReportTime >= kReportInterval) {
        m_nProgressReportTime = now;
        if (IsApplicationSessionActive()) messages.SendProgressRecord();
    }
    if (now - m_nProgressRedrawTime > kRedrawInterval - 1) {
        if (CSoundMixer* mixer = app->GetSoundMixer()) mixer->ServiceMusic();
        app->m_waitState.m_bRedraw = 1;
        m_nProgressRedrawTime = now;
    }
}

void CGameArea::Marshal(std::vector<uint8_t>& image, bool progress) {
    CVelGame* game = m_pGame;
    image.clear();
    m_lTransferLeaving.RemoveAll();
    if (progress) ReportProgress(0, true);
    // 2 (before the moves of 1 are given, which only an image carries): a session's client stores
    // nothing, the host keeps the areas; nor does an area never built from a file, whose image
    // would name no tile map and could not be loaded again.
    if (IsSessionClient()) {
        ReportProgress(kStoreProgressTotal, false);
        return;
    }
    if (!m_bLoaded || m_header[0] == 0) return;
    // 1: the master area carries the creatures still waiting to enter an area.
    const bool master = game != nullptr && m_resName.IsSet() && game->m_masterArea == m_resName;
    if (master) {
        game->m_transferWaiting.FlushToEffects(*this);
        game->m_transferDelayed.FlushToEffects(*this);
    }

    // 3: the lists as they stand (a store may come from inside the area's own update, so the
    // queued layer changes are not applied here): a layer's queued objects count with it, an
    // object that has left the area while its node waits for removal does not, and none twice.
    auto file = std::make_unique<CAreaFile>();
    const struct {
        const CPointerList* m_pList;
        const CPointerList* m_pQueued;
    } lists[] = {{&m_lLayer[2], &m_lPendingAdd[2]}, {&m_lLayer[3], &m_lPendingAdd[3]}, {&m_lLayer[0], &m_lPendingAdd[0]},
                 {&m_lTransferLeaving, nullptr},        {&m_lLayer[1], &m_lPendingAdd[1]}};
    std::unordered_set<int32_t> written;
    for (size_t n = 0; n < std::size(lists); ++n) {
        const bool leaving = lists[n].m_pQueued == nullptr;
        const int count = lists[n].m_pList->GetCount() + (leaving ? 0 : lists[n].m_pQueued->GetCount());
        const int32_t share = 4 * kStoreProgressPart / std::max(count, 1);
        if (progress && count == 0) ReportProgress(4 * kStoreProgressPart, false);
        for (const CPointerList* list : {lists[n].m_pList, lists[n].m_pQueued}) {
            if (list == nullptr) continue;
            for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;) {
                const int32_t id = LayerId(list->GetNext(p));
                CGameEntity* object = FindObjectById(id);
                if (object != nullptr && (leaving || object->m_pArea == this) &&
                    Writes(object->GetObjectType(), EStoreList(n), *object) && written.insert(id).second)
                    Gather(*object, *file);
                if (progress) ReportProgress(share, false);
            }
        }
    }

    // 4: what the party explored, and the area's variables.
    m_cSightMap.ExportExplored(file->m_explored);
    {
        std::unique_ptr<CVariableRecord[]> records;
        int16_t count = 0;
        m_cVariables.ExportRecords(records, count);
        // The count comes back in 16 bits; read it unsigned.
        file->m_variables.assign(records.get(), records.get() + uint16_t(count));
    }
    if (progress) ReportProgress(kStoreProgressPart, false);

    // 5: the header, stamped with the game seconds of this store.
    const uint32_t stored = (game != nullptr ? game->GetGameTime() : 0) / 15;
    std::memcpy(file->m_header.m_block.data(), m_header, sizeof m_header);
    file->m_header.SetStoredTime(stored);
    std::memcpy(m_header, file->m_header.m_block.data(), sizeof m_header);
    if (g_nEngineMode != 3 && m_bNightVariant != 0) {
        const uint16_t type = uint16_t(GetAreaTypeFlags() | kNightAreaType);
        file->m_header.m_block[kAreaTypeField] = uint8_t(type & 0xFF);
        file->m_header.m_block[kAreaTypeField + 1] = uint8_t(type >> 8);
    }
    if (progress) ReportProgress(kStoreProgressPart, false);

    // 6: the blocks and sections the area keeps apart from its objects.
    {
        CByteReader songs(std::span<const uint8_t>(m_songs, sizeof m_songs), "songs");
        file->m_songs.Read(songs);
    }
    std::memcpy(file->m_restInterruptions.data(), m_restInterruptions, sizeof m_restInterruptions);
    file->m_header.m_restMovieDay = m_restMovieDay;
    file->m_header.m_restMovieNight = m_restMovieNight;
    for (CPointerList::Position p = m_lEntrances.GetHeadPosition(); p != nullptr;) {
        const auto* entrance = static_cast<const CAreaEntrance*>(m_lEntrances.GetNext(p));
        CAreaEntranceRecord& record = file->m_entrances.emplace_back();
        record.SetName(entrance->m_sName.c_str());
        record.m_nX = uint16_t(entrance->m_point.x);
        record.m_nY = uint16_t(entrance->m_point.y);
        record.m_nFacing = uint16_t(entrance->m_nFacing);
        std::memcpy(record.m_kept.data(), entrance->m_kept, record.m_kept.size());
    }
    {
        std::vector<uint8_t> notes(size_t(m_notes.GetCount()) * CMapNoteRecord::kSize);
        size_t end = 0;
        m_notes.WriteNotes(notes, end);
        for (size_t at = 0; at + CMapNoteRecord::kSize <= end; at += CMapNoteRecord::kSize)
            std::memcpy(file->m_mapNotes.emplace_back().m_bytes.data(), notes.data() + at, CMapNoteRecord::kSize);
    }
    if (auto* runner = dynamic_cast<CScriptRunner*>(FindObjectById(m_iAreaScript)))
        if (const CCompiledScript* script = runner->m_scripts[CGameScriptedObject::kScriptPositions - 1].get())
            file->m_header.m_areaScript = script->m_resourceName;
    if (progress) ReportProgress(kStoreProgressPart, false);

    // A count the file cannot hold builds no image rather than a cut one.
    uint64_t size = 0;
    std::string error;
    bool built = ComputeAreaFileSize(*file, size, &error);
    if (progress) ReportProgress(kStoreProgressPart, false);
    built = built && WriteAreaFile(*file, image, &error);
    if (!built) {
        EngineLog("area %s not stored: %s", std::string(m_resName.View()).c_str(), error.c_str());
        image.clear();
    }
    if (progress) ReportProgress(kStoreProgressPart, false);
    // 7
    if (master) {
        game->m_transferWaiting.ClearTransferFlags();
        game->m_transferDelayed.ClearTransferFlags();
    }
}

int CGameArea::StoreAsResource() {
    std::vector<uint8_t> image;
    Marshal(image, false);
    if (image.empty()) return 0;
    CResource* resource = dimmFindResource(m_resName, kAreaType, false);
    if (resource == nullptr) return 0;
    dimmSetResourceData(resource, image.data(), int(image.size()), true, true);
    return 1;
}
