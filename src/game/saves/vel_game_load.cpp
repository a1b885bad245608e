// Bringing areas into the game: loading an area into a free slot with the persistent creatures
// that stand there, the reset of the game object for a new or loaded game, and loading a saved
// game from its folder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/byte_reader.h"
#include "creature/game_sprite.h"
#include "creature/records/creature_file_header.h"
#include "game/saves/game_file_layout.h"
#include "game/saves/save_files.h"
#include "game/world_map/travel_map.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "messages/world/message_set_variable.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog/save_set.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_helpers.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "core/types/random.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "world/scripting/script_runner.h"
#include "screens/front_end/screen_load.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/save_options_script.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

namespace {

constexpr int kAreaFoundProgress = 3000000;
constexpr int kAreaBuildProgress = 5000000;
// A load with its own bar runs to 8000000. LoadArea adds 5000000 for the build and then sets the
// count to the total, so the bar ends full on each way out after the build attempt.
constexpr int kOwnLoadTotal = kAreaBuildProgress + kAreaFoundProgress;
constexpr int kSaveLoadTotal = 8000000;
constexpr int kSaveLoadStep = 312500;
constexpr int32_t kAreaLoadWaitText = 0xF001F8;
constexpr int32_t kSoundTextA = 0xF003EC;
constexpr int32_t kSoundTextB = 0xF00335;
constexpr uint8_t kAreaTitleFadeSteps = 20;
constexpr float kAreaTitleTime = 20.0f;
// Tested for being clear: a companion counts as never in the party while this bit is not set in
// its stored flags.
constexpr uint32_t kNeverInPartyFlag = 0x8000;
constexpr uint8_t kGroundLayer = 1;
constexpr int kPortraitLength = 8;
constexpr int kPermissions = 8;
constexpr int kPaletteRows[2] = {0x36, 0x41};

// A table cell that names nothing: empty, the table's default or a "*" entry.
bool NamesNothing(const CTextTable& table, const CTextString& cell) {
    return cell.IsEmpty() || cell.c_str()[0] == '*' || cell == table.GetDefault();
}

// A creature built from its creature file, in the object-id table; null when the file is missing
// or refused.
CGameSprite* BuildCreature(const CResourceName& name, int32_t facing) {
    CResource* resource = dimmFindResource(name, CCreatureFileRef::kType, false);
    const uint8_t* bytes = DemandResource(resource);
    if (bytes == nullptr) return nullptr;
    const std::string source = std::string(name.GetText().c_str()) + ".CRE";
    return CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(resource->m_nSize)), 0, CGameSprite::kNeverRemoved,
                               0, 0, 0x7FFFFFFF, -1, -1, facing, 1, source);
}

}  // namespace

// ---- areas ----

void CVelGame::ApplyStoredZoom(CGameArea& area, bool userFlagAlways) {
    // With userFlagAlways the user zoom setting is applied even when no zoom is stored. The stored
    // zoom is a percentage: 150 sets 1.5.
    if (userFlagAlways || m_nZoomValue != 0) area.m_cViewport.EnableUserZoom(m_nUserZoom != 0);
    if (m_nZoomValue != 0) area.m_cViewport.SetZoom(float(m_nZoomValue) / 100.0f, true);
}

void CVelGame::StartAreaTitle() {
    // Only mode 3 with smooth transitions has the title; elsewhere the callers can call this
    // freely and nothing happens.
    if (g_nEngineMode != 3 || !m_options.m_bSmoothAreaTransitions) return;
    CVastelHollin* app = g_pVastelHollin;
    if (app != nullptr && app->GetEngineWorld() != nullptr) app->GetEngineWorld()->m_nFadeRelease = 0;
    if (app != nullptr && app->GetDisplayMode() != nullptr) app->GetDisplayMode()->StartFade(false, kAreaTitleFadeSteps);
    m_fAreaTitleTimer = kAreaTitleTime;
    UIPushMenu("AREA_TITLE");
}

int32_t CVelGame::NextAreaOwnerId() const {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    for (int32_t id = -1;; --id) {
        bool used = false;
        for (const CGameArea* area : m_apAreas)
            if (area != nullptr && area->m_nOwnerPlayerId == id) used = true;
        if (network != nullptr)
            for (int32_t player : network->m_playerIds)
                if (player == id) used = true;
        if (!used) return id;
    }
}

// Looks at portrait members only; a party id without a portrait does not keep the area in view.
bool CVelGame::VisibleAreaHasPartyMember() const {
    const CGameArea* visible = GetVisibleArea();
    if (visible == nullptr) return false;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
        if (const CGameSprite* member = FindCreatureById(m_aPortraitIds[place]); member != nullptr && member->m_pArea == visible)
            return true;
    return false;
}

uint8_t CVelGame::GetGroundLayer(const CGameSprite& creature) {
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    // A dead creature goes to the ground layer only when its animation can lie down; otherwise it
    // keeps the animation's own layer. With no animation it is the ground layer.
    if (creature.IsDead() && animation != nullptr && animation->CanLieDown()) return kGroundLayer;
    return animation != nullptr ? uint8_t(animation->GetListType()) : kGroundLayer;
}

// An empty slot or a number out of range is ignored, so failure paths can call this without
// checks. The area's destructor runs with m_bTearingDown set, and the former value is put back, so
// a call from within a larger teardown does not end that state early.
void CVelGame::FreeAreaSlot(int slot) {
    if (slot < 0 || slot >= kAreaSlots || m_apAreas[slot] == nullptr) return;
    const uint8_t tearing = m_bTearingDown;
    m_bTearingDown = 1;
    delete m_apAreas[slot];
    m_apAreas[slot] = nullptr;
    m_bTearingDown = tearing;
}

// Takes each global creature whose stored area is this one, may exchange a companion for a version
// nearer the party's level, may change its portraits, and only then puts it into the area. The
// exchange has to come first, since it deletes the old creature.
void CVelGame::BringBackPersistentCreatures(CGameArea& area) {
    const uint8_t average = GetPartyAverageLevel();
    char column[12];
    // The level tables name their columns by party level, so an average of 5 looks in column "5".
    std::snprintf(column, sizeof column, "%d", int(average));
    const CTextTable& levels = m_bExpansionActive ? m_ruleTables->m_tabNPCLvl25 : m_ruleTables->m_tabNPCLevel;
    const bool session = IsApplicationSessionActive();

    for (CPointerList::Position pos = m_lstGlobalCreatures.GetHeadPosition(); pos != nullptr;) {
        // A reference to the list's own entry, so that the exchange below can store the new
        // creature's id in place without disturbing the walk.
        void*& entry = m_lstGlobalCreatures.GetNext(pos);
        CGameSprite* creature = FindCreatureById(EntryToId(entry));
        if (creature == nullptr || !(creature->m_globalAreaName == area.m_resName)) continue;

        const CTextString postDialog = m_ruleTables->GetPostDialogFile(creature->m_scriptName);
        // A companion already on its post-party dialogue has been in the party.
        const auto neverInParty = [&](const CGameSprite& c) {
            return !c.IsDead() && (c.GetStoredFlags() & kNeverInPartyFlag) == 0 &&
                   !(c.m_dialog == CResourceName(postDialog));
        };

        // Companions are left alone while a saved game is loading. The level must be strictly
        // below the average: at an average of 5 a companion of level 4 may be exchanged, one of
        // level 5 not.
        if (!m_bCreatingGameObjects && neverInParty(*creature) &&
            creature->GetActiveStats().GetAverageLevel(creature->m_objectSpecifier.GetClass()) < int(average)) {
            const CTextString cell = levels.GetAt(CTextString(column), creature->m_scriptName);
            if (!NamesNothing(levels, cell)) {
                // The replacement is built before the companion goes, so that a missing file
                // costs nothing.
                gamefile::SCharacterRecord record;
                std::vector<uint8_t> image;
                // Only the record is handed to the replacement; the call also fills the creature
                // image, which is not used here.
                creature->FillSavedCharacterRecord(record, 0, image);
                const CResourceName replacementName(cell);
                if (CGameSprite* replacement = BuildCreature(replacementName, creature->m_nFacing)) {
                    replacement->ApplySavedCharacterRecord(record, false, false);
                    replacement->m_globalAreaName = creature->m_globalAreaName;
                    replacement->SetResRef(replacementName);
                    const int32_t oldId = creature->m_id;
                    // Taken out of the id table before it is deleted, so that no lookup can return
                    // a dangling pointer.
                    m_objectIds.Remove(oldId);
                    delete creature;
                    // The list entry and the name map both held the old id; each must point to the
                    // replacement, and the rest of the loop goes on with it.
                    entry = IdToEntry(replacement->m_id);
                    m_namedCreatures->SetInt(replacement->m_scriptName.c_str(), replacement->m_id);
                    creature = replacement;
                }
            }
        }

        const CGameSprite* leader = FindCreatureById(GetLeaderId());
        // Portraits change only outside sessions and saved-game loads, not in mode 2, and only for
        // a companion who has not been in the party.
        if (!session && !m_bCreatingGameObjects && g_nEngineMode != 2 && leader != nullptr && neverInParty(*creature)) {
            CCreatureBaseStats& own = creature->m_storedStats;
            const CCreatureBaseStats& theirs = leader->m_storedStats;
            for (auto member : {&CCreatureBaseStats::m_resSmallPortrait, &CCreatureBaseStats::m_resLargePortrait}) {
                const std::string leaderName = (theirs.*member).GetText().c_str();
                const std::string ownName = (own.*member).GetText().c_str();
                // Compares all but the last letter, so sizes of one picture match. Leader
                // "ABCDEFL" gives n = 6; the companion's "ABCDEFS" has 7 letters and the same
                // first 6, so it is replaced. An empty leader name gives -1 and is passed over.
                const int n = std::min(kPortraitLength, int(leaderName.size())) - 1;
                if (n < 0 || int(ownName.size()) != n + 1 || ownName.compare(0, size_t(n), leaderName, 0, size_t(n)) != 0)
                    continue;
                // The table is read by the companion's own portrait name, last letter included, so
                // each size has its own replacement.
                const CTextString cell = m_ruleTables->m_tabPortrait.GetAt(CTextString("REPLACEMENT"), CTextString(ownName.c_str()));
                if (!NamesNothing(m_ruleTables->m_tabPortrait, cell)) own.*member = CResourceName(cell);
            }
        }

        creature->AddToArea(&area, creature->m_pos, 0, GetGroundLayer(*creature));

        // When no portrait member stands in the visible area, another area is activated: the
        // creature's own if it has a portrait, else the leader's. The old area's input state is
        // reset before that, and nothing is activated when neither gives an area.
        if (!VisibleAreaHasPartyMember()) {
            ValidateSelectedGroup();
            if (CGameArea* visible = GetVisibleArea()) visible->ResetInputState();
            CGameArea* shown = nullptr;
            if (GetPortraitSlotOfId(creature->m_id) >= 0) shown = creature->m_pArea;
            else if (const CGameSprite* l = FindCreatureById(GetLeaderId())) shown = l->m_pArea;
            if (shown != nullptr) shown->OnActivate();
        }
    }
}

// Returns the area already loaded under this name or builds it in the first free slot. Null means
// no name, no free slot, no data from the host, or a file that is missing or will not build; the
// slot is then free again. The game keeps ownership through m_apAreas. With ownProgress the load
// runs its own bar; with inTransfer it only adds to the caller's.
CGameArea* CVelGame::LoadArea(const CResourceName& name, int variant, bool ownProgress, bool inTransfer) {
    if (!name.IsSet()) return nullptr;
    CVastelHollin* app = g_pVastelHollin;
    CAppWaitState* wait = app != nullptr ? &app->m_waitState : nullptr;
    const CTextString areaName = name.GetText();

    // The variant asked for plays no part here, as the area stands already.
    if (CGameArea* area = GetAreaByResRef(areaName)) {
        if (inTransfer) AddLoadProgress(kAreaFoundProgress);
        ApplyStoredZoom(*area, true);
        StartAreaTitle();
        return area;
    }

    if (!inTransfer && wait != nullptr) wait->m_bRedraw = 1;
    int slot = -1;
    for (int i = 0; i < kAreaSlots && slot < 0; ++i)
        if (m_apAreas[i] == nullptr) slot = i;
    if (slot < 0) return nullptr;
    auto* area = new CGameArea(uint8_t(slot));
    // Entered in its slot before it is filled, so lookups made during the load can find it. Every
    // failure below must therefore go through FreeAreaSlot.
    m_apAreas[slot] = area;
    area->m_resName = name;
    // A variant set aside for this area serves its next load, once, over the caller's.
    if (m_nextAreaVariantName.IsSet() && m_nextAreaVariantName == name) {
        variant = m_nNextAreaVariant;
        m_nextAreaVariantName = CResourceName();
    }
    // 255 stands for a random pick: with a count of 6 that is 0 to 5.
    m_nAreaVariant = uint8_t(variant == 255 ? RandomBelow(m_nAreaVariantCount) : variant);

    CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = IsApplicationSessionActive();
    CMultiplayerMessages* messages = app != nullptr ? &app->GetMultiplayerMessages() : nullptr;
    // The variant travels with the progress choice added as 256: variant 3 with progress is sent
    // as 259, without it as 3. Nothing is sent while the load screen is the active engine.
    if (session && messages != nullptr && m_multiplayerSettings.m_bListenToJoin &&
        (app->GetActiveEngine() == nullptr || app->GetActiveEngine() != app->GetEngineLoad()))
        messages->SendResourceChanged(name, CAreaFileRef::kType,
                                      ((ownProgress || inTransfer) ? 256 : 0) + m_nAreaVariant);

    const bool ownDisplay = ownProgress && !inTransfer;
    if (ownDisplay && wait != nullptr) {
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = kOwnLoadTotal;
    }

    // A client must have the host's data before the area file is looked up below. The wait state
    // is cleared on both outcomes, so a failed fetch does not leave the waiting message up.
    if (session && !network->IsHost() && messages != nullptr) {
        const bool shown = ownProgress || inTransfer;
        if (shown && wait != nullptr) {
            wait->m_bWaiting = 1;
            wait->m_nWaitMessage = kAreaLoadWaitText;
        }
        const bool fetched = messages->RequestResourceFromHost(name, CAreaFileRef::kType, true, true);
        if (shown && wait != nullptr) wait->Clear();
        if (!fetched) {
            EngineLog("area %s: the host's data did not come; leaving the session", areaName.c_str());
            network->Disconnect(true);
            FreeAreaSlot(slot);
            return nullptr;
        }
    }

    int32_t owner = 0;
    // In a session the area gets a negative owner id of its own for the time its objects are
    // created. 0xFFFFFFFF means that no first serial has been noted yet.
    if (session) {
        owner = NextAreaOwnerId();
        area->m_nOwnerPlayerId = owner;
        m_nRemoteAreaOwner = owner;
        m_bLoadingRemoteArea = 1;
        m_nRemoteAreaFirstSerial = 0xFFFFFFFFu;
    }

    m_bAreaLoadStep = 1;
    CResource* resource = dimmFindResource(name, CAreaFileRef::kType, false);
    const uint8_t* bytes = DemandResource(resource);
    // The order of the test matters: resource is only used when bytes shows that there is data.
    const bool built = bytes != nullptr &&
                       area->LoadFromResource(std::span<const uint8_t>(bytes, size_t(resource->m_nSize)), areaName.c_str());
    // Cleared before the result is looked at, so a failed build does not leave the game in the
    // loading state. If no serial was noted, the next free one is taken as the area's first.
    if (session) {
        m_bLoadingRemoteArea = 0;
        area->m_nFirstObjectSerial = m_nRemoteAreaFirstSerial != 0xFFFFFFFFu ? int16_t(m_nRemoteAreaFirstSerial)
                                                                               : m_objectIds.GetNextSerial();
    }
    if (!built) {
        // A half-built area left in its slot would be found by name as if it were loaded.
        EngineLog("area %s: %s", areaName.c_str(), bytes == nullptr ? "no area file" : "not built");
        m_bAreaLoadStep = 0;
        FreeAreaSlot(slot);
        // The bar is filled on failure as well, so that it does not stop halfway.
        if (ownDisplay && wait != nullptr) wait->m_nProgressDone = wait->m_nProgressTotal;
        return nullptr;
    }
    if (ownProgress || inTransfer) AddLoadProgress(kAreaBuildProgress);

    // Skipped while a saved game is being built. The object lists are brought up to date first
    // because the enter events run against them.
    if (!m_bCreatingGameObjects) {
        area->UpdateObjectLists();
        m_bRunningSpawnEvents = 1;
        area->RunSpawnEnterEvents();
        m_bRunningSpawnEvents = 0;
    }
    // Runs after the enter events, so those are over before the persistent creatures stand in the
    // area.
    BringBackPersistentCreatures(*area);
    PlacePendingGroundPiles(*area);
    if (m_nZoomValue != 0) ApplyStoredZoom(*area, false);

    m_bAreaLoadStep = 0;
    // The host claims ids only now, when the returned creatures and pending piles are in the area
    // as well.
    if (IsApplicationSessionHost()) m_remoteIds.ClaimAreaObjects(*area);
    if (ownDisplay && wait != nullptr) wait->m_nProgressDone = wait->m_nProgressTotal;
    // Drawn afresh, so the variant of this load does not linger in the field.
    m_nAreaVariant = uint8_t(RandomBelow(m_nAreaVariantCount));
    StartAreaTitle();
    // The sound comes back over the next frames.
    m_fSoundFade = 20.0f;
    m_bSoundFadeOut = 0;
    return area;
}

// ---- the game's reset ----

void CVelGame::LoadKeyBindings() {
    // Cleared first, so a key that the script's loadBindings() does not bind ends as 0 and not as
    // its former binding.
    std::fill(std::begin(m_keyBindingCodes), std::end(m_keyBindingCodes), 0);
    std::fill(std::begin(m_keyBindingCtrl), std::end(m_keyBindingCtrl), uint8_t(0));
    UIRunScriptText("loadBindings()", true);
}

// Puts the game object into its starting state and loads no area or creature. LoadGame calls it
// after DestroyGame and before ReadGam, which relies on the emptied variables, names and locations
// and on the script runner made here.
void CVelGame::ResetGameState() {
    CVastelHollin* app = g_pVastelHollin;

    // 1
    std::fill(std::begin(m_aPlayerModes), std::end(m_aPlayerModes), -1);
    m_areaBackground = CBackgroundImage();
    // A client's default permissions are left as they are.
    if (!IsClient())
        for (int p = 0; p < kPermissions; ++p) m_defaultPermissions.SetPermission(p, true);

    // 2
    LoadKeyBindings();
    ReadWrittenOptions();
    m_options.ReadWorldOptions();
    if (app != nullptr) app->NotifyEnginesGameStarted();
    m_actionBar.m_nCurrentState = CVelButtonArray::kDefaultState;
    m_actionBar.RefreshState();

    // 3: the timer starts at 1 tick, not 0.
    m_worldTimer.m_gameTime = 1;
    m_worldTimer.UpdateDayNight();

    // 4
    if (app != nullptr) {
        CStringFetchResult a, b;
        app->GetStringTable().Fetch(kSoundTextA, a);
        app->GetStringTable().Fetch(kSoundTextB, b);
        m_sSoundA = a.m_text;
        m_soundA = std::make_unique<CSoundSample>();
        if (a.m_sound.m_name.IsSet()) m_soundA->SetResource(a.m_sound.m_name);
        m_sSoundB = b.m_text;
        m_soundB = std::make_unique<CSoundSample>();
        if (b.m_sound.m_name.IsSet()) m_soundB->SetResource(b.m_sound.m_name);
    }

    // 5
    for (int slot = 0; slot < kPortraitPlaces; ++slot) RefreshPortraitOnScreens(slot);
    SetInterfaceFlags(-1);

    // 6
    for (CTextString& name : m_asPaperDollNames) name = CTextString();
    UISetScriptInt("aiButtonToggle", 1);
    m_bGameInProgress = 1;
    m_bFogOfWar = 1;
    m_lstAllies.RemoveAll();
    m_lstFamiliars.RemoveAll();
    for (CResourceName& name : m_aDefaultFamiliars) name = CResourceName();
    m_questLog.Clear();
    m_globalVariables->ClearAll();
    m_namedCreatures->ClearAll();
    // The palette image may be missing; the two palettes then get their kind but no ranges.
    CResourceBitmap* gradient = m_masterPalette != nullptr ? m_masterPalette->GetBitmap() : nullptr;
    for (int p = 0; p < 2; ++p) {
        m_palettes[p].SetKind(kPaletteRanges);
        if (gradient != nullptr)
            for (int range = 0; range < kRangeCount; ++range) m_palettes[p].SetRange(range, kPaletteRows[p], *gradient);
    }
    ClearPendingGroundPiles();
    // These lists own their CStoredLocation objects, which ReadGam makes with new, so the objects
    // are deleted along with the entries.
    m_lstPartyLocations.DeleteAllObjects();
    m_lstPartyLocations2.DeleteAllObjects();

    // 7
    m_nGameScriptRunnerId = -1;
    if (CScriptRunner* runner = CScriptRunner::CScriptRunnerForGame()) {
        runner->m_scripts[CGameScriptedObject::kScriptPositions - 1] =
            CCompiledScript::CCompiledScriptFromResource(CResourceName("VASTEL"));
        m_nGameScriptRunnerId = runner->m_id;
    }
    if (app != nullptr && app->GetDisplayMode() != nullptr) app->GetDisplayMode()->StartFade(false, 1);
    m_pDialogCompiler = std::make_unique<CScriptCompiler>();
    m_pActiveArea = nullptr;
    m_bPartyAI = 1;
    m_bMapNotesFlag = 1;
    m_nScriptFlagA = m_nScriptFlagB = m_nScriptFlagC = 0;
    // By reference, so the array itself is nulled and a second reset does not delete the same
    // objects again.
    for (CObjectBase*& object : m_apOwnedObjects) {
        delete object;
        object = nullptr;
    }
    m_nResetValue = 0;
    m_nCutsceneState = 0;
    m_nDeathCountdown = 0;
    m_nTimeStopTicks = 0;
    m_nTimeStopActorId = -1;
    m_nTimeStopDrawTicks = 0;
    m_nAreaDrawTicks = 0;
    for (std::unique_ptr<CShop>& store : m_apStoreCache) store.reset();
    std::fill(std::begin(m_aStoreCacheUses), std::end(m_aStoreCacheUses), uint8_t(0));
    m_bPartyLost = 0;
    m_bVisibleAreaRestored = 0;
    m_bExpansionActive = 0;
    // ReadGam only ever sets this flag, so without the reset it would pass from one game into the
    // next, and into that game's campaign state when saved.
    m_bWorldMapAdditions = 0;
    m_bScriptRest = 0;
    m_bAreaLoadStep = 0;

    // 8
    if (app != nullptr) app->OnGameReset();
    UIRunScriptText("initQuests()");
    UIRunScriptText("sortBestiary()");
}

// ---- the difficulty variables of a read game file ----

void CVelGame::ApplyDifficultyVariables() {
    // Brings options and game variables into line after a game file is read: a variable in the
    // file decides, an absent one is created. In a session each mode is also announced to the
    // other players.
    CGameOptions& o = m_options;
    CVastelHollin* app = g_pVastelHollin;
    const int32_t leader = GetLeaderId();
    const auto announce = [&](const char* name, int32_t value) {
        if (app != nullptr && IsApplicationSessionActive())
            app->GetMessageRouter().SendMessage(
                new CMessageSetVariable(CTextString(name), CTextString("GLOBAL"), value, 0, leader, leader), false);
    };

    // Without the variable the option's level plus one is used and stored, so a level of 2 gives
    // 3.
    int32_t level = o.GetDifficultyLevel(1);
    if (const CVariableRecord* difficulty = m_globalVariables->Find("GameDifficulty")) {
        level = difficulty->m_nValue;
    } else {
        ++level;
        m_globalVariables->SetInt("GameDifficulty", level);
    }
    // The difficulty's own setting sends the variable.
    o.SetDifficulty(level);

    // Each mode is created cleared when the game file lacks it; legacy mode comes last and wins.
    const auto mode = [&](const char* name, int32_t& flag, int32_t multiplier) {
        // The pointer stays null after SetInt creates the variable, so a mode absent from the file
        // gives a flag of 0.
        const CVariableRecord* variable = m_globalVariables->Find(name);
        if (variable == nullptr) m_globalVariables->SetInt(name, 0);
        flag = variable != nullptr && variable->m_nValue != 0 ? 1 : 0;
        announce(name, flag);
        // A cleared mode leaves the multiplier alone, so the one in force after SetDifficulty
        // stays unless a mode is on.
        if (flag) o.m_nDifficultyMultiplier = multiplier;
    };
    // The order decides when both are set: -50 is written first and then replaced by 100.
    mode("QF_STORY_MODE", o.m_bStoryMode, -50);
    mode("QF_NIGHTMARE_MODE", o.m_bNightmareMode, 100);
}

// ---- campaigns, the leader's look and the selection ----

int CVelGame::SetCampaign(const CTextString& name) {
    // A name whose tables do not load is treated like no name: the campaign is emptied and the
    // tables go back to their base. LoadGame reads m_bCampaignSet afterwards to choose map and
    // script.
    if (!name.IsEmpty() && m_ruleTables->LoadCampaignTables(name)) {
        m_sCampaign = name;
        m_bCampaignSet = 1;
        return 1;
    }
    m_sCampaign = CTextString();
    m_bCampaignSet = 0;
    m_ruleTables->ResetCampaignTables();
    return 0;
}

void CVelGame::ValidateSelectedGroup() {
    CPointerList& members = m_selectedGroup.m_lstMembers;
    for (CPointerList::Position pos = members.GetHeadPosition(); pos != nullptr;) {
        // GetNext has moved pos on, so removing the entry at the saved position leaves the walk
        // intact. An id that finds no creature is dropped and the group marked as changed.
        const CPointerList::Position at = pos;
        CGameSprite* creature = FindCreatureById(EntryToId(members.GetNext(pos)));
        if (creature == nullptr) {
            members.RemoveAt(at);
            m_selectedGroup.m_bChanged = 1;
            continue;
        }
        creature->m_bSelected = 1;
    }
}

// ---- saved games ----

CTextString CVelGame::GetCurrentSavePath() const {
    std::string path = GetSaveFolder(0).c_str();
    path += "/";
    path += m_sSaveName.c_str();
    return CTextString(path.c_str());
}

namespace {

// What a load reads of a save folder and checks while the running game still stands.
struct SCheckedSave {
    // The checked bytes are kept beside the parsed layout: the bytes later become the game file's
    // resource, and the layout's header is used before ReadGam parses them again.
    std::vector<uint8_t> m_gameFile;
    gamefile::CGameFileLayout m_layout;
    saveset::SStagedSet m_saveSet;
    // The world map beside the game file ("WORLDMAP", or "ZOREZU25" for the expansion): a save
    // made in a campaign has none, which is no fault.
    std::vector<uint8_t> m_worldMap;
    bool m_bHasWorldMap = false;
};

// A creature image of a character record refused as it would be when the character is built.
bool CheckCharacter(const gamefile::SCharacter& c, const std::string& what, std::string& why) {
    const std::string_view name = c.m_record.GetCreatureResRef();
    // Whether the named file is installed is not asked here; if it is missing, BuildCharacter
    // gives null and ReadGam skips the record.
    if (!name.empty() && name[0] != '*') return true;  // the installed creature of that name
    if (c.m_record.m_nCreatureOffset == 0 || c.m_record.m_nCreatureSize == 0) return true;
    CCreatureFileTables tables;
    return tables.Read(c.m_creatureData, what, why);
}

// Reads and checks the save in folder (shown as "<save>/<file>"); false with why.
bool CheckSavedGame(const std::string& folder, const std::string& save, SCheckedSave& out, std::string& why) {
    // This short name is for messages only; files are opened through folder.
    const std::string gameName = save + "/VASTEL.GAM";
    if (savefiles::ReadBounded(folder + "/VASTEL.GAM", gameName, savefiles::kMaxGameFileBytes, out.m_gameFile, why) !=
        savefiles::EReadResult::kRead)
        return false;
    if (!out.m_layout.Read(out.m_gameFile, gameName, why)) return false;
    const gamefile::SHeader& h = out.m_layout.m_header;
    // The version field has no terminator, so its length of 4 is given.
    const std::string_view version(h.m_version, 4);
    if (version != "V2.0" && version != "V2.1") {
        why = gameName + ": version \"" + std::string(version) + "\" is not one this engine reads at byte offset 4";
        return false;
    }

    // Only staged in out; it takes effect when LoadGame hands it over with dimmTakeSaveSet.
    if (!dimmReadSaveSetImage((folder + "/VASTEL.SAV").c_str(), out.m_saveSet, why, (save + "/VASTEL.SAV").c_str()))
        return false;

    // Runs on through both tables: after 6 party records the first non-party one is reported as
    // character 6.
    int index = 0;
    for (const std::vector<gamefile::SCharacter>* table : {&out.m_layout.m_party, &out.m_layout.m_nonParty})
        for (const gamefile::SCharacter& c : *table)
            if (!CheckCharacter(c, gameName + " character " + std::to_string(index++), why)) return false;

    const std::string mapName = h.m_nCampaignState == 5 ? "ZOREZU25.WMP" : "WORLDMAP.WMP";
    const savefiles::EReadResult map =
        savefiles::ReadBounded(folder + "/" + mapName, save + "/" + mapName, savefiles::kMaxWorldMapBytes, out.m_worldMap, why);
    // A missing world map passes, but one that is there and cannot be read refuses the save. The
    // map is then parsed once just to see that it can be; the result is thrown away.
    if (map == savefiles::EReadResult::kRefused) return false;
    out.m_bHasWorldMap = map == savefiles::EReadResult::kRead;
    if (out.m_bHasWorldMap) {
        CTravelMap check;
        if (!check.ReadImage(out.m_worldMap, save + "/" + mapName, why)) return false;
    }
    // A missing world map has left its text here although the check succeeded.
    why.clear();
    return true;
}

// The bytes as a resource's own data (a copy the catalog frees).
void SetResourceBytes(CResource* resource, const std::vector<uint8_t>& bytes) {
    dimmSetResourceData(resource, const_cast<uint8_t*>(bytes.data()), int(bytes.size()), true, false);
}

}  // namespace

// Works in two halves. Up to the point where m_bLoadChangedNothing becomes 0 the save is only read
// and checked, and a failure leaves the running game standing. After it the old game is destroyed,
// so a failure leaves no game at all. Both return false; the flag tells the caller which it was.
bool CVelGame::LoadGame(bool withProgress, bool multiplayer) {
    m_bLoadChangedNothing = 1;
    // The name becomes a folder of the path: one with path pieces is refused before anything ends.
    if (m_sSaveName.IsEmpty() || !IsSafeFileName(m_sSaveName.c_str())) {
        EngineLog("load game: \"%s\" is no save name", m_sSaveName.c_str());
        m_sLoadFailure = CTextString((std::string("\"") + m_sSaveName.c_str() + "\" is no save name").c_str());
        return false;
    }
    const std::string save = m_sSaveName.c_str();
    // Comes before the check, since it may change which folders stand under the save path.
    RecoverReplacedSaves(GetSaveFolder(0).c_str());
    const std::string folder = GetCurrentSavePath().c_str();
    SCheckedSave checked;
    std::string why;
    if (!CheckSavedGame(folder, save, checked, why)) {
        EngineLog("load game %s refused: %s", save.c_str(), why.c_str());
        m_sLoadFailure = CTextString(why.c_str());
        return false;
    }
    // Emptied so that any text found after ReadGam belongs to this load; the failure branch below
    // relies on that.
    m_sLoadFailure = CTextString();
    CVastelHollin* app = g_pVastelHollin;
    CAppWaitState* wait = app != nullptr ? &app->m_waitState : nullptr;
    const bool steps = withProgress || multiplayer;

    m_bLoadChangedNothing = 0;
    if (m_bGameInProgress) DestroyGame(false, false);
    m_bCutsceneSkip = 0;
    // Multiplayer loads add the same steps but leave the bar and its total as they are.
    if (withProgress && !multiplayer && wait != nullptr) {
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = kSaveLoadTotal;
        wait->m_bProgressShown = 1;
    }
    if (wait != nullptr) wait->m_bRedraw = 1;

    // While this is set LoadArea skips the enter events, and companions keep their saved level and
    // portraits. ResetGameState does not touch it, so both ways out below must clear it.
    m_bCreatingGameObjects = 1;
    ResetGameState();
    if (steps) AddLoadProgress(kSaveLoadStep);

    // Handed over after the old game is gone and before the first resource lookup of the new one.
    // checked.m_saveSet is moved from and must not be used again.
    dimmTakeSaveSet(std::move(checked.m_saveSet));
    if (steps) AddLoadProgress(kSaveLoadStep);

    if (app != nullptr) app->GetStringTable().LoadOverrides();
    if (g_pScriptState != nullptr) {
        lua_State* L = g_pScriptState;
        // Cleared first, so a save without an options script does not inherit the options of the
        // one before.
        UIRunScriptText("saveOptions = nil", true);
        if (CResource* options = dimmFindResource(CResourceName("options"), kOptionsScriptType, false))
            if (const uint8_t* text = dimmLoadRaw(options))
                UIRunSaveOptionsScript(L, std::span<const uint8_t>(text, size_t(options->m_nSize)), "options");
    }

    CResource* gameFile = dimmFindResource(CResourceName("VASTEL"), CGameFileRef::kType, true);
    // The resource gets the bytes that were checked, so a file changed on disk since then cannot
    // slip in another content.
    SetResourceBytes(gameFile, checked.m_gameFile);
    const uint8_t* image = gameFile != nullptr ? DemandResource(gameFile) : nullptr;
    // The campaign and the world map are taken from the header before the whole file is read.
    const gamefile::SHeader& header = checked.m_layout.m_header;

    // Must come before the choice of map and script, which depends on m_bCampaignSet.
    SetCampaign(header.m_campaign.GetText());
    CResourceName worldMap = header.m_worldMapName;
    CScriptRunner* runner = FindObjectById(m_nGameScriptRunnerId) != nullptr
                                ? static_cast<CScriptRunner*>(FindObjectById(m_nGameScriptRunnerId))
                                : nullptr;
    // Without a campaign the save's own map bytes are used if it has any, and the header's map
    // name wins over the default name. With a campaign only the header's name counts.
    if (!m_bCampaignSet) {
        const bool expansion = header.m_nCampaignState == 5;
        const char* mapName = expansion ? "ZOREZU25" : "WORLDMAP";
        if (checked.m_bHasWorldMap)
            if (CResource* map = dimmFindResource(CResourceName(mapName), CWorldMapFileRef::kType, true))
                SetResourceBytes(map, checked.m_worldMap);
        if (!worldMap.IsSet()) worldMap = CResourceName(mapName);
        // Replaces the "VASTEL" script that ResetGameState put in this position.
        if (expansion && runner != nullptr)
            runner->m_scripts[CGameScriptedObject::kScriptPositions - 1] =
                CCompiledScript::CCompiledScriptFromResource(CResourceName("VASTEL25"));
    } else {
        const CTextString script = m_ruleTables->m_tabCAMPAIGN.GetAt(CTextString("WORLDSCRIPT"), m_sCampaign);
        // The table's default means the campaign names no script, and the one from the reset
        // stays.
        if (!(script == m_ruleTables->m_tabCAMPAIGN.GetDefault()) && runner != nullptr)
            runner->m_scripts[CGameScriptedObject::kScriptPositions - 1] =
                CCompiledScript::CCompiledScriptFromResource(CResourceName(script));
    }
    // Read before ReadGam, which for campaign state 3 adds areas to this map and resolves their
    // links in it.
    m_worldMap.Read(worldMap);
    m_maze.Load();

    const bool read = image != nullptr && ReadGam(std::span<const uint8_t>(image, size_t(gameFile->m_nSize)), steps,
                                                  (save + "/VASTEL.GAM").c_str());
    if (!read) {
        // Left set, later loads would skip spawn events and the companions' levels.
        m_bCreatingGameObjects = 0;
        if (withProgress && !multiplayer && wait != nullptr) wait->m_bProgressShown = 0;
        // ReadGam leaves its own reason when it fails; this text covers the case where the image
        // could not be had at all.
        if (m_sLoadFailure.IsEmpty()) m_sLoadFailure = CTextString((save + "/VASTEL.GAM: the game did not build").c_str());
        EngineLog("load game %s failed after the reset: %s", save.c_str(), m_sLoadFailure.c_str());
        // What stands of it is no game: saved over a good slot it would cost that save.
        DestroyGame(false, false);
        return false;
    }

    if (IsApplicationSessionHost()) m_remoteIds.ClaimAfterLoad();
    ResetLeaderAnimation(GetAppearanceVariable(), 0);
    m_bCreatingGameObjects = 0;
    // Taken after ReadGam, when the timer holds the saved time and no longer the 1 tick of the
    // reset.
    m_nLastLoadTime = int32_t(m_worldTimer.m_gameTime);
    if (withProgress && !multiplayer && wait != nullptr) {
        wait->m_nProgressDone = wait->m_nProgressTotal;
        wait->m_bProgressShown = 0;
    }
    CGameSprite::SortColorChoiceLists();
    // The move into the expansion campaign comes with the campaign issue.
    return true;
}
