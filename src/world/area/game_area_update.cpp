// The area's per-frame update: its layer queues, the cursor and the hover of the visible area,
// the objects' own updates on their strides, overhead texts, the area script and the music.
#include <SDL_timer.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "messages/world/message_area_music.h"
#include "messages/world/message_container.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/overhead_text.h"
#include "world/area_file/spawn_ini.h"
#include "world/velmora_game.h"

namespace {

// Runs one tick of an area: battle music, cursor, object updates, overhead texts, the area script
// and the song logic, in that order. AIUpdate drives the rest. UpdateCursorAndHover comes before
// the object walks, so it works with the hover object left by an earlier tick or a press, while
// the walks look for the next one. PlaySong, AIUpdate and UpdateSongs share m_nSongType and
// m_nBattleTimer, and the timer decides when battle music is started again or gives way. A dormant
// area runs only part of its walks and leaves before the songs. ProcessTransitionActions stands
// apart and moves creatures between areas.
constexpr int32_t kBattleTimerStart = 150;
constexpr int32_t kBattleTimerRestart = 30;
constexpr int32_t kBattleTimerFloor = -45;
constexpr int32_t kDayNightPause = 600;
constexpr uint32_t kTouchHoverMs = 333;
constexpr uint8_t kCursorRevertsToMove = 101;
constexpr int kCursorPlain = 0;
constexpr int kCursorBlocked = 6;
constexpr int kCursorPickHighlight = 34;
constexpr int kCursorPlacement = 16;
constexpr int kCursorTarget = 20;
constexpr uint8_t kNoPendingKind = 0xFF;
constexpr int16_t kTerrainPickHighlight = 14;
constexpr uint32_t kAreaFlagNoPickHighlight = 0x40;
constexpr int32_t kDragSlack = 8;
constexpr uint8_t kScrollRampOnSettle = 15;
constexpr int32_t kHighlightHold = 3;

bool WorldScreenActive() {
    const CScreenWorld* world = velmora::WorldScreen();
    return world != nullptr && g_pHollin != nullptr && g_pHollin->GetActiveEngine() == world;
}

// A song of -1 is how the callers ask for silence. Without a mixer the call does nothing, so the
// song state of the area advances the same way with or without sound.
void StartSong(int song, int transition, bool fromStart) {
    if (CSoundMixer* mixer = velmora::Mixer()) mixer->StartSong(song, transition, fromStart);
}

// Every object of the list from its last entry to its first. The id of each entry is read
// before its object runs, so an object that takes itself off the list (the stray repair) leaves
// the walk on the entry before it.
template <typename TVisit>
void WalkFromTail(CPointerList& list, TVisit visit) {
    for (CPointerList::Position p = list.GetTailPosition(); p != nullptr;) {
        // The visitor gets this node as well as the id, so that it can remove the entry. p has
        // already moved on by then, and an id that no longer resolves is passed over.
        const CPointerList::Position at = p;
        const int32_t id = LayerId(list.GetPrev(p));
        if (CGameEntity* object = FindObjectById(id)) visit(at, id, *object);
    }
}

// The ten songs of the songs block in the order day, night, then kinds 2 to 9.
int32_t StoredSong(const CGameArea& area, int kind) {
    // Four bytes a song, lowest byte first: kind 2 starts at byte 8, and FE FF FF FF there reads
    // as -2. The caller must keep kind within 0 to 9.
    const uint8_t* b = &area.m_songs[size_t(kind) * 4];
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

}  // namespace

// ---- songs ----

int32_t CGameArea::GetSongNumber(int32_t kind) const {
    if (kind > kSongByTime) return -1;
    // The game-over song has a fixed number and is answered before the range test, since it has no
    // entry in the songs block.
    if (kind == kSongGameOver) return 34;
    if (kind == 10 || kind < 0 || (kind > 9 && kind != kSongByTime)) return -1;
    const uint32_t t = m_pGame != nullptr ? m_pGame->m_worldTimer.GetTimeOfDay() : 0;
    const bool dayOrDusk = t >= CTimerWorld::TIME_DAY && t < CTimerWorld::TIME_NIGHT;
    int32_t song = kind == kSongByTime ? StoredSong(*this, dayOrDusk ? 0 : 1) : StoredSong(*this, kind);
    // A stored -2 means that this kind follows the time of day, so the area's own day or night
    // entry replaces it. That entry may itself be -1 and then falls through to the master area
    // below.
    if (song == -2) {
        if (CTimerWorld::IsDayAt(t)) song = StoredSong(*this, 0);
        else if (CTimerWorld::IsNightAt(t)) song = StoredSong(*this, 1);
    }
    // -1 means the area names no song of its own, and the master area's entry is taken instead.
    // The test against this keeps the master area from asking itself again.
    if (song == -1 && m_pGame != nullptr) {
        const CGameArea* master =
            m_pGame->GetAreaByResRef(CTextString(std::string(m_pGame->m_masterArea.View()).c_str()));
        if (master != nullptr && master != this) {
            if (kind == kSongByTime)
                song = StoredSong(*master, CTimerWorld::IsDayAt(t) || m_pGame->m_worldTimer.IsDusk() ? 0 : 1);
            else
                song = StoredSong(*master, kind);
        }
    }
    // A stored 0 is no song either and is returned as -1, which StartSong passes on as silence.
    return song == 0 ? -1 : song;
}

void CGameArea::PlaySong(uint16_t kind, int transition, int send) {
    // The old kind must be read before it is overwritten, because leaving or repeating the battle
    // song picks its own transition below.
    const uint16_t previous = m_nSongType;
    m_nSongType = kind;
    // The timer is set back to 150 only once it has fallen to 30 or less. A repeated battle
    // request at 31 to 150 neither extends it nor sends another message.
    if (kind == kSongBattle && m_nBattleTimer <= kBattleTimerRestart) {
        m_nBattleTimer = kBattleTimerStart;
        if (send) SendToRouter(new CMessagePlayBattleSong(m_iAreaScript, m_iAreaScript));
    }
    // The kind and the timer are kept for an area that is not shown too, but only the visible area
    // may touch the mixer.
    if (m_pGame == nullptr || m_pGame->GetVisibleArea() != this) return;
    // Coming from the battle song, the caller's transition is overruled: 2 when battle follows
    // battle, 4 when another kind follows. Battle music is also the one kind started from its
    // beginning.
    if (previous == kSongBattle) transition = kind == kSongBattle ? 2 : 4;
    StartSong(GetSongNumber(int32_t(kind)), transition, kind == kSongBattle);
}

// ---- the update ----

void CGameArea::AIUpdate() {
    // 1-2
    if (!m_bLoaded) return;
    UpdateObjectLists();
    CVelGame* game = m_pGame;
    const bool visible = game != nullptr && game->GetVisibleArea() == this;
    // 3
    if (g_nEngineMode == 3 && !m_bFirstEntryHandled) {
        if (g_QRM != nullptr) g_QRM->PlayAreaEntryMovies(*this);
        // Set even when there was no g_QRM to play the movies, so the entry is not tried again on
        // a later tick.
        m_bFirstEntryHandled = 1;
    }
    // 4-6
    if (m_nSettleTicks > 0) --m_nSettleTicks;
    // On touch the cursor is parked outside the view on every tick, so the walks below find no
    // hover there. HoverAtPoint and HoverAtPress supply it from the finger's point instead.
    if (velmora::TouchUI()) m_ptCursor = CPosition{-1, -1};
    const CPosition view = m_cViewport.GetViewPosition();
    // 8: the cursor's world point; (-1, -1) outside the view.
    const CPosition cursor = m_cViewport.ScreenToWorld(m_ptCursor);

    // 9: battle start.
    if (game != nullptr && game->m_nBattleValue > 0) {
        // Read before the kind is overwritten: battle music already set goes on with transition 2,
        // a fresh start uses 3.
        const bool already = m_nSongType == kSongBattle;
        m_nSongType = kSongBattle;
        const int transition = already ? 2 : 3;
        // While the battle value stays positive the timer runs from 150 down to 30 and is then set
        // back, so the message and the song start come about once in 120 counted ticks, not on
        // each one.
        if (m_nBattleTimer <= kBattleTimerRestart) {
            m_nBattleTimer = kBattleTimerStart;
            SendToRouter(new CMessagePlayBattleSong(m_iAreaScript, m_iAreaScript));
            if (visible) StartSong(GetSongNumber(kSongBattle), transition, true);
        }
    }
    // 10-11
    if (g_nEngineMode != 3 && game != nullptr && game->m_nDeathCountdown > 0) m_nCharactersPresent = kNotCounted;
    m_cViewport.RelaxZoom();

    // 12-14
    UpdateCursorAndHover(cursor, view);
    // TakeHover zeroes this when the object changes, so it counts the ticks spent on one object.
    // It is handed over below as the x of SetHoverCursor, where (0, 0) is what a released object
    // gets.
    ++m_nHoverTicks;
    const bool running = game != nullptr && game->m_worldTimer.m_bActive != 0;
    if (WorldScreenActive() && visible) {
        if (CGameEntity* hovered = FindObjectById(m_iHoverObject)) hovered->SetHoverCursor(CPosition{m_nHoverTicks, 0});
        // Done after the hovered object has had its turn, so that a cursor the game has set wins
        // over the object's. The game pointer needs no test here because visible already implies
        // it.
        if (g_nEngineMode == 3 && game->m_nTempCursor != 0 && game->m_nTempCursor != kCursorMove) {
            velmora::SetCursorKind(game->m_nTempCursor);
            if (CVelCursor* c = velmora::Cursor()) c->m_bPressed = 0;
        }
    }
    // 15: the rate limiters of effects age one stage a running frame.
    if (running) {
        for (int chain = 0; chain < 2; ++chain) {
            // The last stage is overwritten first; the other order would copy the newest count
            // through all three. Counts of 4, 2, 1 become 0, 4, 2. The second chain lies at
            // entries 3 to 5, and entry 6 has no history and is just cleared.
            int32_t* c = &m_effectCounters[chain * 3];
            c[2] = c[1];
            c[1] = c[0];
            c[0] = 0;
        }
        m_effectCounters[6] = 0;
    }
    // 16
    if (m_pSpawnIni != nullptr) m_pSpawnIni->Update();

    // 17: the objects.
    const uint32_t frame = velmora::FrameCounter();
    const bool inWorld = cursor.x >= 0 && cursor.y >= 0 && cursor.x < m_cViewport.m_nAreaWidth &&
                         cursor.y < m_cViewport.m_nAreaHeight;
    const auto updateTest = [&](int32_t id, CGameEntity& object) {
        if (!object.IsUpdateDue(running, frame)) return;
        // The object is looked up again by its id instead of using the reference, so one that no
        // longer resolves after the due test is skipped.
        if (CGameEntity* again = FindObjectById(id)) again->AIUpdate();
    };
    // The first match wins, and as the walks go from tail to head this is the entry nearest the
    // list's end. Only the walks of lists 0 and 1 call it, so objects of lists 2 and 3 cannot take
    // the hover this way.
    const auto hoverTest = [&](int32_t id, CGameEntity& object) {
        if (m_bHoverFound || !inWorld || !visible || !object.IsOver(cursor)) return;
        if (!m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(cursor))) return;
        TakeHover(id, object);
    };
    // A stray: the object's draw layer says another list. Found in that list of its own area,
    // this entry goes and the object keeps the node found; not found, it is updated here.
    const auto isStray = [&](CPointerList& list, CPointerList::Position at, int32_t id, CGameEntity& object) {
        const uint8_t layer = object.m_nDrawLayer;
        // Only lists 0 to 2 can be named as the right one. Without an area or with a higher layer
        // there is nowhere to look, and the caller updates the object where it stands.
        if (layer > 2 || object.m_pArea == nullptr) return false;
        CPointerList& own = object.m_pArea->m_lLayer[layer];
        CPointerList::Position found = nullptr;
        for (CPointerList::Position p = own.GetTailPosition(); p != nullptr && found == nullptr;) {
            const CPointerList::Position node = p;
            if (LayerId(own.GetPrev(p)) == id) found = node;
        }
        // Finding this very node means that the entry is already in its proper list, and removing
        // it would take the object's only entry there.
        if (found == nullptr || found == at) return false;
        list.RemoveAt(at);
        // The node just removed is gone, so the object must not go on holding it. True tells the
        // caller to leave the object alone, since its other entry stands for it.
        if (object.GetListNode() != found) object.SetListNode(found);
        return true;
    };
    // The walks run in the order 2, 3, 0, 1. Dormancy drops list 2 whole and thins out list 0,
    // while lists 3 and 1 are walked as usual.
    if (!m_bDormant)
        WalkFromTail(m_lLayer[2], [&](CPointerList::Position at, int32_t id, CGameEntity& object) {
            // The tests are ordered by cost: an object without an area, or one that belongs here,
            // is updated at once, and only a mismatch pays for the search through the other list.
            if (object.m_pArea == nullptr || (object.m_nDrawLayer == 2 && object.m_pArea == this) ||
                !isStray(m_lLayer[2], at, id, object))
                updateTest(id, object);
        });
    WalkFromTail(m_lLayer[3], [&](CPointerList::Position, int32_t id, CGameEntity& object) { updateTest(id, object); });
    WalkFromTail(m_lLayer[0], [&](CPointerList::Position at, int32_t id, CGameEntity& object) {
        // In a dormant area only creatures holding a portrait slot pass, so party members keep
        // being updated while the rest of the list stands still.
        if (m_bDormant && !(object.GetObjectType() == ObjectKind::kCreature && game != nullptr &&
                            game->GetPortraitSlotOfId(id) != -1))
            return;
        if (object.m_nDrawLayer != 0 && isStray(m_lLayer[0], at, id, object)) return;
        // The hover test comes before the update because the update may remove the object, after
        // which the reference could not be used.
        hoverTest(id, object);
        updateTest(id, object);
    });
    WalkFromTail(m_lLayer[1], [&](CPointerList::Position at, int32_t id, CGameEntity& object) {
        if (object.m_nDrawLayer != 1 && isStray(m_lLayer[1], at, id, object)) return;
        hoverTest(id, object);
        updateTest(id, object);
    });

    // 18
    if (!m_bDormant) {
        for (CPointerList::Position p = m_lOverheadTexts.GetTailPosition(); p != nullptr;) {
            // The position is kept before GetPrev moves on, so an expired text can be taken out in
            // the middle of the walk. The list owns its texts, hence the delete after the removal.
            const CPointerList::Position at = p;
            auto* text = static_cast<COverheadText*>(m_lOverheadTexts.GetPrev(p));
            text->Update();
            if (text->IsExpired()) {
                m_lOverheadTexts.RemoveAt(at);
                delete text;
            }
        }
        if (visible) {
            // Reached only after both hover walks, when it is known that no object claimed the
            // cursor.
            if (!m_bHoverFound) ReleaseHover(inWorld, SDL_GetTicks());
            m_cViewport.Update();
        }
        // Unsigned like the frame counter, so an area without a script runner (-1) still has its
        // turn.
        if (frame % 12 == uint32_t(m_iAreaScript) % 12) UpdateTimedViewers();
        // Sound gains and the area script take their turn on even frames only, which halves their
        // rate against the objects.
        if (frame % 2 == 0) {
            if (CSoundMixer* mixer = velmora::Mixer()) mixer->RefreshGains();
            if (CGameEntity* runner = FindObjectById(m_iAreaScript); runner != nullptr && runner->IsScripted())
                static_cast<CGameScriptedObject*>(runner)->ProcessScripts(false);
        }
    }

    // 19: a dead leader silences the music and holds the song logic; the game-over song, which
    // comes because the leader fell, is not cut off by it the next tick.
    bool leaderDead = false;
    if (game != nullptr)
        if (const CGameSprite* leader = FindCreatureById(game->GetLeaderId()))
            leaderDead = (leader->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0;
    if (leaderDead && m_nSongType != kSongGameOver) StartSong(-1, 5, false);
    // 20-22
    if (m_bDormant) return;
    if (m_nBattleHold > 0) --m_nBattleHold;
    if (!leaderDead) UpdateSongs(visible, running);

    // 23
    // One container's contents a tick, once the area has settled.
    if (!m_lContainerSync.IsEmpty() && m_nSettleTicks == 0) {
        // The list holds ids stored as pointer values, not real pointers. The entry is used up
        // even if its object is gone or is no container; nothing is sent on that tick.
        const auto id = int32_t(reinterpret_cast<intptr_t>(m_lContainerSync.RemoveHead()));
        CGameEntity* object = FindObjectById(id);
        if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer) {
            auto* container = static_cast<CGameContainer*>(object);
            SendToRouter(new CMessageContainerItems(container, id, id));
        }
    }

    // 24
    CScreenWorld* world = velmora::WorldScreen();
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (world != nullptr && world->HighlightEnabled() && (display == nullptr || !display->IsFadedOut()) &&
        game != nullptr && !game->m_bCursorHold) {
        // The visible area's view and cursor are used whichever area is being updated; this area's
        // own serve only when none is shown.
        const CGameArea* shown = game->GetVisibleArea();
        const CRectangle& rect = shown != nullptr ? shown->m_cViewport.m_rView : m_cViewport.m_rView;
        const CPosition& point = shown != nullptr ? shown->m_ptCursor : m_ptCursor;
        const bool inside = point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
        // Touch passes without the rectangle test, because its cursor was parked at (-1, -1) above
        // and could not lie inside.
        if (velmora::TouchUI() || inside) {
            game->HighlightObjectsInView();
            world->m_nHighlightCountdown = kHighlightHold;
            // The held highlight names each creature in view with its hit points, for as long as
            // it is held.
            if (shown == this) game->ShowCreatureStatusTexts(kHighlightHold);
        }
    }
}

void CGameArea::UpdateSongs(bool visible, bool running) {
    const CWarp* active = g_pHollin != nullptr ? g_pHollin->GetActiveEngine() : nullptr;
    const CWarp* store = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr;
    // The store is tested for null first, since with no engine active two null pointers would
    // compare equal and pass for an open store. In this branch the timer runs down to -1, whether
    // the game is running or not, and no song changes.
    if (!visible || (store != nullptr && active == store)) {
        if (m_nBattleTimer >= 0) --m_nBattleTimer;
        return;
    }
    if (m_nSongDelay > 0) --m_nSongDelay;
    // The tick that brings the delay to 0 goes on at once: after a pause of 600 is set, the next
    // 599 ticks leave here and the 600th starts the song.
    if (m_nSongDelay != 0) return;
    if (!m_bSongCycleStarted) {
        m_bSongCycleStarted = 1;
        if (m_nSongType == kSongNone) {
            StartSong(-1, 3, false);
        } else {
            // PlaySong may set the timer back to 150, which would lengthen the battle just by
            // showing the area. With 20 left it is put to 19, this tick's own step included. A
            // timer already below 0 keeps what PlaySong gave it.
            const int32_t kept = m_nBattleTimer;
            PlaySong(m_nSongType, 3, 0);
            if (kept >= 0) m_nBattleTimer = kept - 1;
        }
        return;
    }
    // The count goes on below zero and stops at -45. Here, unlike for an area not shown, it stands
    // still while the game is paused.
    if (m_nBattleTimer > kBattleTimerFloor) {
        if (running) --m_nBattleTimer;
        // Battle time is left but another kind is set, for instance after the mixer fell silent
        // below. The battle song comes back with the remaining time unchanged and without a
        // message.
        if (m_nBattleTimer > 0 && m_nSongType != kSongBattle) {
            const int32_t kept = m_nBattleTimer;
            m_nSongType = kSongBattle;
            if (m_nBattleTimer <= kBattleTimerRestart) m_nBattleTimer = kBattleTimerStart;
            StartSong(GetSongNumber(kSongBattle), 3, true);
            m_nBattleTimer = kept;
        } else if (m_nBattleTimer <= 0 && m_nSongType == kSongBattle) {
            // The battle time has run out, so the area goes back to the song for the current hour.
            m_nSongType = kSongByTime;
            StartSong(GetSongNumber(kSongByTime), 4, false);
        }
    }
    const CSoundMixer* mixer = velmora::Mixer();
    // A mixer that plays nothing clears the kind, so the area does not believe a finished song is
    // still on. Without a mixer the kind stays.
    if (mixer != nullptr && mixer->GetCurrentSong() == -1) m_nSongType = kSongNone;
    const uint32_t t = m_pGame != nullptr ? m_pGame->m_worldTimer.GetTimeOfDay() : 0;
    const bool toDay = CTimerWorld::IsDayAt(t) && m_nSongType == kSongNight;
    const bool toNight = CTimerWorld::IsNightAt(t) && m_nSongType == kSongDay;
    if (toDay || toNight) {
        // The change of day goes through silence. Clearing m_bSongCycleStarted makes the first
        // tick after the pause take the branch above, which plays the kind set here.
        StartSong(-1, 6, false);
        m_nSongDelay = kDayNightPause;
        m_nSongType = toDay ? kSongDay : kSongNight;
        m_bSongCycleStarted = 0;
    }
}

// ---- cursor and hover ----

void CGameArea::TakeHover(int32_t id, CGameEntity& object) {
    if (id != m_iHoverObject) {
        if (m_pGame != nullptr && m_pGame->m_nTempCursor == kCursorRevertsToMove) m_pGame->m_nTempCursor = kCursorMove;
        // Reset only for a different object, so a hover that stays where it is keeps its tick
        // count.
        m_nHoverTicks = 0;
    }
    m_iHoverObject = id;
    // For other objects m_iHoverLinked keeps its old value, so HoverAtPoint and HoverAtPress clear
    // it before they search.
    if (object.GetObjectType() == ObjectKind::kCreature && static_cast<CGameSprite&>(object).CanReceiveOrders(false))
        m_iHoverLinked = object.GetLinkedObjectId();
    m_bHoverFound = 1;
}

void CGameArea::ReleaseHover(bool inWorld, uint32_t nowMs) {
    // The cursor kind is given back only while the pointer is over the area; outside it stays as
    // set.
    if (inWorld && m_pGame != nullptr && m_pGame->m_nTempCursor == kCursorRevertsToMove) m_pGame->m_nTempCursor = kCursorMove;
    m_nHoverTicks = 0;
    if (CGameEntity* hovered = FindObjectById(m_iHoverObject)) hovered->SetHoverCursor(CPosition{0, 0});
    // Touch keeps the hover a moment after the finger left; the stamps wrap with the tick count,
    // so only their unsigned difference counts.
    if (velmora::TouchUI() && uint32_t(nowMs - m_nHoverStamp) <= kTouchHoverMs) return;
    // Mouse hover is dropped at once, touch hover only after more than 333 ms. A stamp of
    // 0xFFFFFFF0 and a time of 0x10 differ by 32 ms, so the wrap does not end it early.
    m_iHoverObject = m_iLastHoverObject = m_iHoverLinked = -1;
    m_nHoverStamp = 0;
}

bool CGameArea::SearchHoverAt(const CPosition& point) {
    m_bHoverFound = 0;
    const bool visible = m_pGame != nullptr && m_pGame->GetVisibleArea() == this;
    // The same order as in AIUpdate, list 0 before list 1, so a press and the walks choose the
    // same object. No object is updated here, and an area that is not visible finds nothing.
    for (int layer : {0, 1}) {
        if (m_bHoverFound || !visible) break;
        WalkFromTail(m_lLayer[layer], [&](CPointerList::Position, int32_t id, CGameEntity& object) {
            if (m_bHoverFound || !object.IsOver(point)) return;
            if (!m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(point))) return;
            TakeHover(id, object);
        });
    }
    return m_bHoverFound != 0;
}

bool CGameArea::HoverAtPoint(const CPosition& point) {
    // With the old id cleared first, whatever is found counts as new to TakeHover and starts its
    // ticks at 0.
    m_iHoverObject = m_iHoverLinked = m_iPressedObject = -1;
    m_nHoverStamp = 0;
    // The stamp starts the time for which ReleaseHover spares a touch hover.
    if (SearchHoverAt(point)) m_nHoverStamp = SDL_GetTicks();
    return m_bHoverFound != 0;
}

void CGameArea::HoverAtPress(const CPosition& worldPoint) {
    // The old hover stays the one compared against, so that its ticks and cursor only reset when
    // the press finds another object; the linked creature belongs to the old hover alone.
    m_iHoverLinked = -1;
    const bool inWorld = worldPoint.x >= 0 && worldPoint.y >= 0 && worldPoint.x < m_cViewport.m_nAreaWidth &&
                         worldPoint.y < m_cViewport.m_nAreaHeight;
    if (inWorld && SearchHoverAt(worldPoint)) return;
    m_bHoverFound = 0;
    m_iHoverObject = -1;
}

void CGameArea::UpdateCursorAndHover(const CPosition& cursor, const CPosition& view) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    const bool enabled = (uint32_t(game->m_nInterfaceState) & 1u) != 0 && !UIIsTopMenuModal();
    if (!enabled) {
        // With the interface off or a modal menu on top no walking order can be given, so the move
        // cursor is shown as the plain one. Other kinds stay as they are.
        velmora::SetCursorKind(game->m_nTempCursor == kCursorMove ? kCursorPlain : game->m_nTempCursor);
        return;
    }
    if (game->GetVisibleArea() != this || !WorldScreenActive()) return;
    // 1
    const bool inWorld = cursor.x >= 0 && cursor.y >= 0 && cursor.x < m_cViewport.m_nAreaWidth &&
                         cursor.y < m_cViewport.m_nAreaHeight;
    // Holds for one pass only: ChooseGroundCursor sets it again while the cursor is on such
    // ground.
    m_bPickHighlight = 0;
    // 2: the view scrolled.
    if (view.x != m_ptLastView.x || view.y != m_ptLastView.y) {
        // A view that moves while the area is still settling ends the scroll in progress.
        if (m_nSettleTicks > 0) {
            m_nScrollDirection = 0;
            m_cViewport.m_nKeyScrollRamp = kScrollRampOnSettle;
        }
        const CPosition moved{view.x - m_ptLastView.x, view.y - m_ptLastView.y};
        if (m_bFormationDrag) {
            // Up to 8 units on both axes still count as a click: 8 across and 8 down is no drag, 9
            // on either axis is. The markers of an earlier drag are then taken away.
            if (std::abs(cursor.x - m_ptDragStart.x) <= kDragSlack && std::abs(cursor.y - m_ptDragStart.y) <= kDragSlack) {
                game->m_selectedGroup.ClearDestinationMarkers();
                if (game->m_nState == 0) game->m_nTempCursor = kCursorMove;
            } else {
                CPosition towards = cursor;
                if (!inWorld) {
                    const CRectangle& screen = m_cViewport.m_rScreen;
                    // Outside the view the world point is (-1, -1) and would give a false
                    // direction, so the screen point is first pulled to the nearest edge. The
                    // right and bottom edges are exclusive, hence the -1.
                    const CPosition clamped{std::clamp(m_ptCursor.x, screen.left, screen.right - 1),
                                            std::clamp(m_ptCursor.y, screen.top, screen.bottom - 1)};
                    towards = m_cViewport.ScreenToWorld(clamped);
                }
                // The point opposite the cursor, mirrored through the drag start: with the start
                // at (100, 100) and the cursor at (130, 100) it is (70, 100).
                const CPosition facing{2 * m_ptDragStart.x - towards.x, 2 * m_ptDragStart.y - towards.y};
                game->m_selectedGroup.SetFormationDestinations(m_ptDragStart, game->m_nFormation, facing);
                if (game->m_nState == 0) game->m_nTempCursor = kCursorFormation;
            }
            if (game->m_nState == 3 && m_rSelection.left != -1) {
                m_rSelection.right += moved.x;
                m_rSelection.bottom += moved.y;
            }
        } else if (m_rSelection.left != -1) {
            // The selection's first corner stays fixed in the world while the other follows the
            // scroll, so a view moved by 10 widens it by 10. A left of -1 means no selection is
            // open.
            m_rSelection.right += moved.x;
            m_rSelection.bottom += moved.y;
            if (game->m_nState == 0) game->m_nTempCursor = kCursorPlain;
        }
        m_ptLastView = view;
    }
    // 3
    if (m_nScrollDirection != 0) return;
    CScreenWorld* world = velmora::WorldScreen();
    const uint8_t kind = game->m_nTempCursor;
    bool toHoveredObject = false;
    if (!inWorld) {
        // 4
        if (kind != kCursorMove && (world == nullptr || !world->HighlightEnabled())) {
            velmora::SetCursorKind(kind);
            return;
        }
        // Outside the area the ground has no say, but the last hover object must still be settled
        // in the last step.
        toHoveredObject = true;
    } else if (kind != kCursorMove) {
        // 5, any kind but the move cursor
        velmora::SetCursorKind(kind);
        return;
    } else {
        // On unexplored ground a hover object is ignored and the ground cursor is chosen, so the
        // cursor does not give away what lies there.
        const bool explored = m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(cursor));
        if (m_iHoverObject != -1 && explored) {
            toHoveredObject = true;
        } else {
            if (m_iLastHoverObject != -1 && explored) {
                if (CGameEntity* last = FindObjectById(m_iLastHoverObject)) last->SetHoverCursor(CPosition{0, 0});
                m_iLastHoverObject = -1;
            }
            velmora::SetCursorKind(ChooseGroundCursor(cursor, explored));
        }
    }
    if (!toHoveredObject) return;
    // 6
    if (m_iLastHoverObject != m_iHoverObject && m_iLastHoverObject != -1) {
        // The previous object is told to let go before the new one is recorded; otherwise it would
        // keep its hover state with nobody left to end it.
        if (CGameEntity* last = FindObjectById(m_iLastHoverObject)) last->SetHoverCursor(CPosition{0, 0});
        m_iLastHoverObject = -1;
    }
    if (FindObjectById(m_iHoverObject) != nullptr)
        m_iLastHoverObject = m_iHoverObject;
    else
        velmora::SetCursorKind(kCursorPlain);
}

int CGameArea::ChooseGroundCursor(const CPosition& cursor, bool explored) {
    CVelGame* game = m_pGame;
    // The game is used without a test, as the caller has already returned when there is none. With
    // nobody selected the kind of ground does not matter.
    if (game->m_selectedGroup.GetCount() == 0) return kCursorPlain;
    if (!explored) return kCursorBlocked;
    int16_t terrainClass = 0;
    const uint8_t cost = m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(cursor), m_terrainWalk, terrainClass, false);
    const bool blocked = cost == CPathGrid::kImpassable;
    const uint8_t pending = game->m_nIconIndex;
    switch (game->m_nState) {
    case 0:
        if (!blocked) return kCursorMove;
        // GetCellCost has filled in terrainClass along with the cost, so impassable ground of
        // class 14 can be told from other blocked ground.
        if ((m_nAreaFlags & kAreaFlagNoPickHighlight) == 0 && terrainClass == kTerrainPickHighlight &&
            game->m_actionBar.m_nCurrentState != 0) {
            m_bPickHighlight = 1;
            return kCursorPickHighlight;
        }
        return kCursorBlocked;
    case 1:
    case 2:
        // Without a pending kind, state 2 shows the icon on any ground and state 1 only on blocked
        // ground; state 1 on open ground gives 20. A pending kind of 5 gives 5 on open ground and
        // 6 on blocked ground in both states.
        if (pending == kNoPendingKind && (blocked || game->m_nState == 2)) {
            if (CVelCursor* c = velmora::Cursor()) c->SetIconCursor(game->m_iconResRef, false, -1);
            return CVelCursor::kIcon;
        }
        if (blocked) return kCursorBlocked;
        if (CVelCursor* c = velmora::Cursor())
            c->SetCursor(pending == kNoPendingKind ? kCursorTarget : pending, false, game->m_nStateValue);
        return pending == kNoPendingKind ? kCursorTarget : pending;
    case 3:
        return blocked ? kCursorBlocked : kCursorPlacement;
    default:
        return kCursorPlain;
    }
}

// ---- the world update's other calls ----

void CGameArea::ProcessTransitionActions() {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    CTextString destination;
    CPosition leaderPoint{0, 0};
    if (const CGameSprite* leader = FindCreatureById(game->GetLeaderId())) {
        if (leader->m_pArea != nullptr) {
            destination = CTextString(std::string(leader->m_pArea->m_resName.View()).c_str());
        } else {
            // A leader between areas names none, so another loaded area is taken; with several,
            // the last in the array wins. If there is none, the destination stays empty and
            // familiars are not moved.
            for (const CGameArea* area : game->m_apAreas)
                if (area != nullptr && area != this) destination = CTextString(std::string(area->m_resName.View()).c_str());
        }
        leaderPoint = leader->m_pos;
    }
    constexpr int16_t kActionTravel = 110;
    constexpr int16_t kActionLeaveArea = 108;
    for (CPointerList::Position p = m_lLayer[0].GetHeadPosition(); p != nullptr;) {
        // GetNext steps on before the creature is handled, so moving it out of the area does not
        // disturb the walk.
        const int32_t id = LayerId(m_lLayer[0].GetNext(p));
        CGameSprite* creature = FindCreatureById(id);
        if (creature == nullptr || !creature->IsOwnedLocally()) continue;
        const CScriptAction action = creature->GetCurrentAction();
        // The action itself carries the destination: the area in its text, the point in the first
        // two parameters and the facing in the third. Without a text it is not treated as a
        // departure.
        if (action.m_actionID == kActionLeaveArea && !action.m_text1.IsEmpty()) {
            SendToRouter(new CMessageClearLeavingFlag(id, id));
            creature->m_bTransitionMark = 0;
            creature->MoveToArea(action.m_text1, CPosition{action.m_parameter1, action.m_parameter2}, action.m_parameter3, 0, 0);
        } else if (action.m_actionID != kActionTravel && game->IsFamiliar(id) && !destination.IsEmpty()) {
            creature->MoveToArea(destination, leaderPoint, creature->m_nFacing, 0, 0);
        }
    }
}
