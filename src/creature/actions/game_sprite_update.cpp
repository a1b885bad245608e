// The creature's heartbeat: the area asks IsUpdateDue every frame and runs AIUpdate when it
// answers yes. The script and action step is ProcessScripts (sprite_tick_step.cpp), called from
// here; the walking step, the glide and the turn are game_sprite_walk.cpp.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_add_trigger.h"
#include "messages/creature/message_creature_state.h"
#include "messages/world/message_play_sound.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_update.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "script/script_trigger.h"
#include "world/area/game_area.h"

namespace {

using sprite_actions::ClockRunning;
using sprite_actions::GameTime;
using sprite_actions::IsPartyMember;
using sprite_actions::SessionActive;

constexpr int16_t kSequenceIdleA = 23;
constexpr int16_t kSequenceAlertA = 25;
constexpr int16_t kSpecialSequence = 36;
constexpr int16_t kSequenceToTwitch = 66;
constexpr uint16_t kLeaderAnimation = 0xF032;
// An animation id belongs to this class when its top four bits are all set, as in 0xF032; 0x6100
// does not.
constexpr uint16_t kOwnAnimationClass = 0xF000;
constexpr int16_t kTriggerSeen = 51;
constexpr int32_t kHostileEvent = 128;
constexpr uint8_t kEAHostileToAll = 255;
constexpr uint8_t kEAParty = 30;
constexpr uint8_t kEAFamiliarCutoff = 15;
constexpr uint32_t kStateSeesInDark = 0x20000;
constexpr uint32_t kStoredFlagLeavesWhenDead = 0x2;
constexpr int32_t kModesWithoutBoredLine[] = {0x1016E, 0x182, 0x502, 0x3016E};
constexpr int32_t kStatHoldExempt = 82;
constexpr int16_t kBoredLine = 35;
// 656 in 32,768: an idle or alert variation at the end of a cycle.
constexpr int32_t kVariationChance = 656;
// A cell with this cost can't be entered, so a pending relocation keeps waiting for it.
constexpr int32_t kRelocateCost = 255;
constexpr int32_t kRefreshPeriod = 25;
// The actions during which the creature holds its stationary footprint.
constexpr int16_t kFootprintActions[] = {0,   3,   22,  23,  63,  84,  85,  98,  200,
                                         395, 396, 399, 400, 401, 402, 410, 411, 415};

// Without the application object the counter stands at 0, which freezes the pulse colour at its
// first step.
uint32_t FrameCounter() { return g_pHollin != nullptr ? uint32_t(g_pHollin->m_nFrameCounter) : 0; }

bool InOwnAnimationClass(uint16_t animationId) { return (animationId & kOwnAnimationClass) == kOwnAnimationClass; }

}  // namespace

bool CGameSprite::IsNotDead() const { return (GetActiveStats().m_dwStateFlags & kStateDead) == 0; }

// ---- due or not ----

bool CGameSprite::IsUpdateDue(bool, uint32_t frameCounter) {
    // The request lasts for one answer only; it is set again below when a throttled creature still
    // needs its sight check.
    m_bSeenCheckRequest = 0;
    const CVelGame* game = Game();
    // The mask spreads creatures over frames by their ids. With mask 3, creature 6 has its turn on
    // frames 2, 6, 10 and so on, while creature 7 takes 3, 7, 11.
    const uint32_t mask = m_updateMask;
    if (game != nullptr && game->m_bUpdateAll != 0) {
        if ((frameCounter & mask) == 0) return false;
    } else if ((frameCounter & mask) != (uint32_t(m_id) & mask)) {
        return false;
    }
    // Passing the mask always leads to an update, but the phase decides its weight: 0 runs the
    // full heartbeat, 1 and 2 make AIUpdate stop early for creatures outside the party. Left
    // alone, one update in three is full; the rest of this method promotes creatures to phase 0.
    m_updatePhase = uint8_t((m_updatePhase + 1) % 3);

    const CCreatureStats& stats = GetActiveStats();
    const bool inCutscene = game != nullptr && game->m_nInterfaceState == kInterfaceCutscene && m_bCutsceneFlag != 0;
    const uint8_t ea = m_objectSpecifier.m_EA;
    const bool seen = m_nKindTimer != 0;
    if (g_nEngineMode == 3) {
        if (m_updatePhase == 0) return true;
        // Party members, hostile creatures, cutscene actors and creatures without an area get each
        // update in full. Others need to be on screen and either recently seen or standing in a
        // visible cell.
        if (m_pArea == nullptr || IsPartyMember(m_id) || inCutscene || ea >= CObjectSpecifier::kEAEvilCutoff) {
            m_updatePhase = 0;
        } else if (IsOnScreenForUpdate()) {
            const CSightMap& sight = m_pArea->m_cSightMap;
            if (seen || sight.IsCellVisible(sight.GetCellIndex(m_pos))) m_updatePhase = 0;
        }
        return true;
    }

    const CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    const bool battle = m_pArea != nullptr && (m_pArea->m_nBattleTimer > 0 || (visible != nullptr && visible->m_nBattleTimer > 0));
    // During a battle here or in the visible area, an unseen creature is pushed to a light update
    // even if its phase had come round to 0. The promotions below can still undo this.
    if (!seen && m_pArea != nullptr && battle && m_bBattleExempt == 0) {
        m_updatePhase = 1;
        // A light update ends before the regular sight check, so a creature throttled by battle
        // would otherwise have no way of being noticed. AIUpdate serves this request just before
        // it returns.
        if (m_bActiveBySchedule && m_bActive && m_bActiveInArea && IsSightCheckDue()) m_bSeenCheckRequest = 1;
    }
    if (m_updatePhase != 0) {
        // In an active session having been seen is enough; otherwise the creature must also be on
        // this machine's screen.
        const bool seenHere = SessionActive() ? seen : seen && IsOnScreenForUpdate();
        if (m_pArea == nullptr || inCutscene || stats.m_bAlwaysUpdate != 0 || ea >= CObjectSpecifier::kEAEvilCutoff ||
            ea <= kEAFamiliarCutoff || IsPartyMember(m_id) || seenHere)
            m_updatePhase = 0;
    }
    return true;
}

// Tests the animation's selection box against the visible part of the world. The box is relative
// to the creature, so it is moved to its position and raised by the height of the ground. Without
// an animation, or with an empty box, the bare position is tested instead.
bool CGameSprite::IsOnScreenForUpdate() const {
    if (m_pArea == nullptr) return false;
    const CVelmora& view = m_pArea->m_cViewport;
    const CRectangle world = view.GetVisibleWorldRect();
    const int32_t lift = m_pArea->GetHeightOffset(m_pos, m_nDrawLayer);
    CRectangle bounds{0, 0, 0, 0};
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
        CPosition centre;
        animation->GetSelectionBounds(bounds, centre);
        bounds = CRectangle{m_pos.x + bounds.left, m_pos.y - lift + bounds.top, m_pos.x + bounds.right,
                            m_pos.y - lift + bounds.bottom};
    }
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return m_pos.x >= world.left && m_pos.x < world.right && m_pos.y >= world.top && m_pos.y < world.bottom;
    // Boxes that merely touch don't overlap: a box whose right edge is 100 is off a view that
    // begins at 100.
    return bounds.left < world.right && world.left < bounds.right && bounds.top < world.bottom && world.top < bounds.bottom;
}

bool CGameSprite::IsSightCheckDue() const {
    const uint32_t time = GameTime();
    const uint32_t id = uint32_t(m_id);
    // One check per eight steps of game time, staggered by id. Creature 6 normally gets times 6,
    // 14, 22. With update mask 3 the step is two ticks wide, giving 6 and 7, then 22 and 23, so
    // that a creature updated less often has a wider window to hit.
    const bool staggered = m_updateMask == 3 ? ((time >> 1) & 7) == ((id / 2) & 7) : (time & 7) == (id & 7);
    // A change in the number of characters present makes the check due at once, whatever the
    // stagger.
    return staggered || (m_pArea != nullptr && m_pArea->m_nCharactersPresent != m_lastSeenPartyCount);
}

// ---- the heartbeat ----

void CGameSprite::AIUpdate() {
    const CVelGame* game = Game();
    const bool local = IsOwnedLocally();
    RefreshSightIfAsked();
    const bool running = ClockRunning();
    const bool allActive = m_bActiveBySchedule && m_bActive && m_bActiveInArea;

    // 1-3
    if (m_bNewPath && HasPath()) {
        // A new path is turned into a state check, which the next block serves in this same update
        // if the creature is owned here.
        m_bStateCheck = 1;
        m_bNewPath = 0;
    }
    if (m_bStateCheck && local) {
        m_bRefreshPending = 1;
        RefreshState(1);
    }
    m_bStateCheck = 0;
    // Ownership has changed since the last update. The creature is put down again where it stands,
    // and the state check is raised after the clear above, so it is still set on the next update.
    if (local != (m_bLocal != 0)) {
        JumpToPosition(m_pos.x, m_pos.y, 1, 1, 0);
        m_bStateCheck = 1;
        if (local) {
            m_bRefreshPending = 1;
            RefreshState(1);
        }
    }
    m_bLocal = local ? 1 : 0;

    // 4
    if (!m_bSeenCheckDone && !running && allActive) {
        // One sight check per pause: the flag set here is lowered again by the first update with
        // the clock running.
        CheckSeenByParty();
        m_bSeenCheckDone = 1;
    }

    // 5
    if (running) {
        // Rolls 0 to 4 are 1 to 20, rolls 5 and 6 are 0 to 99, rolls 7 and 8 are 0 to 19. The
        // largest draw, 32767, gives 19 after the shift and so 20 in the first group. They are
        // drawn once per running update and stay the same until the next one.
        for (int i = 0; i < 5; ++i) m_rolls[i] = uint8_t(((EngineRand() & 0x7FFF) * 20 >> 15) + 1);
        for (int i = 5; i < 7; ++i) m_rolls[i] = uint8_t((EngineRand() & 0x7FFF) * 100 >> 15);
        for (int i = 7; i < 9; ++i) m_rolls[i] = uint8_t((EngineRand() & 0x7FFF) * 20 >> 15);
        m_bSeenCheckDone = 0;
        if (!m_deflectedEffects.IsEmpty()) m_deflectedEffects.Process(*this);

        if (m_cooldown > 0) --m_cooldown;
        // Reloading before the decrement makes the timer run 24 down to 0 and round again, a cycle
        // of 25 updates.
        if (m_refreshTimer <= 0) m_refreshTimer = kRefreshPeriod;
        --m_refreshTimer;
        // The refresh fires once, on the step that reaches 0; a timer already at 0 stays quiet.
        if (m_actionBarTimer > 0 && --m_actionBarTimer == 0) RefreshActionBar(255);

        // With no game object the state is taken as -1, which is not in the list, so the line is
        // still possible.
        if (IsNotDead() && !m_bGlobal &&
            std::find(std::begin(kModesWithoutBoredLine), std::end(kModesWithoutBoredLine),
                      game != nullptr ? game->m_nInterfaceState : -1) == std::end(kModesWithoutBoredLine)) {
            // A time of 0 means the creature has none of its own and takes the default; -1
            // switches the line off.
            const int32_t own = GetActiveStats().m_nBoredTime;
            const int32_t period = own != 0 ? own : g_nEngineMode == 1 ? 1485 : 495;
            // The line has a chance of one in period on each running update, so 495 is an average
            // wait and not a fixed one. The test for a positive period must come before the
            // remainder, which would divide by zero.
            if (period != -1 && period > 0 && EngineRand() % period == 0 && m_nKindTimer > 0)
                PlaySoundSetEntry(kBoredLine, 1, 1, 0);
        }
        if (m_dialogueTimer > 0) --m_dialogueTimer;

        // An expired creature is kept as long as it is both active and recently seen, so it
        // doesn't disappear in front of the party. Global creatures are exempt.
        if (m_removalTime < GameTime() && !(m_bActiveBySchedule && m_nKindTimer > 0) && !m_bGlobal) {
            RemoveFromArea();
            return;
        }
        const uint32_t state = GetActiveStats().m_dwStateFlags;
        if ((state & (kStateDead | kStateStill)) == 0 && m_bActive && m_bActiveInArea) UpdateSchedule();
    }

    // The clear that action 111 asked for, on light updates too and before this update's scripts.
    if (m_bClearActionsDeferred) {
        m_bClearActionsDeferred = 0;
        ClearAllActions(1);
    }

    // 6
    if (m_updatePhase != 0 && !IsPartyMember(m_id)) {
        // Light updates end here, before scripts, messages, movement and animation. Party members
        // go on whatever their phase.
        if (m_bSeenCheckRequest) CheckSeenByParty();
        return;
    }

    // 7-9: the scripted step also serves the layer requests.
    ProcessScripts(false);
    // This timer sits outside the clock test, so it also runs down during a pause.
    if (m_shortTimer > 0) --m_shortTimer;
    // A change in hit points is sent at once and takes the place of any update still waiting.
    if (m_lastSentHitPoints != GetStoredHitPoints()) {
        SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
        m_lastSentHitPoints = GetStoredHitPoints();
        m_updateDelay = 0;
        m_bUpdatePending = 0;
    }
    if (m_bUpdatePending) {
        // A waiting update is held back for at most 15 counts while a refresh is pending and the
        // clock runs.
        if (m_bRefreshPending && running && m_updateDelay < 15) {
            ++m_updateDelay;
        } else if (m_bFirstUpdate) {
            // The first update is delayed a little longer. With no refresh pending and the delay
            // at 0, three passes raise it to 3, the fourth clears the flag, and the fifth sends.
            if (m_updateDelay > 2) m_bFirstUpdate = 0;
            ++m_updateDelay;
        } else {
            SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
            m_updateDelay = 0;
            m_bUpdatePending = 0;
        }
    }

    // 10
    if (m_bRemoveRequest) {
        // Actions, the leaving flag, the selection and the stored area name are dealt with first
        // and the creature is taken out last. The heartbeat must stop after that, since what
        // follows works on the area.
        m_bRemoveRequest = 0;
        ClearAllActions(1);
        if (m_bTransitionMark) {
            auto* clear = new CMessageClearLeavingFlag(m_id, m_id);
            SendToRouter(clear);
            m_bTransitionMark = 0;
        }
        if (m_bSelected) {
            Unselect();
            if (CVelGame* g = Game()) g->UpdateActionBarForSelection();
        }
        if (m_bGlobal) {
            // A global creature's area name is emptied here and by message, so it no longer names
            // the area it has left.
            m_globalAreaName = CResourceName();
            SendToRouter(new CMessageSetCreatureAreaName(m_globalAreaName, m_id, m_id));
        }
        RemoveFromArea();
        return;
    }
    // 11
    if (m_pArea == nullptr) return;

    // 12
    m_bHovered = m_pArea->m_iHoverObject == m_id ? 1 : 0;
    m_selectionMarker.UpdateColor(*this);
    // A first coordinate of -1 means there is no order destination, hence no marker to colour.
    if ((CanReceiveOrders(false) || m_bSelected || m_bHovered) && m_orderDestination[0] != -1)
        m_destinationMarker.UpdateColor(*this);

    // 13
    const bool countsDark = m_bSelected && IsPartyMember(m_id) && game != nullptr &&
                            (game->m_options.m_bInfravision != 0 || game->m_selectedGroup.GetCount() == 1) && SeesInDark();
    // The area's count and the creature's own flag change together, so one creature is counted
    // once however many updates it stays selected. Changing either without the other would leave
    // the count wrong for good.
    if (countsDark && !m_bCountedDarkSight) {
        ++m_pArea->m_nDarkSightCount;
        m_bCountedDarkSight = 1;
    } else if (!countsDark && m_bCountedDarkSight) {
        if (m_pArea->m_nDarkSightCount > 0) --m_pArea->m_nDarkSightCount;
        m_bCountedDarkSight = 0;
    }

    // 14
    if (!running) {
        // With the clock stopped only a change in the characters present triggers a sight check.
        // After that a few sequences may step, and the movement, timers and relocation below stay
        // as they are.
        if (allActive && m_pArea->m_nCharactersPresent != m_lastSeenPartyCount) CheckSeenByParty();
        m_lastSeenPartyCount = m_pArea->m_nCharactersPresent;
        StepSequencePaused();
        return;
    }

    // 15.1 footprint
    const int32_t holds = HoldsFootprint() ? 1 : 0;
    if (holds != m_footprintSize && IsNotDead() && allActive) {
        // A creature that stops holding its place gives up a relocation still under way and
        // returns to the ready stance.
        if (holds == 0 && m_relocateCountdown != 0) {
            SetSequence(CCreatureAnimation::SEQ_READY);
            m_relocateCountdown = 0;
            m_relocateCell[0] = m_relocateCell[1] = -1;
        }
        const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
        const bool wasSet = m_bFootprintSet != 0;
        // The footprint is lifted while m_footprintSize still has its old value and laid down
        // again with the new one. Whether it was set must be read before the clear.
        ClearSearchMapFootprint(size);
        m_footprintSize = holds;
        if (wasSet) SetSearchMapFootprint(size);
        m_bWalkingBlocked = 0;
    }
    // 15.2 relocation
    if (m_relocateCountdown > 1 && --m_relocateCountdown == 1) SetSequence(CCreatureAnimation::SEQ_READY);
    // The countdown stops at 1 and stays there, so the attempt is repeated on each full running
    // update until the cell is free. From 3 it goes to 2, then to 1 with the ready stance, and
    // only a successful jump or the loss of the hold resets it to 0.
    if (m_relocateCountdown != 0 && m_relocateCell[0] >= 0) {
        const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
        // The creature's own footprint is lifted for the query, otherwise it could block the very
        // cell it wants. It goes back before the result is used, so a refused move leaves the map
        // as it was.
        ClearSearchMapFootprint(size);
        int16_t usedClass = 0;
        const CPosition cell{m_relocateCell[0], m_relocateCell[1]};
        const uint8_t cost =
            m_pArea->m_cSearchMap.GetWeightedCellCost(cell, GetTerrainTable(), uint8_t(size), true, usedClass);
        SetSearchMapFootprint(size);
        if (cost != kRelocateCost) {
            // The cell is turned into the point at its centre: cell 10, 5 becomes 168, 66.
            JumpToPosition(cell.x * 16 + 8, cell.y * 12 + 6, 1, 1, 0);
            m_relocateCountdown = 0;
            m_relocateCell[0] = m_relocateCell[1] = -1;
        }
    }
    // 15.3 flash and pulse
    if (m_flashTimer > 0) m_flashTimer = int16_t(std::max(0, m_flashTimer - 5));
    // The pulse loses 1 per update and the flash above loses 5, so after a death sets both to 128
    // the flash lasts 26 updates and the pulse 128.
    if (m_pulseTimer > 0) {
        m_pulseColor = PulseColorAt(FrameCounter());
        --m_pulseTimer;
    }
    // 15.5 sight
    if (allActive && IsSightCheckDue()) CheckSeenByParty();
    if (m_pArea == nullptr) return;
    // Stored only after the check, because IsSightCheckDue compares against the old value; storing
    // it earlier would hide the change.
    m_lastSeenPartyCount = m_pArea->m_nCharactersPresent;
    // When the countdown runs out the creature no longer counts as seen, and a hostile one is
    // taken off the area's tally that CheckSeenByParty raised.
    if (m_nKindTimer > 0 && --m_nKindTimer == 0 && m_bHostileSeen) {
        m_bHostileSeen = 0;
        --m_pArea->m_nHostilesSeen;
    }
    // 15.6-15.9
    UpdateAuraVisuals();
    UpdateAttachedProjectiles();
    if (!m_bAnimates) return;
    StepBounce();
    if (!m_bActiveBySchedule) return;
    // While a freeze is active only its owner and exempt creatures get past this point. For the
    // others turning, frames, sequence sounds and the two timers below stand still.
    if (g_QRM != nullptr && g_QRM->m_bFreezeActive && g_QRM->m_nFreezeOwner != m_id &&
        GetActiveStats().m_bFreezeExempt == 0)
        return;
    // 15.10-15.11
    StepTurn();
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) animation->PlaySequenceSound(this);
    if (m_nSpeechTicks > 0) --m_nSpeechTicks;
    if (m_nKind11Cooldown > 0) --m_nKind11Cooldown;
    StepSequence();
}

void CGameSprite::UpdateSchedule() {
    const CVelGame* game = Game();
    const uint32_t hour = game != nullptr ? game->m_worldTimer.GetHourOfDay() : 0;
    // Hour schedules are rotated left by one bit before bit h is tested.
    const uint32_t rotated = ((m_activeHours << 1) | (m_activeHours >> 23)) & 0xFFFFFF;
    // After the rotation hour h reads stored bit h - 1: hour 8 tests stored bit 7, and hour 0
    // tests stored bit 23.
    const bool hourOn = (rotated >> hour & 1) != 0;
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    const bool lying = (GetActiveStats().m_dwStateFlags & kStateLyingDown) != 0;
    // The creature leaves only once the seen countdown has run out, so it doesn't vanish while the
    // party is looking. Its walk is dropped with it.
    if (m_bActiveBySchedule && !hourOn && m_nKindTimer <= 0) {
        m_bActiveBySchedule = 0;
        ClearPath();
        CancelPathSearch();
        // What is taken off the map here must match what the activation below puts on, layer by
        // layer. In layer 1 a creature lying down has a marker and a footprint, others an occupied
        // cell; in layer 0 only the living have a marker.
        if (m_nDrawLayer == 1) {
            if (lying) {
                m_pArea->RemoveCreatureMarker(m_id);
                ClearSearchMapFootprint(size);
            } else {
                m_pArea->ClearCellOccupied(m_pos);
            }
        } else if (m_nDrawLayer == 0) {
            if (IsNotDead()) m_pArea->RemoveCreatureMarker(m_id);
            ClearSearchMapFootprint(size);
        }
        return;
    }
    if (m_bActiveBySchedule || !hourOn) return;
    // The hour has come but the creature is still away. It waits until nobody has seen its place
    // for the whole countdown, so it doesn't appear before the party's eyes.
    if (m_nKindTimer > 0 && --m_nKindTimer == 0 && m_bHostileSeen) {
        m_bHostileSeen = 0;
        --m_pArea->m_nHostilesSeen;
    }
    // The check renews the countdown if one of the viewers can see the spot, which puts off the
    // arrival tested on the next line.
    if ((GameTime() & 7) == (uint32_t(m_id) & 7)) CheckSeenByParty();
    if (m_nKindTimer > 0 || m_pArea == nullptr) return;
    m_bActiveBySchedule = 1;
    if (m_nDrawLayer == 1) {
        if (lying) {
            SetSearchMapFootprint(size);
            m_bFootprintCleared = 0;
            m_pArea->AddCreatureMarker(m_id);
            JumpToPosition(m_pos.x, m_pos.y, 1, 1, 0);
        } else {
            m_pArea->MarkCellOccupied(m_pos);
        }
    } else if (m_nDrawLayer == 0) {
        if (IsNotDead()) m_pArea->AddCreatureMarker(m_id);
        SetSearchMapFootprint(size);
        JumpToPosition(m_pos.x, m_pos.y, 1, 1, 0);
    }
}

uint32_t CGameSprite::PulseColorAt(uint32_t frameCounter) {
    // One pulse takes 20 frames: the low byte climbs first, then the two upper bytes climb
    // together and fall back, and finally everything fades. Frame 7 gives low 255 and high 45 * 2
    // + 30 = 120, which packs to 0x7878FF.
    const uint32_t n = frameCounter % 20;
    uint32_t low = 0, high = 0;
    if (n < 5) {
        low = 51 * n;
        high = 6 * n;
    } else if (n < 10) {
        low = 255;
        high = 45 * (n - 5) + 30;
    } else if (n < 15) {
        low = 255;
        high = 255 - 45 * (n - 10);
    } else {
        low = 255 - 51 * (n - 15);
        high = 30 - 6 * (n - 15);
    }
    return low | high << 8 | high << 16;
}

void CGameSprite::StepBounce() {
    // Bounces belong to a creature in the air: one standing on the ground keeps animating.
    if (m_posZ >= 0) return;
    // Height is negative in the air, so a positive speed lifts and the falling speed turns into a
    // drop. From height -1 and speed 2 the steps are -3, -4, -4, -3, -1 and then 2, which counts
    // as landed.
    m_posZ -= m_bounceSpeed;
    --m_bounceSpeed;
    if (m_posZ < 0) return;
    m_posZ = 0;
    // A height of -1 keeps the creature in the air for the next call; 0 would end the bouncing at
    // the first test. The new speed is 1 to 3 times the bounces left, so later bounces tend to be
    // lower.
    if (m_bounceCount > 0) {
        m_posZ = -1;
        m_bounceSpeed = int32_t((EngineRand() % 3 + 1) * m_bounceCount);
        --m_bounceCount;
    } else {
        // The last landing switches animation off, and from then on AIUpdate returns before the
        // bounce, the turn and the sequence.
        m_bAnimates = 0;
    }
}

// ---- the party's sight ----

void CGameSprite::CheckSeenByParty() {
    const CCreatureStats& stats = GetActiveStats();
    const bool alive = IsNotDead();
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    // Some creatures are seen without a search: those always seen, those without an area and,
    // while alive, the viewers themselves and animations of list type 2. They only have their
    // countdown renewed, with no trigger and no hostile count.
    bool seenAtOnce = stats.m_bAlwaysSeen != 0 || m_pArea == nullptr;
    if (!seenAtOnce && alive)
        seenAtOnce = m_pArea->m_cSightMap.IsViewer(m_id) || (animation != nullptr && animation->GetListType() == 2);
    if (!seenAtOnce) {
        CGameArea* area = m_pArea;
        bool seen = false;
        for (int slot = 0; slot < CSightMap::kViewerSlots && !seen; ++slot) {
            CGameSprite* seer = FindCreatureById(area->m_cSightMap.GetViewerId(slot));
            // Empty viewer slots, the creature itself, viewers in another area and dead ones can't
            // do the seeing.
            if (seer == nullptr || seer == this || seer->m_pArea != area || !seer->IsNotDead()) continue;
            if (!area->HasLineOfSight(seer->m_pos, m_pos, GetSightTerrainTable(), true,
                                      int16_t(seer->GetDefaultVisualRange())))
                continue;
            seen = true;
            // The flag keeps a hostile creature from being counted twice while it stays in sight.
            // The dead and the invisible are not counted, though they still have their countdown
            // renewed.
            if (!m_bHostileSeen && m_objectSpecifier.m_EA >= CObjectSpecifier::kEAEvilCutoff && alive &&
                (stats.m_dwStateFlags & kStateInvisible) == 0) {
                // The event goes out only for the first hostile in sight, so the tally must be
                // tested before it is raised.
                if (area->m_nHostilesSeen == 0) seer->OnHostileEvent(kHostileEvent);
                m_bHostileSeen = 1;
                ++area->m_nHostilesSeen;
            }
            // A countdown of 0 means the creature was out of sight until now. Renewals while it
            // stays visible therefore send no further trigger.
            if (m_nKindTimer == 0) {
                CScriptTrigger trigger;
                trigger.m_triggerID = kTriggerSeen;
                trigger.m_specifier.m_instanceID = seer->m_id;
                SendToRouter(new CMessageAddTrigger(trigger, seer->m_id, m_id));
                m_bSeenForMessages = 1;
            }
        }
        // An unsuccessful search leaves the countdown alone, so the creature stays seen until it
        // runs out by itself.
        if (!seen) return;
    }
    m_nKindTimer = kSeenCountdown;
}

// Tells whether a creature should occupy its ground as a stationary one. It must be alive, able to
// move, outside draw layer 2 and busy with one of the listed actions. One with a path and an
// allegiance up to 30 gives up its hold unless its walk is blocked.
bool CGameSprite::HoldsFootprint() const {
    if (m_derivedStats != nullptr && (m_derivedStats->m_nUpdateFlags & CCreatureStats::kNoFootprint) != 0) return false;
    if (m_nDrawLayer == 2) return false;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr || animation->GetCurrentMoveScale() == 0) return false;
    if (m_objectSpecifier.m_EA == kEAHostileToAll || !IsNotDead()) return false;
    if (HasPath() && m_objectSpecifier.m_EA <= kEAParty && !m_bWalkingBlocked) return false;
    return std::find(std::begin(kFootprintActions), std::end(kFootprintActions), m_currentAction.m_actionID) !=
           std::end(kFootprintActions);
}

// Lying down overrules everything else, then the state flag grants the sight, and the race table
// comes last. A race entry that is empty or not a number reads as 0 and gives none.
bool CGameSprite::SeesInDark() const {
    const CCreatureStats& stats = GetActiveStats();
    if ((stats.m_dwStateFlags & kStateLyingDown) != 0) return false;
    if ((stats.m_dwStateFlags & kStateSeesInDark) != 0) return true;
    const CVelGame* game = Game();
    return game != nullptr && std::atoi(game->GetRuleBook().GetRaceFeat(m_objectSpecifier.m_race).c_str()) != 0;
}

// A held creature keeps its path but takes no walking step: StepSequence asks here before it calls
// WalkStep. Hostile creatures and those with the exempting stat are not held.
bool CGameSprite::IsWalkingHeld() const {
    return m_nMoveHoldCount > 0 && m_bTalkable && m_objectSpecifier.m_EA < CObjectSpecifier::kEAEvilCutoff &&
           GetActiveStats().GetStat(kStatHoldExempt) == 0;
}

// ---- placing ----

void CGameSprite::JumpToPosition(const CPosition& wanted) {
    CPosition point = wanted;
    if (m_pArea != nullptr) {
        const CVelmora& view = m_pArea->m_cViewport;
        // The point is kept inside the area, so a width of 640 allows x up to 639. A size of 0 or
        // less leaves that coordinate as asked, since it would give an upper limit below 0.
        if (view.m_nAreaWidth > 0) point.x = std::clamp(point.x, 0, view.m_nAreaWidth - 1);
        if (view.m_nAreaHeight > 0) point.y = std::clamp(point.y, 0, view.m_nAreaHeight - 1);
    }
    // Remembered before the clear, so a creature without a footprint doesn't gain one by jumping.
    // The clear must happen at the old position and the new marks at the new one.
    const bool marked = m_bFootprintSet != 0;
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    ClearSearchMapFootprint(size);
    const CPosition from = m_pos;
    m_pos = point;
    if (marked) SetSearchMapFootprint(size);
    // A viewer's sight moves along with it, which needs the old position as well as the new.
    if (m_pArea != nullptr && m_pArea->m_cSightMap.IsViewer(m_id))
        m_pArea->m_cSightMap.MoveViewer(from, m_pos, m_id, GetSightTerrainTable(), m_visualRangeFactor, false);
}

// ---- the animation step ----

namespace {

// Says on which frame the step may play a sound: kEqual asks for the trigger frame exactly, kStar
// also takes frame 1 for a trigger at 0, and kNone plays nothing.
enum class ESoundRule { kNone, kEqual, kStar };

bool InRange(int16_t value, int16_t first, int16_t last) { return value >= first && value <= last; }

// Sequences whose switching update plays no frame sound.
bool SilentOnSwitch(int16_t sequence) {
    return sequence == 0 || sequence == 1 || sequence == 4 || sequence == 8 || InRange(sequence, 20, 26) ||
           InRange(sequence, 28, 31) || InRange(sequence, 36, 77);
}

}  // namespace

void CGameSprite::PlayFrameSound(bool starRule) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr || !InOwnAnimationClass(GetAnimationId()) || animation->HasTriggeredSound() == 0) return;
    const int32_t frame = animation->GetMainFrame();
    const int32_t soundFrame = animation->GetSoundTriggerFrame();
    // The sequence has usually been advanced before this test, so a trigger on frame 0 could be
    // passed over at the start. Under the star rule frame 1 stands in for it.
    if (frame != soundFrame && !(starRule && soundFrame == 0 && frame == 1)) return;
    CResourceName name;
    animation->PickRandomResRef(name);
    if (!name.IsSet()) return;
    ++m_nFrameSoundsPlayed;
    // Every machine plays its own creatures' frame sounds: run here, never sent.
    CMessagePlaySound sound(name, false, m_id, m_id);
    sound.m_nChannel = 1;
    sound.Run();
}

void CGameSprite::LookForCreaturesAround() {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr || m_pArea == nullptr) return;
    std::vector<int32_t> around;
    m_pArea->GetObjectsInRange(m_pos, CObjectSpecifier(), int16_t(GetVisualRange()), GetTerrainTable(), around, false,
                               false);
    // The creature itself stands at the centre of its own search.
    const bool anybody = std::any_of(around.begin(), around.end(), [&](int32_t id) {
        return id != m_id && FindCreatureById(id) != nullptr;
    });
    const CVelGame* game = Game();
    // Drawn on each call, even when the outcome isn't used. It allows a variation about once in 50
    // cycles.
    const bool chance = (EngineRand() & 0x7FFF) < kVariationChance;
    if (!anybody) {
        // With nobody near, a creature first lowers its stance; only on a later cycle end can it
        // show an idle variation.
        if (animation->GetCombatStance() != 0) {
            animation->SetCombatStance(0);
            SetSequence(CCreatureAnimation::SEQ_READY);
        } else if (chance && (game == nullptr || !game->m_bCursorHold)) {
            SetSequence(int16_t(kSequenceIdleA + (EngineRand() & 1)));
        } else {
            animation->NextFrame();
        }
        return;
    }
    // With somebody near, stance 1 gives the alert variations, and stance 0 is raised first, with
    // the ready sequence started again.
    if (animation->GetCombatStance() == 1) {
        if (chance)
            SetSequence(int16_t(kSequenceAlertA + (EngineRand() & 1)));
        else
            animation->NextFrame();
    } else if (animation->GetCombatStance() == 0) {
        animation->SetCombatStance(1);
        SetSequence(CCreatureAnimation::SEQ_READY);
    }
}

void CGameSprite::StepSequence() {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return;
    // Kept because setTo, WalkStep and others change m_sequence. The comparisons and the sound
    // rule below refer to the sequence that was playing when the step began.
    const int16_t sequence = m_sequence;
    const bool last = animation->IsLastFrame();
    const bool ownClass = InOwnAnimationClass(GetAnimationId());
    ESoundRule rule = ESoundRule::kEqual;
    bool switched = false;
    const auto setTo = [&](int16_t next) {
        SetSequence(next);
        switched = true;
    };
    // The common pattern: play through to the last frame, then change to the given sequence.
    const auto simple = [&](int16_t next) { last ? setTo(next) : animation->NextFrame(); };

    switch (sequence) {
    case 0: case 29: case 30: case 31:
        simple(CCreatureAnimation::SEQ_READY);
        rule = ESoundRule::kStar;
        break;
    case 1:
        // Played in reverse, getting up is finished on the first frame instead of the last.
        if (animation->IsAwakeReversed() != 0)
            animation->IsFirstFrame() ? setTo(CCreatureAnimation::SEQ_READY) : animation->PreviousFrame();
        else
            simple(CCreatureAnimation::SEQ_READY);
        break;
    case 2: case 8: case 14: case 35: case 23: case 24: case 25: case 26: case 27:
        simple(CCreatureAnimation::SEQ_READY);
        if (InRange(sequence, 23, 26)) rule = ESoundRule::kStar;
        break;
    case 3:
        if (g_nEngineMode != 3) {
            animation->NextFrame();
        } else if (last) {
            setTo(CCreatureAnimation::SEQ_CAST);
        } else {
            // A long cast holds its conjuring pose at frame 12.
            int32_t cycle = 0, frame = 0;
            animation->GetSequenceAndFrame(cycle, frame);
            PlayCastVisual(frame);
            if (!(m_nCastingTime >= 4 && frame >= 12)) animation->NextFrame();
        }
        break;
    case 4:
        if (last) {
            // The flag marks the hit reaction as finished. A creature that still has a path goes
            // straight back to walking.
            m_bDamageSequenceDone = 1;
            setTo(HasPath() ? CCreatureAnimation::SEQ_WALK : CCreatureAnimation::SEQ_READY);
        } else {
            animation->NextFrame();
        }
        rule = ESoundRule::kStar;
        break;
    case 5:
        if (last) {
            if (m_bDeathFlash) {
                m_bDeathFlash = 0;
                m_flashTimer = m_pulseTimer = 128;
            }
            // Engine mode 3 has no branch for the end of the fall, so the creature stays on its
            // last frame there. Elsewhere it goes on to twitching, with 0 to 6 twitches to come.
            if (g_nEngineMode != 3) {
                setTo(CCreatureAnimation::SEQ_TWITCH);
                m_twitchCount = int16_t(EngineRand() % 4 + EngineRand() % 4);
            }
        } else {
            animation->NextFrame();
        }
        rule = ESoundRule::kStar;
        break;
    case 6:
    case 7:
        // A creature standing ready takes a walking step too, which is how a new path gets it
        // moving.
        if (sequence == CCreatureAnimation::SEQ_READY && !IsWalkingHeld()) WalkStep();
        // WalkStep may have switched the sequence. Advancing here would then skip a frame of the
        // new one.
        if (m_sequence != sequence) {
            switched = true;
            break;
        }
        if (!last) {
            animation->NextFrame();
        } else if (ownClass) {
            // Creatures of the 0xF000 class decide at the end of a cycle between a variation, a
            // change of stance and plain looping.
            LookForCreaturesAround();
            switched = m_sequence != sequence;
        } else {
            // The stand and the ready stance loop.
            animation->SetSequence(uint16_t(sequence));
        }
        break;
    case 9:
        rule = ESoundRule::kNone;
        if (!last) {
            animation->NextFrame();
        } else if (m_twitchCount > 0) {
            // Each step on the last frame has one chance in ten of another twitch, so the pauses
            // between them vary around ten steps.
            if (EngineRand() % 10 == 0) {
                --m_twitchCount;
                animation->SetSequence(CCreatureAnimation::SEQ_TWITCH);
            }
        } else {
            // The sequence doesn't change here, so this is reached again on each later step for as
            // long as the body stays and is animated.
            EndOfDeath();
        }
        break;
    case 10:
        GlideStep();
        if (!IsWalkingHeld())
            WalkStep();
        else if (m_sequence != CCreatureAnimation::SEQ_READY)
            SendToRouter(new CMessageSetSequence(CCreatureAnimation::SEQ_READY, m_id, m_id));
        // Walking backwards is the same cycle played in reverse.
        if (m_bWalkBackwards || m_bWalkBackwardsAuto)
            animation->PreviousFrame();
        else
            animation->NextFrame();
        break;
    case 15: case 28:
        simple(kSequencePause);
        break;
    case 16:
        rule = ESoundRule::kNone;
        // This sequence stops on its last frame and stays there until something else changes it.
        if (!last) animation->NextFrame();
        break;
    default:
        if (InRange(sequence, 20, 22) || InRange(sequence, 36, 77)) {
            rule = sequence == kSequenceToTwitch ? ESoundRule::kNone : ESoundRule::kStar;
            StepSpecialSequence(last, switched);
        } else {
            // 11-13, 17-19, 32-34 and anything else stand still.
            rule = ESoundRule::kNone;
        }
        break;
    }
    // The sound is judged by the old sequence: if it was switched in this step and is on the
    // silent list, no sound is tried for the frame now showing.
    if (rule == ESoundRule::kNone || (switched && SilentOnSwitch(sequence))) return;
    PlayFrameSound(rule == ESoundRule::kStar);
}

void CGameSprite::StepSpecialSequence(bool last, bool& switched) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    CVelGame* game = Game();
    // One animation with sequence 36 is tied to a state in the game object. State 1 costs one step
    // without a new frame and becomes 2, then the frames run, and the last one sets it to 0 and
    // selects the creature's portrait.
    const bool leaderSpecial = m_sequence == kSpecialSequence && GetAnimationId() == kLeaderAnimation;
    if (last) {
        if (leaderSpecial && game != nullptr) {
            game->m_nSpecialAnimationState = 0;
            if (const int slot = game->GetPortraitSlotOfId(m_id); slot >= 0) game->SelectPortraitCharacter(slot);
        }
        SetSequence(m_sequence == kSequenceToTwitch ? CCreatureAnimation::SEQ_TWITCH : CCreatureAnimation::SEQ_READY);
        switched = true;
    } else if (leaderSpecial && game != nullptr && game->m_nSpecialAnimationState == 1) {
        game->m_nSpecialAnimationState = 2;
    } else {
        animation->NextFrame();
    }
}

void CGameSprite::StepSequencePaused() {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return;
    const int16_t sequence = m_sequence;
    // Of all sequences only 20 to 26 and 36 to 77 go on during a pause; 20 to 22 also keep
    // turning.
    if (!InRange(sequence, 20, 26) && !InRange(sequence, 36, 77)) return;
    if (InRange(sequence, 20, 22)) StepTurn();
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const bool animates = world != nullptr && world->m_bAnimateWhilePaused != 0;
    const bool leaderSpecial = sequence == kSpecialSequence && GetAnimationId() == kLeaderAnimation;
    CVelGame* game = Game();
    // The end is tested before the animate switch, so a sequence already on its last frame is
    // closed even when frames don't advance during a pause.
    if (animation->IsLastFrame()) {
        if (leaderSpecial && game != nullptr) {
            game->m_nSpecialAnimationState = 0;
            if (const int slot = game->GetPortraitSlotOfId(m_id); slot >= 0) game->SelectPortraitCharacter(slot);
        }
        SetSequence(sequence == kSequenceToTwitch ? CCreatureAnimation::SEQ_TWITCH : CCreatureAnimation::SEQ_READY);
        return;
    }
    if (leaderSpecial && game != nullptr && game->m_nSpecialAnimationState == 1) {
        game->m_nSpecialAnimationState = 2;
        return;
    }
    if (!animates) return;
    animation->NextFrame();
    if (sequence != kSequenceToTwitch) PlayFrameSound(true);
}

void CGameSprite::EndOfDeath() {
    CVelGame* game = Game();
    if (game != nullptr && game->GetPortraitSlotOfId(m_id) != -1) {
        // The leader's body stays, and only the owning machine takes a dead party member out. A
        // member who is alive again by now is left alone too.
        if (m_id == game->GetLeaderId() || !IsOwnedLocally() || IsNotDead()) return;
        // Remembered before the removal, because the search below compares the other members with
        // the area just left.
        CGameArea* area = m_pArea;
        RemoveFromArea();
        bool partyLeft = false;
        for (int32_t id : game->m_aPortraitIds)
            if (const CGameSprite* member = FindCreatureById(id); member != nullptr && member->m_pArea == area)
                partyLeft = true;
        if (!partyLeft)
            if (const CGameSprite* leader = FindCreatureById(game->GetLeaderId()); leader != nullptr && leader->m_pArea != nullptr)
                if (game->GetAreaSlotOf(leader->m_pArea) >= 0) {
                    // With no party member left behind, the leader's area takes over. If another
                    // area was showing, its input state is reset before the leader's is activated.
                    if (CGameArea* shown = game->GetVisibleArea(); shown != nullptr && shown != leader->m_pArea)
                        shown->ResetInputState();
                    leader->m_pArea->OnActivate();
                }
        return;
    }
    // Outside the party a body leaves only when its stored flag asks for it; otherwise it remains
    // where it fell.
    if (!IsNotDead() && (GetStoredFlags() & kStoredFlagLeavesWhenDead) != 0) RemoveFromArea();
}
