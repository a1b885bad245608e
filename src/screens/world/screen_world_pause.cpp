// The pause arbiter, the synchronised stops before movies, rests and saves, and the rest button.
#include <SDL_timer.h>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/game_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"

namespace {

constexpr int32_t kTextNotAllowed = 0xF00467;
constexpr int32_t kTextTooSoon = 0xF000E5;
constexpr int32_t kTextPaused = 0xF001BB;
constexpr int32_t kTextUnpaused = 0xF001E3;
constexpr int32_t kTextPauseDate = 0xF0044C;
constexpr int32_t kStopForRest = 0xF0050E;
constexpr int32_t kStopForSave = 0xF0050F;
// The pick-party panel puts this same number into m_nInterfaceState, so while it is there a host's
// toggle returns early and changes nothing.
constexpr int32_t kStatePrivateTransfer = 2050;
// Long enough to outlast any pause: the text goes when the pause is lifted.
constexpr int32_t kPauseTextTicks = 0x3FFFFFFF;

uint32_t PauseTicks() { return SDL_GetTicks(); }

int32_t OwnPlayerId() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr ? network->m_nOwnPlayerId : 0;
}

}  // namespace

uint32_t (*CScreenWorld::s_pfnPauseClock)() = &PauseTicks;

// The checks run from refusals through a client's request and the host's rules to the toggle and
// its message. False means the call was turned down at once or there is no game. True doesn't
// prove that the pause changed: it also covers a request sent to the host and a host that kept its
// state.
bool CScreenWorld::TogglePauseGame(uint8_t reason, bool broadcast, int32_t player, bool showMessage,
                                   uint8_t hostLock) {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    const bool paused = game->m_bPaused != 0;
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    const bool host = session && network->IsHost();
    const auto refuse = [&](int32_t reference, uint32_t nameColour) {
        AddMessageText(CTextString(), FetchString(reference), nameColour, 255, -1, 0, 0, 0, 0, -1, 0, 52);
    };
    // 1-3
    if (paused && m_bHostLock && session && !host) {
        refuse(kTextNotAllowed, 255);
        return false;
    }
    // The block applies to calls that would be broadcast; a call with broadcast false goes on to
    // the later checks.
    if (game->m_bPauseBlocked && broadcast) {
        refuse(kTextNotAllowed, 255);
        return false;
    }
    const CGameArea* visible = game->GetVisibleArea();
    // A transition stops a new pause but not the lifting of one, and both of these refusals are
    // silent.
    if (m_bSuspended || (!paused && visible != nullptr && visible->m_bInTransition)) return false;
    // 4: the session's rules.
    if (session && !host && broadcast) {
        if (!game->m_multiplayerSettings.GetPermission(network->m_nOwnSlot, 4)) {
            refuse(kTextNotAllowed, 255);
            return false;
        }
        // The second argument is the wanted state, the opposite of the present one: 0 when paused,
        // 1 when running. The client's own world stays as it was in this call.
        g_pVastelHollin->GetMultiplayerMessages().SendPauseRequest(reason, paused ? 0 : 1);
        return true;
    }
    const bool conversationShown = m_bConversationShown != 0;
    const bool deathShown = m_bDeathScreenOpen != 0;
    if (host) {
        const int32_t state = game->m_nInterfaceState;
        // A hard pause can't be lifted by the host's toggle. ResumeAfterSynchronisedStop therefore
        // has to clear m_bHardPaused before it calls here, or the world would stay stopped.
        const bool allowed = state != kStateDialog && state != kStateDialogB && state != kStatePrivateTransfer &&
                             game->m_multiplayerSettings.m_bDialogLock != 1 && !(paused && m_bHardPaused);
        if (!allowed || (reason == 1 && m_nPostDialogStop > 0)) return true;
        // Nothing lifts the pause while the death screen or a conversation holds it, and the
        // session is told nothing that would not happen here.
        if (paused && (deathShown || conversationShown)) return true;
        if (reason == 1) {
            uint32_t tick = kNoTick;
            uint32_t limit = 0;
            if (paused && !deathShown && !conversationShown) {
                tick = m_nPauseTick;
                limit = kOwnPauseLimit;
            } else if (!paused) {
                tick = m_nConversationEndTick;
                limit = kConversationPauseLimit;
            }
            const uint32_t now = s_pfnPauseClock();
            // Lifting a pause is timed from its start, making one from the end of the last
            // conversation. With a tick of 5000 and a clock of 5400 the difference is 400, which
            // is refused if the limit is higher. The test now > tick keeps the unsigned
            // subtraction from wrapping to a huge number.
            if (tick != kNoTick && now > tick && now - tick < limit) {
                refuse(kTextTooSoon, 0xFFFFFF);
                return true;
            }
        }
        if (broadcast) {
            const int32_t id = player != 0 ? player : network->m_nOwnPlayerId;
            g_pVastelHollin->GetMultiplayerMessages().SendPauseState(m_bHardPaused, paused ? 0 : 1, id, reason, 1,
                                                                    hostLock);
        }
    }
    // 5: the toggle. A death screen or a conversation keeps the world stopped.
    int32_t text = -1;
    if (!paused) {
        game->m_worldTimer.StopTime();
        game->m_bPaused = 1;
        // A pause with reason 0, as the synchronised stops use, doesn't set this mark;
        // IsPausedForDisplay tells the two kinds apart by it.
        if (reason != 0) m_bPauseRequestedHere = 1;
        game->m_bUIPause = 1;
        text = kTextPaused;
        if (session) m_nPauseTick = s_pfnPauseClock();
    } else if (!deathShown && !conversationShown) {
        game->m_worldTimer.StartTime();
        game->m_bPaused = 0;
        if (!m_bKeepUIPause) game->m_bUIPause = 0;
        m_bPauseRequestedHere = 0;
        text = kTextUnpaused;
    }
    // The lock lasts no longer than the pause it came with: when the world runs after the toggle,
    // it is cleared whatever the caller passed.
    if (session) m_bHostLock = game->m_bPaused ? hostLock : 0;
    CTextString name;
    if (session) {
        if (host && player == 0)
            name = network->GetPlayerName(network->m_nOwnSlot);
        else if (const int slot = network->GetSlotOfPlayer(player, true); slot != -1)
            name = network->GetPlayerName(slot);
    }

    // 6: the message.
    if (showMessage && text != -1 && !deathShown && !conversationShown) {
        const bool nowPaused = game->m_bPaused != 0;
        CTextString line = FetchString(text);
        if (game->m_options.m_bShowDateOnPause) {
            const CTextString date = game->m_worldTimer.FormatTimeString(game->m_worldTimer.m_gameTime, kTextPauseDate);
            line = line + CTextString(": ") + date;
        }
        if (g_nEngineMode == 3) {
            ShowPauseFloatingText(nowPaused ? line : CTextString(),
                                  game->m_options.m_bShowDateOnPause ? 0xFFFFFFu : 0xFDFDFDu);
        } else {
            AddMessageText(name, line, 255, 255, -1, 0, 0, 0, 0, -1, 0,
                           game->m_options.m_bShowDateOnPause ? 52 : 2);
        }
    } else if (text == kTextUnpaused && g_nEngineMode == 3 && m_nPauseTextId != -1) {
        // A quiet unpause (the rest's, for one) still takes the pause text away: it would stand
        // over the running world until the next pause.
        ShowPauseFloatingText(CTextString(), 0xFDFDFDu);
    }
    return true;
}

// One floating text serves all pauses and is found again by its id, since the object may be gone
// by now. An empty text gets a life of one tick, which is how an unpause takes the old text away.
void CScreenWorld::ShowPauseFloatingText(const CTextString& text, uint32_t colour) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    CGameEntity* existing = m_nPauseTextId != -1 ? FindObjectById(m_nPauseTextId) : nullptr;
    auto* floating = dynamic_cast<CGameFloatingText*>(existing);
    if (area == nullptr) return;
    const CRectangle view = area->m_cViewport.GetVisibleWorldRect();
    // Centred across the view and a quarter of the way down: a view from 0, 0 to 800, 600 gives
    // 400, 150.
    const CPosition point{view.left + (view.right - view.left) / 2, view.top + (view.bottom - view.top) / 4};
    const int32_t ticks = text.IsEmpty() ? 1 : kPauseTextTicks;
    // A text left in another area isn't reused; a new one is made in the visible area and its id
    // replaces the old.
    if (floating != nullptr && floating->m_pArea == area) {
        floating->SetText(point, 0, ticks, 0, text, true);
        floating->m_rgbModeThree = colour;
        return;
    }
    if (text.IsEmpty()) return;
    if (CGameFloatingText* made = CGameFloatingText::Create(area, point, 0, ticks, 0, text, true, -1, 0, colour))
        m_nPauseTextId = made->m_id;
}

bool CScreenWorld::IsPausedForDisplay() const {
    const CVelGame* game = Game();
    const bool paused = game != nullptr && game->m_bPaused != 0;
    // A hard pause counts in any case, an ordinary one only when it wasn't requested with a reason
    // here.
    return m_bHardPaused != 0 || (paused && m_bPauseRequestedHere == 0);
}

// The joining and pause settings are saved before they are changed, because the resume restores
// from them. m_bHardPaused is set before the toggle so that the state a host broadcasts already
// carries it. In a game that is already paused there is neither notice nor toggle.
void CScreenWorld::StartSynchronisedStop(int32_t reference) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    m_bSavedListenToJoin = settings.m_bListenToJoin;
    settings.SetListenToJoin(0);
    m_bSavedPause = game->m_bPaused;
    m_bHardPaused = 1;
    if (!game->m_bPaused) {
        if (reference != -1) SendToRouter(new CMessageDisplayStringRef(-1, reference, 255, 255, -1, -1, -1));
        TogglePauseGame(0, true, OwnPlayerId(), true, 0);
    }
}

void CScreenWorld::ResumeAfterSynchronisedStop() {
    CVelGame* game = Game();
    if (game == nullptr || !m_bHardPaused) return;
    // Until the players have synced, the stop stays fully in place and the call has to be
    // repeated.
    if (!g_pVastelHollin->GetMultiplayerMessages().HaveAllPlayersSynced('S', '1')) return;
    m_bHardPaused = 0;
    // A pause that was there before the stop is left standing; only one the stop itself made is
    // lifted.
    if (!m_bSavedPause && game->m_bPaused) TogglePauseGame(0, true, OwnPlayerId(), true, 0);
    game->m_multiplayerSettings.SetListenToJoin(m_bSavedListenToJoin);
}

void CScreenWorld::StopForSave() { StartSynchronisedStop(kStopForSave); }

void CScreenWorld::SetRestState(int32_t a, int32_t b, int32_t c, int32_t d) {
    m_aPendingRest[0] = a;
    m_aPendingRest[1] = b;
    m_aPendingRest[2] = c;
    m_aPendingRest[3] = d;
    m_bPendingRest = 1;
}

void CScreenWorld::StartRestSequence(int32_t a, int32_t b, int32_t c, int32_t d) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // The stop's notice only for a rest that shows itself.
    StartSynchronisedStop(c != 0 ? kStopForRest : -1);
    // When the rest work succeeds with b equal to 1, the hard pause and the joining setting are
    // released here without the sync check. The ordinary pause isn't lifted by these lines.
    if (game->RestPartyWork(255, a, uint8_t(b), uint8_t(c), d) && b == 1) {
        m_bHardPaused = 0;
        game->m_multiplayerSettings.SetListenToJoin(m_bSavedListenToJoin);
    }
}

bool CScreenWorld::PermitsRest() const {
    const CVelGame* game = Game();
    int32_t reason = -1;
    return game != nullptr && game->CanRest(reason, false);
}

void CScreenWorld::OnRestButtonClick() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    int32_t reason = -1;
    // CanRest fills in the reason, which is used as a string reference only after a refusal.
    if (game->CanRest(reason, false)) {
        game->RestParty(255, g_nEngineMode == 3 ? 10 : 1, 0, true, 0);
        return;
    }
    const CTextString text = FetchString(reason);
    if (g_nEngineMode == 3)
        UICallScriptFunction("showBottomMessage", {UIScriptArg(text.c_str())});
    else
        AddMessageText(CTextString(), text, 0xFFFFFF, 255, -1, 0, 0, 0, 0, -1, 0, 52);
}
