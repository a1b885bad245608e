// The area's share of the world update: its per-frame update, clock jumps, and leaving it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/app/warp.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/objects/game_entity.h"
#include "world/area_file/spawn_ini.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "resources/names/variable_hash.h"
#include "script/script_action.h"
#include "messages/message_router.h"
#include "messages/world/message_add_timed_viewer.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/objects/resource.h"
#include "rules/duskmantle.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area_file/area_file.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// Every object of the list, from its last entry to its first, that still resolves.
template <typename TVisit>
void WalkBackward(const CPointerList& list, TVisit visit) {
    // GetPrev moves p on before the visit runs, so p no longer stands on the entry being visited.
    // An id that finds no object is passed over without a call.
    for (CPointerList::Position p = list.GetTailPosition(); p != nullptr;) {
        const int32_t id = LayerId(list.GetPrev(p));
        if (CGameEntity* object = FindObjectById(id)) visit(id, *object);
    }
}

// The same walk from the first entry to the last. Both walks look objects up by id, so an entry
// left behind by a vanished object does no harm.
template <typename TVisit>
void WalkForward(const CPointerList& list, TVisit visit) {
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        const int32_t id = LayerId(list.GetNext(p));
        if (CGameEntity* object = FindObjectById(id)) visit(id, *object);
    }
}

}  // namespace

// The hold counter is zeroed once, before any object runs, not once per layer. Layers go in the
// order 2, 0, 1, and objects owned by another machine get no ticks from here.
void CGameArea::PassTimeForObjects(int32_t ticks) {
    m_nBattleHold = 0;
    for (int layer : {2, 0, 1})
        WalkBackward(m_lLayer[layer], [&](int32_t, CGameEntity& object) {
            if (object.IsOwnedLocally()) object.PassTime(ticks);
        });
}

// An area without spawn data answers 0 here, as it does for the enter events.
int CGameArea::RunSpawnExitEvent() { return m_pSpawnIni != nullptr ? m_pSpawnIni->RunExitEvent() : 0; }

int CGameArea::RunSpawnEnterEvents() { return m_pSpawnIni != nullptr ? m_pSpawnIni->RunEnterEvent() : 0; }

// Finds an entrance by name, ignoring case and anything past the 32nd character. The first match
// in list order wins, so a later duplicate is never reached. When nothing matches, point and
// facing keep the caller's values.
bool CGameArea::GetEntryPoint(const CTextString& name, CPosition& point, int16_t& facing) const {
    constexpr size_t kNameLength = 32;
    const std::string_view wanted = std::string_view(name.c_str()).substr(0, kNameLength);
    for (CPointerList::Position p = m_lEntrances.GetHeadPosition(); p != nullptr;) {
        const auto* entrance = static_cast<const CAreaEntrance*>(m_lEntrances.GetNext(p));
        const std::string_view have = std::string_view(entrance->m_sName.c_str()).substr(0, kNameLength);
        // Equal lengths are required first, so "Exit" does not match "Exit10", and the loop below
        // can index both names with one counter.
        if (have.size() != wanted.size()) continue;
        // The casts to unsigned char matter: std::toupper is undefined for negative values, which
        // plain char can give for letters outside ASCII.
        bool same = true;
        for (size_t i = 0; i < have.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(have[i])) == std::toupper(static_cast<unsigned char>(wanted[i]));
        if (!same) continue;
        point = entrance->m_point;
        facing = entrance->m_nFacing;
        return true;
    }
    return false;
}

// Despite the section's name, the values go into the game's global variables. Only variables that
// already exist are changed; an unknown key is skipped, not created. Text that does not start with
// a number is stored as 0.
void CGameArea::ApplySpawnIniLocals() {
    CIniSection* locals = m_spawnIni.FindSection("locals");
    if (locals == nullptr || m_pGame == nullptr || m_pGame->m_globalVariables == nullptr) return;
    for (const CIniPair& pair : locals->GetPairs())
        if (CVariableRecord* variable = m_pGame->m_globalVariables->Find(pair.m_key.c_str()))
            variable->m_nInteger = int32_t(std::strtol(pair.m_value.c_str(), nullptr, 10));
}

// Returns how many doors were visited, whatever state each was in before. Only layers 1 and 0 are
// searched.
int CGameArea::LockDoorsForUnload() {
    int visited = 0;
    for (int layer : {1, 0})
        WalkForward(m_lLayer[layer], [&](int32_t, CGameEntity& object) {
            if (object.GetObjectType() != ObjectKind::kDoor) return;
            static_cast<CGameDoor&>(object).CloseAndLock(false);
            ++visited;
        });
    return visited;
}

// ---- timed viewers ----

void CGameArea::AddTimedViewer(CGameSprite& creature, int32_t x, int32_t y, int32_t duration) {
    // Only the machine that owns the creature announces the viewer, and only in an active session.
    // A machine that runs this for a creature it does not own adds the record without sending
    // anything.
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network != nullptr && network->IsSessionActive() && creature.IsOwnedLocally())
        SendToRouter(new CMessageAddTimedViewer(x, y, duration, creature.m_id, creature.m_id));
    // The radius and viewer id are not set here, so they keep what the record's constructor gave
    // them. Expiry is an absolute game time: a duration of 450 added at time 1000 ends at 1450.
    auto* record = new CTimedViewerRecord();
    record->m_pt = CPosition{x, y};
    record->m_nExpiry = (m_pGame != nullptr ? m_pGame->m_worldTimer.m_gameTime : 0) + uint32_t(duration);
    record->m_pSightTable = creature.GetSightTerrainTable();
    record->m_nCreatureId = creature.m_id;
    // From here the list owns the record, which is deleted by RemoveTimedViewer or
    // FreeTimedViewers. The sight table pointer is not freed with it, and must stay valid while
    // the record lives because later updates use it again.
    m_lTimedViewers.AddTail(record);
    // The visibility map takes the radius value's low byte and holds it to its largest circle.
    m_cSightMap.AddViewer(record->m_pt, record->m_nViewerId, record->m_pSightTable, record->m_nRadius & 0xFF);
    RevealAroundTimedViewer(*record);
}

namespace {

// The shared viewer slot goes with the last record only: the other records still see through it.
void RemoveTimedViewer(CPointerList& list, CPointerList::Position at, CSightMap& sight) {
    auto* record = static_cast<CTimedViewerRecord*>(list.GetAt(at));
    // The count is read while the record is still in the list, so 1 means this is the last one.
    // Point, id and masked radius must be the same as those given to AddViewer, or a different
    // circle would be cleared.
    sight.RemoveViewer(record->m_pt, record->m_nViewerId, record->m_nRadius & 0xFF, list.GetCount() == 1);
    list.RemoveAt(at);
    delete record;
}

}  // namespace

// Drops expired viewers and refreshes the rest. Take a live record A followed by an expired B: A
// is revealed, B is removed, the walk restarts, and A is marked again in the sight map and
// revealed a second time. Returns true when at least one record went.
bool CGameArea::UpdateTimedViewers() {
    const uint32_t now = m_pGame != nullptr ? m_pGame->m_worldTimer.m_gameTime : 0;
    bool removed = false;
    for (CPointerList::Position p = m_lTimedViewers.GetHeadPosition(); p != nullptr;) {
        const CPointerList::Position at = p;
        auto* record = static_cast<CTimedViewerRecord*>(m_lTimedViewers.GetNext(p));
        // A record whose expiry equals the current time is already over.
        if (record->m_nExpiry <= now) {
            RemoveTimedViewer(m_lTimedViewers, at, m_cSightMap);
            removed = true;
            // Starting again from the head reaches the survivors that stood before the removed
            // record. They were passed while removed was still false, so they have not been marked
            // again yet.
            p = m_lTimedViewers.GetHeadPosition();
            continue;
        }
        // Clearing an expired record's circle cleared the shared bit of this one too.
        if (removed)
            m_cSightMap.MoveViewer(record->m_pt, record->m_pt, record->m_nViewerId, record->m_pSightTable,
                                   record->m_nRadius & 0xFF, true);
        RevealAroundTimedViewer(*record);
    }
    return removed;
}

// Sets the kind timer to 32 on each creature within the record's radius. It runs when the viewer
// is added and on every update while it lives, so the timer is topped up for those who stay in
// range. Other kinds of object are filtered out by the type test.
void CGameArea::RevealAroundTimedViewer(const CTimedViewerRecord& record) {
    const CObjectSpecifier any;
    std::vector<int32_t> ids;
    GetObjectsInRange(record.m_pt, any, record.m_nRadius, record.m_pSightTable, ids, true, false);
    GetBackObjectsInRange(record.m_pt, any, record.m_nRadius, record.m_pSightTable, ids, true, false, true);
    for (int32_t id : ids)
        if (CGameEntity* object = FindObjectById(id); object != nullptr && object->GetObjectType() == ObjectKind::kCreature)
            object->m_nKindTimer = 32;
}

// One creature may have several records, so the search restarts after each removal and ends only
// when a full pass finds none left. Returns whether any was removed.
bool CGameArea::RemoveTimedViewersOf(const CGameEntity& creature) {
    bool removed = false;
    for (CPointerList::Position p = m_lTimedViewers.GetHeadPosition(); p != nullptr;) {
        const CPointerList::Position at = p;
        const auto* record = static_cast<const CTimedViewerRecord*>(m_lTimedViewers.GetNext(p));
        if (record->m_nCreatureId != creature.m_id) continue;
        RemoveTimedViewer(m_lTimedViewers, at, m_cSightMap);
        removed = true;
        p = m_lTimedViewers.GetHeadPosition();
    }
    return removed;
}

// Frees the records only. Unlike RemoveTimedViewer, it does not take their circles out of the
// sight map.
void CGameArea::FreeTimedViewers() {
    while (!m_lTimedViewers.IsEmpty()) delete static_cast<CTimedViewerRecord*>(m_lTimedViewers.RemoveHead());
}

// Reads the script in slot 0 of each trigger again, under its present resource name, and puts the
// new copy in place of the old. Triggers with no script there are left alone. With announce the
// change goes through SetScript, otherwise through InstallScript.
void CGameArea::RebuildRegionScripts(bool announce) {
    for (int layer : {2, 1, 3, 0})
        WalkBackward(m_lLayer[layer], [&](int32_t, CGameEntity& object) {
            if (object.GetObjectType() != ObjectKind::kTrigger) return;
            auto& region = static_cast<CGameScriptedObject&>(object);
            const CCompiledScript* old = region.GetScriptAtPosition(CGameScriptedObject::ScriptPositionOfSlot(0));
            if (old == nullptr) return;
            auto fresh = std::make_unique<CCompiledScript>();
            // The name is copied while the old script is still installed; old must not be used
            // once the replacement below has been made.
            fresh->m_resourceName = old->m_resourceName;
            fresh->Read(fresh->m_resourceName, false);
            if (announce)
                region.SetScript(0, fresh.release());
            else
                region.InstallScript(0, std::move(fresh));
        });
}

void CGameArea::ReloadRegionScripts() { RebuildRegionScripts(true); }

void CGameArea::RefreshRegionScripts() { RebuildRegionScripts(false); }

// ---- saving ----

bool CGameArea::CheckSaveRestrictions(int32_t& refusalText) {
    // Flags 0x100 and 0x080 mean something different together than apart. Together they allow
    // saving unless a living creature outside the party is present, and 0x20 is then not
    // consulted. Alone, 0x100 refuses with text 1856 and 0x080 with 1857, whoever is there.
    // refusalText is written only on refusal.
    constexpr uint32_t kNoEnemies = 0x100;
    constexpr uint32_t kPartyOnly = 0x080;
    constexpr uint32_t kNoSavingHere = 0x20;
    const bool noEnemies = (m_nAreaFlags & kNoEnemies) != 0, partyOnly = (m_nAreaFlags & kPartyOnly) != 0;
    if (noEnemies && partyOnly) {
        bool stranger = false;
        for (int layer : {0, 1, 2})
            WalkForward(m_lLayer[layer], [&](int32_t, CGameEntity& object) {
                // The walk cannot be stopped early, so once a stranger is found the remaining
                // visits return at once.
                if (stranger || object.GetObjectType() != ObjectKind::kCreature) return;
                const auto& creature = static_cast<const CGameSprite&>(object);
                if (!CDuskmantle::MatchesLivingPartyMember(m_pGame, creature.m_objectSpecifier) && !creature.IsDead())
                    stranger = true;
            });
        if (stranger) {
            refusalText = 0xF00000 + 1855;
            return false;
        }
        return true;
    }
    if (noEnemies) {
        refusalText = 0xF00000 + 1856;
        return false;
    }
    if (partyOnly || (m_nAreaFlags & kNoSavingHere) != 0) {
        refusalText = 0xF00000 + 1857;
        return false;
    }
    return true;
}

// ---- the debug dump, the map screen and input ----

std::vector<std::string> CGameArea::GetDebugDumpLines() const {
    const uint16_t type = GetAreaTypeFlags();
    auto truth = [](bool on) { return on ? "TRUE" : "FALSE"; };
    // Callers pass offsets as counted from the start of the file, but m_header begins 8 bytes in:
    // 0x4A reads bytes 0x42 and 0x43, low byte first.
    auto field = [&](size_t fileOffset) {
        const size_t at = fileOffset - 8;
        return int(uint16_t(m_header[at] | (m_header[at + 1] << 8)));
    };
    // A line longer than 159 characters is cut off by snprintf and does not overrun the buffer.
    auto format = [](const char* pattern, auto... values) {
        char line[160];
        std::snprintf(line, sizeof line, pattern, values...);
        return std::string(line);
    };
    std::vector<std::string> lines{"DEBUG DUMP: CGameArea"};
    // The length is passed explicitly, so the name's view need not end in a zero byte.
    lines.push_back(format("Name: %.*s", int(m_resName.View().size()), m_resName.View().data()));
    const bool mode3 = g_nEngineMode == 3;
    if (!mode3) lines.push_back(format("Outdoor: %s", truth(type & 0x1)));
    // Mode 3 keeps its day and night bit at 0x400 instead of 0x2. The other type bits are not
    // printed in that mode.
    lines.push_back(format("Day/Night: %s", truth(type & (mode3 ? 0x400 : 0x2))));
    if (!mode3) {
        lines.push_back(format("Extended Night: %s", truth(type & 0x40)));
        lines.push_back(format("Weather: %s", truth(type & 0x4)));
        // The first set bit decides: a type with both 0x8 and 0x10 is printed as CITY.
        const char* kind = (type & 0x8) ? "CITY" : (type & 0x10) ? "FOREST" : (type & 0x20) ? "DUNGEON" : "NORMAL";
        lines.push_back(format("Area Type: %s", kind));
    }
    lines.push_back(format("Rain Probability: %d%%", field(0x4A)));
    lines.push_back(format("Snow Probability: %d%%", field(0x4C)));
    lines.push_back(format("Fog Probability: %d%%", field(0x4E)));
    lines.push_back(format("Lightning Probability: %d%%", field(0x50)));
    for (CPointerList::Position p = m_lEntrances.GetHeadPosition(); p != nullptr;) {
        const auto* entrance = static_cast<const CAreaEntrance*>(m_lEntrances.GetNext(p));
        // Caps the printed name at 32 characters, the same length GetEntryPoint compares.
        const int length = std::min(entrance->m_sName.GetLength(), 32);
        lines.push_back(format("    Entry Point: x=%d, y=%d, Scriptname=%.*s", entrance->m_point.x, entrance->m_point.y,
                               length, entrance->m_sName.c_str()));
    }
    return lines;
}

// The target names no output of its own: the lines go to the world screen's text output.
void CGameArea::DebugDump(const CTextString&, uint8_t print) {
    if (!print || g_pVastelHollin == nullptr) return;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    if (world == nullptr) return;
    for (const std::string& line : GetDebugDumpLines()) world->DisplayConsoleText(CTextString(), CTextString(line.c_str()));
}

// A caster other than -1 means the map is already armed for a pick. The pick is then given this
// object and these values, and the map opens from whatever screen is active. Otherwise a and b are
// ignored, and the map opens only from the world screen.
void CGameArea::ShowAreaMap(const CGameEntity& object, int32_t a, int32_t b) {
    if (g_pVastelHollin == nullptr) return;
    CScreenMap* map = g_pVastelHollin->GetEngineMap();
    if (map == nullptr) return;
    map->SetArea(object.m_pArea);
    if (map->m_nPickCaster != -1) {
        map->m_nPickCaster = object.m_id;
        map->m_nPickDuration = a;
        map->m_bPickIgnoreVisibility = uint8_t(b);
        g_pVastelHollin->SelectEngine(map);
    } else if (g_pVastelHollin->GetActiveEngine() == g_pVastelHollin->GetEngineWorld()) {
        g_pVastelHollin->SelectEngine(map);
    }
}

// Arms the pick that ShowAreaMap tests for. The caster and its values are stored even if the map
// has no picture; in that case only the switch of screen is left out.
void CGameArea::OpenAreaMapForReveal(CGameSprite& creature, int32_t duration, bool ignoreVisibility) {
    CScreenMap* map = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineMap() : nullptr;
    if (map == nullptr || creature.m_pArea == nullptr) return;
    map->SetArea(creature.m_pArea);
    map->m_nPickCaster = creature.m_id;
    map->m_nPickDuration = duration;
    map->m_bPickIgnoreVisibility = ignoreVisibility ? 1 : 0;
    if (map->m_bHasPicture) g_pVastelHollin->SelectEngine(map);
}

// Drops hover, formation drag and selection rectangle together, so no half-finished mouse action
// carries on. The area's own fields are reset even when there is no game or cursor.
void CGameArea::CancelInput() {
    m_nHoverTicks = 0;
    m_iHoverObject = -1;
    if (m_pGame != nullptr) {
        m_pGame->m_nTempCursor = 0;
        m_pGame->m_selectedGroup.ClearDestinationMarkers();
    }
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(4);
    m_bFormationDrag = 0;
    m_rSelection = CRectangle{-1, -1, -1, -1};
}

bool CGameArea::GetTileMapNameOfArea(CResourceName& out, const CResourceName& areaName) {
    // Cleared first, so a false return leaves an empty name and not the caller's old one.
    out = CResourceName();
    CAreaFileRef file;
    file.SetName(areaName);
    const uint8_t* data = file.DemandData();
    // This name serves only the log line and the header reader. It is built from the area name
    // when no resource was found.
    const std::string fileName = file.GetResource() != nullptr ? file.GetResource()->GetFileName()
                                                                : std::string(areaName.View()) + ".ARE";
    if (data == nullptr) {
        EngineLog("%s: no area resource at byte offset 0", fileName.c_str());
        return false;
    }
    CAreaFileHeader header;
    const bool read = ReadAreaFileHeader(std::span(data, size_t(file.DemandSize())), fileName, header);
    // The raw data is needed only until the header has been parsed. Release comes before the
    // result is tested, so a failed read gives the resource back too.
    file.Release();
    if (!read) return false;
    out = header.GetTileMapName();
    return true;
}

// ---- the fallen party's leader ----

namespace {

// An area name of the "orrin" sections: a bare area number ("0042") gets its "AR"; a name of
// letters is taken as it stands, so areas not named by number can be named too.
CTextString OrrinAreaName(const CTextString& name) {
    // The empty test must come before name[0] is looked at. An empty name stays empty, which
    // RespawnLeader takes as having no destination.
    if (name.IsEmpty() || name[0] < '0' || name[0] > '9') return name;
    return CTextString::ConcatTextString("AR", name);
}

// "[x,y]" (or "[x.y]"): the numbers after "[" and after the separator; false when either is
// missing.
bool ReadOrrinPoint(const CTextString& text, CPosition& out) {
    // For "[120,340]" the first number stops at the comma, one character is skipped, and the
    // second is read up to the bracket. Any single character works as separator, and the closing
    // bracket is not checked. On failure out is left untouched.
    const char* s = text.c_str();
    const char* open = std::strchr(s, '[');
    if (open == nullptr) return false;
    char* end = nullptr;
    const long x = std::strtol(open + 1, &end, 10);
    // Text that ends right after the first number must be refused here, because end + 1 would
    // point past its terminator.
    if (end == open + 1 || *end == 0) return false;
    const char* second = end + 1;
    const long y = std::strtol(second, &end, 10);
    if (end == second) return false;
    out = CPosition{int32_t(x), int32_t(y)};
    return true;
}

// The fallback covers a missing key or section only. A key that is present with nothing after it
// returns empty text, a difference the "state" key below depends on.
CTextString IniText(CIniSection* section, const char* key, const char* fallback) {
    CIniPair* pair = section != nullptr ? section->FindKey(key) : nullptr;
    return pair != nullptr ? pair->m_value : CTextString(fallback);
}

}  // namespace

// Returns 1 when the journey has been ordered, and 0 without a game or a usable destination. In
// the second case the healing, new look and variable changes have already been made and stay.
int CGameArea::RespawnLeader(CGameSprite& creature) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return 0;
    // 1: back to full health at once.
    creature.ClearAllActions();
    // Stored hit points drop to zero before the effect, which carries the creature's maximum, is
    // applied. The effect object is freed at the end of this block.
    creature.SetStoredHitPoints(0);
    {
        CEffectBlock heal;
        InitEffectRecord(heal, 17);
        heal.m_nParam1 = creature.GetActiveStats().m_nMaxHitPoints;
        heal.m_nParam2 = 0x10001;
        std::unique_ptr<CActiveEffect> effect(CActiveEffect::Create(heal, creature.m_pos, creature.m_id, creature.m_pos, -1));
        if (effect != nullptr) effect->ApplyEffect(&creature);
    }
    game->SetInterfaceFlags(-1);
    // 2: the leader is the selection, and rises in the look of the fallen-leader animation.
    const int slot = game->GetPortraitSlotOfId(creature.m_id);
    // A creature without a portrait slot leaves the selection as it was.
    if (slot != -1) game->SelectPortraitCharacter(slot);
    creature.SetStoredAnimationId(kRespawnAnimation);
    creature.CancelPathSearch();
    creature.UnequipAllItems(true);
    // Evaluated once before and once after the swap, since the new animation may answer
    // differently from the old.
    const auto holdsFootprint = [&creature]() {
        return creature.m_pArea != nullptr && creature.m_animation.m_pAnimation != nullptr &&
               creature.m_animation.m_pAnimation->GetListType() != 2;
    };
    // The old footprint has to be cleared while the old animation and size are still in force; the
    // new one is set after the swap. Otherwise marks could be left in the search map.
    if (holdsFootprint()) creature.ClearSearchMapFootprint(creature.m_footprintSize);
    // An installation without that animation keeps the look it has rather than none.
    std::unique_ptr<CCreatureAnimation> probe(
        CCreatureAnimation::Create(kRespawnAnimation, creature.m_colors, creature.m_nFacing, nullptr, 0));
    // The probe only shows that the animation can be created, and is then thrown away.
    if (probe != nullptr) creature.ReplaceAnimation(kRespawnAnimation);
    probe.reset();
    if (holdsFootprint()) creature.SetSearchMapFootprint(creature.m_footprintSize);
    creature.UpdateEquippedAppearance(true);
    creature.JumpToPosition(creature.m_pos);

    // 3
    if (CIniSection* vars = m_spawnIni.FindSection("orrinvar"))
        for (const CIniPair& pair : vars->GetPairs())
            if (game->m_globalVariables != nullptr)
                game->m_globalVariables->SetInt(pair.m_key.c_str(), int32_t(std::strtol(pair.m_value.c_str(), nullptr, 10)));

    // An empty area means that no destination is known yet. The ini section is tried first, the
    // global variables only if area is still empty after it.
    CTextString area, partyArea;
    CPosition point{-1, -1}, partyPoint{-1, -1};
    int32_t sequence = 36;
    if (CIniSection* orrin = m_spawnIni.FindSection("orrin")) {
        // 4: the defaults are the sample's start room.
        area = OrrinAreaName(IniText(orrin, "destare", kRespawnArea));
        // An unreadable point becomes -1,-1, which the check at the end of this block rejects. A
        // point of 0,0 is accepted here.
        if (!ReadOrrinPoint(IniText(orrin, "point", kRespawnPoint), point)) point = CPosition{-1, -1};
        const CTextString state = IniText(orrin, "state", "36");
        // With no "state" key the sequence is 36, with "state=" left blank it is 35, and
        // "state=40" gives 40.
        sequence = state.IsEmpty() ? 35 : int32_t(std::strtol(state.c_str(), nullptr, 10));
        const CTextString pa = IniText(orrin, "partyarea", "");
        // Without entries of its own the party follows the leader: same area, same point.
        partyArea = pa.IsEmpty() ? area : OrrinAreaName(pa);
        if (!ReadOrrinPoint(IniText(orrin, "partypoint", ""), partyPoint)) partyPoint = point;
        // Emptying area sends an incomplete entry on to the global variables. Party area, party
        // point and sequence may already be filled, but that step overwrites all three if it
        // succeeds.
        if (area.IsEmpty() || point.x < 0 || point.y < 0) area.Empty();
    }
    if (area.IsEmpty() && game->m_globalVariables != nullptr) {
        // 5
        CVariableHash& vars = *game->m_globalVariables;
        // Unset variables read as 0 and so fail the test below. Here, unlike in the ini section,
        // coordinates must be above zero. An area number of 42 becomes "AR0042".
        const int32_t number = vars.GetInt("Orrin_death_area", 0);
        const int32_t state = vars.GetInt("Orrin_death_state", 0);
        const int32_t x = vars.GetInt("Orrin_death_x", 0), y = vars.GetInt("Orrin_death_y", 0);
        if (number > 0 && state >= 1 && state <= 43 && x > 0 && y > 0) {
            char name[16];
            std::snprintf(name, sizeof name, "AR%4.4d", int(number));
            area = name;
            point = CPosition{x, y};
            sequence = state;
            // Both party coordinates must be at least 1, or the creature's present position is
            // used instead. With no party area number either, the party is sent to that spot in
            // this same area.
            const int32_t px = vars.GetInt("Orrin_death_party_x", 0), py = vars.GetInt("Orrin_death_party_y", 0);
            partyPoint = px >= 1 && py >= 1 ? CPosition{px, py} : creature.m_pos;
            const int32_t partyNumber = vars.GetInt("Orrin_death_party_area", 0);
            if (partyNumber > 0) {
                std::snprintf(name, sizeof name, "AR%4.4d", int(partyNumber));
                partyArea = name;
            } else {
                partyArea = m_resName.GetText();
            }
        }
    }
    // 6
    if (area.IsEmpty()) return 0;

    constexpr int16_t kTravelAction = 110, kMoveAction = 49, kStandAction = 203;
    // The leader's journey uses its own area and point, while the party's order below may name a
    // different place.
    creature.InsertAction(CScriptAction(kTravelAction, area, point.x, point.y, 0));
    game->OrderPartyToMoveTo(CScriptAction(kTravelAction, partyArea, partyPoint.x, partyPoint.y, 0), false, nullptr);
    // Sequence 36 is paired with direction 2, every other sequence with direction 0.
    creature.TurnToward(sequence == 36 ? 2 : 0);
    creature.SetSequence(int16_t(sequence));
    creature.InsertAction(CScriptAction(kMoveAction, point, 0, 0));
    creature.InsertAction(CScriptAction(kStandAction));
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        world->SetHighlightEnabled(false);
    return 1;
}
