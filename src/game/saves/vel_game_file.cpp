// The game object to and from its game file: WriteGam builds the whole image, ReadGam restores an
// emptied game from a checked image.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/saves/game_file_layout.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "media/sound/sound_mixer.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

namespace {

// Ticks in one game second. The file stores whole seconds, so a save drops the rest: 100 ticks are
// written as 6 and come back as 90.
constexpr int32_t kSecondsToTicks = 15;
constexpr uint8_t kFamiliarAllegiance = 3;
constexpr int kWriteProgress = 2500000;
constexpr int kWriteProgressEdge = 312500;
// Shared among the characters by integer division: 7 of them add 312500 each, and a remainder is
// not counted.
constexpr int kWriteProgressCharacters = 2187500;
constexpr int kReadProgressEmpty = 1250000;
constexpr int kReadProgressEdge = 156250;
constexpr int kReadProgressCharacters = 4375000;
// The stored statistics' own experience.
constexpr uint8_t kFamiliarAlignmentCodes[gamefile::kAlignments] = {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
// Written as the area of a party member who stands in none.
constexpr const char* kNoArea = "NO_AREA";
// The stored zoom's range, in percent: the view's own smallest, and ten times the screen.
constexpr int32_t kMinStoredZoom = 50;
constexpr int32_t kMaxStoredZoom = 1000;

// A zero record: what an id that no longer resolves leaves.
gamefile::SCharacter ZeroCharacter() {
    gamefile::SCharacter c;
    // Set by hand on top of the record's own defaults. WriteGam stores this record for a listed id
    // that finds no creature, so the table keeps one record per list entry.
    c.m_record.m_wPortraitSlot = 0;
    c.m_record.m_statistics.m_nStrongestFoe = 0;
    return c;
}

// Only ever lowers the experience: with a cap of 100, 150 becomes 100 and 80 stays 80.
void CapExperience(CGameSprite& creature, uint32_t cap) {
    if (creature.m_storedStats.m_nXP > cap) creature.m_storedStats.m_nXP = cap;
}

// A host answers one waiting resource request of another player per character read, so that a
// client fetching the game's files is not kept waiting for the whole read.
void AnswerResourceRequest(CVastelHollin* app) {
    // Single games, clients and a missing application leave here, so ReadGam can call this for
    // every record without asking first.
    if (app == nullptr || !app->GetNetwork().IsSessionActive() || !app->GetNetwork().IsHost()) return;
    std::vector<uint8_t> packet;
    int slot = -1;
    if (app->GetMultiplayerMessages().TakePendingPacket('R', 'D', packet, slot))
        app->GetMultiplayerMessages().OnResourceRequest(slot, packet);
}

void KeepMusicPlaying(const CGameOptions& options) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetSoundMixer() != nullptr)
        g_pVastelHollin->GetSoundMixer()->SetMusicVolume(options.m_soundMusicVolume);
}

}  // namespace

// The amount goes into the local count before the network checks, so a broadcast held back by the
// time limit loses none of it.
void CVelGame::AddLoadProgress(int amount) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    app->m_waitState.m_nProgressDone += amount;
    // The other players see the count at most once a second.
    const CMultiplayerNetwork& network = app->GetNetwork();
    if (!network.IsSessionActive()) return;
    CMultiplayerMessages& messages = app->GetMultiplayerMessages();
    const uint32_t now = messages.GetWaitTime();
    // The flag lets the first broadcast through whatever the clock says. The unsigned difference
    // also holds when the clock wraps: last 4294967000 and now 200 give 496, which is still too
    // early.
    if (m_bProgressBroadcast && now - m_nLastProgressBroadcast < 1000) return;
    m_bProgressBroadcast = 1;
    m_nLastProgressBroadcast = now;
    messages.SendProgressRecord();
}

// The expansion wins over the map additions. The values 1 and 2 are never returned here, though
// ReadGam still treats a file that holds them. ReadGam turns 4 and 5 back into the flags tested
// here.
uint32_t CVelGame::GetCampaignState() const {
    if (g_nEngineMode == 0) return 0;
    if (m_bExpansionCampaign) return 5;
    return m_bWorldMapAdditions ? 4 : 3;
}

// ---- writing ----

void CVelGame::WriteGam(std::vector<uint8_t>& image, bool showProgress) {
    // Everything is gathered in this layout first; the caller's image stays untouched until
    // g.Write() replaces it near the end.
    gamefile::CGameFileLayout g;
    gamefile::SHeader& h = g.m_header;
    // Must match what the two loops below write. Party places count only when their id finds a
    // creature, because empty places are skipped; every entry of the global list counts, because
    // an id that finds nothing still gets a zero record.
    const int characters = [this] {
        int n = m_lstGlobalCreatures.GetCount();
        for (int32_t id : m_aPartyIds) n += FindCreatureById(id) != nullptr;
        return n;
    }();
    const int step = characters > 0 ? kWriteProgressCharacters / characters : 0;

    const CGameArea* visible = GetVisibleArea();
    // Party records follow the order of m_aPartyIds and are packed, so a record's index can be
    // lower than its place. The portrait order is a separate one and is stored in each record.
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        CGameSprite* creature = FindCreatureById(m_aPartyIds[slot]);
        if (creature == nullptr) continue;
        gamefile::SCharacter c;
        creature->FillSavedCharacterRecord(c.m_record, 0, c.m_creatureData);
        const int portrait = GetPortraitSlotOfId(creature->m_id);
        c.m_record.m_wPortraitSlot = portrait >= 0 ? uint16_t(portrait) : gamefile::kNoPortraitSlot;
        if (creature->m_pArea == nullptr) c.m_record.m_area = CResourceName(kNoArea);
        // The size before the push is the index this record will have: with places 0 and 2 filled,
        // the member in place 2 gets 1. When several members stand in the visible area, the last
        // one is kept. ReadGam compares the number with its own record index.
        if (visible != nullptr && creature->m_pArea == visible) h.m_nVisibleMemberSlot = uint16_t(g.m_party.size());
        g.m_party.push_back(std::move(c));
        KeepMusicPlaying(m_options);
        if (showProgress) AddLoadProgress(step);
    }
    for (CPointerList::Position p = m_lstGlobalCreatures.GetHeadPosition(); p != nullptr;) {
        CGameSprite* creature = FindCreatureById(EntryToId(m_lstGlobalCreatures.GetNext(p)));
        gamefile::SCharacter c = ZeroCharacter();
        if (creature != nullptr) {
            creature->FillSavedCharacterRecord(c.m_record, 0, c.m_creatureData);
            // Marks the record as having no portrait, whatever FillSavedCharacterRecord put there.
            c.m_record.m_wPortraitSlot = gamefile::kNoPortraitSlot;
        }
        g.m_nonParty.push_back(std::move(c));
        KeepMusicPlaying(m_options);
        if (showProgress) AddLoadProgress(step);
    }
    // With no characters there are no steps to add, so the whole amount is added at once and the
    // closing edge at the end is left out.
    if (showProgress) AddLoadProgress(characters > 0 ? kWriteProgressEdge : kWriteProgress);

    std::unique_ptr<CVariableRecord[]> variables;
    int16_t variableCount = 0;
    m_globalVariables->ExportRecords(variables, variableCount);
    g.m_variables.assign(variables.get(), variables.get() + variableCount);
    m_questLog.WriteEntries(g.m_journal);

    // Four characters without a terminator; readers must give the length. Otherwise the header's
    // own default version stays. CheckSavedGame accepts "V2.0" and "V2.1" only.
    if (m_bExpansionActive) std::memcpy(h.m_version, "V2.1", 4);
    h.m_nGameSeconds = m_worldTimer.m_gameTime / uint32_t(kSecondsToTicks);
    h.m_nRealTime = uint32_t(m_nRealTime);
    h.m_nZoom = uint32_t(m_nZoomValue);
    h.m_worldMapArea = m_currentAreaResRef;
    h.m_nWorldMapEntry = m_nCurrentAreaValue;
    CVastelHollin* app = g_pVastelHollin;
    if (const CScreenWorldMap* worldMap = app != nullptr ? app->GetEngineWorldMap() : nullptr) {
        h.m_forcedDestination = worldMap->m_forcedDestination;
        h.SetForcedEntrance(worldMap->m_sForcedEntrance.c_str());
    }
    h.m_worldMapName = m_worldMap.m_resName;
    // The campaign name is a free string and is cut to a resource name's length; substr takes a
    // shorter name as it is.
    h.m_campaign = CResourceName(std::string_view(m_sCampaign.c_str()).substr(0, CResourceName::kLength));
    // Mode 3 stores the formation itself, the other modes a button number that ReadGam looks up
    // again. With buttons {2, 5, 7, 5, 1} and formation 5, the downward loop first sets 3 and then
    // 1, so 1 is stored.
    if (g_nEngineMode == 3) {
        h.m_nFormation = uint16_t(m_nFormation);
    } else {
        // The lowest button with the current formation; 0 when none has it.
        for (int i = 4; i >= 0; --i)
            if (m_aQuickFormations[i] == m_nFormation) h.m_nFormation = uint16_t(i);
    }
    for (int i = 0; i < 5; ++i) h.m_aQuickFormations[i] = uint16_t(m_aQuickFormations[i]);
    h.m_nPartyGold = m_nPartyGold;
    const CScreenWorld* world = app != nullptr ? app->GetEngineWorld() : nullptr;
    if (world != nullptr) h.m_nWeatherBits = world->m_weather.GetPackedState();
    // Each bit marks a departure from the usual state, so 0 means party AI on and the interface,
    // both sidebars and the map notes shown.
    uint32_t flags = 0;
    if (!m_bPartyAI) flags |= gamefile::kInterfaceAiOff;
    if (UIIsInterfaceHidden()) flags |= gamefile::kInterfaceHidden;
    // The default of 1 makes a sidebar the script table says nothing about count as shown.
    if (UIGetScriptTableInt("sidebarVisible", "LEFT", 1) == 0) flags |= gamefile::kInterfaceLeftSidebarHidden;
    if (UIGetScriptTableInt("sidebarVisible", "RIGHT", 1) == 0) flags |= gamefile::kInterfaceRightSidebarHidden;
    if (!m_bMapNotesFlag) flags |= gamefile::kInterfaceMapNotesHidden;
    h.m_nInterfaceFlags = flags;
    h.m_nCampaignState = GetCampaignState();
    h.m_nReputation = int32_t(m_nReputation);
    h.m_nFamiliarOwner = m_nFamiliarOwner;
    // Left empty when no area is visible; ReadGam then loads no area from this field.
    if (visible != nullptr) h.m_visibleArea = visible->m_resName;

    for (int a = 0; a < gamefile::kAlignments; ++a) {
        g.m_familiars.m_aDefaults[a] = m_aDefaultFamiliars[a];
        for (int level = 0; level < kFamiliarGroups; ++level) {
            // The lists are flattened to one array, alignment first: alignment 2, level 3 lands at
            // 2 * kFamiliarGroups + 3. ReadGam must use the same formula.
            const CPointerList& list = m_aFamiliarLists[a][level];
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
                g.m_aFamiliarExtras[a * kFamiliarGroups + level].push_back(static_cast<CFamiliarName*>(list.GetNext(p))->m_name);
        }
    }
    for (const auto& [from, to] : {std::pair{&m_lstPartyLocations, &g.m_storedLocations},
                                   std::pair{&m_lstPartyLocations2, &g.m_pocketLocations}})
        for (CPointerList::Position p = from->GetHeadPosition(); p != nullptr;) {
            const auto* location = static_cast<const CStoredLocation*>(from->GetNext(p));
            to->push_back({location->m_area, location->m_nX, location->m_nY});
        }
    image = g.Write();
    if (showProgress && characters > 0) AddLoadProgress(kWriteProgressEdge);
}

// ---- reading ----

namespace {

// The creature of a record: the installed creature when the record names one plainly, else its
// embedded image; null when neither gives one.
CGameSprite* BuildCharacter(const gamefile::SCharacter& c) {
    const std::string_view name = c.m_record.GetCreatureResRef();
    std::span<const uint8_t> data;
    // A plain name decides the matter: when its file is not installed the result is null, and the
    // embedded bytes are not tried. A name starting with '*' leads to the embedded image instead.
    if (!name.empty() && name[0] != '*') {
        CResource* resource = dimmFindResource(CResourceName(name), CCreatureFileRef::kType, false);
        const uint8_t* bytes = DemandResource(resource);
        if (bytes == nullptr) return nullptr;
        data = std::span<const uint8_t>(bytes, size_t(resource->m_nSize));
    } else if (c.m_record.m_nCreatureOffset != 0 && c.m_record.m_nCreatureSize != 0) {
        // Only a view of the record's own bytes, so the record has to outlive the build.
        data = c.m_creatureData;
    } else {
        return nullptr;
    }
    const std::string source = std::string(name.empty() ? "creature data" : name) + ".CRE";
    // Built as every creature is, so that what the constructor sets up (the sequence, the
    // animating flag, the scripts) holds for a loaded character too.
    return CGameSprite::Create(data, 0, CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, -1, -1,
                               int32_t(c.m_record.m_nFacing & 0xF), 1, source);
}

}  // namespace

// Appends to the creature, familiar and location lists without emptying them, so the game must
// have been reset before. False comes from two points: a file that cannot be parsed, before any
// game state but m_sLoadFailure is changed, and a visible area that cannot be built, when the
// variables and the non-party creatures are already in. The second leaves a partial game, which
// LoadGame destroys.
bool CVelGame::ReadGam(std::span<const uint8_t> image, bool showProgress, const char* resourceName) {
    gamefile::CGameFileLayout g;
    std::string error;
    if (!g.Read(image, resourceName, error)) {
        EngineLog("%s", error.c_str());
        m_sLoadFailure = CTextString(error.c_str());
        return false;
    }
    const gamefile::SHeader& h = g.m_header;
    CVastelHollin* app = g_pVastelHollin;
    CScreenWorld* world = app != nullptr ? app->GetEngineWorld() : nullptr;

    // LoadArea draws a random variant below this count, so it has to be right before the visible
    // area is loaded further down.
    m_nAreaVariantCount = 6;
    if (h.m_nCampaignState == 4) m_bWorldMapAdditions = 1;
    if (h.m_nCampaignState == 5) {
        m_bWorldMapAdditions = 1;
        m_bExpansionCampaign = 1;
        m_nAreaVariantCount = 16;
    }
    // The clock is set before any creature or area is built, and once more after them, so that the
    // game starts at the file's time whatever the steps between did to it.
    m_worldTimer.m_gameTime = h.m_nGameSeconds * uint32_t(kSecondsToTicks);
    m_worldTimer.UpdateDayNight();
    m_nRealTime = int32_t(h.m_nRealTime);
    // The zoom is a percentage, 0 for none; a huge one would overflow the view's arithmetic.
    m_nZoomValue = int32_t(h.m_nZoom);
    // Compared unsigned, so a value with its top bit set counts as huge, not negative. 20 becomes
    // 50, 5000 becomes 1000, and 0 passes as no stored zoom.
    if (h.m_nZoom != 0 && (h.m_nZoom < uint32_t(kMinStoredZoom) || h.m_nZoom > uint32_t(kMaxStoredZoom))) {
        m_nZoomValue = h.m_nZoom < uint32_t(kMinStoredZoom) ? kMinStoredZoom : kMaxStoredZoom;
        EngineLog("%s: zoom %u out of range at byte offset %zu; taken as %d", resourceName, h.m_nZoom,
                  gamefile::kZoomOffset, int(m_nZoomValue));
    }

    // Filled before the formation, which outside mode 3 is looked up in this array.
    for (int i = 0; i < 5; ++i) m_aQuickFormations[i] = int16_t(h.m_aQuickFormations[i]);
    // Outside engine mode 3 the file holds a button index; one past the buttons means the first.
    if (g_nEngineMode == 3) m_nFormation = int16_t(h.m_nFormation);
    else m_nFormation = m_aQuickFormations[h.m_nFormation < 5 ? h.m_nFormation : 0];
    m_currentAreaResRef = h.m_worldMapArea;
    m_nCurrentAreaValue = h.m_nWorldMapEntry;
    m_nPartyGold = h.m_nPartyGold;
    if (m_nPartyGold < 0) {
        EngineLog("%s: party gold %d out of range at byte offset %zu; taken as 0", resourceName, int(h.m_nPartyGold),
                  gamefile::kPartyGoldOffset);
        m_nPartyGold = 0;
    }

    const bool aiOff = (h.m_nInterfaceFlags & gamefile::kInterfaceAiOff) != 0;
    // Toggles only when file and game disagree: with the AI running and the off bit set both sides
    // are true and it is switched; with the bit clear they differ and it stays.
    if (aiOff == (m_bPartyAI != 0)) ToggleAI();
    m_bMapNotesFlag = (h.m_nInterfaceFlags & gamefile::kInterfaceMapNotesHidden) == 0 ? 1 : 0;
    m_nReputation = int16_t(uint16_t(h.m_nReputation));
    m_nFamiliarOwner = h.m_nFamiliarOwner;

    // Counts records, not creatures: progress() runs for a record before it is known whether a
    // creature can be built from it.
    const int characters = int(g.m_party.size() + g.m_nonParty.size());
    const int step = characters > 0 ? kReadProgressCharacters / characters : 0;
    if (showProgress && app != nullptr) {
        app->m_waitState.m_nProgressDone = 0;
        AddLoadProgress(characters > 0 ? kReadProgressEdge : kReadProgressEmpty);
    }

    if (CScreenWorldMap* worldMap = app != nullptr ? app->GetEngineWorldMap() : nullptr) {
        worldMap->m_forcedDestination = h.m_forcedDestination;
        worldMap->m_sForcedEntrance = CTextString(std::string(h.GetForcedEntrance()).c_str());
    }
    if (world != nullptr) world->m_weather.SetPackedState(h.m_nWeatherBits);

    // Copied field by field into a fresh record, so only the fields named here come from the file
    // and the rest keep their constructed values.
    for (const CVariableRecord& v : g.m_variables) {
        CVariableRecord fresh;
        std::memcpy(fresh.m_name, v.m_name, sizeof fresh.m_name);
        fresh.m_nType = v.m_nType;
        fresh.m_nField2 = v.m_nField2;
        fresh.m_nInteger = v.m_nInteger;
        fresh.m_nValue = v.m_nValue;
        fresh.m_dValue = v.m_dValue;
        std::memcpy(fresh.m_text, v.m_text, sizeof fresh.m_text);
        m_globalVariables->Add(fresh);
    }
    // Needs the variables just added, since it looks for the difficulty and the modes among them
    // and creates those that are absent.
    ApplyDifficultyVariables();

    // Campaign states 0 and 1 use one starting cap and state 3 the other; the remaining states,
    // and engine mode 3 as a whole, leave experience alone.
    auto capExperience = [&](CGameSprite& creature) {
        if (g_nEngineMode == 3) return;
        if (h.m_nCampaignState == 0 || h.m_nCampaignState == 1) CapExperience(creature, uint32_t(m_nStartXPCap));
        else if (h.m_nCampaignState == 3) CapExperience(creature, uint32_t(m_nStartMPXPCap));
    };
    // The creature has just been built and has an id of this run, so the map from script name to
    // id is filled here and not taken from the file.
    auto nameCreature = [&](CGameSprite& creature) { m_namedCreatures->SetInt(creature.m_scriptName.c_str(), creature.m_id); };
    // Waiting requests are answered even when no progress is shown; only the counting and the
    // redraw depend on showProgress.
    auto progress = [&] {
        AnswerResourceRequest(app);
        if (!showProgress) return;
        AddLoadProgress(step);
        if (app != nullptr) app->m_waitState.m_bRedraw = 1;
    };

    // These come before the visible area, because LoadArea ends by walking m_lstGlobalCreatures
    // and placing those whose area it is. A creature added later would miss that walk.
    for (const gamefile::SCharacter& c : g.m_nonParty) {
        progress();
        CGameSprite* creature = BuildCharacter(c);
        // A record that gives no creature is dropped and the load goes on.
        if (creature == nullptr) continue;
        creature->ApplySavedCharacterRecord(c.m_record, false, showProgress);
        creature->SetResRef(CResourceName(c.m_record.GetCreatureResRef()));
        // The list holds object ids packed into its pointers, not creature addresses, so each use
        // looks the creature up again.
        m_lstGlobalCreatures.AddTail(IdToEntry(creature->m_id));
        creature->m_bGlobal = 1;
        if (creature->m_objectSpecifier.m_EA == kFamiliarAllegiance) AddFamiliar(creature->m_id);
        capExperience(*creature);
        nameCreature(*creature);
    }

    if (h.m_visibleArea.IsSet()) {
        // 255 asks LoadArea to pick the area's variant at random.
        CGameArea* area = LoadArea(h.m_visibleArea, 255);
        if (area == nullptr) {
            m_sLoadFailure = CTextString((std::string(resourceName) + ": its area " + std::string(h.m_visibleArea.View()) +
                                          " could not be built").c_str());
            return false;
        }
        m_nVisibleArea = uint8_t(GetAreaSlotOf(area));
    }

    int16_t partyCount = 0;
    for (size_t i = 0; i < g.m_party.size(); ++i) {
        const gamefile::SCharacter& c = g.m_party[i];
        progress();
        // Set around the build alone, so that the constructor can tell a party member; it must be
        // down again before the next step.
        m_bLoadingPartyMember = 1;
        CGameSprite* creature = BuildCharacter(c);
        m_bLoadingPartyMember = 0;
        if (creature == nullptr) continue;
        creature->SetResRef(CResourceName(c.m_record.GetCreatureResRef()));
        creature->m_bGlobal = 1;
        // The index in the file is the party place. Records past the last place are still built
        // but get no place.
        const int slot = int(i) < kPortraitPlaces ? int(i) : -1;
        if (slot >= 0) m_aPartyIds[slot] = creature->m_id;
        // The stored portrait number only decides whether the member gets a portrait; the places
        // are dealt in record order, so records holding 2 and 0 become portraits 0 and 1.
        if (c.m_record.m_wPortraitSlot < kPortraitPlaces && partyCount < kPortraitPlaces) {
            // Has to be set before the dialogue is chosen below, where GetPortraitSlotOfId tells
            // members with a portrait from those without.
            m_aPortraitIds[partyCount++] = creature->m_id;
            RefreshPortraitOnScreens(partyCount - 1);
        }
        creature->ApplySavedCharacterRecord(c.m_record, true, showProgress);
        // The visible area follows the member WriteGam noted, over the area loaded from the
        // header, provided that member's area is in a slot.
        if (i == h.m_nVisibleMemberSlot && creature->m_pArea != nullptr) {
            const int areaSlot = GetAreaSlotOf(creature->m_pArea);
            if (areaSlot >= 0) m_nVisibleArea = uint8_t(areaSlot);
        }
        // Read only after the saved record is applied, since both dialogue lookups go by this
        // name.
        const CTextString scriptName = creature->m_scriptName;
        creature->m_interactionDialog = CResourceName(m_ruleTables->GetInteractionDialogFile(scriptName));
        if (g_nEngineMode != 3) {
            const CTextString join = m_ruleTables->GetJoinDialogFile(scriptName);
            // The table's default means the character has no join dialogue of its own: a member
            // with a portrait gets "MULTIG", another "MULTIJ".
            if (join == m_ruleTables->m_tabPDIALOG.GetDefault())
                creature->m_dialog = CResourceName(GetPortraitSlotOfId(creature->m_id) >= 0 ? "MULTIG" : "MULTIJ");
            else
                creature->m_dialog = CResourceName(join);
            capExperience(*creature);
        }
        nameCreature(*creature);
    }
    m_nCharacterCount = partyCount;

    UpdateActionBarForSelection();
    // The first party place that finds a creature supplies the protagonist's tokens and the stored
    // leader; empty places before it are passed over.
    for (int32_t id : m_aPartyIds)
        if (CGameSprite* protagonist = FindCreatureById(id)) {
            SetProtagonistTokens(*protagonist);
            m_nStoredLeaderId = id;
            break;
        }
    // In mode 1 a file with a campaign state below 3 starts at reputation 100, over the header's
    // value. It comes after the party loop because the change is also applied to the party.
    if (g_nEngineMode == 1 && h.m_nCampaignState < 3) ChangeReputation(100, true);
    m_worldTimer.m_gameTime = h.m_nGameSeconds * uint32_t(kSecondsToTicks);
    m_worldTimer.UpdateDayNight();

    if (world != nullptr) {
        const bool leftShown = (h.m_nInterfaceFlags & gamefile::kInterfaceLeftSidebarHidden) == 0;
        const bool rightShown = (h.m_nInterfaceFlags & gamefile::kInterfaceRightSidebarHidden) == 0;
        if ((h.m_nInterfaceFlags & gamefile::kInterfaceHidden) != 0) {
            // The view as it was with the interface shown is what the world keeps.
            const CRectangle view = world->GetViewRectangle();
            UISetInterfaceHidden(1);
            world->m_rStoredView = view;
        }
        UISetScriptTableInt("sidebarVisible", "LEFT", leftShown ? 1 : 0);
        UISetScriptTableInt("sidebarVisible", "RIGHT", rightShown ? 1 : 0);
    }

    m_questLog.Clear();
    // Takes the timer as an argument, so it runs after the clock has been set for the last time.
    m_questLog.ReadEntries(g.m_journal, m_worldTimer);
    // The UI script hears of the variables in a second pass, when creatures, interface and journal
    // are already in place.
    for (const CVariableRecord& v : g.m_variables) {
        const std::string name(v.GetName());
        UICallScriptFunction("onSetGlobal", {name.c_str(), v.m_nValue});
    }

    // A file without the familiar block gets the defaults of the rule tables by alignment code:
    // index 4, for one, asks for 0x22. The extra lists then gain nothing.
    if (g.m_bHasFamiliars) {
        for (int a = 0; a < gamefile::kAlignments; ++a) {
            m_aDefaultFamiliars[a] = g.m_familiars.m_aDefaults[a];
            for (int level = 0; level < kFamiliarGroups; ++level)
                for (const CResourceName& extra : g.m_aFamiliarExtras[a * kFamiliarGroups + level])
                    m_aFamiliarLists[a][level].AddTail(new CFamiliarName(extra));
        }
    } else {
        for (int a = 0; a < gamefile::kAlignments; ++a)
            m_aDefaultFamiliars[a] = m_ruleTables->GetFamiliar(kFamiliarAlignmentCodes[a]);
    }
    for (const auto& [from, to] : {std::pair{&g.m_storedLocations, &m_lstPartyLocations},
                                   std::pair{&g.m_pocketLocations, &m_lstPartyLocations2}})
        for (const gamefile::SLocation& l : *from) {
            // The list takes over the object; ResetGameState frees it through DeleteAllObjects.
            auto* location = new CStoredLocation;
            location->m_area = l.m_area;
            location->m_nX = l.m_nX;
            location->m_nY = l.m_nY;
            to->AddTail(location);
        }

    m_nAreaVariantCount = 6;
    // State 3 is the one that adds areas to the map. Doing so sets m_bWorldMapAdditions, so the
    // next save is written as state 4 and its load does not add them again.
    switch (h.m_nCampaignState) {
    case 3: AddWorldMapAreasFromTable(0, "XNewArea"); break;
    case 4: m_bWorldMapAdditions = 1; break;
    case 5:
        m_bWorldMapAdditions = 1;
        m_bExpansionCampaign = 1;
        m_nAreaVariantCount = 16;
        break;
    default: break;
    }
    // A client takes a real time of 0 in the file as the sign of a game not yet played.
    if (IsClient()) m_bNewGame = h.m_nRealTime == 0 ? 1 : 0;
    if (showProgress && characters > 0) AddLoadProgress(kReadProgressEdge);
    return true;
}

// ---- what the reader calls ----

void CVelGame::AddWorldMapAreasFromTable(int map, const char* table) {
    // Each row describes one area: columns 0 to 7 its fields, 8 the name of its link table, 9 to
    // 12 four link counts and 13 the count of extra links. The map must already be read, as links
    // are resolved against it by area name.
    CTextTable rows;
    rows.Load(table);
    // "*" leaves a name empty; names are cut at their field's size.
    const auto name = [](const CTextString& cell) {
        return cell == CTextString("*") ? std::string() : std::string(cell.c_str());
    };
    for (int row = 0; row < rows.GetRowCount(); ++row) {
        CTravelMap::SArea area;
        area.SetText(0, 8, name(rows.GetAtIndex(0, row)));
        area.SetText(16, 32, name(rows.GetAtIndex(1, row)));
        // Columns 2 to 7 fill six consecutive 32-bit fields from byte 48: column 4 is i = 2 and
        // goes to byte 56.
        for (int i = 0; i < 6; ++i) area.SetU32(48 + 4 * size_t(i), uint32_t(rows.GetIntAt(2 + i, row)));
        CTextTable linkRows;
        linkRows.Load(name(rows.GetAtIndex(8, row)).c_str());
        // The count columns stand in the order A, D, C, B, so the group is looked up here and not
        // taken from the column number.
        static constexpr CTravelMap::EGroup kColumnGroups[] = {CTravelMap::kGroupA, CTravelMap::kGroupD,
                                                               CTravelMap::kGroupC, CTravelMap::kGroupB};
        // 64 bits, so that the sum of four 32-bit counts cannot overflow before it is compared
        // with the row count.
        int64_t counts[4] = {}, total = 0;
        for (int i = 0; i < 4; ++i) {
            counts[i] = rows.GetIntAt(9 + i, row);
            total += counts[i];
        }
        int64_t extra = rows.GetIntAt(13, row);
        // The counts are the table's word only: they must fit the link table's rows.
        if (counts[0] < 0 || counts[1] < 0 || counts[2] < 0 || counts[3] < 0 || total > linkRows.GetRowCount()) {
            EngineLog("world map table %s row %d: the link counts do not fit its link table", table, row);
            std::fill(std::begin(counts), std::end(counts), 0);
            total = 0;
        }
        // The extra links follow the ordinary ones in the same table. With 10 rows, 8 ordinary and
        // 3 extra links make 11, so the extra ones are dropped and the 8 stay.
        if (extra < 0 || total + extra > linkRows.GetRowCount()) {
            EngineLog("world map table %s row %d: the extra link count does not fit its link table", table, row);
            extra = 0;
        }
        // The columns do not follow the byte order of the link: column 1 goes to byte 40 and
        // column 3 to byte 36. The destination is stored as an area index, which is negative when
        // the name is not on the map.
        const auto readLink = [&](int linkRow, bool isExtra) {
            CTravelMap::SLink link;
            link.SetU32(0, uint32_t(m_worldMap.FindAreaIndex(map, CResourceName(linkRows.GetAtIndex(0, linkRow)))));
            link.SetU32(40, uint32_t(linkRows.GetIntAt(1, linkRow)));
            link.SetText(4, 32, name(linkRows.GetAtIndex(2, linkRow)));
            link.SetU32(36, uint32_t(linkRows.GetIntAt(3, linkRow)));
            link.SetU32(84, uint32_t(linkRows.GetIntAt(4, linkRow)));
            for (int i = 0; i < 4; ++i)
                link.SetText(CTravelMap::SLink::kEncounterOffset + 8 * size_t(i), 8, name(linkRows.GetAtIndex(5 + i, linkRow)));
            const CTextString fifth = linkRows.GetAtIndex(10, linkRow);
            // An extra link keeps this cell uncut by the "*" rule, because its first character is
            // read below as a group digit.
            link.SetText(CTravelMap::SLink::kEncounterOffset + 32, 8, isExtra ? std::string(fifth.c_str()) : name(fifth));
            return link;
        };
        std::vector<CTravelMap::SLink> links, extraLinks;
        // One row counter runs through all four groups and on into the extra links, so it must
        // advance for skipped links as well.
        int linkRow = 0;
        for (int i = 0; i < 4; ++i) {
            // The group gets the number of links really pushed: 4 in the table with one leading
            // nowhere gives 3. Using the table's count would make the group reach into the next
            // one's links.
            uint32_t kept = 0;
            for (int64_t n = 0; n < counts[i]; ++n, ++linkRow) {
                CTravelMap::SLink link = readLink(linkRow, false);
                // A link into no area of the map would make the map unreadable once saved.
                if (int32_t(link.Destination()) < 0) {
                    EngineLog("world map table %s row %d: link row %d names no area of the map", table, row, linkRow);
                    continue;
                }
                links.push_back(link);
                ++kept;
            }
            area.SetGroup(kColumnGroups[i], 0, kept);
        }
        for (int64_t n = 0; n < extra; ++n, ++linkRow) {
            CTravelMap::SLink link = readLink(linkRow, true);
            const uint8_t digit = link.m_bytes[CTravelMap::SLink::kEncounterOffset + 32];
            // Four groups, so only the digits '0' to '3' are taken.
            if (int32_t(link.Destination()) < 0 || digit < '0' || digit > '3') {
                EngineLog("world map table %s row %d: extra link row %d names no area or no group", table, row, linkRow);
                continue;
            }
            extraLinks.push_back(link);
        }
        // The area joins the map before the next row is read, so the link tables of later rows can
        // name it.
        m_worldMap.AddArea(map, area, links, extraLinks, int(extraLinks.size()));
    }
    m_bWorldMapAdditions = 1;
}

void CVelGame::ChangeReputation(int32_t value, bool set) {
    // A set is turned into a difference, since that is what the message carries: from 120 to 100
    // is -20, and the feedback gets -2.
    const int32_t change = set ? value - m_nReputation : value;
    // While a received change is being applied no new message goes out; otherwise each receiver
    // would send it on again.
    if (!CMessageChangeReputation::IsApplying() && g_pVastelHollin != nullptr) {
        const int32_t leader = GetLeaderId();
        g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageChangeReputation(int16_t(change), leader, leader), false);
    }
    const int32_t reputation = m_nReputation + change;
    // Kept within 10 and 200: 190 plus 30 is stored as 200.
    m_nReputation = int16_t(reputation < 10 ? 10 : (reputation > 200 ? 200 : reputation));
    ApplyReputationToParty();
    if (!IsApplicationClient()) ShowFeedbackFlash(kFeedbackReputation, change / 10);
}

