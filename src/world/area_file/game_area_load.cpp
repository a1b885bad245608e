// Building a live area from its area file, and the maze's rewriting of region records.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/records/creature_file_header.h"
#include "animation/creature_animation.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "media/video/display_mode.h"
#include "projectiles/missile_area.h"
#include "rules/creature_stats.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "rules/rule_book.h"
#include "script/compiled_script.h"
#include "world/scripting/script_runner.h"
#include "world/area_file/area_file.h"
#include "world/area/game_area.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_marker_layer.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/scenery/game_tiled_object.h"
#include "world/objects/game_trigger.h"
#include "world/objects/scenery/static_animation_groups.h"
#include "world/area_file/maze_layout.h"
#include "world/area_file/spawn_ini.h"

namespace {

// Day from the middle of dawn to the middle of dusk; the songs take dawn as day.
constexpr uint32_t kDayVariantStart = 27000 + 4500 * 128 / 256;
constexpr uint32_t kDayVariantEnd = 94500 + 2250;
constexpr uint32_t kDawn = 27000;
constexpr uint32_t kDusk = 94500;
constexpr int kCreatureType = 1009;
constexpr int kTileMapType = 1001;
constexpr uint8_t kMaxAllyAllegiance = 15;
constexpr uint8_t kAllegianceExcluded = 3;
constexpr int kObjectNameSize = 32;

// Music keeps playing through long loads.
void ServiceSound() {
    if (g_pVastelHollin != nullptr)
        if (CSoundMixer* mixer = g_pVastelHollin->GetSoundMixer()) mixer->ServiceMusic();
}

std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

CResourceName Stemmed(const CResourceName& stem, const char* suffix) {
    return CResourceName((std::string(stem.View()) + suffix).c_str());
}


// The creature data an actor names: embedded, or the creature resource of that name.
std::span<const uint8_t> ActorCreatureData(const SAreaActor& actor) {
    if (actor.m_record.IsEmbedded()) return actor.m_creatureData;
    CResource* resource = dimmFindResource(actor.m_record.m_creature, kCreatureType, false);
    const uint8_t* data = resource != nullptr ? resource->Demand() : nullptr;
    if (data == nullptr || resource->m_nSize <= 0) return {};
    return std::span<const uint8_t>(data, size_t(resource->m_nSize));
}

// The object's gathered runs laid out as a vertex table of their own, the record's first-index
// fields pointing into it.
template <class R>
std::vector<CAreaVertex> FlattenRuns(SAreaObjectWithRuns<R>& object) {
    std::vector<CAreaVertex> table;
    for (size_t i = 0; i < R::kVertexRuns.size(); ++i) {
        object.m_record.SetRunFirst(R::kVertexRuns[i], uint32_t(table.size()));
        object.m_record.SetRunCount(R::kVertexRuns[i], uint32_t(object.m_runs[i].size()));
        table.insert(table.end(), object.m_runs[i].begin(), object.m_runs[i].end());
    }
    return table;
}

}  // namespace

bool CGameArea::IsMasterAreaName(const CVelGame* game, const CResourceName& name) {
    if (game == nullptr || game->m_ruleTables == nullptr) return false;
    const CTextTable& table = game->m_ruleTables->m_tabMastArea;
    const CTextString wanted(Upper(name.View()).c_str());
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (table.GetRowLabel(row) == wanted) return true;
    return false;
}

int32_t CGameArea::ElapsedSince(uint32_t storedSeconds, uint32_t gameTime) {
    if (storedSeconds == 0) return 0;
    // A stored time later than the clock counts no time, rather than a negative one that
    // becomes billions of ticks to the objects.
    const int64_t elapsed = int64_t(gameTime) - int64_t(storedSeconds) * 15 + 1;
    return int32_t(std::clamp<int64_t>(elapsed, 0, std::numeric_limits<int32_t>::max()));
}

int32_t CGameArea::LightMapCellSize(int32_t areaPixels, int32_t mapPixels, int32_t fallback) {
    if (mapPixels <= 0) return fallback;
    // Rounded to the nearest, halves away from zero.
    const int64_t a = areaPixels, b = mapPixels;
    const int64_t rounded = a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
    return int32_t(rounded);
}

void CGameArea::ClampDoorCells(SAreaDoor& door, int32_t width, int32_t height) {
    const uint16_t maxX = uint16_t(std::clamp(width - 1, 0, 0xFFFF));
    const uint16_t maxY = uint16_t(std::clamp(height - 1, 0, 0xFFFF));
    // Runs 2 and 3 are the door's two cell runs; the outlines stay as they are.
    for (size_t run = 2; run < door.m_runs.size(); ++run)
        for (CAreaVertex& cell : door.m_runs[run]) {
            cell.m_nX = std::min(cell.m_nX, maxX);
            cell.m_nY = std::min(cell.m_nY, maxY);
        }
}

bool CGameArea::LoadFromResource(std::span<const uint8_t> data, std::string_view name) {
    // The whole image is checked before the area is touched: a refused image leaves the area as
    // it was.
    CAreaFile file;
    if (!ReadAreaFile(data, name, file)) return false;

    // 1-2: emptied, the header taken.
    if (m_bLoaded) Unload();
    m_pGame = Game();
    CVelGame* game = m_pGame;
    const uint32_t now = game != nullptr ? game->GetGameTime() : 0;
    std::memcpy(m_header, file.m_header.m_block.data(), sizeof m_header);
    m_bNightVariant = 0;
    m_nAreaFlags = file.m_header.GetAreaFlags();

    // 3: the time that passed since the image was stored.
    const int32_t elapsed = ElapsedSince(file.m_header.GetStoredTime(), now);

    // 4: the maps named after the tile map.
    const CResourceName stem = file.m_header.GetTileMapName();
    m_bmLightMap.m_bitmap.SetName(Stemmed(stem, "LM"));
    if (m_bmLightMap.GetBitmap() == nullptr) return false;
    if (g_nEngineMode != 3 && (GetAreaTypeFlags() & CVelmora::kAreaExtendedNight) != 0)
        m_pbmNightLightMap = std::make_unique<CBitmapImage>(Stemmed(stem, "LN"));
    m_bmHeightMap.m_bitmap.SetName(Stemmed(stem, "HT"));
    m_bmHeightMap.GetBitmap();
    m_cSearchMap.Initialize(this, CTextString(std::string(Stemmed(stem, "SR").View()).c_str()));

    // 5-6
    const CResourceName areaName(std::string(name).c_str());
    if (IsMasterAreaName(game, areaName)) game->m_masterArea = areaName;
    if (!CreateCellFlags()) return false;

    // 7: the tile map of the time of day. Engine mode 3 has one tile map for day and night.
    const uint32_t t = now % CTimerWorld::kTicksPerDay;
    const bool day = t >= kDayVariantStart && t < kDayVariantEnd;
    CResourceName tileMapName = stem;
    uint8_t variant = 1;
    if (g_nEngineMode == 3 || day || (GetAreaTypeFlags() & CVelmora::kAreaExtendedNight) == 0) {
        m_cViewport.m_nDayNightRequested = m_cViewport.m_nDayNightApplied = 0x01;
        m_cViewport.m_rgbSecondary = 0x6E6E6E;
    } else {
        tileMapName = Stemmed(stem, "N");
        variant = 2;
        m_bNightVariant = 1;
        m_cViewport.m_nDayNightRequested = m_cViewport.m_nDayNightApplied = 0x02;
        m_cViewport.m_rgbSecondary = 0x5A4646;
    }
    auto* tileMap = dynamic_cast<CResourceTileMap*>(dimmFindResource(tileMapName, kTileMapType, false));
    if (tileMap == nullptr || tileMap->Demand() == nullptr) return false;
    m_pTileMap = tileMap;
    m_cViewport.LoadTileSet(tileMap, GetAreaTypeFlags(), variant);
    if (game != nullptr) m_cViewport.SetTileTextureCache(&game->m_tileTextureCache);
    m_cViewport.SetInitialScreenRect(CRectangle{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)});
    m_cViewport.SetViewPosition(0, 0, true);
    m_ptLastView = CPosition{0, 0};

    // 8: the visibility map with what the party explored.
    m_cSightMap.Initialize(this);
    if (file.m_header.m_nExploredSize != 0) m_cSightMap.ImportExplored(file.m_explored);

    // 9-10: songs, rest interruptions, rest movies, overlay alpha. The reader has clamped the
    // ambient volumes and given an absent block its defaults.
    {
        CByteWriter w;
        file.m_songs.Write(w);
        const std::vector<uint8_t>& songs = w.Data();
        std::memcpy(m_songs, songs.data(), std::min(songs.size(), sizeof m_songs));
    }
    m_nSongDelay = 80;
    m_nSongType = (t >= kDusk || t < kDawn) ? 1 : 0;
    std::memcpy(m_restInterruptions, file.m_restInterruptions.data(), sizeof m_restInterruptions);
    m_restMovieDay = file.m_header.m_restMovieDay;
    m_restMovieNight = file.m_header.m_restMovieNight;
    m_nOverlayAlpha = file.m_header.GetEffectiveOverlayAlpha();

    // 11: the two selection-marker layers, below in layer 1 and above in layer 2.
    for (bool above : {false, true}) {
        auto* markers = new CGameMarkerLayer();
        markers->m_bAbove = above ? 1 : 0;
        if (!markers->AddToArea(this, CPosition{-1, -1}, 0, above ? 2 : 1)) {
            // Without an id the layer never entered the table; it is this loader's to delete.
            if (markers->m_id == -1) delete markers;
            return false;
        }
        (above ? m_pMarkersAbove : m_pMarkersBelow) = markers;
    }

    // 12: the spawn INI under the area's own name (the stem in the other modes). Its controller
    // is made by the spawn INI's own loading; none until then.
    m_sSpawnIniName = CTextString(g_nEngineMode == 3 ? std::string(name).c_str() : std::string(stem.View()).c_str());
    m_spawnIni.Load(m_sSpawnIniName.c_str());
    m_pSpawnIni.reset();

    // 13: the actors in file order.
    LoadActors(file, elapsed, now);
    ServiceSound();

    // 14-16
    if (game != nullptr && game->m_ruleTables != nullptr) m_nAreaNodeValue = game->m_ruleTables->GetAreaNodeValue(areaName);
    for (CVariableRecord variable : file.m_variables) m_cVariables.Add(variable);
    for (const CAreaEntranceRecord& record : file.m_entrances) {
        auto* entrance = new CAreaEntrance();
        entrance->m_sName = CTextString(std::string(record.GetName()).c_str());
        entrance->m_point = CPosition{record.m_nX, record.m_nY};
        entrance->m_nFacing = int16_t(record.m_nFacing);
        std::memcpy(entrance->m_kept, record.m_kept.data(), sizeof entrance->m_kept);
        m_lEntrances.AddTail(entrance);
    }

    // 17: the doors' blocking cells held inside the search map, on the loader's own copy of the
    // vertex pool. The door objects themselves are built from these records with their kind.
    for (SAreaDoor& door : file.m_doors) {
        ClampDoorCells(door, m_cSearchMap.m_nGridWidth, m_cSearchMap.m_nGridHeight);
        const std::vector<CAreaVertex> table = FlattenRuns(door);
        if (CGameDoor* built = CGameDoor::Create(this, door.m_record, table)) built->PassTime(elapsed);
    }

    // 18: every region record takes the maze's rewriting first; the answer is the region's
    // inactive flag once its object is built from the record.
    for (SAreaRegion& region : file.m_regions) {
        const int active = SetUpMazeRegion(name, region.m_record);
        uint32_t flags = region.m_record.GetField(CRegionRecord::kFlagsOffset, 4);
        if (active == 0) flags |= CRegionRecord::kFlagInactive;
        if (active == 1) flags &= ~CRegionRecord::kFlagInactive;
        region.m_record.SetField(CRegionRecord::kFlagsOffset, 4, flags);
        const std::vector<CAreaVertex> table = FlattenRuns(region);
        if (CGameTrigger* built = CGameTrigger::Create(this, region.m_record, table)) built->PassTime(elapsed);
    }

    // 19: the tiled objects with their cell runs.
    for (SAreaTiledObject& tiled : file.m_tiledObjects) {
        const std::vector<CAreaVertex> table = FlattenRuns(tiled);
        if (CGameTiledObject* built = CGameTiledObject::Create(this, tiled.m_record, table)) built->PassTime(elapsed);
    }
    // 20, 21: a name is entered only for an object that stays after the time that passed.
    const auto enterName = [this](CGameEntity& object, std::string_view name) {
        if (!name.empty()) m_cObjectNames.SetInt(name, object.m_id);
    };
    const size_t spawnRecords = file.m_header.Section(EAreaSection::kSpawnPoints).m_nOffset;
    for (size_t i = 0; i < file.m_spawnPoints.size(); ++i) {
        const CSpawnPointRecord& record = file.m_spawnPoints[i];
        if (CGameSpawnPoint* built = CGameSpawnPoint::Create(this, record, spawnRecords + i * CSpawnPointRecord::kSize))
            if (built->PassTime(elapsed)) enterName(*built, record.GetText(0, CSpawnPointRecord::kNameSize));
    }
    const size_t ambientRecords = file.m_header.Section(EAreaSection::kAmbientSounds).m_nOffset;
    for (size_t i = 0; i < file.m_ambientSounds.size(); ++i) {
        const CAmbientSoundRecord& record = file.m_ambientSounds[i];
        if (CGameAmbientSound* built = CGameAmbientSound::Create(this, record, ambientRecords + i * CAmbientSoundRecord::kSize))
            if (built->PassTime(elapsed)) enterName(*built, record.GetText(0, CAmbientSoundRecord::kNameSize));
    }
    ServiceSound();
    // 22: mode 3 groups the animations as they are built and links the groups after the last.
    {
        CStaticAnimationGroups luminance, sync;
        for (const CStaticAnimationRecord& record : file.m_staticAnimations) {
            CGameStaticAnimation* built = CGameStaticAnimation::Create(this, record);
            if (built == nullptr) continue;
            if (g_nEngineMode == 3) GroupStaticAnimation(record, built->m_id, luminance, sync);
            built->PassTime(elapsed);
        }
        if (g_nEngineMode == 3) {
            luminance.ShareLuminance();
            sync.SynchroniseFrames();
        }
    }
    // 23: the projectile traps, each with the time that passed over it. A trap that cannot be
    // built is left out; the area loads without it.
    const size_t trapRecords = file.m_header.Section(EAreaSection::kProjectileTraps).m_nOffset;
    for (size_t i = 0; i < file.m_traps.size(); ++i) {
        const SAreaTrap& trap = file.m_traps[i];
        if (CMissileArea* built = CMissileArea::CreateAreaTrapMissile(
                this, trap.m_record, trap.m_effectData, trap.m_record.m_nDataSize, elapsed,
                trapRecords + i * CAreaTrapRecord::kSize))
            built->PassTime(elapsed);
    }
    // 24: the containers with the items their records gathered.
    for (SAreaContainer& container : file.m_containers) {
        const std::vector<CAreaVertex> table = FlattenRuns(container);
        container.m_record.SetRunFirst(CContainerRecord::kItems, 0);
        container.m_record.SetRunCount(CContainerRecord::kItems, uint32_t(container.m_items.size()));
        // An emptied pile removes itself at its next update.
        if (CGameContainer* built = CGameContainer::Create(this, container.m_record, table, container.m_items))
            built->PassTime(elapsed);
    }
    ServiceSound();

    // 25: the area's script runner: the area script at position 6, "ACHIEVEM" first.
    m_iAreaScript = -1;
    if (CScriptRunner* runner = CScriptRunner::CScriptRunnerForArea()) {
        if (file.m_header.m_areaScript.IsSet())
            runner->m_scripts[CGameScriptedObject::kScriptPositions - 1] =
                CCompiledScript::CCompiledScriptFromResource(file.m_header.m_areaScript);
        runner->m_firstScript = CCompiledScript::CCompiledScriptFromResource(CResourceName("ACHIEVEM"));
        m_iAreaScript = runner->m_id;
        runner->AddToArea(this, CPosition{0, 0}, 0, 1);
    }

    // 26: a maze room not yet set up is marked set up.
    RunMazeSteps(name);

    // 27
    m_nSettleTicks = kSettleTicks;
    m_bLoaded = 1;
    m_bFirstEntryHandled = 0;
    m_nCharactersPresent = kNotCounted;

    // 28: the master area's weather follows with its own part.
    // 29: the creatures waiting for this area enter it.
    if (game != nullptr) game->m_transferWaiting.DeliverToArea(*this);

    // 30: the map notes the file holds, in its order.
    m_notes.m_areaName = CResourceName(name);
    for (const CMapNoteRecord& note : file.m_mapNotes) m_notes.AddNoteRecord(note);

    // 31: the light map's cell size in area pixels.
    int lightWidth = 0, lightHeight = 0;
    m_bmLightMap.GetSize(lightWidth, lightHeight);
    const bool sized = lightWidth > 0 && lightHeight > 0;
    m_nLightMapCellWidth = sized ? LightMapCellSize(m_cViewport.m_nTileMapWidth * CVelmora::kTileSize, lightWidth, 16) : 16;
    m_nLightMapCellHeight = sized ? LightMapCellSize(m_cViewport.m_nTileMapHeight * CVelmora::kTileSize, lightHeight, 12) : 12;

    // 32: the same maze steps under the area's own resource name while the maze is active.
    if (game != nullptr && game->m_maze.IsActive()) RunMazeSteps(m_resName.View());
    return true;
}

void CGameArea::LoadActors(CAreaFile& file, int32_t elapsed, uint32_t now) {
    for (const SAreaActor& actor : file.m_actors) {
        const CAreaActorRecord& r = actor.m_record;
        if (r.m_nRemovalTime != CAreaActorRecord::kNever && int64_t(r.m_nRemovalTime) <= int64_t(now)) continue;
        const std::span<const uint8_t> data = ActorCreatureData(actor);
        if (data.empty()) continue;
        const uint32_t removal = r.m_nRemovalTime == CAreaActorRecord::kNever ? CGameSprite::kNeverRemoved
                                                                             : uint32_t(r.m_nRemovalTime);
        CGameSprite* creature =
            CGameSprite::Create(data, int16_t(r.m_nAreaCount), removal, int16_t(r.m_nMoveRestriction),
                                int16_t(r.m_nMoveRestrictionToObject), r.m_dwActiveHours, r.m_nDestX, r.m_nDestY,
                                r.m_nFacing, 1, r.m_creature.View());
        if (creature == nullptr) continue;
        creature->SetResRef(r.m_creature);
        creature->SetStoredFlags(creature->GetStoredFlags() & ~CreatureStored::kFlagTransfer);

        CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
        const bool dead = (creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0;
        uint8_t layer = 1;
        if (animation != nullptr && !(dead && animation->CanLieDown())) layer = uint8_t(animation->GetListType());
        const int32_t id = creature->m_id;
        if (!creature->AddToArea(this, CPosition{r.m_nX, r.m_nY}, 0, layer)) {
            creature->RemoveAndDelete();
            continue;
        }
        creature->ApplyAreaActorRecord(r);
        const uint8_t allegiance = creature->GetObjectSpecifier().m_EA;
        if (m_pGame != nullptr && allegiance <= kMaxAllyAllegiance && allegiance != kAllegianceExcluded)
            m_pGame->AddAlly(id);
        if (!creature->PassTime(elapsed)) continue;
        std::string scriptName(creature->m_scriptName.c_str());
        if (scriptName.size() > kObjectNameSize) scriptName.resize(kObjectNameSize);
        if (!scriptName.empty()) m_cObjectNames.SetInt(scriptName, id);
    }
}

void CGameArea::RunMazeSteps(std::string_view name) {
    if (m_pGame == nullptr || Upper(name).find("AR13") == std::string::npos) return;
    CMazeLayout& maze = m_pGame->m_maze;
    if (maze.IsRoomSkipped(name)) return;
    // The room's walls and creatures are put up by the maze's own set-up before it is marked.
    maze.MarkRoomSetUp(name);
}

int CGameArea::SetUpMazeRegion(std::string_view name, CRegionRecord& region) {
    const std::string upper = Upper(name);
    if (upper.find("AR13") == std::string::npos || m_pGame == nullptr) return -1;
    const CMazeLayout& maze = m_pGame->m_maze;
    if (maze.IsRoomSkipped(name)) return -1;

    const std::string suffix = upper.size() >= 2 ? upper.substr(upper.size() - 2) : upper;
    const bool special = suffix == "WZ" || suffix == "FD" || suffix == "EN" || suffix == "FY";
    // A name whose last two characters give no room number 1-64 names no cell.
    const int room = special ? 0 : CMazeLayout::RoomNumber(name);
    const int32_t column = room > 0 ? (room - 1) % 8 : -1;
    const int32_t row = room > 0 ? (room - 1) / 8 : -1;
    const std::string_view regionName = region.GetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize);
    const uint32_t kind = region.GetField(CRegionRecord::kKindOffset, 2);

    if (kind == CRegionRecord::kKindProximity) {
        static constexpr const char* kTraps[3] = {"trapa", "trapb", "trapc"};
        if (!EqualsNoCase(regionName, kTraps[0]) && !EqualsNoCase(regionName, kTraps[1]) &&
            !EqualsNoCase(regionName, kTraps[2]))
            return 0;
        if (special || room == 0 || maze.HasTrap(column, row) == 0) return 0;
        const int32_t trapKind = maze.GetTrapKind(column, row);
        if (trapKind < 0 || trapKind > 2 || !EqualsNoCase(regionName, kTraps[trapKind])) return 0;
        char script[16];
        std::snprintf(script, sizeof script, "1300trp%d", 1 + RandomBelow(4));
        region.SetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize, script);
        return 1;
    }
    if (kind != CRegionRecord::kKindTravel) return -1;

    auto send = [&region](std::string_view area, std::string_view entrance) {
        region.SetText(CRegionRecord::kDestinationOffset, 8, area);
        region.SetText(CRegionRecord::kEntranceOffset, CRegionRecord::kEntranceSize, entrance);
    };
    auto roomName = [](int32_t c, int32_t r) {
        char text[16];
        std::snprintf(text, sizeof text, "AR13%02d", int(c + 8 * r + 1));
        return std::string(text);
    };
    int32_t ac, ar, bc, br, cc, cr, dc, dr;
    maze.GetSideRoom(ac, ar);
    maze.GetStartRoom(bc, br);
    maze.GetInnerRoom(cc, cr);
    maze.GetExitRoom(dc, dr);
    // The special rooms are absent when both values are -1; a numbered room's check wants both set.
    auto absent = [](int32_t c, int32_t r) { return c == -1 && r == -1; };
    auto placed = [](int32_t c, int32_t r) { return c != -1 && r != -1; };
    const std::string_view exit = regionName;

    if (suffix == "EN") {
        if (exit != "Exit1") return 1;
        send(absent(cc, cr) ? "AR13FY" : roomName(cc, cr - 1), "Entry3");
        return 1;
    }
    if (suffix == "FY") {
        if (exit == "Exit1") {
            if (!maze.IsActive()) return 0;
            send(roomName(dc, dr), "Entry3");
            return 1;
        }
        if (exit == "Exit3") {
            const CVariableRecord* inMaze =
                m_pGame->m_globalVariables != nullptr ? m_pGame->m_globalVariables->Find("EnginInMaze") : nullptr;
            if (inMaze != nullptr && inMaze->m_nValue != 0) return 0;
            send("AR13EN", "Entry1");
            return 1;
        }
        return exit == "Exit4" ? 0 : 1;
    }
    if (suffix == "FD") {
        if (exit != "Exit2") return 1;
        if (absent(ac, ar)) return 0;
        send(roomName(ac + 1, ar), "Entry4");
        return 1;
    }
    if (suffix == "WZ") {
        if (exit != "Exit3") return 1;
        if (absent(bc, br)) return 0;
        send(roomName(bc, br + 2), "Entry1");
        return 1;
    }

    const uint8_t exits = room > 0 ? maze.GetExits(column, row) : 0;
    if (exit == "Exit4" && (exits & 0x08) && placed(ac, ar) && ac == column - 1 && ar == row) {
        send("AR13FD", "Entry2");
        return 1;
    }
    if (exit == "Exit1" && (exits & 0x02) && placed(bc, br) && bc == column && br == row - 2) {
        send("AR13WZ", "Entry3");
        return 1;
    }
    if (exit == "Exit3" && (exits & 0x01) && placed(cc, cr) && cc == column && cr == row + 1) {
        send("AR13EN", "Entry1");
        return 1;
    }
    if (exit == "Exit3" && (exits & 0x01) && room > 0 && row == maze.GetRowCount() - 1) {
        send("AR13FY", "Entry1");
        return 1;
    }
    if ((exit == "Exit1" && !(exits & 0x02)) || (exit == "Exit2" && !(exits & 0x04)) ||
        (exit == "Exit3" && !(exits & 0x01)) || (exit == "Exit4" && !(exits & 0x08)))
        return 0;
    return 1;
}
