// The per-frame world update: the clock, every loaded area, and the timed work of the running game.
#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/party/selected_group.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "screens/front_end/screen_chapter.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// Advances the running game by one frame. UpdateGameWorld drives it in a fixed order: counters and
// game end, the clock, the loaded areas, then conversation, banter and remarks, and last the
// host's postponed operations, the death checks and the remaining countdowns. Requests that cannot
// run at once wait in pending flags on the screen, and the step that serves them clears the flag.
// An area can be stored and deleted in the middle of the walk over the areas, so its slot is
// passed by reference and emptied before the area goes.
constexpr int16_t kLeaveAreaTrigger = 274;
constexpr uint32_t kAreaFlagTransitionHold = 8;
constexpr uint32_t kTimeBroadcastPeriod = 450;
constexpr uint32_t kSpeedCheckPeriod = 30;
constexpr uint32_t kTransitionStoreTicks = 44;
constexpr int kFadeInSteps = 20;
constexpr int kCursorDrag = 44;
constexpr int kPartyLimit = 6;
// The flags compared by the speed adjustment, with their reduced values.
struct SDetailReduction {
    int m_nFlag;
    uint8_t m_nReduced;
};
constexpr SDetailReduction kReductions[] = {{1, 1}, {2, 1}, {5, 1}, {6, 1}, {9, 0}, {10, 0}, {11, 0}, {12, 1}};

// False in single play as well as on a client, so code that should also run for a single player
// has to test for the missing session itself.
bool IsHost() { return IsApplicationSessionActive() && g_pHollin->IsHosting(); }

bool IsDialogState(int32_t state) { return state == CScreenWorld::kStateDialog || state == CScreenWorld::kStateDialogB; }

// Zero without an application object, so IsUpdateDue still gets a valid number.
uint32_t FrameCounter() { return g_pHollin != nullptr ? uint32_t(g_pHollin->m_nFrameCounter) : 0; }

// Whether every player has reported the synchronisation kind; at once outside a session. The
// session's synchronisation ring comes with the multiplayer messages: until then a session keeps
// waiting.
bool HaveAllPlayersSynced(char) { return !IsApplicationSessionActive(); }

bool IsActiveScreen(const CWarp* screen) { return g_pHollin != nullptr && g_pHollin->GetActiveEngine() == screen; }

}  // namespace

void CScreenWorld::ApplySpeedAdjustment() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    for (int i = 0; i < CVelGame::kDetailFlags; ++i) game->m_aDetailFlags[i] = CVelGame::kDetailDefaults[i];
    const CGameOptions& options = game->m_options;
    if (!options.m_bAutomatedSpeedAdjustment || game->m_worldTimer.m_gameTime % kSpeedCheckPeriod != 0) return;
    // The target is never 0, which keeps the division below valid. With 24 updates a second
    // against a target of 30 the result is 80 percent, and each flag whose threshold is above 80
    // gets its reduced value. Without an application object the speed counts as 100.
    const uint32_t target = g_nFrameRate != 0 ? g_nFrameRate : 1;
    const int32_t percent = int32_t(g_pHollin != nullptr ? g_pHollin->m_nUpdatesPerSecond * 100 / target : 100);
    for (const SDetailReduction& r : kReductions)
        if (percent < options.m_aSpeedThresholds[r.m_nFlag]) game->m_aDetailFlags[r.m_nFlag] = r.m_nReduced;
}

// Runs down the counters for stopped time and area drawing. A cutscene cancels a time stop even
// while the clock stands still, so that test comes before the one for the active clock; everything
// after it freezes with the clock.
void CScreenWorld::UpdateTimeStopCounters(CVelGame& game) {
    CGameArea* visible = game.GetVisibleArea();
    const auto invalidate = [&] {
        if (visible != nullptr) visible->m_cViewport.InvalidateTileTextures();
    };
    if (IsCutsceneState(game.m_nInterfaceState) && game.m_nTimeStopTicks > 0) {
        game.m_nTimeStopTicks = 0;
        game.m_nTimeStopActorId = -1;
        if (game.m_nTimeStopDrawTicks > 0) {
            game.m_nTimeStopDrawTicks = 0;
            invalidate();
        }
    }
    if (!game.m_worldTimer.m_bActive) return;
    // The decrement sits inside the test, so the actor is released exactly once, on the frame that
    // reaches 0, and a counter already at 0 is left alone.
    if (game.m_nTimeStopTicks > 0 && --game.m_nTimeStopTicks == 0) game.m_nTimeStopActorId = -1;
    if (game.m_nTimeStopDrawTicks > 0 && --game.m_nTimeStopDrawTicks == 0) invalidate();
    // While the visible area has the flag the counter is set back to 2 on each frame, and the
    // tiles are invalidated only on the first, when it was 0. After the flag is gone the counter
    // goes 2, 1, 0 and the tiles are invalidated once more.
    if (visible != nullptr && (visible->GetAreaTypeFlags() & kAreaFlagTransitionHold) != 0) {
        if (game.m_nAreaDrawTicks == 0) invalidate();
        game.m_nAreaDrawTicks = 2;
    } else if (game.m_nAreaDrawTicks > 0 && --game.m_nAreaDrawTicks == 0) {
        invalidate();
    }
    if (game.m_nWorldStopCountdown > 0 && game.m_nInterfaceState != kStateCutscene) --game.m_nWorldStopCountdown;
    ApplySpeedAdjustment();
    if (IsApplicationSessionActive()) {
        // Counts the frames in a row that a session's leader spends in ZE4000; being anywhere else
        // sets the count back to zero. UpdateGameWorld clears the flag before each call, so with
        // the clock stopped the flag reads 0 while the count is kept.
        const CGameEntity* leader = FindObjectById(game.GetLeaderId());
        if (leader != nullptr && leader->m_pArea != nullptr && leader->m_pArea->m_resName == CResourceName("ZE4000")) {
            m_bLeaderInZE4000 = 1;
            ++m_nLeaderInZE4000Frames;
        } else {
            m_bLeaderInZE4000 = 0;
            m_nLeaderInZE4000Frames = 0;
        }
    }
}

// True tells the caller to drop the rest of the frame. That also holds while the players are still
// being waited for, so the world stands still until the end is carried out.
bool CScreenWorld::UpdateGameEnd(CVelGame& game) {
    if (!m_bGameEnding) return false;
    if (!HaveAllPlayersSynced('6')) return true;
    // The start screen is prepared and selected before the game is destroyed, and the session is
    // left before that too, so neither step works on a game already torn down.
    if (CScreenStart* start = g_pVastelHollin->GetEngineStart()) {
        start->RequestEndCredits();
        start->m_nEngineState = 0;
        SelectEngine(start);
    }
    if (g_nEngineMode == 3 && g_QRM != nullptr) g_QRM->PlayFinale();
    if (IsApplicationSessionActive()) LeaveSessionForConnection();
    game.DestroyGame(true, false);
    m_bGameEnding = 0;
    return true;
}

// A client does not store, and neither does an area with bit 1 of its flags byte. An area in
// transition is stored only after more than 44 ticks: with a transition at 1000, time 1044 still
// refuses and 1045 stores.
bool CScreenWorld::StoresOnUnload(const CGameArea& area) const {
    if (IsApplicationSessionActive() && !IsHost()) return false;
    if ((area.m_nFlagsByte & 1) != 0) return false;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const uint32_t now = game != nullptr ? game->m_worldTimer.m_gameTime : 0;
    return !area.m_bInTransition || now - area.m_nTransitionTime > kTransitionStoreTicks;
}

// Stores the area if it may be stored, moves the view elsewhere if it was on screen, and deletes
// it. The caller's pointer is dead afterwards; only the slot in m_apAreas is cleared for it.
void CScreenWorld::UnloadArea(CGameArea* area) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (area == nullptr || game == nullptr) return;
    // The object lists are brought up to date before the area may be written out.
    area->UpdateObjectLists();
    if (StoresOnUnload(*area)) area->StoreAsResource();
    const bool visible = game->GetVisibleArea() == area;
    if (visible) {
        area->m_bHoverFound = 0;
        area->m_iHoverObject = -1;
        area->ResetInputState();
        // The view goes to the first portrait's member who stands in another loaded area. Members
        // without an area or still in this one are passed over, and if nobody qualifies the
        // visible area is not switched here.
        for (int place = 0; place < game->m_nCharacterCount && place < CVelGame::kPortraitPlaces; ++place) {
            const CGameEntity* member = FindObjectById(game->m_aPortraitIds[place]);
            if (member == nullptr || member->m_pArea == nullptr || member->m_pArea == area) continue;
            if (const int slot = game->GetAreaSlotOf(member->m_pArea); slot >= 0) {
                game->SetVisibleArea(uint8_t(slot));
                member->m_pArea->OnActivate();
                break;
            }
        }
    }
    // The slot is looked up and emptied before the delete, so that a walk over the areas cannot
    // meet the freed one.
    if (const int slot = game->GetAreaSlotOf(area); slot >= 0) game->m_apAreas[slot] = nullptr;
    delete area;
}

// An area without party members that is not the master area is left at once; any other area
// keeps its place on screen.
void CScreenWorld::KeepArea(CVelGame& game, CGameArea*& slot) {
    CGameArea* area = slot;
    // The area's own count where it has been kept, else the party looked up.
    int present = area->m_nCharactersPresent != CGameArea::kNotCounted ? area->m_nCharactersPresent : 0;
    // A kept count of 0 is not trusted alone: the party is looked up then as well, so an area is
    // left only when no portrait's member is in it.
    if (present == 0)
        for (int place = 0; place < game.m_nCharacterCount && place < CVelGame::kPortraitPlaces; ++place) {
            const CGameEntity* member = FindObjectById(game.m_aPortraitIds[place]);
            if (member != nullptr && member->m_pArea == area) ++present;
        }
    if (present == 0 && !(area->m_resName == game.m_masterArea)) {
        // The area's script gets a last forced run with the leaving trigger. This has to happen
        // while the area still exists.
        if (CGameEntity* runner = FindObjectById(area->m_iAreaScript); runner != nullptr && runner->IsScripted()) {
            auto* scripted = static_cast<CGameScriptedObject*>(runner);
            scripted->AddTrigger(CScriptTrigger(kLeaveAreaTrigger, CObjectSpecifier(), 0));
            scripted->ClearActionQueue();
            scripted->m_nEntityFlags |= uint16_t(CGameArea::kLeavingFlags);
            scripted->ProcessScripts(true);
        }
        // These three steps change the area and so must come before UnloadArea, which may write it
        // to storage and then deletes it.
        area->RunSpawnExitEvent();
        area->ApplySpawnIniLocals();
        area->LockDoorsForUnload();
        // From here on area is freed and slot, a reference into m_apAreas, is null, hence the
        // return before the view is touched.
        UnloadArea(area);
        return;
    }
    if (m_bMiddleDrag && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(kCursorDrag);
    // Once a party member is in AR4500 it becomes the master area, which KeepArea does not unload
    // even when it is empty. The former master area loses that protection.
    if (present > 0 && present <= game.m_nCharacterCount && area->m_resName == CResourceName("AR4500") &&
        !(game.m_masterArea == CResourceName("AR4500")))
        game.m_masterArea = area->m_resName;
    area->m_cViewport.SetScreenRect(CRectangle{0, 0, g_nLogicalWidth, g_nLogicalHeight});
}

// Works out what the mouse points at through the interface, by portrait or loot container, as
// opposed to the map itself. Only the visible area of the active screen takes part, and not while
// it is in transition.
void CScreenWorld::UpdateAreaHover(CVelGame& game, CGameArea& area, bool active) {
    const bool hovered = active && game.GetVisibleArea() == &area && !area.m_bInTransition;
    if (hovered) {
        area.m_bHoverFound = 0;
        const int32_t portrait = UIGetScriptGlobalInt("mouseOverPortrait", -1);
        if (portrait >= 0 && portrait < CVelGame::kPortraitPlaces) {
            const CGameSprite* member = FindCreatureById(game.GetPartyId(portrait));
            // A dead member counts even when it is not in this area, since the dead may be in no
            // area at all.
            if (member != nullptr && (member->m_pArea == &area || member->IsDead())) {
                // The hover time restarts only when the object changes; resting on the same
                // portrait lets it go on.
                if (area.m_iHoverObject != member->m_id) area.m_nHoverTicks = 0;
                area.m_iHoverObject = member->m_id;
                if (member->CanReceiveOrders(false)) area.m_iHoverLinked = member->GetLinkedObjectId();
                area.m_bHoverFound = 1;
            }
        }
    }
    if (CGameSprite* looter = FindCreatureById(game.m_selectedGroup.GetFirstId())) looter->BuildLootTable();
    else UISetLootEmpty("groundItems");
    const int32_t container = UIGetScriptGlobalInt("mouseOverQuicklootContainer", -1);
    if (hovered) {
        area.m_bHoverFound = 0;
        const CGameEntity* object = FindObjectById(container);
        // The id comes from a script global, so it is accepted only if it names a container that
        // lies in this area.
        if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer && object->m_pArea == &area) {
            area.m_iHoverObject = container;
            area.m_iHoverLinked = container;
            area.m_bHoverFound = 1;
        }
    }
}

// Hover is settled before AIUpdate. The slot is a reference and is tested again afterwards,
// because the update may have emptied it, and KeepArea may do the same.
void CScreenWorld::UpdateAreas(CVelGame& game, bool active) {
    for (CGameArea*& slot : game.m_apAreas) {
        if (slot == nullptr) continue;
        UpdateAreaHover(game, *slot, active);
        slot->AIUpdate();
        if (slot != nullptr) KeepArea(game, slot);
    }
}

void CScreenWorld::UpdateBored(CVelGame& game) {
    // The first call after a reset only starts the count, so counting begins with the call after
    // it. Remarks and banter cause such a reset by clearing m_bBoredStarted.
    if (!m_bBoredStarted) {
        m_nBoredCount = 0;
        m_bBoredStarted = 1;
        return;
    }
    const int32_t state = game.m_nInterfaceState;
    // Time spent paused, in a dialogue or in a cutscene does not count as boredom.
    if (game.m_worldTimer.m_bActive && !IsDialogState(state) && !IsCutsceneState(state)) ++m_nBoredCount;
    const int32_t limit = game.m_options.m_nBoredTime;
    if (m_nBoredCount <= limit || m_nBanterHold > 0 || m_bBanterBlock || m_nBanterStep > 0) return;
    const int size = game.m_nCharacterCount;
    // Draws up to twice the party's size, as a member who cannot take orders costs one attempt.
    // When one is found the count falls back to three quarters of the limit: a limit of 3000 gives
    // 2250, so 751 further counts pass the limit again.
    for (int attempt = 0; attempt < 2 * size; ++attempt) {
        // Scales a 15-bit draw to 0 up to size - 1 without a modulo: with six members a draw of
        // 20000 gives 120000 >> 15, which is 3.
        const int index = ((EngineRand() & 0x7FFF) * size) >> 15;
        const CGameSprite* member = FindCreatureById(game.GetPartyId(index));
        if (member == nullptr) return;
        if (!member->CanReceiveOrders(false)) continue;
        // The bored line itself goes out with the creature's sound-set messages.
        m_nBoredCount = limit - limit / 4;
        return;
    }
}

void CScreenWorld::UpdateScrollLock(CVelGame& game) {
    if (m_nScrollLockId == -1 || !IsActiveScreen(this) || m_bAutoZooming) return;
    CGameArea* area = game.GetVisibleArea();
    const CGameSprite* creature = FindCreatureById(m_nScrollLockId);
    // A creature in another area suspends the lock without ending it; the view follows again once
    // both are in the same area.
    if (area == nullptr || creature == nullptr || creature->m_pArea != area) return;
    CVelmora& view = area->m_cViewport;
    // Half the view is subtracted to put the creature in the middle: at x 1000 in a view 800 wide
    // the left edge goes to 600.
    view.SetScrollDestination(
        CPosition{creature->m_pos.x - view.GetViewWidth() / 2, creature->m_pos.y - view.GetViewHeight() / 2});
    area->m_nScrollDuration = 0;
}

// Serves one automatic pause request, held in m_nAutoPauseId. A running fade release postpones it,
// while a stopped world or a cutscene makes it lapse without a pause.
void CScreenWorld::UpdateAutoPause(CVelGame& game) {
    if (m_nAutoPauseId == -1 || m_nFadeRelease != 0) return;
    if (!game.m_bWorldStop && !IsCutsceneState(game.m_nInterfaceState)) {
        // The reason's text goes out with the display-string messages.
        if (!game.m_bPaused) {
            TogglePauseGame(1, true, 0, true, 0);
            // Tested again because the toggle can leave the game running; the text appears only in
            // that case.
            if (!game.m_bPaused)
                AddMessageText(CTextString(), FetchString(0xF00004), 0xBED7D7, 0xBED7D7, -1, 0, 0, 0, 0, -1, 0, 52);
        }
        if (game.m_options.m_bAutoPauseCenter) {
            if (const int slot = game.GetPortraitSlotOfId(m_nAutoPauseId); slot >= 0) game.CenterViewOnPortrait(slot);
        }
    }
    m_nAutoPauseId = -1;
    m_nAutoPauseStrref = -1;
}

void CScreenWorld::UpdateHostOperations(CVelGame& game) {
    // A single player's stop ends at once: there is nobody to wait for.
    if (m_bHardPaused && (!IsApplicationSessionActive() || IsHost())) ResumeAfterSynchronisedStop();
    if (!IsHost()) return;
    // Except for the transfer, which goes by time alone, the requests below wait with their flags
    // set until no dialogue is running and the hard pause is over.
    const bool ready = !IsDialogState(game.m_nInterfaceState) && !m_bHardPaused;
    // Compared as signed 64-bit numbers, so a time of -1 is already due instead of turning into a
    // huge unsigned value.
    if (m_bPendingTransfer && int64_t(game.m_worldTimer.m_gameTime) >= int64_t(m_nPendingTransferTime)) {
        m_bPendingTransfer = 0;
        m_nPendingTransferTime = -1;
        GatherPartyToArea(m_ptPendingTransfer, m_nPendingTransferValue, m_sPendingTransferArea, m_sPendingTransferEntry);
    }
    if (m_bPendingChapter && ready) {
        m_bPendingChapter = 0;
        CScreenChapter* chapter = g_pVastelHollin->GetEngineChapter();
        // Chapters only move forward: a request for the current chapter or an earlier one is
        // dropped, flag and number included.
        const int32_t current = game.m_globalVariables != nullptr ? game.m_globalVariables->GetInt("CHAPTER", 0) : 0;
        if (chapter != nullptr && current < m_nPendingChapter) chapter->StartChapter(m_nPendingChapter, m_sPendingChapterText);
        m_nPendingChapter = 255;
    }
    if (m_bPendingTextScreen && ready) {
        m_bPendingTextScreen = 0;
        if (CScreenChapter* chapter = g_pVastelHollin->GetEngineChapter())
            chapter->RequestTextScreen(m_sPendingTextScreen);
    }
    if (m_bPendingSyncMovie && ready) {
        m_bPendingSyncMovie = 0;
        StartSynchronisedMovie(m_pendingSyncMovie);
    }
    if (m_bPendingWorldMap && ready) {
        m_bPendingWorldMap = 0;
        OpenWorldMapForPlayer(m_aPendingWorldMap[0], m_aPendingWorldMap[1]);
    }
    if (m_bPendingRest && ready) {
        m_bPendingRest = 0;
        StartRestSequence(m_aPendingRest[0], m_aPendingRest[1], m_aPendingRest[2], m_aPendingRest[3]);
    }
    if (m_bPendingPickParty && ready) {
        m_bPendingPickParty = 0;
        StartPickPartySynchronised();
    }
    UpdateConversationHold(game);
}

// Watches over the lock that StartDialog sets on the host. This step asks for an answer but does
// not release the lock itself, so the question is repeated after each full count.
void CScreenWorld::UpdateConversationHold(CVelGame& game) {
    CMultiplayerSettings& settings = game.m_multiplayerSettings;
    if (settings.m_bDialogLock != 1) return;
    // A holder that talks keeps the lock; one that stopped is asked every 30 frames.
    if (IsDialogState(game.m_nInterfaceState)) {
        settings.m_nDialogLockFrames = 0;
        return;
    }
    if (++settings.m_nDialogLockFrames < kConversationHoldFrames) return;
    settings.m_nDialogLockFrames = 0;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendDialogKick();
}

// Brings the picture back when the screen stays faded out. The countdown starts on the first faded
// frame and runs only with the clock; a dialogue does not wait for it, since a black screen would
// hide the replies.
void CScreenWorld::UpdateFadeRelease(CVelGame& game) {
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    const bool fadedOut = display != nullptr && display->IsFadedOut();
    if (fadedOut) {
        if (m_nFadeRelease == 0) m_nFadeRelease = kFadeReleaseFrames;
    } else {
        m_nFadeRelease = 0;
    }
    const bool dialog = IsDialogState(game.m_nInterfaceState);
    if ((m_nFadeRelease > 0 && game.m_worldTimer.m_bActive) || (dialog && fadedOut)) --m_nFadeRelease;
    if (fadedOut && (m_nFadeRelease == 0 || dialog)) {
        // display cannot be null here because fadedOut implies it. The fade's steps run in one go
        // within this call, not one per frame.
        display->StartFade(false, 1);
        for (int step = 0; step < kFadeInSteps; ++step) {
            display->UpdateFade();
            display->m_bRedrawEntireScreen = true;
        }
        m_nFadeRelease = 0;
    }
}

// The world's work for one frame; active says whether hover, cursor and boredom are served too. A
// game that is ending or not in progress leaves early, so the steps further down may rely on a
// running game.
void CScreenWorld::UpdateGameWorld(bool active) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    // 1-3: the automatic zoom, the pause-state broadcast, the leader check.
    StepAutoZoom(*game);
    // The countdown also runs on machines that are not the host, where it keeps falling, so one
    // that becomes host sends its first state without delay.
    if (--m_nPauseBroadcastCountdown < 1 && IsHost()) {
        m_nPauseBroadcastCountdown = kPauseBroadcastPeriod;
        // The standing state corrects a client that missed a toggle; the host's lock goes along so
        // that the correction never frees a pause the host holds.
        g_pVastelHollin->GetMultiplayerMessages().SendPauseState(m_bHardPaused, game->m_bPaused, 0, 0, 0,
                                                                 game->m_bPaused ? m_bHostLock : 0);
    }
    m_bLeaderInZE4000 = 0;
    // 4-7
    UpdateTimeStopCounters(*game);
    if (UpdateGameEnd(*game)) return;
    if (m_bReturnToStart) {
        if (CScreenStart* start = g_pVastelHollin->GetEngineStart()) {
            start->m_nEngineState = 0;
            SelectEngine(start);
        }
        game->DestroyGame(true, false);
    }
    // Read after a possible DestroyGame above, so the game object itself must outlive that call.
    if (!game->m_bGameInProgress) return;
    // 8: the pick-party panel when creatures wait to join.
    if (game->m_worldTimer.m_bActive && !m_bPickPartyOpen && m_nDialogCooldown < 1 &&
        !game->m_lstWaitingToJoin.IsEmpty()) {
        // A single player gets the panel marked open at once, with the pause state kept for later.
        // A host only leaves a request, which UpdateHostOperations can serve further down in the
        // same frame, and a client does nothing.
        if (!IsApplicationSessionActive()) {
            m_bSavedPause = game->m_bPaused;
            m_bPickPartyOpen = 1;
        } else if (IsHost()) {
            m_bPendingPickParty = 1;
        }
    }
    // 9: the clock.
    if (m_nDialogCooldown > 0) --m_nDialogCooldown;
    game->m_worldTimer.Tick(false);
    if (IsHost() && game->m_worldTimer.m_gameTime % kTimeBroadcastPeriod == 0)
        g_pVastelHollin->GetMultiplayerMessages().SendPacketTt(game->m_worldTimer.m_gameTime, 0);
    // 10
    if (active && game->m_selectedGroup.GetCount() == 0 && game->m_actionBar.m_nCurrentState == 109)
        game->UpdateActionBarForSelection();
    // 11: a clock jump reaches the objects this machine owns.
    if (m_nPendingTimeStep != 0) {
        // Every loaded area is given the time step before it is cleared, and the weather is
        // brought into line afterwards.
        for (CGameArea* area : game->m_apAreas)
            if (area != nullptr) area->PassTimeForObjects(int32_t(m_nPendingTimeStep));
        if (CGameArea* visible = game->GetVisibleArea(); visible != nullptr && active) visible->UpdateObjectLists();
        m_nPendingTimeStep = 0;
        m_weather.Resynchronise();
    }
    // 12: dead party members outside areas still run their scripts.
    const uint32_t frame = FrameCounter();
    for (int place = 0; place < game->m_nCharacterCount && place < CVelGame::kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(game->m_aPortraitIds[place]);
        // Members who are in an area are left out, because this pass is for the dead who belong to
        // none.
        if (member == nullptr || member->m_pArea != nullptr || !member->IsDead()) continue;
        if (member->IsUpdateDue(game->m_worldTimer.m_bActive != 0, frame)) member->ProcessScripts(false);
    }
    // 13: the game's script runner.
    if (CGameEntity* runner = FindObjectById(game->m_nGameScriptRunnerId); runner != nullptr && runner->IsScripted()) {
        CGameArea* visible = game->GetVisibleArea();
        // The runner needs an area to work in, so it is placed in the visible one before its
        // scripts run.
        if (runner->m_pArea == nullptr && visible != nullptr) runner->AddToArea(visible, CPosition{0, 0}, 0, 0);
        static_cast<CGameScriptedObject*>(runner)->ProcessScripts(false);
    }
    // 14-15
    UpdateAreas(*game, active);
    if (m_nStoredViewCountdown > 0 && --m_nStoredViewCountdown == 0) m_nStoredViewCompanion = 0;
    // 16-18
    if (active) {
        if (g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->Update();
        UpdateBored(*game);
    }
    UpdateScrollLock(*game);
    // 19: the transfer queue and the conversation.
    if (game->m_worldTimer.m_bActive) game->m_transferDelayed.Update();
    if (m_bConversationShown && m_pConversation != nullptr && game->m_nInterfaceState != kStateDeath)
        m_pConversation->Update();
    // 20: the game-over check first; outside mode 3 a remark hold or the stop after a
    // conversation keeps the party quiet. A banter lasts only while this step is reached.
    bool remarks = false;
    if (!game->m_bWorldStop && game->m_worldTimer.m_bActive && IsActiveScreen(this) &&
        game->m_nInterfaceState != kStateCutsceneB) {
        if (g_nEngineMode == 3) CDuskmantle::CheckGameOver();
        remarks = g_nEngineMode == 3 || (m_nRemarkHold <= 0 && m_nPostDialogStop <= 0);
    }
    if (remarks) {
        // Banter goes first: when one is chosen it zeroes the bored count, and CheckPartyRemarks
        // then stays silent in the same frame. The list comes last, so a remark just queued can
        // start at once if nothing is ahead of it.
        CheckPartyBanter();
        UpdateBanterSteps();
        CheckPartyRemarks();
        ProcessRemarkQueue();
    } else {
        m_nBanterSpeakerId = -1;
        m_nBanterListenerId = -1;
    }
    // 21-23
    bool deathFrame = false;
    game->UpdateDeathCountdown(deathFrame);
    UpdateAutoPause(*game);
    UpdateHostOperations(*game);
    // 24-26
    m_weather.UpdateForCurrentArea();
    if (m_pendingMovie.IsSet()) {
        // Copied and cleared before playing, so a movie requested during playback is not wiped out
        // afterwards.
        const CResourceName movie = m_pendingMovie;
        m_pendingMovie = CResourceName();
        PlayGameMovie(movie, false, false);
    }
    // 27: the death screen once no movie plays.
    if (m_bDeathScreenPending && !m_currentMovie.IsSet()) {
        // Three outcomes in order: a game over opens the death screen, otherwise the leader is
        // brought back if the area allows it, and failing that the death sequence starts. While a
        // movie plays the flag stays set, which also keeps OnPartyDeath below from firing.
        if (CDuskmantle::CheckGameOver())
            OpenDeathScreen();
        else if (!RespawnFallenLeader())
            StartDeathSequence();
        m_bDeathScreenPending = 0;
    }
    // 28
    if (m_aCounters[0] > 0) --m_aCounters[0];
    // The cutscene's countdown holds while the cutscene's own state lasts and runs out after it.
    if (game->m_nCutsceneCountdown > 0 && game->m_nInterfaceState != kStateCutscene) --game->m_nCutsceneCountdown;
    if (m_nPostDialogStop > 0 && --m_nPostDialogStop == 0 && game->m_nInterfaceState != kStateCutscene)
        game->m_bWorldStop = 0;
    // 29: the party is lost when nobody can act any more (a world without a party has lost none).
    if (game->m_nCharacterCount > 0 && !game->IsAnyPartyMemberActive() && game->m_nDeathCountdown <= 0 && !deathFrame &&
        !m_bDeathScreenPending &&
        game->m_nInterfaceState != kStateDeath)
        game->OnPartyDeath();
    // 30-31
    if (m_nBanterHold > 0) --m_nBanterHold;
    if (m_aCounters[1] > 0) --m_aCounters[1];
    if (m_nKind10Cooldown > 0) --m_nKind10Cooldown;
    // The request is spent even when no area is visible to centre.
    if (m_bPendingCentre) {
        if (CGameArea* visible = game->GetVisibleArea()) {
            CVelmora& view = visible->m_cViewport;
            view.SetViewPosition(m_ptPendingCentre.x - view.GetViewWidth() / 2,
                                 m_ptPendingCentre.y - view.GetViewHeight() / 2, true);
        }
        m_bPendingCentre = 0;
    }
    // 32-35
    UpdateFadeRelease(*game);
    if (m_nRemarkHold > 0 && game->m_worldTimer.m_bActive) --m_nRemarkHold;
    if (m_aCounters[2] > 0) --m_aCounters[2];
    if (CSoundMixer* mixer = g_pVastelHollin->GetSoundMixer()) mixer->UpdateDucking();
    for (int place = 0; place < game->m_nCharacterCount && place < kPartyLimit; ++place) {
        CGameSprite* member = FindCreatureById(game->m_aPortraitIds[place]);
        // Passing true makes portraits move on while the clock is stopped, unlike the scripts of
        // the dead above, which are given the real state of the clock.
        if (member != nullptr && member->IsUpdateDue(true, frame)) member->UpdatePortraitAnimation();
    }
}

// The fallen party's leader is sent back into play by the visible area where it may be (engine mode
// 3 always, other modes only in an area of flag 0x10 while no death text is set); then the party is
// no longer lost and the input is the player's again.
bool CScreenWorld::RespawnFallenLeader() {
    constexpr uint8_t kAreaNoGameOver = 0x10;
    CVelGame* game = Game();
    CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    CGameSprite* leader = game != nullptr ? FindCreatureById(game->GetLeaderId()) : nullptr;
    if (visible == nullptr || leader == nullptr) return false;
    if (g_nEngineMode != 3 && ((visible->m_nFlagsByte & kAreaNoGameOver) == 0 || m_nDeathStrref != -1)) return false;
    // Only a result of 1 counts as a respawn; with another the party stays lost and the caller
    // goes on to the death sequence.
    if (visible->RespawnLeader(*leader) != 1) return false;
    game->m_bPartyLost = 0;
    game->m_nState = 0;
    return true;
}
