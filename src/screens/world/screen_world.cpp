/*
 * Runs the world screen: its reset between games, entering and leaving it, panning and zooming the
 * visible area, the loot panels, quick saving and the death screen. Game and area are looked up
 * anew through Game() and may be null, in which case the work that needs them is skipped.
 * EngineActivated and EngineDeactivated push and pop the script menus according to the panel
 * flags. A zoom is prepared by StartAutoZoom and carried out step by step by StepAutoZoom, and
 * OpenDeathScreen is undone by LeaveDeathScreen before a load or a quit destroys the game.
 */
#include "screens/world/screen_world.h"

#include <SDL_events.h>

#include <cmath>
#include <cstring>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "net/multiplayer_network.h"
#include "rules/duskmantle.h"
#include "screens/base/saved_game_notices.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_start.h"
#include "screens/front_end/vastel_projector.h"
#include "messages/session/multiplayer_messages.h"
#include "rules/shop.h"
#include "rules/rule_book.h"
#include "rules/creature_stats.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "resources/names/variable_hash.h"

namespace {

// The backpack slots the container panel lists.
constexpr int kPanelBackpackGroup = 12;

// ReplayPanInertia copies sizeof(SDL_Event) bytes out of m_panGesture, so a shorter array would be
// read past its end.
static_assert(sizeof(SDL_Event) == sizeof(uint32_t) * CScreenWorld::kPanWords, "a pan gesture is one event");
// The pan motion of a gesture event, and the two words after it, which activation clears.
constexpr size_t kPanVelocityWord = offsetof(SDL_TouchFingerEvent, dx) / sizeof(uint32_t);
// The velocity accessors reach dy as the word after dx, which holds only while the two floats are
// neighbours.
static_assert(offsetof(SDL_TouchFingerEvent, dy) == offsetof(SDL_TouchFingerEvent, dx) + sizeof(float));
// SDL forms these key codes from the scancode with bit 30 set: left, scancode 0x50, becomes
// 0x40000050.
constexpr int kArrowKeys[4] = {0x40000050, 0x40000052, 0x4000004F, 0x40000051};  // left, up, right, down
constexpr const char* kClosingMenus[] = {"WORLD_ACTIONBAR", "WORLD_CONTAINER", "WORLD_QUICKLOOT", "WORLD_COMBATLOG"};

int ScreenWidth() { return g_nLogicalWidth; }
int ScreenHeight() { return g_nLogicalHeight; }

}  // namespace

CScreenWorld::CScreenWorld() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenWorld::~CScreenWorld() {
    m_lstRemarks.DeleteAllObjects();
    m_lstReleasedObjects.RemoveAll();
}

// Puts the fields that belong to one game back to their starting values, while the combat log, the
// debug switch, the order mode, the key table and the modifier keys leave with the values they
// came in with. The parameter concerns just the pause broadcast countdown: true starts it afresh,
// false keeps its current value. A new field that must not leak from one game into the next has to
// be reset here too.
void CScreenWorld::ResetFields(bool all) {
    const int32_t countdown = m_nPauseBroadcastCountdown;
    // The combat log, the key table and the options' switches are not the game's.
    std::vector<CTextString> log = std::move(m_combatLog);
    const bool debug = m_bDebug;
    const int32_t orderMode = m_nOrderMode;
    CKeyTable<kDefaultKeyBindings> keys = m_keyTable;
    const uint8_t ctrl = m_nCtrlState;
    const int shift = m_nShiftState;
    const int caps = m_nCapsLockState;
    m_lstRemarks.DeleteAllObjects();
    m_lstReleasedObjects.RemoveAll();

    std::memset(m_panGesture, 0, sizeof m_panGesture);
    m_bSuspended = 0;
    m_nIntroDelay = 0;
    m_bLeaderInZE4000 = 0;
    m_nLeaderInZE4000Frames = 0;
    m_nBoredCount = 0;
    m_bBoredStarted = 0;
    m_bReturnToStart = 0;
    m_bHardPaused = m_bHostLock = m_bPauseRequestedHere = m_bPausedForHistory = m_bSavedPause = 0;
    m_bMiddleDrag = m_bDraggedSincePress = 0;
    m_bPendingCentre = 0;
    m_ptPendingCentre = CPosition{};
    m_dialogue.Reset();
    m_dialogue.m_nInitiatorId = m_dialogue.m_nSpeakerId = -1;
    m_dialogue.m_lstParticipants.RemoveAll();
    m_dialogue.m_bNonCreatureSpeaker = 0;
    m_pConversation = &m_dialogue;
    m_bReplyWait = 0;
    m_heldSpeakers.clear();
    m_ptConversationStart = CPosition{};
    m_conversationArea = CResourceName();
    m_nSpeakerId = -1;
    m_bInControlOfDialog = m_bDialogWillNotPause = m_bReplyStep = 0;
    m_nChosenReply = -1;
    m_rStoredView = CRectangle{};
    m_nStoredViewCountdown = 0;
    m_nStoredViewCompanion = 0;
    m_nTopContainerRow = m_nTopGroupRow = 0;
    m_bPanelOpen = 0;
    // -1 means no lock. SuspendScrollLock tests for exactly this value, so a 0 would count as a
    // locked object.
    m_nScrollLockId = m_nSuspendedScrollLockId = -1;
    m_nBanterSpeakerId = m_nBanterListenerId = -1;
    m_banterInterjection = CTextString();
    m_nBanterLineOffset = 0;
    m_nBanterStep = m_nBanterTarget = 0;
    m_bForcedBanter = m_bForcedRemark = 0;
    m_nLastBanterSpeakerId = m_nLastRemarkSpeakerId = -1;
    m_reactions.clear();
    m_nPendingTimeStep = 0;
    m_pendingMovie = m_currentMovie = CResourceName();
    m_bEndGameFlagA = m_bEndGameFlagB = 0;
    m_bDeathScreenPending = 0;
    // With -1 OpenDeathScreen clears the script's death text instead of logging one.
    m_nDeathStrref = -1;
    m_bGameOver = m_bGameOverSilent = m_bGameEnding = 0;
    m_nAutoPauseId = m_nAutoPauseStrref = -1;
    m_nAutoPauseValueA = m_nAutoPauseValueB = 0;
    m_nPickPartyRemoveId = -1;
    for (int32_t& id : m_aPickPartyIds) id = -1;
    m_nPickPartyCount = -1;
    m_bPendingTransfer = 0;
    m_nPendingTransferTime = -1;
    m_ptPendingTransfer = CPosition{};
    m_nPendingTransferValue = 0;
    m_sPendingTransferArea.Empty();
    m_sPendingTransferEntry.Empty();
    m_bPendingChapter = 0;
    m_nPendingChapter = 255;
    m_sPendingChapterText = CTextString();
    m_bPendingTextScreen = 0;
    m_sPendingTextScreen = CTextString();
    m_bPendingSyncMovie = 0;
    m_pendingSyncMovie = CResourceName();
    m_bPendingWorldMap = 0;
    m_aPendingWorldMap[0] = m_aPendingWorldMap[1] = 0;
    m_bPendingRest = 0;
    m_aPendingRest[0] = m_aPendingRest[1] = m_aPendingRest[3] = 0;
    m_aPendingRest[2] = 1;
    m_bPendingPickParty = 0;
    m_nPauseTick = m_nConversationEndTick = kNoTick;
    m_nPauseBroadcastCountdown = all ? kPauseBroadcastStart : countdown;
    m_nKind10Cooldown = 0;
    m_nDialogCooldown = m_nPostDialogStop = m_nFadeRelease = m_nBanterHold = m_nRemarkHold = 0;
    for (int32_t& counter : m_aCounters) counter = 0;
    m_bBanterBlock = 0;
    m_nHideSuspendCount = 0;
    m_bHighlight = false;
    m_bContainerPanelOpen = m_bConversationShown = m_bDialogHistoryOpen = 0;
    m_bDeathScreenOpen = m_bCheatConsoleOpen = m_bPickPartyOpen = 0;
    m_nOpenContainerId = -1;
    m_bAutoZooming = 0;
    m_fZoomStart = m_fZoomEnd = m_fReturnZoom = 0.0f;
    m_ptZoomStart = m_ptZoomEnd = m_ptReturnCentre = CPosition{};
    m_nZoomStep = 0;
    m_rReturnView = CRectangle{};
    m_weather = CWeather{};
    m_bHideCursor = false;

    // The log was moved out above, so without this line it would be left empty.
    m_combatLog = std::move(log);
    m_bDebug = debug;
    m_nOrderMode = orderMode;
    m_keyTable = keys;
    m_nCtrlState = ctrl;
    m_nShiftState = shift;
    m_nCapsLockState = caps;
}

void CScreenWorld::OnGameStarted() {
    ResetFields(false);
    // The pause is a field of the world that a new or loaded game starts without: the end of the
    // old game paused it (its teardown, or the options panel the load was chosen from), and a
    // world loaded into a stopped clock would stand with nothing saying so.
    if (CVelGame* game = Game()) {
        // The flag and the timer are separate: clearing the flag alone would leave the clock
        // stopped in a game that counts as running.
        game->m_bPaused = 0;
        game->m_worldTimer.StartTime();
    }
    // ResetFields clears m_bHighlight directly, not through SetHighlightEnabled, so the script's
    // toggle has to be brought into line here.
    UISetScriptInt("highlightButtonToggle", 0);
    // The nil test lets this pass quietly when the loaded menus define no such function.
    UIRunScriptText("if actionBarReset ~= nil then actionBarReset() end");
    if (g_nEngineMode == 3 && g_QRM != nullptr) g_QRM->ResetCinematicState();
}

// Empties the script globals that carry the ended game's message text, journal flag and dialogue,
// so that the menus do not go on showing them.
void CScreenWorld::OnGameEnded() {
    UISetScriptText("worldMessageBoxText", "");
    UISetScriptInt("worldMessageBoxLength", 0);
    UISetScriptInt("showJournal", 0);
    UISetScriptEmptyTable("textflashes");
    UISetScriptEmptyTable("dialogTable");
    if (g_nEngineMode != 3) UIRunScriptText("Velmora_SetBackground('BACKGROUND')");
}

// ---- activation ----

void CScreenWorld::ReadBanterTimings() {
    const CVelGame* game = Game();
    // Without rule tables the global banter values stay as they were.
    if (game == nullptr || game->m_ruleTables == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    g_nBanterFrequency = rules.GetBanterFrequency();
    g_nBanterProbability = rules.GetBanterProbability();
    g_nBanterReplayDelay = rules.GetBanterReplayDelay();
    g_nBanterSpecialProbability = rules.GetBanterSpecialProbability();
}

// Enters the screen. The block for a loaded game restores cursor, interface hiding and music; the
// death check and the menus come after it, because they depend on the game and panel flags as they
// stand by then.
void CScreenWorld::EngineActivated() {
    // A pan that was still dying away when the screen was left would otherwise be taken up again
    // by ReplayPanInertia.
    for (size_t word = kPanVelocityWord; word < kPanVelocityWord + 4; ++word) m_panGesture[word] = 0;
    ReadBanterTimings();
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = Game();
    const bool loaded = game != nullptr && game->m_bGameInProgress != 0;
    if (loaded) {
        if (app != nullptr) app->m_bWorldActive = 1;
        game->LeaveSpecialState(0);
        if (app != nullptr && app->GetCursor() != nullptr) {
            app->GetCursor()->SetCursor(0, true, -1);
            // During a cutscene the enabled flag is left as it is, so coming back to the screen
            // does not switch the cursor on in mid-scene.
            if (!IsCutsceneState(game->m_nInterfaceState)) app->GetCursor()->m_bEnabled = 1;
        }
        if (CGameArea* area = game->GetVisibleArea(); area != nullptr && (m_bEndGameFlagA || m_bEndGameFlagB)) {
            // The lighting forms of the viewport come with the area's lighting.
            area->m_cViewport.InvalidateTileTextures();
        }
        m_bEndGameFlagA = m_bEndGameFlagB = 0;
        // Each activation that meets these conditions uses up one suspension and hides the
        // interface again: a count of 2 becomes 1 the first time and 0 the second. A hard pause,
        // or an interface state without bit 16, leaves the count untouched.
        if (!m_bHardPaused && m_nHideSuspendCount > 0 && (uint32_t(game->m_nInterfaceState) & 0x10000) != 0) {
            --m_nHideSuspendCount;
            ApplyInterfaceHiding();
        }
        if (app != nullptr && app->GetSoundMixer() != nullptr) app->GetSoundMixer()->DimMusic(false);
    }
    if (game != nullptr) {
        const CGameSprite* leader = FindCreatureById(game->GetLeaderId());
        // A leader who is already dead on entry sets off the party's death, unless game mode flags
        // are set or the loss has been recorded before; without the last test it would be reported
        // again on later activations.
        if (leader != nullptr && (leader->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0 &&
            game->m_nGameModeFlags == 0 && game->m_bPartyLost == 0)
            game->OnPartyDeath();
    }
    m_bMiddleDrag = m_bDraggedSincePress = 0;
    if (g_nEngineMode != 3) UIPushMenu("textflash");
    // The action bar stays away while a panel, a text field or a conversation has the screen.
    if (!m_bContainerPanelOpen && !m_bCheatConsoleOpen && !m_bPickPartyOpen && !m_bDeathScreenOpen &&
        !UIIsTextEditFocused() && !m_bConversationShown && !m_bDialogHistoryOpen) {
        UIPushMenu("WORLD_ACTIONBAR");
        UIRunScriptText("Velmora_SetBackground(nil)");
    }
    // In a session the death menu comes back for the host alone; the hosting test is reached only
    // when a session is active.
    if ((!IsApplicationSessionActive() || g_pHollin->IsHosting()) && m_bDeathScreenOpen) UIPushMenu("WORLD_DEATH");
}

// Leaves the screen and closes its menus. Panel flags that must not survive are cleared here, but
// m_bDeathScreenOpen stays set although its menu is popped, so that EngineActivated can push the
// menu again.
void CScreenWorld::EngineDeactivated() {
    UIResetInputState();
    // The release of a key may go to the next screen, and Ctrl or Shift would then seem held on
    // return.
    m_nCtrlState = 0;
    m_nShiftState = 0;
    CVelGame* game = Game();
    if (game != nullptr && game->m_bGameInProgress) {
        // In a session the clock runs on while this player looks at another screen.
        if (!game->m_bPaused && !IsApplicationSessionActive()) game->m_worldTimer.StopTime();
        game->ResetVisibleAreaInput();
        if (g_pVastelHollin != nullptr) g_pVastelHollin->m_bWorldActive = 0;
        if (g_nEngineMode == 1 && g_pVastelHollin != nullptr && g_pVastelHollin->GetSoundMixer() != nullptr)
            g_pVastelHollin->GetSoundMixer()->DimMusic(true);
    }
    UICallScriptFunction("popSidebars", {});
    if (m_bDeathScreenOpen) UIPopMenu("WORLD_DEATH");
    if (m_bCheatConsoleOpen) {
        // Closing the console brings the action bar back; the loop at the end then pops it with
        // the other menus.
        UIPushMenu("WORLD_ACTIONBAR");
        UIPopMenu("cheatConsole");
        m_bCheatConsoleOpen = 0;
    }
    m_bPickPartyOpen = 0;
    m_bContainerPanelOpen = 0;
    // With the touch interface the highlight outlasts the change of screen; otherwise it is
    // switched off.
    if (g_pVastelHollin == nullptr || !g_pVastelHollin->IsTouchUI()) SetHighlightEnabled(false);
    if (g_nEngineMode != 3) UIPopMenu("textflash");
    for (const char* name : kClosingMenus) UIPopMenu(name);
}

// ---- the screen base's small operations ----

void CScreenWorld::SetArrowKeyRepeat(uint8_t delay, uint8_t rate) {
    for (CKeyBinding& key : m_keyTable.m_keys)
        for (int arrow : kArrowKeys)
            if (key.m_nKey == arrow) key.SetRepeat(delay, rate);
}

void CScreenWorld::ResetArrowKeyRepeat() { SetArrowKeyRepeat(0, 0); }
void CScreenWorld::SetFastArrowKeyRepeat() { SetArrowKeyRepeat(1, 1); }

// Answers the portrait slot of the first selected object. If that object has no slot, the lowest
// slot set in the local party mask is taken, so a mask of binary 1100 gives 2, and with an empty
// mask or no game the answer is 0. The call also stores the slot in m_nSelectedCharacter, so it is
// not a pure query.
int CScreenWorld::GetSelectedCharacter() {
    const CVelGame* game = Game();
    int slot = 0;
    if (game != nullptr) {
        const int first = game->GetPortraitSlotOfId(game->m_selectedGroup.GetFirstId());
        if (first >= 0) {
            slot = first;
        } else {
            const uint8_t mask = game->GetLocalPartyMask();
            for (int place = 0; place < CVelGame::kPortraitPlaces; ++place)
                if ((mask & (1u << place)) != 0) {
                    slot = place;
                    break;
                }
        }
    }
    m_nSelectedCharacter = slot;
    return slot;
}

void CScreenWorld::OnPortraitLClick(int index) {
    if (CVelGame* game = Game()) game->SelectPortraitCharacter(index);
}

bool CScreenWorld::CheckIfPaused() const {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bPaused != 0;
}

// Changes field and script toggle together; setting the field alone would leave the button showing
// the old state.
void CScreenWorld::SetHighlightEnabled(bool on) {
    m_bHighlight = on;
    UISetScriptInt("highlightButtonToggle", on ? 1 : 0);
}

bool CScreenWorld::SelectionModeEnabled() const {
    const CVelGame* game = Game();
    const CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    return area != nullptr && area->m_bSelectionMode != 0;
}

// Works only while the application's hiding option is on, and calls the script side only when the
// state really changes; UnhideInterface is its counterpart under the same option.
void CScreenWorld::ApplyInterfaceHiding() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->m_bInterfaceHiding && !UIIsInterfaceHidden())
        UISetInterfaceHidden(1);
}

void CScreenWorld::UnhideInterface() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->m_bInterfaceHiding && UIIsInterfaceHidden())
        UISetInterfaceHidden(0);
}

// Stops the clock, sets the pause flag and enters the death state, all of which LeaveDeathScreen
// takes back. Dropping the suspended hidings keeps a later activation from spending one of them.
void CScreenWorld::OpenDeathScreen() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->m_worldTimer.StopTime();
    game->m_bPaused = 1;
    m_nHideSuspendCount = 0;
    game->m_nInterfaceState = kStateDeath;
    m_bDeathScreenOpen = 1;
    if (m_nDeathStrref != -1) {
        // Set first, since the script line below reads this global.
        UISetScriptInt("worldDeathStr", m_nDeathStrref);
        UIRunScriptText("Velmora_Log(worldDeathStr)");
        if (g_nEngineMode == 3) UIPushMenu("WORLD_DEATH");
    } else {
        UIClearScriptGlobal("worldDeathStr");
    }
}

// ---- the pan gesture ----

float CScreenWorld::GetPanVelocity(int axis) const {
    float value = 0.0f;
    // The words are integers, so the float's bits are copied; reading them through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&value, &m_panGesture[kPanVelocityWord + size_t(axis)], sizeof value);
    return value;
}

void CScreenWorld::SetPanVelocity(int axis, float value) {
    std::memcpy(&m_panGesture[kPanVelocityWord + size_t(axis)], &value, sizeof value);
}

// Lets a pan glide on: each call replays the stored gesture event with its velocity divided by the
// frame rate, then keeps three quarters of the full velocity for the next call. At 30 frames a
// velocity of 0.4 is replayed as about 0.0133 and 0.3 remains. Once an axis falls below 0.0001 it
// becomes 0, and with both at 0 nothing more is replayed.
void CScreenWorld::ReplayPanInertia() {
    const float vx = GetPanVelocity(0);
    const float vy = GetPanVelocity(1);
    if (vx == 0.0f && vy == 0.0f) return;
    // A frame rate of 0 counts as 1, which avoids a division by zero.
    const float rate = float(g_nFrameRate != 0 ? g_nFrameRate : 1);
    SetPanVelocity(0, vx / rate);
    SetPanVelocity(1, vy / rate);
    SDL_Event event;
    std::memcpy(&event, m_panGesture, sizeof event);
    OnEvent(event);
    const auto decayed = [](float v) {
        v *= 0.75f;
        return std::fabs(v) < 0.0001f ? 0.0f : v;
    };
    // Written after OnEvent and from the values read at the start, so the decay neither starts
    // from the divided velocity nor depends on what the event's handling stored in these two
    // words.
    SetPanVelocity(0, decayed(vx));
    SetPanVelocity(1, decayed(vy));
}

// ---- drawing ----

void CScreenWorld::FillLootPanels(CVelGame& game) {
    if (m_bContainerPanelOpen) {
        // The open container beside the looter's backpack in group order; an open panel over a
        // container that is gone lists nothing.
        std::vector<CItemInstance*> items;
        CGameEntity* object = FindObjectById(game.m_nOpenContainerId);
        if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer)
            for (const auto& item : static_cast<CGameContainer*>(object)->m_items) items.push_back(item.get());
        UISetLootItems("containerItems", items);
        std::vector<CItemInstance*> backpack;
        if (const CGameSprite* looter = FindCreatureById(game.m_nContainerUserId)) {
            const CRuleBook& rules = game.GetRuleBook();
            // One entry is pushed for each slot, which keeps the list positions equal to the slot
            // order of the group.
            for (int32_t i = 0; i < rules.GetItemSlotCount(kPanelBackpackGroup); ++i)
                backpack.push_back(looter->GetItemInSlot(rules.GetItemSlot(kPanelBackpackGroup, i)));
        }
        UISetLootItems("groupItems", backpack);
    } else if (m_bPanelOpen) {
        std::vector<CItemInstance*> items;
        if (const CGameSprite* leader = FindCreatureById(game.GetLeaderId()))
            for (int slot = CGameSprite::kFirstBackpackSlot; slot < CGameSprite::kInventorySlots; ++slot)
                items.push_back(leader->GetItemInSlot(slot));
        UISetLootItems("groupItems", items);
    }
}

void CScreenWorld::OnFrameRender() {
    // Comes before the drawing, so that the glide's movement can show in this frame.
    ReplayPanInertia();
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->OnFrameEnd();
    CGameArea* area = game->GetVisibleArea();
    // An area in transition needs a running clock, but a paused game is not set going by it.
    if (area != nullptr && area->m_bInTransition && !game->m_bPaused) game->m_worldTimer.StartTime();
    // A suspended screen still replays the pan and ends the game's frame above; drawing, highlight
    // countdown and panels stand still.
    if (m_bSuspended) return;
    if (area != nullptr) {
        RenderEnableScissor();
        area->Render();
        RenderDisableScissor();
    }
    // The areas' updates hold the highlight while the key is down; it lapses a few frames after.
    if (m_nHighlightCountdown > 0) --m_nHighlightCountdown;
    FillLootPanels(*game);
    UICallScriptFunction("checkAreaTitlePop", {});
}

// ---- the view ----

CRectangle CScreenWorld::GetViewRectangle() const {
    // While its countdown lasts, the stored view stands in for the live one. After that the
    // visible area's rectangle counts, or the whole logical screen when there is no area.
    if (m_nStoredViewCountdown > 0) return m_rStoredView;
    const CVelGame* game = Game();
    if (const CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr) return area->m_cViewport.m_rScreen;
    return CRectangle{0, 0, ScreenWidth(), ScreenHeight()};
}

void CScreenWorld::ScrollViewTo(const CPosition& point, int16_t frames) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (area == nullptr) return;
    area->m_cViewport.SetScrollDestination(point);
    // Durations are given for 24 frames a second and scaled to the actual rate: 48 at a rate of 30
    // becomes 48 * 30 / 24 = 60. Zero and negative values are passed on unscaled, so -1 arrives as
    // 65535.
    area->m_nScrollDuration = frames <= 0 ? uint16_t(frames) : uint16_t(unsigned(frames) * g_nFrameRate / 24u);
}

// The remembered lock is kept until it is restored: forgetting it at once would make the restore
// a no-op.
void CScreenWorld::SuspendScrollLock(bool restore) {
    if (!restore) {
        // A second suspension finds no lock and leaves the remembered one alone, so one restore
        // still brings it back.
        if (m_nScrollLockId != -1) {
            m_nSuspendedScrollLockId = m_nScrollLockId;
            m_nScrollLockId = -1;
        }
        return;
    }
    // With nothing remembered, a lock that was set in the meantime stays.
    if (m_nSuspendedScrollLockId != -1) m_nScrollLockId = m_nSuspendedScrollLockId;
    m_nSuspendedScrollLockId = -1;
}

void CScreenWorld::LockScrollSelected() {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const int32_t id = game->GetPartyId(GetSelectedCharacter());
    // Works as a toggle: asking again for the same character releases the lock, while another
    // character takes it over.
    m_nScrollLockId = m_nScrollLockId == id ? -1 : id;
}

void CScreenWorld::OnWindowResized(int width, int height) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (area == nullptr) return;
    CVelmora& view = area->m_cViewport;
    view.SetScreenRect(view.m_rScreen);
    // The larger ratio to 1024 x 768 sets the scale: 2048 x 1152 gives max(2, 1.5) = 2, and the
    // zoom limits become 0.3125 and 1.125.
    const float s = std::max(float(width) / 1024.0f, float(height) / 768.0f);
    const float oldMin = g_fMinZoom;
    const float oldMax = g_fMaxZoom;
    g_fMinZoom = 0.625f / s;
    g_fMaxZoom = 2.25f / s;
    const float z = view.m_fZoom;
    const float a = z / oldMax;
    const float b = z / oldMin;
    const CPosition origin = view.GetViewPosition();
    // Keeps the zoom's ratio to the limit it is relatively closer to, so a zoom standing at a
    // limit stands at the new one afterwards. With old limits 0.625 and 2.25 and a zoom of 2.25, a
    // is 1 and b is 3.6, so the result is the new maximum.
    view.SetZoom(std::fabs(1.0f - b) > std::fabs(1.0f - a) ? a * g_fMaxZoom : b * g_fMinZoom, false);
    // The position was read before the zoom changed and is put back in case SetZoom moved the
    // view.
    view.SetViewPosition(origin.x, origin.y, false);
}

// The way back from where the zoom stands: towards the stored return point, over the steps
// already made.
void CScreenWorld::ReverseAutoZoom() {
    // The old end has to become the start before it is overwritten.
    m_fZoomStart = m_fZoomEnd;
    m_fZoomEnd = m_fReturnZoom;
    m_ptZoomStart = m_ptZoomEnd;
    m_ptZoomEnd = m_ptReturnCentre;
    // Mirrors the progress so the view does not jump when the return point is the old start: with
    // 20 steps in all and 5 made, it goes on at 15, which is the same place seen from the other
    // end, and 5 steps lead back.
    m_nZoomStep = kZoomSteps - m_nZoomStep;
}

// Prepares a zoom that fits the whole area into the map view, or turns a running one back. Only
// the zoom fields are filled here; StepAutoZoom moves the view. With keepReturn the present zoom
// and centre become the point that ReverseAutoZoom heads for, otherwise the earlier return point
// stays.
void CScreenWorld::StartAutoZoom(bool keepReturn) {
    if (m_bAutoZooming) {
        ReverseAutoZoom();
        return;
    }
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (area == nullptr) return;
    CVelmora& view = area->m_cViewport;
    int32_t background[4];
    UICallScriptRect("Velmora_GetArea", "AREA_MAP_BACKGROUND", background);
    const int32_t backgroundHeight = background[3];
    const float z = view.m_fZoom;
    const int32_t aw = view.m_nAreaWidth;
    const int32_t ah = view.m_nAreaHeight;
    const int32_t vw = view.m_rScreen.right - view.m_rScreen.left;
    const int32_t vh = view.m_rScreen.bottom - view.m_rScreen.top;
    int32_t target[4] = {};
    float fx = 0.0f;
    float fy = 0.0f;
    if (g_nEngineMode == 3) {
        UICallScriptRect("Velmora_GetAreaScreen", "AREA_MAP_TARGET", target);
        // The target is measured on the screen; multiplied by the zoom it gives the stretch of the
        // area that it shows.
        const float w = float(target[2]) * z;
        const float h = float(target[3]) * z;
        // A size that a script answers as 0 (a missing item) would make the zoom infinite.
        if (!(w > 0.0f) || !(h > 0.0f)) return;
        fx = float(aw) / w;
        fy = float(ah) / h;
    } else {
        const float h = float(vh) - float(backgroundHeight) * z;
        // A background as high as the view leaves no room for the map. Written as a negation, the
        // test turns away NaN as well.
        if (vw <= 0 || !(h > 0.0f)) return;
        fx = float(aw) / float(vw);
        fy = float(ah) / h;
    }
    // The larger factor makes both directions fit: 1.5 for the width and 2 for the height zoom by
    // 2.
    const float f = std::max(fx, fy);
    // A view that already fits to within a thousandth starts no zoom.
    if (f > 0.999f && f < 1.001f) return;
    const float Z = z * f;
    m_fZoomStart = z;
    m_fZoomEnd = Z;
    m_nZoomStep = 0;
    const CPosition origin = view.GetViewPosition();
    m_ptZoomStart = CPosition{origin.x + vw / 2, origin.y + vh / 2};
    if (g_nEngineMode == 3) {
        const int32_t tx = target[0], ty = target[1], tw = target[2], th = target[3];
        // Chooses the view centre that puts the area's middle on the target's middle. On a screen
        // 1000 wide, with a target at x 300 and width 600, a zoom of 2 and an area 1200 wide, this
        // is 2 * (500 - 300) - (600 - 600) = 400.
        m_ptZoomEnd.x = int32_t(Z * float(ScreenWidth() / 2 - tx)) - int32_t(float(tw) * 0.5f * Z - float(aw / 2));
        m_ptZoomEnd.y = int32_t(Z * float(ScreenHeight() / 2 - ty)) - int32_t(float(th) * 0.5f * Z - float(ah / 2));
    } else {
        // The centre moves up by half the background's height, which shows the area lower by as
        // much: an area 1000 high with a background of 100 and a zoom of 2 gives y = 500 - 100 =
        // 400.
        m_ptZoomEnd = CPosition{aw / 2, ah / 2 - int32_t(float(backgroundHeight) * 0.5f * Z)};
    }
    if (keepReturn) {
        m_fReturnZoom = z;
        m_ptReturnCentre = m_ptZoomStart;
        m_rReturnView = view.m_rScreen;
    }
    m_bAutoZooming = 1;
    // Starting at the last step makes the next StepAutoZoom jump to the end and finish.
    if (GetOptionInt("Graphics", "Disable Area Map Zoom", 0) != 0) m_nZoomStep = kZoomSteps;
}

void CScreenWorld::StepAutoZoom(CVelGame& game) {
    if (!m_bAutoZooming) return;
    CGameArea* area = game.GetVisibleArea();
    if (area != nullptr) {
        CVelmora& view = area->m_cViewport;
        // The step runs from 0 to kZoomSteps inclusive, so t reaches exactly 1 and the view lands
        // on its end values.
        const float t = float(m_nZoomStep) / float(kZoomSteps);
        view.SetZoom(m_fZoomStart + (m_fZoomEnd - m_fZoomStart) * t, false);
        const int32_t x = int32_t(float(m_ptZoomStart.x) + float(m_ptZoomEnd.x - m_ptZoomStart.x) * t);
        const int32_t y = int32_t(float(m_ptZoomStart.y) + float(m_ptZoomEnd.y - m_ptZoomStart.y) * t);
        // The zoom points are view centres, while the position is a corner. The zoom is set first
        // so that the width and height read here belong to it.
        view.SetViewPosition(x - view.GetViewWidth() / 2, y - view.GetViewHeight() / 2, true);
    }
    // Compares the step just shown, before counting on. This happens without an area too, so the
    // zoom cannot stay running for want of one.
    if (m_nZoomStep++ == kZoomSteps) {
        m_bAutoZooming = 0;
        m_nZoomStep = 0;
    }
}

void CScreenWorld::CancelPendingAction() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // The state is reset before the action bar refreshes, so that the bar does not pick up the
    // cancelled action.
    game->SetState(0, 0);
    game->m_actionBar.RefreshState();
    game->m_nStateItem = -1;
    game->m_nIconIndex = 255;
    game->m_iconResRef = CResourceName();
    game->m_nTempCursor = CVelGame::kTempCursorOwn;
}

void CScreenWorld::OnQuickSaveButtonClick(bool mode) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const int32_t leaderId = game->GetLeaderId();
    const auto show = [&](int32_t reference, uint32_t colour) {
        AddMessageText(CTextString(), FetchString(reference), 0, colour, reference, 0, 0, 1, 0, leaderId, 1, 52);
    };
    constexpr uint32_t kColour = 0x0CFF3F;
    constexpr uint32_t kFailureColour = 255;
    if (CGameSprite* leader = FindCreatureById(leaderId)) {
        const CVariableRecord* oriel = LookUpScriptVariable(*leader, "GLOBAL", "Oriel");
        const CVariableRecord* visited = LookUpScriptVariable(*leader, "GLOBAL", "AR1900_Visited");
        // Saving is turned down with a message while Oriel is at least 50 and AR1900_Visited is
        // exactly 1. A missing leader or variable does not count as a refusal.
        if (oriel != nullptr && visited != nullptr && oriel->m_nInteger >= 50 && visited->m_nInteger == 1) {
            show(0xF00746, kColour);
            return;
        }
    }
    // CanSaveGame can put the string of its objection here; if it stays -1, a refusal passes
    // without a message.
    int32_t reason = -1;
    const bool allowed = game->CanSaveGame(reason, 0, 0, 0);
    const CGameArea* area = game->GetVisibleArea();
    // A party on its way into the area saves nothing and says nothing.
    if (allowed && area != nullptr && area->m_bInTransition) return;
    if (allowed) {
        game->GetRuleTableText(game->m_sSaveName, game->m_bExpansionCampaign != 0 ? 4 : 1, 1);
        if (game->SaveGame(true, false, mode, false)) {
            show(0xF00479, kColour);
        } else {
            // The player learns that the save did not happen, and why (a full disk, a folder
            // without rights): the quick slot still holds its last save.
            const CTextString text = SavedGameNoticeText(ESavedGameNotice::kSaveFailed, game->m_sSaveFailure, true);
            AddMessageText(CTextString(), text, 0, kFailureColour, -1, 0, 0, 1, 0, leaderId, 1, 52);
        }
        return;
    }
    if (reason != -1) show(reason, g_nEngineMode == 3 ? kColour : 255u);
}

// Leaves the death screen for the load screen. The game is destroyed last, because the session's
// notices and the lobby settings before it still use it.
void CScreenWorld::OnDeathLoad() {
    CVelGame* game = Game();
    CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr;
    if (game == nullptr || load == nullptr) return;
    LeaveDeathScreen(*game);
    const bool session = IsApplicationSessionActive();
    load->StartLoad(session ? 3 : 2);
    SelectEngine(load);
    if (session) {
        // The host's closing notice ("OP") tells the others that no object of this game stays.
        if (g_pHollin->IsHosting()) {
            CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
            messages.SendPartyCharacters(true, -1, false);
            messages.SendObjectsPurged();
        }
        game->m_multiplayerSettings.SetLobbyFlag(0);
        game->m_multiplayerSettings.SetFromInGame(1);
    }
    game->DestroyGame(true, false);
}

// The flag has to be cleared as well as the menu, or EngineActivated would push the menu again.
// The stack is asked first because OpenDeathScreen does not push the menu in every case.
void CScreenWorld::LeaveDeathScreen(CVelGame& game) {
    game.m_nTempCursor = 4;
    game.m_worldTimer.StartTime();
    game.m_bPaused = 0;
    game.m_nInterfaceState = kStateFree;
    m_bDeathScreenOpen = 0;
    if (UIIsMenuOnStack("WORLD_DEATH")) UIPopMenu("WORLD_DEATH");
}

void CScreenWorld::OnDeathQuit() {
    CVelGame* game = Game();
    CScreenStart* start = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStart() : nullptr;
    if (game == nullptr || start == nullptr) return;
    LeaveDeathScreen(*game);
    start->m_nEngineState = game->m_options.m_nTutorialState != 0 ? 0 : 3;
    SelectEngine(start);
    if (g_nEngineMode == 3)
        if (CVastelProjector* projector = g_pVastelHollin->GetEngineProjector()) projector->PlayMovie("DEATH");
    // The session is left while the game still exists; destroying it comes last.
    if (IsApplicationSessionActive()) LeaveSessionForConnection();
    game->DestroyGame(true, false);
}
