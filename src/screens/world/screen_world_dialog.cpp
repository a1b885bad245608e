// The world screen's side of a conversation: its end, the continue step and the held speakers.
#include <algorithm>

#include <SDL.h>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_private_dialog.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "resources/text/string_table.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/creature_tokens.h"

namespace {

// EndDialog loads this count before it tests who controls the conversation, so even a call that
// returns early starts the cooldown.
constexpr int32_t kDialogCooldownFrames = 6;
// The day's ticks and the engine strings of the time of day: day and night, then the four parts.
constexpr uint32_t kDayTicks = 108000;
constexpr int32_t kDayText = 0xF00610;
constexpr int32_t kNightText = 0xF00611;
constexpr int32_t kDayPartTexts[4] = {0xF00612, 0xF00613, 0xF00614, 0xF00615};

// DAYNIGHT: the dawn counts as day.
bool IsDayForTokens(uint32_t time) { return time >= 27000 && time < 94500; }

// The last part covers both ends of the day: 100000 and 5000 both give 3. The borders differ from
// those of IsDayForTokens, so at 95000 DAYNIGHT already says night while the part is still 2.
int DayPartForTokens(uint32_t time) {
    if (time >= 27000 && time < 54000) return 0;
    if (time >= 54000 && time < 81000) return 1;
    if (time >= 81000 && time < 99000) return 2;
    return 3;
}
constexpr int32_t kPostDialogStopFrames = 50;

// The store is tested for null first, because an absent store would otherwise compare equal to an
// absent active engine. The cast brings both pointers to the same base type before the comparison.
bool StoreScreenActive() {
    return g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineStore() != nullptr &&
           g_pVastelHollin->GetActiveEngine() == static_cast<CWarp*>(g_pVastelHollin->GetEngineStore());
}

}  // namespace

// Without control of the conversation only a forced call gets past the counters, and it then
// cleans up this machine alone: the end message and the conversation's own notice need
// m_bInControlOfDialog.
void CScreenWorld::EndDialog(bool force) {
    // Read before the flag is cleared, because the end message further down carries it to the
    // other machines.
    const uint8_t stepped = m_bReplyStep;
    m_bReplyStep = 0;
    m_nDialogCooldown = kDialogCooldownFrames;
    m_nPostDialogStop = kPostDialogStopFrames;
    if (!m_bInControlOfDialog && !force) return;
    CVelGame* game = Game();
    if (m_bInControlOfDialog) {
        // The others leave conversation mode; an end that came from them is not sent back.
        if (!m_bApplyingEndNotice) SendToRouter(new CMessageEndDialog(stepped), m_bDialogWillNotPause != 0);
        if (m_pConversation != nullptr) m_pConversation->NotifyEnd();
    }
    if (game != nullptr) {
        game->m_nTempCursor = CVelGame::kTempCursorOwn;
        // A conversation that left the world running gives back one hide suspension, and the test
        // keeps the count from dropping below zero. One that paused the world restarts the clock
        // and clears the pause flag instead.
        if (m_bDialogWillNotPause) {
            if (m_nHideSuspendCount > 0) {
                --m_nHideSuspendCount;
                ApplyInterfaceHiding();
            }
        } else {
            game->m_worldTimer.StartTime();
            game->m_bPaused = 0;
        }
        game->m_nInterfaceState = kStateFree;
    }
    {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        // Announced about the speaker, whom this machine controls.
        const int32_t about = m_pConversation != nullptr ? m_pConversation->m_nInitiatorId : -1;
        SendToRouter(new CMessageSetPlayerInterfaceFlags(network != nullptr ? network->m_nOwnPlayerId : 0, kStateFree,
                                                         about, about));
    }
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(0);
    if (game != nullptr && IsApplicationSessionHost()) {
        m_nConversationEndTick = SDL_GetTicks();
        game->m_multiplayerSettings.ReleaseDialogLock();
    }
    // Back to the area where the conversation began, when it is still loaded.
    if (game != nullptr && m_conversationArea.IsSet()) {
        // An area that is already visible is skipped, so ending a conversation there neither
        // switches nor activates anything. Otherwise the first slot with the matching name is made
        // visible before it is activated.
        for (uint8_t slot = 0; slot < CVelGame::kAreaSlots; ++slot) {
            CGameArea* area = game->m_apAreas[slot];
            if (area == nullptr || !(area->m_resName == m_conversationArea) || area == game->GetVisibleArea()) continue;
            game->SetVisibleArea(slot);
            area->OnActivate();
            break;
        }
    }
    // Comes after the messages above, which still read the initiator from the conversation. The
    // pointer itself stays set.
    if (m_pConversation != nullptr) m_pConversation->ReleaseParticipants();
    m_bConversationShown = 0;
    UISetScriptEmptyTable("worldPlayerDialogChoices");
    UISetScriptText("worldNPCDialogText", "");
    m_bInControlOfDialog = 0;
    // While the store is the active engine the menu stack is left as it is, so no action bar is
    // pushed beneath or over it.
    if (!StoreScreenActive()) {
        UIPopMenu("WORLD_DIALOG");
        UIPushMenu("WORLD_ACTIONBAR");
    }
}

// In a session only the machine in control may step. The step flag is set even when the waiting
// reply then stops the call, and EndDialog later reports it.
void CScreenWorld::StepDialog() {
    if (IsApplicationSessionActive() && !m_bInControlOfDialog) return;
    m_bReplyStep = 1;
    const CVelGame* game = Game();
    const bool confirm = game != nullptr && game->m_options.m_bConfirmDialog != 0;
    // A waiting reply is handed on here only with the confirm option on. OnDialogReplyClick has
    // already put the choice into m_nChosenReply, which the next line copies into the
    // conversation.
    if (m_bReplyWait && !confirm) return;
    if (m_pConversation != nullptr) m_pConversation->m_nChosenReply = m_nChosenReply;
}

// The screen keeps a 16-bit copy on any machine, but only the one in control passes the index to
// the conversation.
void CScreenWorld::OnDialogReplyClick(int index) {
    m_nChosenReply = int16_t(index);
    if (m_bInControlOfDialog && m_pConversation != nullptr) m_pConversation->m_nChosenReply = index;
}

void CScreenWorld::StartDialogHistory() {
    m_bDialogHistoryOpen = 1;
    m_bConversationShown = 1;
    if (CVelGame* game = Game()) game->SetInterfaceFlags(kStateDialogB);
    UIPopMenu("WORLD_ACTIONBAR");
    UIPushMenu("WORLD_DIALOG");
    // The pause is toggled only when the world was running, and the flag records that this screen
    // did it. StopDialogHistory can then leave alone a pause that was there before.
    if (!CheckIfPaused()) {
        TogglePauseGame(1, true, 0, true, 0);
        m_bPausedForHistory = 1;
    }
}

void CScreenWorld::StopDialogHistory() {
    m_bDialogHistoryOpen = 0;
    m_bConversationShown = 0;
    if (CVelGame* game = Game()) game->SetInterfaceFlags(kStateFree);
    UIPopMenu("WORLD_DIALOG");
    UIPushMenu("WORLD_ACTIONBAR");
    if (m_bPausedForHistory) {
        TogglePauseGame(1, true, 0, true, 0);
        m_bPausedForHistory = 0;
    }
}

void CScreenWorld::HoldSpeaker(int32_t id) {
    // The list holds an id once, so a speaker held twice still gets a single release message.
    if (std::find(m_heldSpeakers.begin(), m_heldSpeakers.end(), id) == m_heldSpeakers.end()) m_heldSpeakers.push_back(id);
}

// The speaker passed in gets no release message, yet the whole list is emptied, so that speaker's
// hold is no longer recorded here.
void CScreenWorld::ReleaseHeldSpeakers(int32_t id) {
    for (const int32_t held : m_heldSpeakers)
        if (held != id)
            SendToRouter(new CMessageSetDialogHold(0, CMessageSetDialogHold::kSpeaker, held, held),
                         m_bDialogWillNotPause != 0);
    m_heldSpeakers.clear();
}

void CScreenWorld::SetDialoguePortrait(const CResourceName& name) {
    UISetScriptText("worldNPCDialogPortrait", std::string(name.View()).c_str());
}

void CScreenWorld::SetDialogueTokens(CGameSprite& speaker) {
    SetCreatureTokens(speaker, false);
    CVelGame* game = Game();
    if (game == nullptr || g_pVastelHollin == nullptr) return;
    CTextMap& tokens = g_pVastelHollin->GetStringTable().GetTokens();
    for (int place = 0; place < 6; ++place) {
        CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        CTextString name;
        name.Format("PLAYER%d", place + 1);
        // PLAYER1 always names the first place; the others only when someone stands there.
        if (member != nullptr)
            tokens.GetOrAdd(name) = member->GetName();
        else if (place == 0)
            tokens.GetOrAdd(name) = CTextString();
    }
    // Reduces the running game time to the time within one day: 250000 leaves 34000, which counts
    // as day and as part 0, so the tokens get 0xF00610 and 0xF00612.
    const uint32_t time = game->m_worldTimer.m_gameTime % kDayTicks;
    tokens.GetOrAdd(CTextString("DAYNIGHT")) = FetchString(IsDayForTokens(time) ? kDayText : kNightText);
    tokens.GetOrAdd(CTextString("DAYNIGHTALL")) = FetchString(kDayPartTexts[DayPartForTokens(time)]);
}
