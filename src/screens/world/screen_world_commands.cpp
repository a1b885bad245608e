// The world screen's commands for movies, the end of the game, the consoles and the host's
// pending chapter and text screens, and the frame-time bars.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/screen_connection.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/front_end/vastel_projector.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The synchronised stop's notice before a movie.
constexpr int32_t kStopForMovie = 0xF0050D;
// Sent by ExportPartyCharacters as the host state byte, once the characters have been written out.
constexpr uint8_t kExportDone = '6';

// Null before the application object exists, so callers must test the result before playing
// through it.
CVastelProjector* Projector() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineProjector() : nullptr; }

// These are the interface states in which PlayMovieHere leaves the cursor disabled after a movie.
bool IsSpecialInterfaceState(int32_t state) {
    return state == CScreenWorld::kStateDeath || state == 0x182 || state == 0x502 || state == 0x1016E ||
           state == 0x3016E;
}

}  // namespace

// Returns true only when the movie was played directly by this call. A hosting machine also plays
// it, through StartSynchronisedMovie, yet returns false, so false does not mean that no movie was
// shown.
bool CScreenWorld::PlayGameMovie(const CResourceName& name, bool fromHost, bool queueOnly) {
    if (queueOnly) {
        // Queueing comes before the session checks, so a queued name sends no message to other
        // players. A second queued name replaces the first.
        m_pendingMovie = name;
        return false;
    }
    if (IsApplicationSessionActive()) {
        if (g_pHollin != nullptr && g_pHollin->IsHosting()) {
            StartSynchronisedMovie(name);
            return false;
        }
        // A client never starts a movie by itself in a session: it sends a request and returns.
        // Only a call marked as coming from the host gets past this point to play locally.
        if (!fromHost) {
            if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendMovieRequest(name);
            return false;
        }
    }
    // The fromHost flag doubles as the end-of-game switch: a movie played outside a session with
    // fromHost false leaves the end-game and death flags alone.
    PlayMovieHere(name, fromHost);
    return true;
}

// Records the name in m_currentMovie for the length of the call, sets the end-of-game flags, then
// disables the cursor around the projector's PlayMovie.
void CScreenWorld::PlayMovieHere(const CResourceName& name, bool endOfGameFlags) {
    m_currentMovie = name;
    const std::string_view movie = name.View();
    if (endOfGameFlags) {
        if (movie == "NITEDAY") m_bEndGameFlagB = 1;
        else if (movie == "DAYNITE") m_bEndGameFlagA = 1;
        else if (movie == "DEATHAND") {
            // The world screen must be the active engine before the death screen is marked as
            // pending, so a different active screen is replaced first.
            if (g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() != this) SelectEngine(this);
            m_bDeathScreenPending = 1;
        }
    }
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    // The cursor is switched off before PlayMovie and restored only under the conditions tested
    // below it.
    if (cursor != nullptr) cursor->m_bEnabled = 0;
    // A string_view need not end in a null character, so a temporary std::string supplies the C
    // string. It lives only until the end of this statement.
    if (CVastelProjector* projector = Projector()) projector->PlayMovie(std::string(movie).c_str());
    const CVelGame* game = Game();
    // Read after PlayMovie on purpose: if the projector is now the active engine, the movie is
    // still on screen and the cursor has to stay disabled when this method returns.
    const bool projecting = g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() == Projector();
    if (cursor != nullptr && !projecting && (game == nullptr || !IsSpecialInterfaceState(game->m_nInterfaceState)))
        cursor->m_bEnabled = 1;
    m_currentMovie = CResourceName();
}

// The order matters: the stop notice goes out first, then the movie's name, and only then does the
// host play it. Playing first would delay the message behind the host's own playback call. The
// host passes true, so its end-of-game flags are set as well.
void CScreenWorld::StartSynchronisedMovie(const CResourceName& name) {
    StartSynchronisedStop(kStopForMovie);
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendMovie(name);
    PlayMovieHere(name, true);
}

// Writes out the party members whose stored flags contain 0x800. Every machine that reaches the
// loop exports, but in a session only the host goes on to announce it and mark the game as ending;
// a client returns false after exporting.
bool CScreenWorld::ExportPartyCharacters() {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    const bool session = IsApplicationSessionActive();
    int n = 0;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        const CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        if (member == nullptr || (member->GetStoredFlags() & 0x800) == 0) continue;
        char name[16];
        // The counter rises only for exported members, so the names have no gaps: if places 0 and
        // 2 qualify and place 1 does not, the files are CHAR1 and CHAR2.
        std::snprintf(name, sizeof(name), "CHAR%d", ++n);
        game->ExportCharacter(member->m_id, CTextString(name), 0);
    }
    if (session && !g_pHollin->IsHosting()) return false;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendHostStateByte(kExportDone);
    m_bGameEnding = 1;
    return true;
}

// Takes 1 for the chapter screen and 0 for the multiplayer lobby; other values do nothing. The
// chapter text is started before its screen is selected, while the lobby is only switched to view
// 2 and not selected here.
void CScreenWorld::OpenScreenForConsole(int which) {
    if (g_pVastelHollin == nullptr) return;
    if (which == 1) {
        if (CScreenChapter* chapter = g_pVastelHollin->GetEngineChapter()) {
            chapter->StartChapterText(CTextString("CHPTXT1"));
            SelectEngine(chapter);
        }
    } else if (which == 0) {
        if (CScreenMultiPlayer* lobby = g_pVastelHollin->GetEngineMultiPlayer()) {
            lobby->m_nView = 2;
            lobby->UpdateChatViewed(1);
        }
    }
}

// Queues the travel through the message router for each selected creature, so nobody has moved
// when this returns. The point -1, -1 carries no position of its own.
void CScreenWorld::MovePartyToArea(const CResourceName& area) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    constexpr int16_t kActionTravel = CGameScriptedObject::kActionTravel;
    constexpr int16_t kActionAfterTravel = 83;
    const CTextString name(std::string(area.View()).c_str());
    for (const int32_t id : game->m_selectedGroup.CopyIds()) {
        // Travel is queued before the follow-up action 83, which therefore waits behind it in the
        // creature's queue. Engine mode 3 gets the travel alone.
        SendToRouter(new CMessageQueueAction(CScriptAction(kActionTravel, name, -1, -1, 0), id, id));
        if (g_nEngineMode != 3)
            SendToRouter(new CMessageQueueAction(CScriptAction(kActionAfterTravel, CPosition{-1, -1}, 10, 0), id, id));
    }
}

void CScreenWorld::SetSelectedExperience(uint32_t value) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    for (const int32_t id : game->m_selectedGroup.CopyIds())
        if (CGameSprite* creature = FindCreatureById(id)) {
            // The value replaces the stored experience rather than adding to it. The changed mark
            // must go with it, as the stored statistics are written directly here.
            creature->m_storedStats.m_nXP = value;
            creature->m_bStateChanged = 1;
        }
}

void CScreenWorld::AddPartyGold(int32_t amount) {
    if (CVelGame* game = Game()) game->AddPartyGold(amount);
}

// Accepts 0 to 30 inclusive. Any other number, such as 31 or -1, cancels a pending chapter: the
// number becomes 255 and the flag is cleared, while the old text stays in place and must not be
// read without the flag.
void CScreenWorld::SetPendingChapter(int32_t number, const CTextString& text) {
    if (number >= 0 && number <= 30) {
        m_nPendingChapter = uint8_t(number);
        m_sPendingChapterText = text;
        m_bPendingChapter = 1;
    } else {
        m_nPendingChapter = 255;
        m_bPendingChapter = 0;
    }
}

void CScreenWorld::SetPendingTextScreen(const CTextString& text) {
    m_sPendingTextScreen = text;
    m_bPendingTextScreen = 1;
}

void CScreenWorld::SetPendingMovie(const CResourceName& name) {
    // Kept apart from m_pendingMovie, which PlayGameMovie fills when asked only to queue. The flag
    // tells that a name is waiting.
    m_pendingSyncMovie = name;
    m_bPendingSyncMovie = 1;
}

void CScreenWorld::RenderAreaForScreenshot(CGameArea* area) {
    CVelGame* game = Game();
    // A null area means the one now visible; with no game either, nothing is drawn.
    if (area == nullptr && game != nullptr) area = game->GetVisibleArea();
    if (area == nullptr) return;
    // The area's drawing may move its view and screen rectangle for the picture; both go back.
    CVelmora& view = area->m_cViewport;
    const CRectangle screen = view.m_rScreen;
    const CPosition origin = view.GetViewPosition();
    // The scissor is on only for the area's drawing, so later drawing is not clipped by it.
    RenderEnableScissor();
    area->Render();
    RenderDisableScissor();
    view.m_rScreen = screen;
    view.SetViewPosition(origin.x, origin.y, true);
}

std::vector<CScreenWorld::SFrameTimeBar> CScreenWorld::FrameTimeBars(unsigned frameRate,
                                                                      const int timings[4]) {
    // The time allowed for one frame in whole milliseconds, rounded down: 30 frames a second gives
    // 33, 60 gives 16. A rate of 0 counts as 1, which avoids a division by zero and gives 1000.
    const int budget = 1000 / int(frameRate != 0 ? frameRate : 1);
    // Whole frame, game update, draw and deferred calls as the application times them.
    return {
        {0, 34, budget, 0x00FFFF, false},          {1, 33, timings[0], 0xFF00FF, true},
        {4, 10, timings[2], 0x0000FF, false},      {14, 20, timings[3], 0x00FF00, false},
        {24, 30, timings[1], 0xFF0000, false},
    };
}

// Gathers the application's four timings and passes them on with the logical height, which lets
// the overload below draw from plain numbers.
void CScreenWorld::DrawFrameTimeBars() {
    if (g_pHollin == nullptr) return;
    const int timings[4] = {g_pHollin->GetFrameTiming(0), g_pHollin->GetFrameTiming(1), g_pHollin->GetFrameTiming(2),
                            g_pHollin->GetFrameTiming(3)};
    DrawFrameTimeBars(timings, g_nLogicalHeight, g_nFrameRate);
}

// Draws the bars upward from the bottom edge, one unit of height per unit of time. At height 600,
// a timing of 33 puts the top at 567. List order is drawing order, so the budget bar comes first
// and the others are drawn over it.
void CScreenWorld::DrawFrameTimeBars(const int timings[4], int height, unsigned frameRate) {
    RenderSetScreenProjection();
    // The bars are plain coloured shapes, so texturing must be off or the bound texture would tint
    // them.
    RenderDisable(kRenderTexture2D);
    for (const SFrameTimeBar& bar : FrameTimeBars(frameRate, timings)) {
        const int top = height - bar.m_nHeight, bottom = height;
        RenderSetColor(0xFF000000u | bar.m_nColour);
        if (bar.m_bOutline) {
            RenderBegin(kRenderLines);
            // Eight vertices make four separate segments: top, right, bottom and left. Each corner
            // appears twice because a line list shares no vertices.
            const int xs[8] = {bar.m_nLeft, bar.m_nRight, bar.m_nRight, bar.m_nRight,
                               bar.m_nRight, bar.m_nLeft, bar.m_nLeft, bar.m_nLeft};
            const int ys[8] = {top, top, top, bottom, bottom, bottom, bottom, top};
            for (int i = 0; i < 8; ++i) RenderVertex(xs[i], ys[i]);
            RenderEnd();
            continue;
        }
        const int l = bar.m_nLeft, r = bar.m_nRight;
        // Two triangles split the rectangle along the diagonal from top left to bottom right;
        // those two corners are repeated.
        const int xs[6] = {l, r, r, l, r, l}, ys[6] = {top, top, bottom, top, bottom, bottom};
        RenderBegin(kRenderTriangles);
        for (int i = 0; i < 6; ++i) RenderVertex(xs[i], ys[i]);
        RenderEnd();
    }
}

bool CScreenWorld::IsInDialogState() const {
    const CVelGame* game = Game();
    return game != nullptr && (game->m_nInterfaceState == kStateDialog || game->m_nInterfaceState == kStateDialogB);
}

// Logs out of the lobby, shows the connection screen with the provider error, and disconnects
// last. A missing lobby or connection screen skips only its own step; the network is still
// disconnected.
void CScreenWorld::LeaveSessionForConnection() {
    if (g_pVastelHollin == nullptr) return;
    if (CScreenMultiPlayer* lobby = g_pVastelHollin->GetEngineMultiPlayer()) {
        lobby->Logout();
        lobby->m_bEnteredFromGame = 0;
        lobby->UpdateChatViewed(0);
    }
    if (CScreenConnection* connection = g_pVastelHollin->GetEngineConnection()) {
        SelectEngine(connection);
        connection->ShowProviderError();
    }
    if (CMultiplayerNetwork* network = GetApplicationNetwork()) network->Disconnect(true);
}

// ---- the death sequence ----

namespace {

// The leader's last walk: the place of the fall, where the party is carried, and what the leader
// does there.
constexpr const char* kDeathArea = "AR0202";
// The leader is sent to the first point and the rest of the party to the second, so they do not
// all arrive on the same spot.
constexpr CPosition kDeathLeaderPoint{1476, 2356};
constexpr CPosition kDeathPartyPoint{1400, 2400};
constexpr uint32_t kAreaFlagDeathWalk = 0x10;
constexpr int16_t kActionMoveView = 49;
constexpr int16_t kActionFadeIn = 203;
constexpr int16_t kActionDeathPose = 345;
constexpr int32_t kDeathSequence = 36;

}  // namespace

// Chooses between opening the death screen at once and first carrying the party to the death area.
// Mode 3 takes the walk whenever an area is visible; other modes need the area's 0x10 flag and no
// death text, that is m_nDeathStrref equal to -1.
void CScreenWorld::StartDeathSequence() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->m_nTempCursor = 4;
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(0);
    const CGameArea* visible = game->GetVisibleArea();
    const bool deathText = m_nDeathStrref != -1;
    const bool walkArea = visible != nullptr && (visible->m_nAreaFlags & kAreaFlagDeathWalk) != 0;
    if (visible == nullptr || (g_nEngineMode != 3 && (!walkArea || deathText))) {
        OpenDeathScreen();
        return;
    }
    // The area refuses while it is changing hands.
    const CGameSprite* leader = FindCreatureById(game->GetLeaderId());
    if (leader == nullptr || visible->m_bInTransition) return;
    // Set only after the last early return, so a refused start does not leave the world suspended.
    m_bSuspended = 1;
    const CTextString area(kDeathArea);
    for (int place = 0; place < game->m_nCharacterCount && place < CVelGame::kPortraitPlaces; ++place) {
        const int32_t id = game->m_aPortraitIds[place];
        if (FindCreatureById(id) == nullptr) continue;
        const CPosition to = id == leader->m_id ? kDeathLeaderPoint : kDeathPartyPoint;
        SendToRouter(new CMessageQueueAction(CScriptAction(CGameScriptedObject::kActionTravel, area, to.x, to.y, 0), id, id));
    }
    const int32_t id = leader->m_id;
    // These follow the leader's travel in the same queue, so the view move, the fade and the pose
    // come after the arrival. The sequence is set by a separate message, not by an action.
    SendToRouter(new CMessageQueueAction(CScriptAction(kActionMoveView, kDeathLeaderPoint, 0, 0), id, id));
    SendToRouter(new CMessageQueueAction(CScriptAction(kActionFadeIn, CPosition{-1, -1}, 0, 0), id, id));
    SendToRouter(new CMessageSetSequence(kDeathSequence, id, id));
    SendToRouter(new CMessageQueueAction(CScriptAction(kActionDeathPose, CPosition{-1, -1}, kDeathSequence, 0), id, id));
    game->m_bPartyTransferring = 1;
}

// The party gathered where the leader stands (or in the named area while the leader stands there
// already): every member elsewhere that takes orders travels at once. The entry name is the
// transfer's own record; the travel action carries the point.
void CScreenWorld::GatherPartyToArea(const CPosition& point, int16_t value, const CTextString& areaName,
                                     const CTextString& entryName) {
    (void)entryName;
    CVelGame* game = Game();
    if (game == nullptr) return;
    // The leader's present area wins over the given name. With the leader in area A and areaName
    // B, members go to A; with the leader in B, or with no leader or area, they go to B.
    CTextString target = areaName;
    if (const CGameSprite* leader = FindCreatureById(game->GetLeaderId()); leader != nullptr && leader->m_pArea != nullptr)
        if (!(leader->m_pArea->m_resName == CResourceName(areaName.c_str())))
            target = leader->m_pArea->m_resName.GetText();
    const CResourceName targetName(target.c_str());
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    for (int place = 0; place < game->m_nCharacterCount && place < CVelGame::kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(game->m_aPortraitIds[place]);
        if (member == nullptr || !member->CanReceiveOrders(false)) continue;
        if (member->m_pArea != nullptr && member->m_pArea->m_resName == targetName) continue;
        const int character = game->GetCharacterSlotOfId(member->m_id);
        // In a session the local player takes over the slot before the member's orders are
        // replaced. The slot test must come first, because a negative slot would index outside the
        // owner table.
        if (session && character >= 0 && game->m_multiplayerSettings.m_characterOwners[character] != network->m_nOwnPlayerId)
            game->m_multiplayerSettings.StoreCharacterOwner(character, network->m_nOwnPlayerId);
        // Both the current actions and the waiting queue are emptied, so no earlier order runs
        // before or after the travel. ExecuteAction then starts it without waiting for the next
        // update.
        member->ClearAllActions();
        member->ClearActionQueue();
        member->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionTravel, target, point.x, point.y, value));
        member->ExecuteAction();
        const CGameArea* visible = game->GetVisibleArea();
        // Tells whether any party member still stands in the visible area. Without a visible area
        // it stays false, even though members without an area would compare equal to null.
        bool shown = false;
        for (int other = 0; other < game->m_nCharacterCount && other < CVelGame::kPortraitPlaces; ++other)
            if (const CGameSprite* c = FindCreatureById(game->m_aPortraitIds[other]); c != nullptr && c->m_pArea == visible)
                shown = visible != nullptr;
        if (!shown) {
            game->ValidateSelectedGroup();
            // The member's area is read again after the travel action, since that action may have
            // changed it. It is activated only when the visible area holds no party member.
            if (member->m_pArea != nullptr) member->m_pArea->OnActivate();
        }
    }
}
