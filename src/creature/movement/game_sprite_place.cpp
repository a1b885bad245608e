// Placing a creature in an area and letting time pass for it at once (after travel and rest).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/creature/message_sprite_update.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "script/script_action.h"
#include "script/script_trigger.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

using sprite_actions::GameTime;
using sprite_actions::SessionActive;

// Counted at 15 ticks to the second: 900 is 60 seconds of play, while 4500, the length taken as an
// hour, is 300 seconds.
constexpr int32_t kOneMinute = 900;
constexpr int32_t kOneHour = 4500;
constexpr int32_t kEightHours = 4500 * 8;
constexpr uint32_t kStoredFlagStaysWhenDead = 0x4;
constexpr int16_t kActionKept = 96;
constexpr int16_t kTriggerKept = 147;
constexpr int kTurnChannel = 20;
constexpr int kPlacementSound = 4;
constexpr int16_t kSessionFormation = 6;

// Sets one bit and leaves the other flags of each spell alone, so a spell that is ready already
// does not change.
void MakeSpellsReady(CPointerList& list) {
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
        static_cast<CCreatureMemorizedSpell*>(list.GetNext(p))->m_flags |= CCreatureMemorizedSpell::kReady;
}

}  // namespace

// With onlyIfCleared the footprint returns only if m_bFootprintCleared was set. The kind is stored
// first because the one-argument form reads m_footprintSize. The cleared mark is used up either
// way, so it serves one call.
void CGameSprite::SetSearchMapFootprint(int32_t size, int32_t kind, bool onlyIfCleared) {
    if (!m_bFootprintSet && (!onlyIfCleared || m_bFootprintCleared)) {
        m_footprintSize = kind;
        SetSearchMapFootprint(size);
    }
    m_bFootprintCleared = 0;
}

bool CGameSprite::AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    CVelGame* game = Game();
    // Tested before the base class places the creature, while m_pArea still tells that it comes
    // from no area. Old orders of an ally would otherwise run on in the new place.
    if (m_pArea == nullptr && game != nullptr && game->IsAlly(m_id)) ClearActionQueue(false);
    // A creature whose list node is still held (its removal not yet applied) stays out: placing
    // it again would list it twice.
    if (!CGameEntity::AddToArea(area, point, height, layer)) return false;
    if (game != nullptr) game->m_worldMap.MarkAreaEntered(0, area->m_resName);
    FinishPlacement(*area, layer);
    // Announced last, when FinishPlacement has brought the positions, map marks and counts up to
    // date.
    if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->AnnounceCreature(m_id);
    return true;
}

// A dead creature whose animation can lie down goes to layer 1, as does one without an animation.
// Otherwise the animation names its layer.
uint8_t CGameSprite::GetPlacementLayer() const {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const bool dead = (m_storedStats.m_nStateFlags & kStateDead) != 0;
    return animation != nullptr && !(dead && animation->CanLieDown()) ? uint8_t(animation->GetListType()) : 1;
}

// Takes the layer node and ready mark as given instead of going through the base class. The fields
// must be filled before FinishPlacement, which reads them. With a null area the values are stored
// and nothing is entered on a map.
void CGameSprite::PlaceFromRemoteData(CGameArea* area, int32_t x, int32_t y, int32_t height, uint8_t layer,
                                      CPointerList::Position node, uint8_t ready) {
    m_pArea = area;
    m_pos = CPosition{x, y};
    m_posZ = height;
    m_nDrawLayer = layer;
    m_posLayerNode = node;
    m_bPlacementReady = ready;
    if (area != nullptr) FinishPlacement(*area, layer);
}

// The common end of AddToArea and PlaceFromRemoteData. m_pArea and m_pos must be set already,
// because the footprint is entered through them. Calling it twice for one placement would raise
// the area's counts twice.
void CGameSprite::FinishPlacement(CGameArea& placedIn, uint8_t layer) {
    CGameArea* area = &placedIn;
    CVelGame* game = Game();
    // The fixed-point x has 1024 parts to a pixel, so x = 100 becomes 102400. It and the glide
    // centre are reset together, or movement would go on from the old place.
    m_fixedPos[0] = m_pos.x * 1024;
    m_fixedPos[1] = FixedSquareY(m_pos.y);
    m_glideCentre[0] = m_pos.x;
    m_glideCentre[1] = m_pos.y;
    // All four flags are needed before the creature is entered on the search map.
    const bool allActive = m_bActiveBySchedule && m_bActive && m_bActiveInArea && m_bActive3;
    if (allActive) CheckSeenByParty();

    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    const bool lying = (GetActiveStats().m_dwStateFlags & kStateLyingDown) != 0;
    // On layer 1 a lying creature gets a footprint and a marker, another just an occupied cell.
    // Step 10 of PassTime makes the same split when it takes these marks away, so the two must
    // change together.
    if (allActive && layer == 1) {
        if (lying) {
            SetSearchMapFootprint(size);
            area->AddCreatureMarker(m_id);
        } else {
            area->MarkCellOccupied(m_pos);
        }
    } else if (allActive && layer == 0) {
        // A dead creature on layer 0 gets no marker, though its footprint is still entered.
        if (IsNotDead()) area->AddCreatureMarker(m_id);
        SetSearchMapFootprint(size);
    }

    // The walking pair and the placement sound are sound objects of the creature's own channel.
    SetSoundChannels();
    for (CSoundSample& turn : m_sndTurn) turn.SetChannel(kTurnChannel, area);
    // The animations carry no looping placement sound yet: the placement sound stays quiet.
    m_sndEffects[kPlacementSound].Stop();

    m_globalAreaName = area->m_resName;
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (m_bGlobal && member) {
        if (IsNotDead()) {
            // Remembers the point at which the viewer was added, since m_pos moves on afterwards.
            m_viewerPos[0] = m_pos.x;
            m_viewerPos[1] = m_pos.y;
            area->m_cSightMap.AddViewer(m_pos, m_id, m_sightTerrain, m_visualRangeFactor);
            m_bViewerPlaced = 1;
        }
        // kNotCounted is a mark and not a number, so the first member sets the count to 1 instead
        // of adding to it. Dead members are counted too, though they add no viewer.
        area->m_nCharactersPresent = area->m_nCharactersPresent == CGameArea::kNotCounted
                                         ? 1
                                         : uint8_t(area->m_nCharactersPresent + 1);
    } else if (m_nAreaCountFlag == 1 && IsNotDead()) {
        ++area->m_nLivingCreatures;
    }
    // In a session the owner alone sends the update, so the machines do not answer each other with
    // copies.
    if (SessionActive() && IsOwnedLocally()) SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));

    m_bRefreshPending = 1;
    m_lastPlacement = m_pos;
    m_nLastPlacementFacing = m_nFacing;
}

// Returns false when the creature was taken out of its area, so the caller must not go on treating
// it as present. The thresholds are strict: exactly 900 ticks still ends after the timers.
bool CGameSprite::PassTime(int32_t ticks) {
    // 1-2
    UpdateTimers(ticks / 15);
    m_cooldown = std::max(0, m_cooldown - ticks);
    m_timePassedMark = -1;
    if (ticks <= kOneMinute) return true;

    CVelGame* game = Game();
    // 3
    if (m_removalTime < GameTime() && !m_bGlobal) {
        // LeaveAreaAction sets m_removalTime to the current time for a creature without a named
        // area, so such a creature goes here once time has moved on. Global creatures are exempt.
        RemoveFromArea();
        return false;
    }
    // 4
    if (game != nullptr) {
        int32_t first = 0, recovery = 0, third = 0;
        game->GetRuleBook().GetIntoxicationValues(m_storedStats.m_nCON, first, recovery, third);
        // Whole hours count: 10000 ticks are 2 hours, so with a recovery of 10 a value of 30 falls
        // to 10. The sum is made in 64 bits and clamped, as a negative result would wrap round in
        // the 8-bit field.
        const int64_t lowered = int64_t(m_storedStats.m_nIntoxication) - int64_t(ticks / kOneHour) * recovery;
        m_storedStats.m_nIntoxication = uint8_t(std::clamp<int64_t>(lowered, 0, 255));
    }
    // 5: the timed effects pass time with the effect subsystem's timing.
    m_bRefreshPending = 1;
    m_bColorsChanged = 0;
    // 6
    const int32_t recoveryTime = m_storedStats.m_nMoraleRecoveryTime;
    // Zero is handled first because the recovery time is a divisor below.
    if (recoveryTime == 0) {
        m_storedStats.m_nMorale = 10;
    } else if (g_nEngineMode == 3) {
        // In this mode morale does not creep back: it is set to 10 for one m_EA value and left
        // alone for the others.
        if (m_objectSpecifier.m_EA == 2) m_storedStats.m_nMorale = 10;
    } else if (m_storedStats.m_nMorale < 10) {
        // With a recovery time of 20, 1800 ticks give 900 / 300 = 3 points, so morale 4 becomes 7.
        // Morale above 10 does not reach this branch and is not pulled down.
        const int64_t gain = int64_t(ticks / 2) / (int64_t(recoveryTime) * 15);
        m_storedStats.m_nMorale = uint8_t(std::min<int64_t>(10, m_storedStats.m_nMorale + gain));
    }
    // 7
    if (m_posZ < 0) {
        // A height below zero is brought to the ground and the bounce ended, so nothing of the
        // fall is left to play out.
        m_posZ = 0;
        m_bounceCount = 0;
        m_bAnimates = 0;
    }
    // 8
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    // The state is read once, in step 8, and the later steps use the same value even if something
    // in between changes it.
    if ((state & kStateStill) == 0) {
        SetDirection(m_nWantedFacing);
        if (m_sequence == kSequenceDie || m_sequence == CCreatureAnimation::SEQ_TWITCH) {
            // A death still playing is skipped to its end state.
            SetSequence(CCreatureAnimation::SEQ_TWITCH);
        } else if (m_sequence == CCreatureAnimation::SEQ_SLEEP) {
            // Runs the sleep animation to its last frame, so the creature already lies there. The
            // guard stops the loop if the last frame is never reported.
            if (CCreatureAnimation* animation = m_animation.m_pAnimation.get())
                for (int guard = 0; guard < 1024 && !animation->IsLastFrame(); ++guard) animation->NextFrame();
        } else {
            SetSequence(CCreatureAnimation::SEQ_READY);
        }
    }
    // 9
    if (CanActNow()) {
        // An idle creature takes its next action first, so the pair looked at below is the current
        // action and the one after it.
        if (m_currentAction.m_actionID == 0 && !m_actionQueue.empty()) MakeNextActionCurrent();
        // Both actions are copied because ClearAllActions would leave a reference to the queue's
        // front dangling.
        const CScriptAction current = m_currentAction;
        const bool hadQueued = !m_actionQueue.empty();
        const CScriptAction head = hadQueued ? m_actionQueue.front() : CScriptAction();
        ClearAllActions(1);
        ClearPath();
        CancelPathSearch();
        // Of these two, those with id 96 are put back, each with its trigger. Everything else in
        // the queue is gone, as are the path and a pending search.
        for (const CScriptAction* kept : {&current, hadQueued ? &head : nullptr}) {
            if (kept == nullptr || kept->m_actionID != kActionKept) continue;
            InsertAction(*kept);
            CScriptTrigger trigger;
            trigger.m_triggerID = kTriggerKept;
            AddTrigger(trigger);
        }
    }
    // 10
    if (m_pArea != nullptr && IsNotDead() && (state & kStateStill) == 0) {
        const uint32_t hour = game != nullptr ? game->m_worldTimer.GetHourOfDay() : 0;
        // Turns the 24-bit schedule by one place, so hour h is answered by bit h - 1: hour 5 reads
        // bit 4 and hour 0 reads bit 23.
        const uint32_t rotated = ((m_activeHours << 1) | (m_activeHours >> 23)) & 0xFFFFFF;
        const bool hourOn = (rotated >> hour & 1) != 0;
        const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
        const bool lying = (state & kStateLyingDown) != 0;
        if (m_bActiveBySchedule && !hourOn) {
            // Leaving the schedule takes away the marks made on entering it, by the same layer
            // rule as FinishPlacement. On layers above 1 just the flag changes.
            m_bActiveBySchedule = 0;
            if (m_nDrawLayer == 1 && !lying) {
                m_pArea->ClearCellOccupied(m_pos);
            } else if (m_nDrawLayer <= 1) {
                m_pArea->RemoveCreatureMarker(m_id);
                ClearSearchMapFootprint(size);
            }
        } else if (!m_bActiveBySchedule && hourOn) {
            m_bActiveBySchedule = 1;
            if (m_nDrawLayer == 1 && !lying) {
                m_pArea->MarkCellOccupied(m_pos);
            } else if (m_nDrawLayer <= 1) {
                SetSearchMapFootprint(size);
                m_pArea->AddCreatureMarker(m_id);
                JumpToPosition(m_pos.x, m_pos.y, 1, 0, 0);
            }
        }
    }

    if (m_bGlobal) {
        // 11
        if (game == nullptr) return true;
        const bool session = SessionActive();
        const bool member = (session ? game->FindCharacterSlot(m_id) : game->GetPortraitSlotOfId(m_id)) >= 0;
        if (member) {
            RefreshState(1);
            if (session && IsOwnedLocally()) SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
        }
        const int32_t leaderId = game->GetLeaderId();
        CGameSprite* leader = FindCreatureById(leaderId);
        // The creature is regrouped only beside a leader in the same area, and only if it can take
        // orders there.
        if ((member || game->IsAlly(m_id)) && leader != nullptr && leader != this && m_pArea != nullptr &&
            CanReceiveOrders(false) && leader->m_pArea == m_pArea && g_nEngineMode != 3 &&
            (m_pArea->GetAreaTypeFlags() & 1) != 0) {
            const int16_t formation = session ? kSessionFormation : game->m_nFormation;
            // Facings run over 16 steps and adding 8 makes a half turn: facing 4 gives 12 * 360 /
            // 16 = 270 degrees, facing 12 gives 450, which wraps to 90.
            const int32_t angle = ((leader->m_nFacing + 8) * 360 / 16) % 360;
            const std::vector<CPosition> points = game->m_selectedGroup.GetFormationPoints(formation, angle, true);
            // Both slots must come from the same numbering, as their difference in the formation
            // decides the place. A missing slot counts as 0.
            const int leaderSlot = std::max(0, session ? game->FindCharacterSlot(leaderId) : game->GetPortraitSlotOfId(leaderId));
            const int ownSlot = std::max(0, session ? game->FindCharacterSlot(m_id) : game->GetPortraitSlotOfId(m_id));
            // A formation may have fewer points than the higher slot needs; the creature then
            // stays where it is.
            if (size_t(std::max(leaderSlot, ownSlot)) < points.size()) {
                // The place is counted from the leader: if the own point has x 3000 and the
                // leader's 1000, the creature goes 2 columns to the right.
                const CPosition leaderCell = CPathGrid::CellOfPoint(leader->m_pos);
                // Offsets in thousandths of a cell.
                const CPosition wanted{leaderCell.x + (points[size_t(ownSlot)].x - points[size_t(leaderSlot)].x) / 1000,
                                       leaderCell.y + (points[size_t(ownSlot)].y - points[size_t(leaderSlot)].y) / 1000};
                const uint8_t size = uint8_t(CCreatureAnimation::GetAnimationSizeValue(m_animation));
                // Writes the nearest open cell to open even when it returns false, so the value
                // counts only after success. The line is tested to the middle of the cell: cell
                // (10, 5) is point (168, 66).
                const auto reachable = [&](const CPosition& start, CPosition& open) {
                    m_pArea->m_cSearchMap.GetNearestOpenCell(open, start, m_walkTerrain, size, -1);
                    return m_pArea->HasClearWalkLine(leader->m_pos, CPosition{open.x * 16 + 8, open.y * 12 + 6},
                                                     m_sightTerrain, uint8_t(size + 2), false);
                };
                CPosition open;
                // Tries the formation place first and then the leader's surroundings. If neither
                // can be walked to from the leader, the creature is not moved.
                if (reachable(wanted, open) || reachable(leaderCell, open)) JumpToPosition(open.x * 16 + 8, open.y * 12 + 6, 1, 0, 0);
            }
        }
        // Global creatures end here, so the removal of the dead, the return to the start point and
        // the rest below do not touch them.
        return true;
    }

    // 12
    if (ticks > kOneHour && !IsNotDead()) {
        // A body goes after more than 4500 ticks unless its stored flag 0x4 is set.
        if ((GetStoredFlags() & kStoredFlagStaysWhenDead) == 0) {
            RemoveFromArea();
            return false;
        }
    }
    if (ticks > kEightHours && IsNotDead() && (state & kStateStill) == 0) {
        // A negative start x means there is no start point to return to.
        if (m_pArea != nullptr && (m_pos.x != m_startPoint[0] || m_pos.y != m_startPoint[1]) && m_startPoint[0] >= 0) {
            // An unfinished glide is ended before the jump, or its remaining steps would apply to
            // the new place.
            m_glideSteps = 0;
            m_glideStep = 1.0;
            JumpToPosition(m_startPoint[0], m_startPoint[1], 1, 0, 0);
            // The flag and the area's count go down together, so CheckSeenByParty can count the
            // creature afresh at its new place and not twice.
            if (m_bHostileSeen) {
                m_bHostileSeen = 0;
                --m_pArea->m_nHostilesSeen;
            }
            m_nKindTimer = 0;
            CheckSeenByParty();
        }
        // Healing goes through the effect messages instead of writing the hit points here, and is
        // skipped when they already match the maximum. If no effect can be made, nothing is sent.
        if (GetStoredHitPoints() != GetActiveStats().m_nMaxHitPoints) {
            CEffectBlock record;
            InitEffectRecord(record, CActiveEffect::kOpcodeHealing);
            record.m_nTiming = 1;
            // Mode 4: the hit points become the maximum.
            record.m_nParam2 = 4;
            if (CActiveEffect* heal = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1))
                SendToRouter(new CMessageAddEffect(heal, m_id, m_id));
        }
        // Spells return for each creature that gets this far, whether or not it was moved or
        // healed.
        for (CPointerList& list : m_memorizedPriestSpells) MakeSpellsReady(list);
        for (CPointerList& list : m_memorizedWizardSpells) MakeSpellsReady(list);
        for (CPointerList& list : m_memorizedInnateSpells) MakeSpellsReady(list);
    }
    return true;
}
