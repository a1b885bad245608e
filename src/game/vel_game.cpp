/*
 * Holds the running game: it sets up the tables and services the game works with, tears a game
 * down in stages, and answers questions about loaded areas, saving, volumes and the party. Party
 * members and global creatures are held as ids and looked up through FindObjectById, so an id
 * leaves the id table before its creature is deleted. The destructor runs DestroyGame first if a
 * game is in progress, then frees what is left. The party is kept in two id arrays, m_aPartyIds
 * and m_aPortraitIds, which TruncateParty empties from the same place on.
 */
#include "game/vel_game.h"

#include <new>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/object_base.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name_hash.h"
#include "resources/text/ini_reader.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/panels/screen_character.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_journal.h"
#include "screens/panels/screen_map.h"
#include "screens/front_end/screen_movies.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_store.h"
#include "screens/panels/screen_wiz_spell.h"
#include "screens/world/screen_world.h"
#include "script/id_table.h"
#include "script/script_compiler.h"
#include "script/script_trigger.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"
#include "rules/item_instance.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"

namespace {

constexpr int32_t kEndingGameText = 0xF0051E;
constexpr int32_t kStateConversation = 386;
constexpr int32_t kStatePrivateConversation = 1282;
// The interface hidden by a scene that must not be saved in.
constexpr int32_t kStateSceneHidden = 0x3016E;
constexpr int32_t kSaveRefusedClient = 0xF00390;
constexpr int32_t kSaveRefusedConversation = 0xF00380;
constexpr int kEndingGameTotal = 5000000;
constexpr int kEndingGameStage = 555555;
constexpr int kSavedGameType = 1013;

}  // namespace

CVelGame::CVelGame(CStringTable* strings)
    : m_paletteSet("pal"),
      m_masterPalette(std::make_unique<CBitmapImage>(CResourceName("MPALETTE"), 24)),
      m_remoteIds(100),
      m_globalVariables(std::make_unique<CVariableHash>(512)),
      m_namedCreatures(std::make_unique<CVariableHash>(512)),
      m_soundA(std::make_unique<CSoundSample>()),
      m_soundB(std::make_unique<CSoundSample>()),
      m_senderTriggers(std::make_unique<CIdTable>()),
      m_palettes(std::make_unique<CColorPalette[]>(2)),
      m_resData(std::make_unique<CIniReader>()),
      m_sResDataName("resdata"),
      m_overlayAnimations(std::make_unique<CResourceNameHash>()) {
    m_pStringTable = strings;
    // A plain pointer into what m_globalVariables owns; replacing that map means setting this
    // again.
    m_pGlobals = m_globalVariables.get();
    m_ruleTables = std::make_unique<CRuleBook>(this);
    // This and the attachment below publish the game outside the object, so the destructor has to
    // withdraw both.
    SetActiveRuleBook(m_ruleTables.get());
    CObjectIdTable::AttachGame(this);
    // One texture slot per tile the render back end batches at once.
    m_tileTextureCache.Create();
    ReadWrittenOptions();

    m_objectIds.Empty();
    // The closing parentheses zero the grid. A failed allocation gives null instead of throwing;
    // m_pPathSearch is then not created, so its users must allow for null.
    m_pPathSearchMemory.reset(new (std::nothrow) void*[size_t(kPathGridWidth) * kPathGridHeight]());
    if (m_pPathSearchMemory != nullptr) m_pPathSearch = std::make_unique<CPathSearch>(m_pPathSearchMemory.get());
    m_locatorCell = std::make_unique<CCellImage>(CResourceName(g_nEngineMode == 3 ? "WMCPNTR" : "locater"));
    // The locator arrow's cell: eight sequences, one a side of the view.
    m_pArrowCell = std::make_unique<CCellImage>(CResourceName("LOCARROW"));
    m_senderTriggers->Load("SVTRIOBJ", false);
    m_resData->Load(m_sResDataName.c_str());
}

CVelGame::~CVelGame() {
    if (m_bGameInProgress) {
        if (CMultiplayerNetwork* network = GetApplicationNetwork()) network->Disconnect(true);
        // With both arguments false the teardown leaves the wait state's progress alone.
        DestroyGame(false, false);
    }
    m_bShuttingDown = 1;
    // Requests their owners gave up are the queues' to free; the others stay their owners'.
    for (CPointerList* queue : {&m_lstGroupPathsA, &m_lstGroupPathsB})
        while (!queue->IsEmpty()) {
            auto* request = static_cast<CPathSearchRequest*>(queue->RemoveHead());
            if (request->m_nState == CPathSearchRequest::kStateAbandoned) delete request;
        }
    // The searcher was built on the grid's raw memory, so it goes before the grid.
    m_pPathSearch.reset();
    m_pPathSearchMemory.reset();
    m_lstAllies.RemoveAll();
    m_lstFamiliars.RemoveAll();
    // Needed when no game was in progress and DestroyGame was skipped. After DestroyGame the owned
    // objects are already null, and deleting null does nothing.
    FreeOwnedLists();
    while (!m_lstDeferredDeletes.IsEmpty()) delete static_cast<CGameEntity*>(m_lstDeferredDeletes.RemoveHead());
    FreeDeferredItems();
    DestroyAreas();
    m_remoteIds.Clear();
    // The bucket count goes to zero with the array, so the table does not claim buckets it no
    // longer has.
    m_remoteIds.m_pBuckets.reset();
    m_remoteIds.m_nBuckets = 0;
    m_objectIds.DeleteAllObjects();
    m_paletteSet.Clear();
    // A game constructed later attaches itself in place of this one, so only this game's own
    // attachment is withdrawn. The rule book below follows the same rule.
    if (CObjectIdTable::GetAttachedGame() == this) CObjectIdTable::AttachGame(nullptr);
    if (GetActiveRuleBook() == m_ruleTables.get()) SetActiveRuleBook(nullptr);
}

void CVelGame::FreeOwnedLists() {
    for (auto& row : m_aFamiliarLists)
        for (CPointerList& list : row) list.DeleteAllObjects();
    m_lstPartyLocations.DeleteAllObjects();
    m_lstPartyLocations2.DeleteAllObjects();
    m_lstPendingTargetPoints.DeleteAllObjects();
    m_lstAreaStatesA.DeleteAllObjects();
    m_lstAreaStatesB.DeleteAllObjects();
    m_lstDropPiles.DeleteAllObjects();
    // Taken by reference so that the array's own entry becomes null and a second pass, from
    // DestroyGame or the destructor, finds nothing to delete.
    for (CObjectBase*& object : m_apOwnedObjects) {
        delete object;
        object = nullptr;
    }
}

void CVelGame::DestroyAreas() {
    for (CGameArea*& area : m_apAreas) {
        // The active-area pointer is dropped before the delete, so nothing run by the area's
        // destructor can reach a half-destroyed area through it.
        if (area == m_pActiveArea) m_pActiveArea = nullptr;
        delete area;
        area = nullptr;
    }
}

// withProgress alone sets up the progress display and advances it. noProgressScreen advances the
// count without touching the caption, total or shown flag, even when withProgress is also set.
// With neither, the count stays as it was. The order of the stages matters: party, areas, global
// creatures, lists, then the id table.
void CVelGame::DestroyGame(bool withProgress, bool noProgressScreen) {
    CVastelHollin* app = g_pVastelHollin;
    CAppWaitState* wait = app != nullptr ? &app->m_waitState : nullptr;
    const bool showProgress = withProgress && !noProgressScreen;
    const bool advance = withProgress || noProgressScreen;
    if (showProgress && wait != nullptr) {
        wait->m_nProgressCaption = kEndingGameText;
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = kEndingGameTotal;
        wait->m_bProgressShown = 1;
    }
    // Between the stages the music keeps its volume so that it streams on.
    auto stage = [&] {
        if (advance && wait != nullptr) wait->m_nProgressDone += kEndingGameStage;
        if (app != nullptr && app->GetSoundMixer() != nullptr) app->GetSoundMixer()->SetMusicVolume(m_options.m_soundMusicVolume);
    };

    m_bTearingDown = 1;
    CScreenWorld* world = app != nullptr ? app->GetEngineWorld() : nullptr;
    // The call is a toggle, so it is made only while the game is running; on a paused game it
    // would start time again.
    if (world != nullptr && !m_bPaused) world->TogglePauseGame(0, false, 0, false, 0);
    stage();

    // The party goes before the areas because TruncateParty takes each member out of its area,
    // which must still exist.
    TruncateParty(0);
    stage();

    DestroyAreas();
    m_nVisibleArea = 0;
    stage();

    ClearPendingGroundPiles();
    while (!m_lstGlobalCreatures.IsEmpty()) {
        const int32_t id = EntryToId(m_lstGlobalCreatures.RemoveHead());
        // The lookup must come before the id is removed. It can give null for an id that no longer
        // resolves, and the delete then does nothing.
        CGameEntity* creature = FindObjectById(id);
        m_objectIds.Remove(id);
        delete creature;
    }
    stage();

    for (auto& row : m_aFamiliarLists)
        for (CPointerList& list : row) list.DeleteAllObjects();
    m_lstPartyLocations.DeleteAllObjects();
    m_lstPartyLocations2.DeleteAllObjects();
    m_lstPendingTargetPoints.DeleteAllObjects();
    m_lstPendingTargets.RemoveAll();
    m_transferWaiting.m_entries.DeleteAllObjects();
    m_transferDelayed.m_entries.DeleteAllObjects();
    m_lstWaitingToJoin.RemoveAll();
    m_bWorldStop = 0;
    m_nWorldStopCountdown = 0;
    m_nGreyscaleCounter = 0;
    m_nTintCounter = 0;
    m_masterArea = CResourceName();
    stage();

    m_nTempCursor = 4;
    m_nState = 0;
    m_nStateItem = -1;
    m_nIconIndex = 255;
    m_nAnimationSearchStart = 49;
    m_bPathSearchEnabled = 1;
    m_nAnimationSearchLast = -1;
    // Cleared so that the destructor does not tear the same game down a second time.
    m_bGameInProgress = 0;
    for (CObjectBase*& object : m_apOwnedObjects) {
        delete object;
        object = nullptr;
    }
    stage();

    m_selectedGroup.m_lstMembers.RemoveAll();
    m_selectedGroup.m_bChanged = 1;
    m_lstAllies.RemoveAll();
    m_lstFamiliars.RemoveAll();
    // The engines hear of the end once the party, areas and global creatures are gone, but before
    // the id table is emptied.
    if (app != nullptr) app->NotifyEnginesGameEnded();
    stage();

    // TruncateParty and the loop over global creatures took their ids off the table, so this does
    // not reach creatures they have already deleted.
    m_objectIds.DestroyAll();
    stage();

    m_nSaveRequest = 0;
    m_areaBackground = CBackgroundImage();
    m_pDialogCompiler.reset();
    for (std::unique_ptr<CShop>& store : m_apStoreCache)
        if (store != nullptr) {
            store->Clear();
            store.reset();
        }
    if (app != nullptr) app->GetMessageRouter().DeleteQueuedMessages();
    m_lstAreaStatesA.DeleteAllObjects();
    m_lstAreaStatesB.DeleteAllObjects();
    m_bTearingDown = 0;
    stage();

    if (showProgress && wait != nullptr) {
        // Nine stages of 555555 add up to 4999995, so the count is set to the full 5000000 here
        // before the display is hidden.
        wait->m_nProgressDone = wait->m_nProgressTotal;
        wait->m_bProgressShown = 0;
    }

    // The start screen in its state 1 is in the middle of a load and keeps the save set.
    CWarp* active = app != nullptr ? app->GetActiveEngine() : nullptr;
    // Having no active engine counts as not loading, so the save set is forgotten and the maze
    // reset in that case too.
    if (active == nullptr || active->GetScreenMode() != 1) {
        if (CResource* saved = dimmFindResource(CResourceName("VASTEL"), kSavedGameType, false))
            dimmReleaseData(saved);
        dimmForgetSaveSet();
        m_maze.Reset();
    }

    // In this mode the log is cleared in two places, the world screen's own text and the interface
    // script's copy.
    if (g_nEngineMode == 3) {
        if (world != nullptr) world->m_combatLog.clear();
        UIRunScriptText("clearCombatLog()", true);
    }
}

// Keeps the first places and empties the rest: from 2 clears places 2 to 5 and leaves a count of
// 2. An out-of-range value changes nothing.
void CVelGame::TruncateParty(int from) {
    // The portrait order has six slots; 6 empties nothing but sets the count.
    if (from < 0 || from > kPortraitPlaces) return;
    for (int i = from; i < kPortraitPlaces; ++i) {
        // The screens are told while the id still resolves to a creature that exists.
        UpdatePortraitOnScreens(i, false);
        const int32_t id = m_aPortraitIds[i];
        if (CGameEntity* creature = FindObjectById(id)) {
            // The area and the id table both refer to the creature, so it leaves both before the
            // delete; otherwise they would keep a pointer to freed memory.
            creature->RemoveFromArea();
            m_objectIds.Remove(id);
            delete creature;
        }
        m_aPortraitIds[i] = -1;
    }
    // Only ids are cleared here; the creatures were deleted through the portrait array above.
    for (int i = from; i < kPortraitPlaces; ++i) m_aPartyIds[i] = -1;
    m_nCharacterCount = int16_t(from);
    // GetLeaderId looks the stored id up in mode 2, so it must not name a member who is gone.
    if (from == 0) m_nStoredLeaderId = -1;
}

void CVelGame::UpdatePortraitOnScreens(int slot, bool present) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    CVastelEngine* const screens[] = {app->GetEngineCharacter(),   app->GetEngineInventory(), app->GetEngineJournal(),
                                      app->GetEngineMap(),         app->GetEngineOptions(),   app->GetEnginePriestSpell(),
                                      app->GetEngineWizSpell(),    app->GetEngineStore(),     app->GetEngineWorld()};
    for (CVastelEngine* screen : screens)
        if (screen != nullptr) screen->UpdatePortrait(1, slot, present);
}

// A key serves one slot at a time. Giving slot 7 a key held by slot 3 sets slot 3 to 0, which
// stands for unbound. A slot out of range is refused before any binding is touched.
bool CVelGame::SetKeyBinding(int32_t key, int slot) {
    if (slot < 0 || slot >= kKeyBindingCount) return false;
    for (int i = 0; i < kKeyBindingCount; ++i)
        if (m_keyBindingCodes[i] == key) m_keyBindingCodes[i] = 0;
    m_keyBindingCodes[slot] = key;
    return true;
}

// The queue does not take ownership. The destructor reads the state of requests still queued, so
// an owner giving one up marks it abandoned instead of deleting it. Only a request that is not
// secondary clears m_bPathSearchEnabled.
void CVelGame::QueuePathSearchRequest(CPathSearchRequest* request) {
    if (request == nullptr) return;
    if (request->m_bSecondary) {
        m_lstGroupPathsB.AddTail(request);
        return;
    }
    m_lstGroupPathsA.AddTail(request);
    m_bPathSearchEnabled = 0;
}

// The object must stay valid until the list is emptied; the destructor deletes what is still on
// it.
void CVelGame::QueueObjectForDeletion(CGameEntity* object) {
    if (object != nullptr) m_lstDeferredDeletes.AddTail(object);
}

void CVelGame::QueueObjectForDeletion(CItemInstance* item) {
    if (item == nullptr) return;
    // FreeDeferredItems deletes each entry, so an item listed twice would be freed twice.
    for (const CItemInstance* queued : m_deferredItems)
        if (queued == item) return;
    m_deferredItems.push_back(item);
}

void CVelGame::FreeDeferredItems() {
    for (CItemInstance* item : m_deferredItems) delete item;
    m_deferredItems.clear();
}

// The area name and the point are reset together with the piles, so none of them is left from an
// earlier drop.
void CVelGame::ClearPendingGroundPiles() {
    m_lstDropPiles.DeleteAllObjects();
    m_sDropPileArea = CTextString();
    m_nDropPileX = 0;
    m_nDropPileY = 0;
}

// Looks only through the area slots and loads nothing, so null means that the area is not loaded
// now.
CGameArea* CVelGame::GetAreaByResRef(const CTextString& name) const {
    const CResourceName wanted(name);
    for (CGameArea* area : m_apAreas)
        if (area != nullptr && area->m_resName == wanted) return area;
    return nullptr;
}

// The null test keeps a null area from matching an empty slot; it gives -1 instead.
int CVelGame::GetAreaSlotOf(const CGameArea* area) const {
    for (int slot = 0; slot < kAreaSlots; ++slot)
        if (area != nullptr && m_apAreas[slot] == area) return slot;
    return -1;
}

bool CVelGame::IsAreaOwnerId(int32_t playerId) const {
    for (const CGameArea* area : m_apAreas)
        if (area != nullptr && area->m_nOwnerPlayerId == playerId) return true;
    return false;
}

// The tests run in order and the first refusal supplies the reason, so moving one changes which
// text the player sees. A nonzero restMode skips the client, store and party effect tests and is
// passed on to the areas. On success the reason is -1.
bool CVelGame::CanSaveGame(int32_t& reason, uint8_t restMode, uint8_t ignoreDialogueDelay, uint8_t areaArgument) const {
    constexpr int32_t kRefusedSessionRequest = 0xF0037C;
    constexpr int32_t kRefusedScene = 0xF0037A;
    constexpr int32_t kRefusedStore = 0xF0037B;
    constexpr int32_t kRefusedByEffect = 0xF00378;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVastelHollin* app = g_pVastelHollin;
    const CWarp* active = app != nullptr ? app->GetActiveEngine() : nullptr;
    const CScreenWorld* world = app != nullptr ? app->GetEngineWorld() : nullptr;
    auto refuse = [&reason](int32_t text) {
        reason = text;
        return false;
    };
    if (restMode == 0 && network != nullptr && network->IsSessionActive() && !network->IsHost())
        return refuse(kSaveRefusedClient);
    if (m_nInterfaceState == kStateConversation || m_nInterfaceState == kStatePrivateConversation)
        return refuse(kSaveRefusedConversation);
    // ignoreDialogueDelay lifts only this wait after a conversation; an open conversation has
    // already been refused above.
    if (world != nullptr && world->m_nDialogCooldown > 0 && ignoreDialogueDelay == 0)
        return refuse(kSaveRefusedConversation);
    if (m_multiplayerSettings.m_bSessionRequest == 1) return refuse(kRefusedSessionRequest);
    // active comes from app, so where active is not null app is not null either and may be used.
    if ((world != nullptr && world->m_bScreenSwitch == 1) ||
        (active != nullptr && (active == app->GetEngineMovies() || active == app->GetEngineChapter())) ||
        m_nInterfaceState == kStateSceneHidden || m_nCutsceneState != 0)
        return refuse(kRefusedScene);
    if (restMode == 0 && active != nullptr && active == app->GetEngineStore()) return refuse(kRefusedStore);
    // Areas with no characters present are not asked. The reason is handed on because this return
    // sets no text of its own.
    for (CGameArea* area : m_apAreas)
        if (area != nullptr && area->m_nCharactersPresent != 0 &&
            !area->PermitsSaving(reason, restMode != 0, areaArgument != 0))
            return false;
    if (restMode == 0)
        for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
            const CGameEntity* object = FindObjectById(m_aPortraitIds[place]);
            // The type test must stay ahead of the cast below, which is valid only for a creature.
            if (object == nullptr || object->GetObjectType() != CGameEntity::kTypeCreature) continue;
            const CActiveEffect* forbid = FindForbidEffect(static_cast<const CGameSprite&>(*object), kForbidSaving);
            // An effect may bring its own text in its first parameter; -1 there selects the
            // general one.
            if (forbid != nullptr) return refuse(forbid->m_body.m_nParam1 != -1 ? forbid->m_body.m_nParam1 : kRefusedByEffect);
        }
    reason = -1;
    return true;
}

// Looks for the particular ban in the timed and then the equipped effects, and only then for the
// ban on both, in the same order. The first match wins, so its text is the one CanSaveGame
// reports.
const CActiveEffect* CVelGame::FindForbidEffect(const CGameSprite& creature, int forbids) {
    constexpr int kForbidOpcode = 338;
    for (const int what : {forbids, int(kForbidBoth)})
        for (const CEffectList* list : {&creature.m_timedEffects, &creature.m_equippedEffects})
            if (const CActiveEffect* forbid = list->FindByOpcode(kForbidOpcode, what)) return forbid;
    return nullptr;
}

// Hands over the area and position of the first member, in party order, who stands in an area.
// Members without an object or an area are passed over, and if none qualifies the session info
// stays as it was.
void CVelGame::GetPartyAreaNames() {
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        const CGameEntity* member = FindObjectById(GetCharacterIdBySlot(slot));
        if (member == nullptr || member->m_pArea == nullptr) continue;
        m_multiplayerSettings.SetSessionInfo(member->m_pArea->m_resName, member->m_pos.x, member->m_pos.y);
        return;
    }
}

bool CVelGame::AnyLoadedAreaHasFlag() const {
    if (g_nEngineMode == 3) return false;
    for (const CGameArea* area : m_apAreas)
        if (area != nullptr && (area->m_nAreaFlags & 0x40) != 0) return true;
    return false;
}

// Sets channels 0 to 20 once each from the options, which are not changed, so a later call with
// factor 1 brings the full volumes back.
void CVelGame::ApplyVolumes(CSoundMixer& mixer, float factor) {
    const CGameOptions& o = m_options;
    // The cast drops the fraction: volume 75 at factor 0.5 gives 37.
    auto scaled = [factor](int volume) { return int(float(volume) * factor); };
    mixer.SetMusicVolume(scaled(o.m_soundMusicVolume));
    for (int c : {0, 7, 8, 9, 10, 11, 12, 13}) mixer.SetChannelVolume(c, scaled(o.m_soundDialogVolume));
    for (int c : {2, 3, 4, 5, 14, 15, 18, 19, 20}) mixer.SetChannelVolume(c, scaled(o.m_soundFXVolume));
    // This channel plays at three quarters of the effects volume: 80 at factor 0.5 gives 30.
    mixer.SetChannelVolume(6, int(float(o.m_soundFXVolume) * 0.75f * factor));
    for (int c : {1, 16, 17}) mixer.SetChannelVolume(c, scaled(o.m_nVolumeAmbients));
    mixer.ServiceVoices();
}

int CVelGame::GetPortraitSlotOfId(int32_t id) const {
    // Empty places hold -1, so without this test a search for -1 would report the first empty
    // place.
    if (id == -1) return -1;
    for (int place = 0; place < kPortraitPlaces; ++place)
        if (m_aPortraitIds[place] == id) return place;
    return -1;
}

// Of channels 0 to 20, the ones that answer no are 0, 1, 6, 16 and 17.
int CVelGame::IsEnvironmentalChannel(int channel) const {
    return (channel >= 2 && channel <= 5) || (channel >= 7 && channel <= 15) || (channel >= 18 && channel <= 20);
}

// ---- the party as the scripts' object functions read it ----

namespace {

bool IsLivingInActiveStats(const CGameSprite& creature) {
    // kStateDead is used as a mask, so a single matching bit is enough to count as dead.
    return (creature.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) == 0;
}

bool IsFighterType(const CGameSprite& creature) {
    const int c = creature.m_objectSpecifier.GetClass();
    return c == 2 || c == 6 || c == 12;
}

}  // namespace

// Reads the party array and ignores the character count; an empty place gives its stored -1.
int32_t CVelGame::GetCharacterIdBySlot(int slot) const {
    return slot >= 0 && slot < kPortraitPlaces ? m_aPartyIds[slot] : -1;
}

// Reads the portrait array instead, and also stops at the character count, so the same number can
// name different creatures here and in GetCharacterIdBySlot.
int32_t CVelGame::GetCharacterListId(int index) const {
    return index >= 0 && index < m_nCharacterCount && index < kPortraitPlaces ? m_aPortraitIds[index] : -1;
}

// Not const, because in mode 2 it may choose a new leader and store it. Other modes return the
// first party place without checking that the member lives.
int32_t CVelGame::GetLeaderId() {
    if (g_nEngineMode != 2) return m_aPartyIds[0];
    if (const CGameSprite* leader = FindCreatureById(m_nStoredLeaderId); leader && IsLivingInActiveStats(*leader))
        return m_nStoredLeaderId;
    // The stored leader is dead or gone, so the first living member in party order takes over:
    // with 40 stored and dead and a party of 40, 51, 52, the answer is 51. The tokens are
    // rewritten only when the leader changes.
    for (int32_t id : m_aPartyIds) {
        CGameSprite* member = FindCreatureById(id);
        if (!member || !IsLivingInActiveStats(*member)) continue;
        if (id != m_nStoredLeaderId) {
            SetProtagonistTokens(*member);
            m_nStoredLeaderId = id;
        }
        return id;
    }
    // With nobody alive the stored id is kept, so that leader is found again if he lives at a
    // later call.
    return -1;
}

// Returns the id of the living member who fits best: 1 lowest level, 2 highest level, 3 most
// damage, 4 least damage, 5 highest level of gender 1 with fighters preferred, 6 highest armor
// class value, 7 lowest. Gives -1 for other criteria or when nobody qualifies.
int32_t CVelGame::PickPartyMember(int criterion) const {
    if (criterion < 1 || criterion > 7) return -1;
    // The start value is a bound to be beaten, not matched. For criterion 3 it is 0, so a party
    // without wounds gives -1.
    int32_t best = 0;
    switch (criterion) {
    case 1: case 4: best = 0x7FFF; break;
    case 6: best = -20; break;
    case 7: best = 20; break;
    default: break;
    }
    int kept = -1;
    bool keptFighter = false;
    for (int i = 0; i < m_nCharacterCount && i < kPortraitPlaces; ++i) {
        const CGameSprite* member = FindCreatureById(GetCharacterListId(i));
        if (!member || !IsLivingInActiveStats(*member)) continue;
        const CCreatureStats& stats = member->GetActiveStats();
        const int32_t level = stats.m_nLevel1;
        const int32_t damage = int32_t(stats.m_nMaxHitPoints) - member->GetStoredHitPoints();
        const int32_t armor = stats.m_nArmorClass[0];
        const bool fighter = IsFighterType(*member);
        bool take = false;
        int32_t value = 0;
        switch (criterion) {
        case 1:
            value = level;
            // On equal levels a non-fighter replaces a fighter, while criterion 2 does the
            // reverse. Otherwise the earlier member stays. The kept test stops a tie with the
            // start value from counting.
            take = level < best || (kept >= 0 && level == best && !fighter && keptFighter);
            break;
        case 2:
            value = level;
            take = level > best || (kept >= 0 && level == best && fighter && !keptFighter);
            break;
        case 3: value = damage; take = damage > best; break;
        case 4: value = damage; take = damage < best; break;
        case 5:
            value = level;
            // This leaves the inner switch with take still false, so the member is passed over.
            if (member->m_objectSpecifier.m_gender != 1) break;
            // A fighter displaces a non-fighter whatever the levels; after that only a fighter of
            // higher level counts. Non-fighter 9, fighter 3, fighter 5, non-fighter 12 ends with
            // the fighter of level 5.
            take = keptFighter ? fighter && level > best : fighter || level > best;
            break;
        case 6: value = armor; take = armor > best; break;
        case 7: value = armor; take = armor < best; break;
        }
        if (!take) continue;
        // The index, the value and the fighter mark describe the same member and must change
        // together, since the next comparison reads all three.
        kept = i;
        best = value;
        keptFighter = fighter;
    }
    return kept >= 0 ? GetCharacterListId(kept) : -1;
}
