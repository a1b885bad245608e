// The actions that stage scenes: the view pans, scrolls and zooms, simulated clicks reach the world
// screen, cutscene scripts hand their lines to their actors, songs, movies and text screens play,
// and every player's screen fades, shakes and hides its interface.
#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/display/message_pan_view.h"
#include "messages/display/message_shake_screen.h"
#include "messages/display/message_view_interface.h"
#include "messages/message_router.h"
#include "messages/world/message_area_music.h"
#include "messages/world/message_game_state.h"
#include "messages/world/message_play_visual_effect.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/visuals/vef_object.h"

namespace {

constexpr int kMovieResourceType = 1023;
// The effect options of a scripted visual effect on the other machines.
constexpr int16_t kScriptedEffectOptions = 32;

// Null while g_pVastelHollin is unset, so each caller tests the result before using it.
CScreenWorld* SceneWorldScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// A missing network object counts as no session. A true result therefore also proves that
// GetApplicationNetwork() is not null, which the text-screen action relies on.
bool SceneSessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

}  // namespace

// Takes one step per call and keeps no state of its own: the remaining distance is measured afresh
// from the view each time. The result is -2 without an area, 1 after a step that leaves the action
// unfinished, and -1 on arrival. RunSimulatedClick waits for that -1 before it clicks.
int16_t CGameScriptedObject::ScrollViewTowards(int32_t x, int32_t y, int16_t speed) {
    if (m_pArea == nullptr) return -2;
    CVelmora& view = m_pArea->m_cViewport;
    // Zero means jump to the goal and report arrival in the same call. The test reads the action's
    // own parameter, which both callers also pass, narrowed to 16 bits, as the speed.
    if (m_currentAction.m_parameter1 == 0) {
        view.SetViewPosition(x, y, true);
        return -1;
    }
    const int32_t s = speed;
    CPosition origin = view.GetViewPosition();
    const int32_t dx = x - origin.x, dy = y - origin.y;
    // Arrival is a box around the goal, as wide as the longest step on each axis, so the view
    // cannot swing back and forth across it. At speed 10 a rest of 40 across and 30 down counts as
    // there, and the view is not moved onto the exact point.
    if (std::abs(dx) <= 4 * s && std::abs(dy) <= 3 * s) return -1;
    // Close enough across, so only the height is left. At speed 10 with dx 20 and dy 100, three
    // calls bring dy to 70, 40 and 10, and the fourth reports arrival.
    if (std::abs(dx) <= 4 * s) {
        origin.y += dy > 0 ? 3 * s : dy < 0 ? -3 * s : 0;
    } else if (dy >= -3 * s && dy <= 6) {
        // The lower bound is the speed's, the upper a fixed 6: a view just above its goal still
        // moves straight across.
        origin.x += dx > 0 ? 4 * s : -4 * s;
    } else {
        // A diagonal step is shorter on both axes than a straight one: at speed 10 it is 30 across
        // and 20 down instead of 40 or 30. With dy 15 the view goes 5 past the goal's height,
        // which falls into the band above, and the next step runs straight across.
        origin.x += dx > 0 ? 3 * s : -3 * s;
        origin.y += dy > 6 ? 2 * s : -2 * s;
    }
    view.SetViewPosition(origin.x, origin.y, true);
    // Reported even when this step reached the goal; the next call finds that out.
    return 1;
}

int16_t CGameScriptedObject::RunViewAction() {
    const CScriptAction& a = m_currentAction;
    switch (a.m_actionID) {
    case kActionPanViewToPoint:
    case kActionPanViewToObject: {
        CPosition destination = a.m_point;
        // The target's position is read once and the message carries plain coordinates, so the pan
        // does not follow a target that walks on.
        if (a.m_actionID == kActionPanViewToObject) {
            const CGameEntity* target = FindCurrentActionTarget(false);
            if (target == nullptr) return -2;
            destination = target->m_pos;
        }
        CVelGame* game = Game();
        // The pan works on the area being shown, which need not be the one this object stands in.
        // With no visible area the action simply counts as done.
        CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
        if (visible == nullptr) return -1;
        const CVelmora& view = visible->m_cViewport;
        const CPosition origin = view.GetViewPosition();
        // The start is the middle of the view, not its corner: an origin of (100, 200) in an 800
        // by 600 view gives (500, 500). The parameter is cut to one byte, so 300 would arrive as
        // 44.
        SendActionMessage(new CMessagePanView(visible, origin.x + view.GetViewWidth() / 2,
                                              origin.y + view.GetViewHeight() / 2, destination.x, destination.y,
                                              uint8_t(a.m_parameter1), m_id, m_id));
        return -1;
    }
    // Moves one step per run and hands the result on, so the action goes on for as long as it
    // answers 1.
    case kActionScrollViewToPoint: return ScrollViewTowards(a.m_point.x, a.m_point.y, int16_t(a.m_parameter1));
    case kActionReleaseScrollLock:
        if (CScreenWorld* world = SceneWorldScreen()) world->m_nScrollLockId = -1;
        return -1;
    case kActionSetUserZoom:
        // The sense is reversed: parameter 0 turns the user's zoom on and any other value turns it
        // off.
        if (m_pArea != nullptr) m_pArea->m_cViewport.m_bUserZoom = a.m_parameter1 == 0 ? 1 : 0;
        return -1;
    case kActionZoomToFit:
        if (m_pArea != nullptr) m_pArea->m_cViewport.FitZoom(float(a.m_point.x), float(a.m_point.y));
        return -2;
    // Storing and restoring both go through the viewport of this object's own area, not the
    // visible one. Both answer -2 whether or not there was an area to act on.
    case kActionStoreZoom:
        if (m_pArea != nullptr) m_pArea->m_cViewport.SaveZoom();
        return -2;
    case kActionRestoreZoom:
        if (m_pArea != nullptr) m_pArea->m_cViewport.RestoreSavedZoom();
        return -2;
    default: return -2;
    }
}

// Works in stages over several runs: find the point, scroll until it is near, then press and
// release within a single run. Until the scroll reports arrival, the function leaves before any
// button is touched.
int16_t CGameScriptedObject::RunSimulatedClick() {
    const CScriptAction& a = m_currentAction;
    const int16_t id = a.m_actionID;
    const bool onObject = id == kActionLeftClickOnObject || id == kActionRightClickOnObject ||
                          id == kActionLeftDoubleClickOnObject || id == kActionRightDoubleClickOnObject;
    CGameEntity* target = nullptr;
    CPosition point = a.m_point;
    if (onObject) {
        // Looked up again on every run, so the scroll follows a target that moves, and the action
        // ends with -2 once the target can no longer be found.
        target = FindCurrentActionTarget(false);
        if (target == nullptr) return -2;
        point = target->m_pos;
    }
    // The click on an object without scrolling goes at once.
    if (id != kActionLeftClickOnObject) {
        const int16_t scrolled = ScrollViewTowards(point.x, point.y, int16_t(a.m_parameter1));
        // Only -1 lets the click go ahead. Both 1, still moving, and -2, no area, are passed
        // straight back.
        if (scrolled != -1) return scrolled;
    }
    // Needed for the left click on an object, which skips ScrollViewTowards and with it the same
    // test there.
    if (m_pArea == nullptr) return -2;
    if (target != nullptr) {
        // Set before the presses below, so the area already names the target as hovered when the
        // world screen receives them.
        m_pArea->m_iHoverObject = target->m_id;
        m_pArea->m_nHoverTicks = 0;
    }
    // Converted only now because the screen position depends on where the view stands, and the
    // scroll above may have moved it. The button handlers get screen coordinates.
    const CPosition screen = m_pArea->m_cViewport.WorldToScreen(point);
    CScreenWorld* world = SceneWorldScreen();
    if (world == nullptr) return -1;
    const bool left = id == kActionLeftClickAtPoint || id == kActionLeftClickOnObject ||
                      id == kActionLeftDoubleClickAtPoint || id == kActionLeftDoubleClickOnObject;
    // Relies on the order of the action numbers: the double-click actions must stay at or above
    // this one and the single clicks below it.
    const bool twice = id >= kActionLeftDoubleClickAtPoint;
    if (left) {
        world->OnLButtonDown(screen.x, screen.y);
        world->OnLButtonUp(screen.x, screen.y);
        // A double click is the full sequence a window receives from Windows: down, up,
        // double-click, up. The first pair is therefore sent for single and double clicks alike.
        if (twice) {
            world->OnLButtonDblClk(screen.x, screen.y);
            world->OnLButtonUp(screen.x, screen.y);
        }
    } else {
        world->OnRButtonDown(screen.x, screen.y);
        world->OnRButtonUp(screen.x, screen.y);
        if (twice) {
            world->OnRButtonDblClk(screen.x, screen.y);
            world->OnRButtonUp(screen.x, screen.y);
        }
    }
    return -1;
}

// Each block of the named script speaks for one actor: the first action of its first response
// tells who that is, and the remaining actions are queued on that actor. Blocks with no response,
// no action or no matching actor are passed over, and the result is still -1.
int16_t CGameScriptedObject::RunCutsceneScript() {
    const CScriptAction& a = m_currentAction;
    if (a.m_text1.IsEmpty()) return -2;
    // This and the parameter are copied before the loop on purpose. If an actor found below is
    // this object itself, its current action is emptied there, and the reference a would then read
    // the emptied action.
    const bool now = a.m_actionID == kActionRunCutsceneScriptNow;
    // The parameter has two meanings. For the immediate action it goes into the queue message and,
    // if not zero, clears the actor's current action; for the other it decides whether block
    // conditions are tested at all.
    const int32_t int1 = a.m_parameter1;
    // Outside mode 3 the user's zoom is switched off for the scene, and kActionLeaveCutsceneMode
    // switches it on again. In mode 3 the zoom is left alone and only an active freeze is dealt
    // with.
    if (g_nEngineMode != 3) {
        if (m_pArea != nullptr) m_pArea->m_cViewport.m_bUserZoom = 0;
    } else if (g_QRM != nullptr && g_QRM->m_bFreezeActive) {
        g_QRM->SetCinematicFreeze(m_pArea, 0, false, -1);
    }
    // Freed on every way out of this function.
    const std::unique_ptr<CCompiledScript> script =
        CCompiledScript::CCompiledScriptFromResource(CResourceName(a.m_text1.c_str()));
    // By now the zoom or freeze has already been changed, and that stays so even when the script
    // cannot be loaded.
    if (script == nullptr) return -1;
    for (const std::unique_ptr<CScriptBlock>& held : script->m_blocks) {
        CScriptBlock& block = *held;
        // Conditions are judged from this object's side, with its pending triggers, not the
        // actor's. With parameter 0, or for the immediate action, every block is taken without a
        // test.
        if (!now && int1 != 0 && block.m_condition.Evaluate(m_pendingTriggers, *this) == 0) continue;
        if (block.m_responseSet.m_responses.empty()) continue;
        // Further responses of the block are ignored; no choice is made among them.
        const CScriptResponse& response = *block.m_responseSet.m_responses.front();
        if (response.m_actions.empty()) continue;
        // Resolve works on a copy, so the loaded script keeps its specifier as written.
        CObjectSpecifier actor = response.m_actions.front()->m_actorSpecifier;
        actor.Resolve(*this);
        CGameEntity* found = actor.FindNearestMatchOfType(*this, ObjectKind::kScripted, false);
        if (found == nullptr) continue;
        CScriptResponse rest;
        // Starts at 1 because the first action has done its work by naming the actor. Of three
        // actions the second and third are queued; of a single one, an empty response is still
        // sent.
        for (size_t i = 1; i < response.m_actions.size(); ++i) rest.AddActionCopy(*response.m_actions[i]);
        const int32_t foundId = found->m_id;
        SendActionMessage(new CMessageQueueResponse(rest, 0, now ? int1 : 0, m_id, foundId));
        if (now && int1 != 0 && found->IsScripted())
            static_cast<CGameScriptedObject*>(found)->m_currentAction = g_emptyAction;
        if (found->IsScripted()) SendActionMessage(new CMessageSuspendScripts(1, m_id, foundId));
    }
    return -1;
}

int16_t CGameScriptedObject::RunCutsceneMode() {
    CVelGame* game = Game();
    switch (m_currentAction.m_actionID) {
    case kActionEnterCutsceneMode:
        // Cleared on entering so that a skip left over from an earlier scene does not carry into
        // this one. The flag is set directly here, while the mode itself goes out as a message.
        if (game != nullptr) game->m_bCutsceneSkip = 0;
        SendActionMessage(new CMessageCutsceneMode(1, m_id, m_id));
        return -1;
    case kActionLeaveCutsceneMode:
        // Acts on the visible area, which may differ from the area whose zoom RunCutsceneScript
        // switched off.
        if (CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr) visible->m_cViewport.m_bUserZoom = 1;
        SendActionMessage(new CMessageCutsceneMode(0, m_id, m_id));
        return -1;
    default:
        if (game != nullptr) game->m_bCutsceneSkip = m_currentAction.m_parameter1;
        return -2;
    }
}

// Some actions act directly on this machine through the mixer, area or screen, while others send a
// message. Unknown action numbers fall through to -2.
int16_t CGameScriptedObject::RunPresentationAction() {
    const CScriptAction& a = m_currentAction;
    CVelGame* game = Game();
    switch (a.m_actionID) {
    case kActionPlayAreaSongKind:
        // The two parameters change places here: the second goes first, whole, and the first
        // follows, cut to one byte.
        SendActionMessage(new CMessagePlaySong(a.m_parameter2, uint8_t(a.m_parameter1), m_id, m_id));
        return -1;
    case kActionPlayBattleSong:
        if (m_pArea != nullptr) m_pArea->PlaySong(CGameArea::kSongBattle, 3, 1);
        return -1;
    case kActionStartSongNumber:
        if (CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr)
            mixer->StartSong(int16_t(a.m_parameter1), 3, false);
        // The area's own song cycle counts as started, with no delay before it goes on.
        if (CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr) {
            visible->m_bSongCycleStarted = 1;
            visible->m_nSongDelay = 0;
        }
        return -1;
    case kActionSetAreaSongSlot:
        if (m_pArea == nullptr) return -1;
        // The area is named by its resource, not by a pointer, so the message can mean the same
        // area on another machine.
        SendActionMessage(
            new CMessageSetAreaSong(m_pArea->m_resName, a.m_parameter1, uint8_t(a.m_parameter2), m_id, m_id));
        return -1;
    case kActionPlayGameMovieByName: {
        const CTextString& name = a.m_text1;
        // A movie counts as present if its resource exists or, failing that, if the rule table
        // below lists it. An empty name skips both lookups and ends in -2.
        bool exists = !name.IsEmpty() && dimmResourceExists(name.c_str(), kMovieResourceType);
        if (!exists && !name.IsEmpty()) {
            if (const CRuleBook* rules = GetActiveRuleBook()) {
                const CTextTable& table = rules->m_tabMVESND;
                // A missing entry shows itself by giving the table's default, so an entry whose
                // text equals that default also counts as missing.
                exists = table.GetAt(CTextString("OVERRIDE"), name) != table.GetDefault();
            }
        }
        CScreenWorld* world = SceneWorldScreen();
        if (!exists || world == nullptr) return -2;
        world->PlayGameMovie(CResourceName(name.c_str()), false, true);
        return -1;
    }
    case kActionOpenTextScreen: {
        const CTextString& text = a.m_text1;
        CScreenChapter* chapter = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr;
        if (SceneSessionActive()) {
            const CMultiplayerNetwork* network = GetApplicationNetwork();
            // No null test is needed, since SceneSessionActive() has just found this network
            // object. In a session the host only requests the screen; the direct start further
            // down is for play without a session.
            if (network->IsHost()) {
                if (chapter != nullptr) chapter->RequestTextScreen(text);
            } else {
                EngineLog("OpenTextScreen: a client's text-screen request is not sent yet ('%s')", text.c_str());
            }
            return -1;
        }
        if (text.IsEmpty() || chapter == nullptr) return -1;
        // The chapter screen is made the current one before its text starts. A chapter that is not
        // null also proves that g_pVastelHollin is set.
        g_pVastelHollin->SelectEngine(chapter);
        chapter->StartTextScreen(text);
        return -1;
    }
    default: return -2;
    }
}

int16_t CGameScriptedObject::RunScreenAction() {
    const CScriptAction& a = m_currentAction;
    const int32_t int1 = a.m_parameter1;
    switch (a.m_actionID) {
    case kActionFadeScreenOut:
    case kActionFadeScreenIn:
        // The action's point is not a place here: its two coordinates and the parameter are plain
        // numbers, each cut to 0 to 255.
        SendActionMessage(new CMessageFadeScreen(a.m_actionID == kActionFadeScreenOut ? 1 : 0, uint8_t(a.m_point.x),
                                                 uint8_t(a.m_point.y), uint8_t(int1), m_id, m_id));
        return -1;
    case kActionShakeAllViews:
        // The point again carries numbers, this time signed bytes from -128 to 127, so either can
        // be negative.
        SendActionMessage(
            new CMessageShakeScreen(int16_t(int1), int8_t(a.m_point.x), int8_t(a.m_point.y), 1, m_id, m_id));
        return -1;
    case kActionHideInterface:
        // Goes straight to this machine's world screen, unlike kActionSetInterfaceHidden below,
        // which sends a message.
        if (CScreenWorld* world = SceneWorldScreen()) world->ApplyInterfaceHiding();
        return -1;
    case kActionShowInterface:
        if (CScreenWorld* world = SceneWorldScreen()) world->UnhideInterface();
        return -1;
    case kActionSetChatterTimer: SendActionMessage(new CMessageSetChatterTimer(int1, m_id, m_id)); return -1;
    case kActionSetChatterBlock: SendActionMessage(new CMessageSetChatterBlock(int1, m_id, m_id)); return -1;
    case kActionSetWorldModeTimer: SendActionMessage(new CMessageSetWorldModeTimer(int1, m_id, m_id)); return -1;
    case kActionSetWorldMode: SendActionMessage(new CMessageSetWorldMode(int1, m_id, m_id)); return -1;
    case kActionSetInterfaceHidden: SendActionMessage(new CMessageSetInterfaceHidden(int1, m_id, m_id)); return -1;
    case kActionShowActionBarHelp: {
        // The help opens once: the option counts as 1 until it is written, and the "0" stored
        // after the menu is pushed stops later runs here.
        if (GetOptionInt("Game Options", "Show Actionbar Help", 1) == 0) return -2;
        const CVelGame* game = Game();
        // Used only when the program options hold no value of their own, so a stored setting wins
        // over the game's.
        const int touchDefault = game != nullptr ? game->m_options.m_bUseTouchActionbar : 0;
        UIPushMenu(GetOptionInt("Program Options", "Use Touch Actionbar", touchDefault) != 0 ? "WORLD_HELP_TABLET"
                                                                                            : "WORLD_HELP");
        SetOption("Game Options", "Show Actionbar Help", "0");
        return -2;
    }
    default: return -2;
    }
}

// Plays the effect here first and then tells the other machines. The area is certain to exist
// after both branches, which the message needs for its resource name.
int16_t CGameScriptedObject::RunVisualEffectAction() {
    const CScriptAction& a = m_currentAction;
    CGameArea* area = m_pArea;
    CPosition point = a.m_point;
    if (a.m_actionID == kActionPlayVisualEffectAtPoint) {
        // A script runner uses the area on screen in place of its own; other objects keep the area
        // they stand in.
        if (GetObjectType() == ObjectKind::kGameScriptRunner) {
            CVelGame* game = Game();
            area = game != nullptr ? game->GetVisibleArea() : nullptr;
        }
        if (area == nullptr) return -2;
    } else {
        // Where the target stands now: the effect does not follow it.
        const CGameEntity* target = ResolveActionTargetFromList(ObjectKind::kScripted, false);
        if (target == nullptr || area == nullptr) return -2;
        point = target->m_pos;
    }
    // A missing effect plays nothing here; the others are told all the same.
    PlayVisualEffect(a.m_text1, area, point, -1, CPosition{-1, -1}, 0, false, -1);
    // The same point is given as start and as destination, so the effect stays in place.
    SendActionMessage(new CMessagePlayVisualEffect(a.m_text1, area->m_resName, point, point, kScriptedEffectOptions,
                                                   m_id, m_id));
    return -1;
}
