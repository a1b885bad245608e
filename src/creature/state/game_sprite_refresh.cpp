// The creature's state refresh: the staggered heavy part (regeneration, dice, encumbrance), the
// rebuild of the derived block from the stored record and every effect, and what the new state
// means for the animation, the actions, the update rate, the markers and the other players.
#include <algorithm>
#include <string>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_timer.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_state.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "world/objects/visuals/vef_object.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"

namespace {

// The number of ticks between two regular heavy passes of one creature; it also divides the slower
// regeneration rate in RefreshPass.
constexpr int kStagger = 15;
constexpr int16_t kActionPanic = 24;
constexpr int16_t kActionBerserk = 124;
constexpr int32_t kBerserkTarget = 0x7FFFFFFF;
constexpr uint32_t kStatePanic = 0x4;
// Either bit counts as held.
constexpr uint32_t kStateHeld = 0x40 | 0x80;
constexpr uint32_t kStateFourthTick = 0x10000;
constexpr uint32_t kStateEveryTick = 0x8000;
// All three bits must be set together, as RefreshPass compares the masked flags with the whole
// constant.
constexpr uint32_t kFlagFastRegeneration = 0x08 | 0x10 | 0x40;
constexpr int kStatConstitution = 41;
constexpr int kStatFatigue = 30;
constexpr int kStatIntoxication = 31;
constexpr int kStatLuck = 32;
constexpr int kStatSightViewer = 148;

// No flag marks a saved game being loaded yet; the pending-load byte stands for it.
bool IsGameLoading(const CVelGame* game) { return game != nullptr && game->m_bPendingLoad != 0; }

// The column comes before the row, and the cell's text is turned into a number on each call.
int TableInt(const CTextTable& table, int column, int row) { return TextToInt(table.GetAtIndex(column, row)); }

// The update mask by the state word: every fourth tick, every tick, or every second.
uint8_t UpdateMaskFor(uint32_t state) {
    // If both bits are set the fourth-tick rate wins, because it is tested first.
    if (state & kStateFourthTick) return 3;
    if (state & kStateEveryTick) return 0;
    return 1;
}

}  // namespace

// Empty slots are skipped; equipped and merely carried items count alike.
int32_t CGameSprite::GetCarriedWeight() const {
    int32_t weight = 0;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot)
        if (m_inventory[slot]) weight += int32_t(m_inventory[slot]->GetWeight());
    return weight;
}

// The entry point: decides whether this machine may refresh the creature, runs RefreshPass until
// no further pass is wanted, then moves the timers on. It gives 0 for a creature another player's
// machine looks after, otherwise 1 or the answer of RecomputeEffects.
int CGameSprite::RefreshState(int checkSpells) {
    CVelGame* game = Game();
    const CMultiplayerNetwork* network = g_pVastelHollin != nullptr ? &g_pVastelHollin->GetNetwork() : nullptr;
    // In a session each machine refreshes its own creatures. The exception is a creature without
    // an owner, id -1 or 0, which the host refreshes while a game is being loaded.
    if (network != nullptr && network->IsSessionActive() && !IsOwnedLocally()) {
        const bool unowned = m_ownerPlayerId == -1 || m_ownerPlayerId == 0;
        if (!(unowned && network->IsHost() && IsGameLoading(game))) return 0;
    }
    const bool exclusiveOn = game != nullptr && game->m_nTimeStopTicks > 0;
    if (exclusiveOn) {
        // During a time stop everyone but its actor is marked frozen, unless statistic 197 exempts
        // them.
        if (game->m_nTimeStopActorId != m_id && GetActiveStats().GetStat(197) == 0) m_bExclusiveFrozen = 1;
    } else if (m_bExclusiveFrozen) {
        m_bExclusiveFrozen = 0;
        // The frozen mark makes Rebuild set the speed to 0, so the end of the time stop has to
        // force a rebuild to bring the speed back.
        m_bEffectsChanged = 1;
    }
    // The flag is 0 while a refresh or a timer update of this creature is running. A call from
    // inside only adds to the count and returns, and the loop below makes up for it, so the
    // derived block is not rebuilt in the middle of a rebuild. While a game loads the request is
    // not counted.
    if (!m_bUseDerivedStats) {
        if (!IsGameLoading(game)) ++m_nPendingRefreshes;
        return 1;
    }

    int result = 1;
    bool listChanged = false;
    // At most 5 further passes in one call, also when every pass asks again.
    for (int pass = 0;; ++pass) {
        // Requests piled up before this call are cut to the limit as well, so one call cannot work
        // through a long backlog.
        m_nPendingRefreshes = int16_t(std::min<int>(m_nPendingRefreshes, kMaxPendingRefreshes));
        m_bUseDerivedStats = 0;
        RefreshPass(result, listChanged);
        if (m_nPendingRefreshes < 1) break;
        if (pass == kMaxPendingRefreshes) {
            // What is still asked for at the limit is dropped, or the next call would start with
            // it again.
            m_nPendingRefreshes = 0;
            break;
        }
        --m_nPendingRefreshes;
    }

    m_bUseDerivedStats = 1;
    // Sent once after the last pass, whichever pass saw the change. The message gets a copy of the
    // specifiers, read from the finished derived block.
    if (listChanged) {
        std::vector<CObjectSpecifier> specifiers;
        for (CPointerList::Position p = m_derivedStats->m_specifiers.GetHeadPosition(); p;)
            specifiers.push_back(*m_derivedStats->m_specifiers.Next(p));
        SendToRouter(new CMessageSpriteSpecifierList(specifiers, m_id, m_id));
    }
    // Timers stand still while game time does not run, though the refresh itself goes on.
    if (game != nullptr && game->IsGameTimeRunning()) UpdateTimedObjects(1);
    if (checkSpells) TrimMemorizedSpells();
    return result;
}

// The first line decides whether the heavy part runs at all; regeneration and weight come before
// Rebuild, which is entered only if something has changed. The previous state is recorded last.
void CGameSprite::RefreshPass(int& result, bool& listChanged) {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    // Spreads the creatures over the ticks: id 32 leaves a remainder of 2 and has its turn on
    // ticks 2, 17, 32 and so on. Changed effects and the first refresh do not wait. The cast keeps
    // the remainder from being negative.
    if (m_scriptTick % kStagger != uint32_t(m_id) % kStagger && !m_bEffectsChanged && !m_bFirstRefresh) return;
    const uint32_t now = game != nullptr ? game->GetWorldTimer().m_gameTime : 0;
    const bool mode3 = g_nEngineMode == 3;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    // The first block, which the refresh itself reads while everyone else sees the second.
    const CCreatureStats& current = *m_derivedStats;

    // Regeneration, as a healing effect through the normal road.
    if (rules != nullptr) {
        const bool fast = (GetStoredFlags() & kFlagFastRegeneration) == kFlagFastRegeneration;
        const int column = fast ? 5 : 3;
        // Rows start at 0 and constitution at 1, so constitution 18 reads row 17.
        const int interval = TableInt(rules->m_tabHPCONBon, column, current.GetStat(kStatConstitution) - 1);
        // An interval of 0 means no regeneration. The time is still moved on, so that a later gain
        // of regeneration is not paid for the time before it.
        if (interval == 0) {
            m_nLastRegenTime = now;
        } else if (interval > 0) {
            // With 9000 ticks passed and an interval of 60 the fast column gives 150 points; the
            // slow one divides once more by 15 and gives 10. If nothing comes out, the old time is
            // kept and the wait goes on adding up.
            uint32_t n = (now - m_nLastRegenTime) / uint32_t(interval);
            if (column == 3) n /= kStagger;
            if (n > 0) {
                CEffectBlock record;
                InitEffectRecord(record, CActiveEffect::kOpcodeHealing);
                record.m_nParam1 = int32_t(n);
                m_nLastRegenTime = now;
                AddEffect(CActiveEffect::Create(record, m_pos, m_id, m_pos, -1), kTimedEffects, 1, 1);
            }
        }
    }

    RollStoredDice();

    // Encumbrance, for party members.
    bool encumbranceChanged = false;
    // Stays 0 for creatures outside the party; Rebuild uses it only together with member.
    int32_t allowance = 0;
    const int32_t weight = GetCarriedWeight();
    const bool member = game != nullptr && game->GetCharacterSlotOfId(m_id) != -1;
    if (member && rules != nullptr) {
        if (!mode3) m_storedStats.m_nLore = uint8_t(rules->GetLoreValue(m_objectSpecifier, current));
        allowance = GetMaxEncumbrance();
        const uint8_t scale = animation != nullptr ? animation->GetCurrentMoveScale() : 0;
        const uint8_t standard = animation != nullptr ? animation->GetMoveScale() : 0;
        // Movement stops at a fifth above the allowance: 150 gives 180. ApplyEncumbrance works out
        // the same limit and the two must agree.
        const int32_t stopAt = allowance * 120 / 100;
        // A new weight asks for a rebuild only if the present speed does not fit it. With
        // allowance 100 and standard speed 9, weight 125 should mean speed 0, 110 speed 4, and 90
        // at least 9.
        if (weight != m_nLastCarriedWeight)
            encumbranceChanged = (weight > stopAt && scale != 0) ||
                                 (weight > allowance && weight <= stopAt && scale != standard / 2) ||
                                 (weight <= allowance && scale < standard);
        m_nLastCarriedWeight = weight;
    }

    // Both lists are made absolute, whatever the first answers.
    const bool equippedMadeAbsolute = m_equippedEffects.MakeDurationsAbsolute();
    const bool timedMadeAbsolute = m_timedEffects.MakeDurationsAbsolute();
    const bool madeAbsolute = equippedMadeAbsolute || timedMadeAbsolute;
    // Intoxication forces a rebuild on each heavy pass because Rebuild is where it wears off.
    if (madeAbsolute || m_bEffectsChanged || encumbranceChanged || m_bFirstRefresh ||
        current.GetStat(kStatIntoxication) > 0 || m_bAnimationChanged)
        Rebuild(result, listChanged, allowance, weight, member);

    // The snapshot the next pass compares with.
    if (m_animation.m_pAnimation) m_nPrevMoveScale = m_animation.m_pAnimation->GetCurrentMoveScale();
    // Rebuild compares with these flags to notice that a panic has just ended, so they are
    // recorded even when no rebuild took place.
    m_nPrevStateFlags = m_derivedStats->m_dwStateFlags;
    m_bFirstRefresh = 0;
}

// Runs in a fixed order: keep the old block for comparison, put the animation back, recompute the
// effects, then draw the consequences from the new state. Speed changes by holding and by weight
// come after the recompute because they build on its result.
void CGameSprite::Rebuild(int& result, bool& listChanged, int32_t allowance, int32_t weight, bool member) {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    const bool mode3 = g_nEngineMode == 3;
    // Cleared before the work starts, so that an effect which sets it during the recompute still
    // gets another rebuild.
    m_bEffectsChanged = 0;
    // Keeps the state from before the recompute; the specifier lists of both blocks are compared
    // further down.
    m_tempStats->Assign(*m_derivedStats);
    // The very first rebuild has no earlier pass to compare with, so the present state stands in
    // and no change is seen where there was none.
    if (!m_bSnapshotTaken) {
        m_nPrevMoveScale = m_animation.m_pAnimation ? m_animation.m_pAnimation->GetCurrentMoveScale() : 0;
        m_nPrevStateFlags = m_derivedStats->m_dwStateFlags;
        m_bSnapshotTaken = 1;
    }

    // The animation back to its own values before the effects lay theirs on it.
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
        // Without the reset the halving in ApplyEncumbrance would build up from one rebuild to the
        // next: 9, 4, 2, 1.
        animation->ResetMoveScale();
        m_animation.m_nFlags = 0;
        if (m_bColorsChanged)
            for (uint8_t range = 0; range < kColorCount; ++range) animation->SetColorRange(range, m_colors[range]);
    }
    const uint16_t storedAnimation = uint16_t(GetStoredAnimationId());
    // The footprint is taken off the search map before the animation is replaced and laid again
    // afterwards, as both steps go by the size held at that moment. List type 2 lays none.
    if (m_bAnimationChanged && GetAnimationId() != storedAnimation) {
        UnequipAllItems(true);
        ClearSearchMapFootprint(m_footprintSize);
        ReplaceAnimation(storedAnimation);
        if (m_animation.m_pAnimation && m_animation.m_pAnimation->GetListType() != 2)
            SetSearchMapFootprint(m_footprintSize);
        UpdateEquippedAppearance(true);
        SendToRouter(new CMessageSetAnimation(storedAnimation, m_id, m_id));
    }
    if (m_bPartsChanged || m_bAppearanceChanged) SendToRouter(new CMessageRefreshColors(m_id, m_id));
    // Cleared once the steps above have used them. The colour mark may be set again near the end
    // of this method, for the next rebuild.
    m_bColorsChanged = m_bPartsChanged = m_bAppearanceChanged = m_bAnimationChanged = 0;

    // Remembered before the cells are emptied, so that the fatigue message further down appears
    // only when the icon is new.
    const bool iconShownBefore = std::find(m_stateIconCells.begin(), m_stateIconCells.end(), 39) != m_stateIconCells.end();
    m_stateIconCells.clear();
    // Overlays still wanted renew their cells while the effects are recomputed; the rest end.
    auto* overlays = m_overlayObjectId != -1 ? dynamic_cast<CVEFObject*>(FindObjectById(m_overlayObjectId)) : nullptr;
    if (overlays != nullptr) overlays->MarkAllComponentsEnded();
    result = RecomputeEffects();
    // Looked up again by id because effects may remove the overlay object during the recompute;
    // the old pointer is compared but not followed unless the object is still there.
    if (overlays != nullptr && overlays == dynamic_cast<CVEFObject*>(FindObjectById(m_overlayObjectId)))
        overlays->SetOverlayMask();
    if (!CObjectSpecifierList::Equals(m_tempStats->m_specifiers, m_derivedStats->m_specifiers)) listChanged = true;
    m_bResendMarker = 1;

    CCreatureStats& stats = *m_derivedStats;
    const uint32_t state = stats.m_dwStateFlags;
    const int16_t current = GetCurrentAction().m_actionID;

    // A creature already attacking or in the berserk action is left alone, otherwise each rebuild
    // would start its action afresh.
    if ((state & kStateBerserk) && m_bBerserkEnabled && current != kActionAttack && current != kActionBerserk) {
        ClearActionQueue();
        ClearPath();
        OnActionInterrupted(GetCurrentAction());
        InsertAction(CScriptAction(kActionBerserk, kBerserkTarget));
    }
    // Only the change from panic to no panic counts, seen against the flags of the previous pass.
    const bool panicEnded = (m_nPrevStateFlags & kStatePanic) && !(state & kStatePanic);
    if (panicEnded && m_nHoldState == 0) {
        ClearActionQueue();
        SendToRouter(new CMessageStopAction(m_id, m_id));
        if (IsOwnedLocally()) m_bPanicEnded = 1;
        SetCurrentAction(CScriptAction());
    } else if (state & kStatePanic) {
        // If berserk and panic are both set panic wins, as this empties the queue the berserk
        // branch has just filled.
        ClearActionQueue();
        InsertAction(CScriptAction(kActionPanic, CPosition{-1, -1}, 0, -1));
    } else if (!(state & kStateBerserk) && (current == kActionBerserk || current == kActionPanic)) {
        ClearActionQueue();
        SetCurrentAction(CScriptAction());
    }

    const uint8_t mask = UpdateMaskFor(state);
    // Sent on a change only, so that the frequent rebuilds do not flood the other players.
    if (mask != m_updateMask) {
        m_updateMask = mask;
        SendToRouter(new CMessageSetUpdateMask(mask, m_id, m_id));
    }

    ClearOutlivedMarkers(stats, mode3);

    if (game != nullptr) {
        const uint8_t ea = m_objectSpecifier.m_EA;
        const bool listed = game->GetCharacterSlotOfId(m_id) != -1 ||
                            std::find(game->m_secondCreatures.begin(), game->m_secondCreatures.end(), m_id) !=
                                game->m_secondCreatures.end() ||
                            game->m_lstGlobalCreatures.Find(reinterpret_cast<void*>(intptr_t(m_id))) != nullptr;
        // Value 7 always makes an ally, value 5 only if the creature is not in the party, the
        // second creatures or the global list. Values above 29 end the alliance; other values
        // leave the list as it is.
        if (ea == 7 || (ea == 5 && !listed)) {
            if (!game->IsAlly(m_id)) game->AddAlly(m_id);
        } else if (ea > 29 && game->IsAlly(m_id)) {
            game->RemoveAlly(m_id);
        }
    }

    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const bool held = stats.GetStat(58) != 0 || stats.GetStat(70) != 0 || (state & kStateHeld) != 0 || m_bExclusiveFrozen;
    // Holding stops the creature by speed. Nothing has to undo it here, because the next rebuild
    // starts by resetting the move scale.
    if (held) {
        if (animation != nullptr) animation->SetCurrentMoveScale(0);
        m_bActiveMarker = 0;
    } else if (!((state & kStateDead) && m_sequence != kSequenceDie)) {
        m_bActiveMarker = 1;
    }

    // Intoxication and fatigue.
    if (rules != nullptr && stats.GetStat(kStatIntoxication) > 0) {
        // True for the last ten of each 4500 ticks, 4490 to 4499, so sobering goes in steps and
        // not on each pass.
        if (m_scriptTick % 4500 > 4489 && m_storedStats.m_nIntoxication != 0) {
            int32_t first = 0, recovery = 0, third = 0;
            rules->GetIntoxicationValues(stats.GetStat(kStatConstitution), first, recovery, third);
            // Held at 0 before it goes into a byte: 3 less 5 would otherwise be stored as 254.
            m_storedStats.m_nIntoxication = uint8_t(std::max(0, int(m_storedStats.m_nIntoxication) - recovery));
        }
        // Read from the derived block, so a step of recovery taken just above shows only after the
        // next recompute.
        const int intoxication = stats.GetStat(kStatIntoxication);
        const int luck = TableInt(rules->m_tabINTOXMOD, 0, intoxication);
        stats.SetStat(kStatLuck, stats.GetStat(kStatLuck) + luck);
        if (luck != 0) m_stateIconCells.push_back(5);
        if (!mode3 || m_objectSpecifier.m_EA != 2) {
            const int morale = int(m_storedStats.m_nMorale) + TableInt(rules->m_tabINTOXMOD, 1, intoxication);
            m_storedStats.m_nMorale = uint8_t(std::clamp(morale, 0, 20));
        }
    }
    if (rules != nullptr) {
        const int luck = TableInt(rules->m_tabFATIGMOD, 0, stats.GetStat(kStatFatigue));
        // Added to a block freshly built in this rebuild, so the modifier does not pile up over
        // repeated refreshes.
        stats.SetStat(kStatLuck, stats.GetStat(kStatLuck) + luck);
        if (luck != 0) {
            m_stateIconCells.push_back(39);
            const int32_t modeValue = game != nullptr ? game->m_nInterfaceState : 0;
            if (!iconShownBefore && !IsFatigueQuietMode(modeValue))
                ShowFeedback(feedback::kFatigue, 0, 0, 0, 0, 0, CTextString());
        }
    }

    RefreshDerivedValues();
    if (member) {
        RefreshActionBar(255);
        // Comes after the hold check, and half of 0 is still 0, so a held creature is not set
        // moving by a medium load.
        ApplyEncumbrance(allowance, weight);
    }
    if (animation != nullptr && animation->HasFalseColor()) {
        // Bit 0x80 goes before 0x40 when both are set; 0 means no colouring. The mark set below
        // makes the next rebuild lay the creature's own colours again.
        const uint8_t colour = (state & 0x80) ? 72 : (state & 0x40) ? 71 : 0;
        if (colour != 0) {
            animation->SetColorRangeAll(colour);
            m_bColorsChanged = 1;
        }
    }
    if (IsOwnedLocally()) SendColorListsWhenChanged();
    if (IsOwnedLocally() && m_pArea != nullptr) {
        const bool viewer = m_pArea->m_cSightMap.IsViewer(m_id);
        // Party members see for the party whatever their statistics say.
        const CVelGame* game = Game();
        const bool wanted = stats.GetStat(kStatSightViewer) != 0 || (game != nullptr && game->GetPortraitSlotOfId(m_id) != -1);
        if (viewer != wanted) SendToRouter(new CMessageSetSightViewer(wanted ? 1 : 0, m_id, m_id));
    }
}

// With an allowance of 100, weights up to 100 are free, 101 to 120 give encumbrance 1, and 121 or
// more give 2 and stop the creature. It relies on Rebuild having reset the move scale.
void CGameSprite::ApplyEncumbrance(int32_t allowance, int32_t weight) {
    CCreatureStats& stats = *m_derivedStats;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const CVelGame* game = Game();
    if (weight > allowance * 120 / 100) {
        if (animation != nullptr) animation->SetCurrentMoveScale(0);
        stats.SetStat(CCreatureStats::kStatEncumbrance, 2);
        if (animation != nullptr) animation->SetRunMode(0, 0);
        // In mode 3 stopping also drops the path and the actions if the creature is in sequence
        // 10.
        if (g_nEngineMode == 3 && m_sequence == 10) {
            ClearPath();
            ClearActionQueue();
            SetCurrentAction(CScriptAction());
        }
    } else if (weight > allowance) {
        // Mode 3 keeps the full speed in this band and only records the encumbrance.
        if (animation != nullptr && g_nEngineMode != 3)
            animation->SetCurrentMoveScale(uint8_t(animation->GetCurrentMoveScale() / 2));
        stats.SetStat(CCreatureStats::kStatEncumbrance, 1);
    } else if (stats.GetStat(CCreatureStats::kStatEncumbrance) != 0) {
        stats.SetStat(CCreatureStats::kStatEncumbrance, 0);
        if (animation != nullptr) animation->SetRunMode(game != nullptr ? game->m_options.m_bAlwaysRun : 0, 0);
    }
}

void CGameSprite::ClearOutlivedMarkers(const CCreatureStats& stats, bool mode3) {
    const uint32_t state = stats.m_dwStateFlags;
    // Sends a change only when the cause is gone and the marker still stands. The marker array is
    // not written here; the change travels as a message with this creature as sender and target.
    const auto clear = [&](int kind, bool causeGone, bool markerSet, int32_t value) {
        if (causeGone && markerSet) SendToRouter(new CMessageSpriteStateChange(uint8_t(kind), uint8_t(value), m_id, m_id));
    };
    const auto set = [&](int kind) { return m_aStateMarkers[kind] != 0; };
    clear(0, !(state & 0x20000000), set(0), 0);
    clear(3, !(state & 0x40000000), set(3), 0);
    // This marker has up to three causes and falls only when all are gone. In mode 3 the bit
    // 0x400000 is not one of them.
    clear(2, !(state & kStateInvisible) && (mode3 || !(state & 0x400000)) && stats.GetStat(140) != 1, set(2), 0);
    // Pairs each statistic with its marker. The numbers do not run in step, 66 going with 8 and 67
    // with 7, so the marker cannot be computed from the statistic.
    constexpr struct {
        int stat;
        int kind;
    } kOverlays[] = {{62, 1}, {63, 4}, {64, 5}, {65, 6}, {66, 8}, {67, 7}};
    for (const auto& overlay : kOverlays) clear(overlay.kind, stats.GetStat(overlay.stat) == 0, set(overlay.kind), 0);
    // Markers 10 to 13 send their present value along instead of 0. Marker 11 counts as set only
    // at exactly 1, and 12 and 13 only above 0.
    clear(10, !stats.TestStateBit(180), set(10), m_aStateMarkers[10]);
    clear(11, !stats.TestStateBit(182), m_aStateMarkers[11] == 1, m_aStateMarkers[11]);
    clear(13, !stats.TestStateBit(187), m_aStateMarkers[13] > 0, m_aStateMarkers[13] & 0xFF);
    clear(12, !stats.TestStateBit(186), m_aStateMarkers[12] > 0, m_aStateMarkers[12] & 0xFF);
}

// Builds the derived block from the stored record and lays the equipped effects and then the timed
// ones on it. If either list asks for a rerun all of it starts again from the stored record, so
// nothing of the abandoned pass is counted twice. The answer is 1 only if both lists of the last
// pass succeeded.
int CGameSprite::RecomputeEffects() {
    const CRuleBook* rules = GetActiveRuleBook();
    int result = 1;
    for (int pass = 0;; ++pass) {
        LoadDerivedStats(true);
        CCreatureStats& stats = *m_derivedStats;
        // Set before the effects run, so that these can still change the three values.
        stats.SetStat(55, m_storedStats.m_nTurnUndeadLevel);
        if (rules != nullptr) {
            stats.SetStat(56, rules->GetBackstabMultiplier(m_objectSpecifier, stats, GetKit()));
            stats.SetStat(57, rules->GetPaladinDoubleLevel(m_objectSpecifier, stats));
        }
        ResetObjectSpecifier();
        // Emptied on each pass, because the bonuses are added to the block once, after both lists
        // are through.
        m_bonusStats->Clear();
        // Both answers are kept in variables so that the timed list is processed even when the
        // equipped one fails; a direct && would skip it.
        const bool equipped = m_equippedEffects.ProcessEffects(this);
        const bool timed = m_timedEffects.ProcessEffects(this);
        result = equipped && timed ? 1 : 0;
        stats.AddBonuses(*m_bonusStats);
        if (!m_equippedEffects.m_bRerun && !m_timedEffects.m_bRerun) break;
        if (pass == kMaxEffectReruns) {
            // An effect that keeps asking without leaving its list would hold the loop for ever.
            std::string opcodes;
            for (const CEffectList* list : {&m_equippedEffects, &m_timedEffects})
                for (const CActiveEffect* effect : list->GetEffects())
                    if (effect->m_bRerun) opcodes += " " + std::to_string(effect->m_body.m_nOpcode);
            EngineLog("Creature %s (id %d): effects still ask for a rebuild after %d repeats; stopped. Opcodes:%s",
                    m_scriptName.c_str(), m_id, kMaxEffectReruns, opcodes.c_str());
            ++m_nRerunOverflows;
            break;
        }
    }
    ResetStatesForCutscene();
    return result;
}

// Undoes what effects did to the specifier on the pass before. The second specifier takes over
// everything but its own general value, which is saved around the assignment.
void CGameSprite::ResetObjectSpecifier() {
    SetObjectSpecifier(m_storedSpecifier);
    const uint8_t general = m_secondSpecifier.m_general;
    m_secondSpecifier = m_storedSpecifier;
    m_secondSpecifier.m_general = general;
}

// Moves on the creature's own timers and those of the derived block, and deletes the ones that are
// done. The flag is held at 0 meanwhile, so a refresh asked for by a timer is only counted, and it
// gets its old value back at the end.
int CGameSprite::UpdateTimedObjects(int32_t ticks) {
    const int32_t saved = m_bUseDerivedStats;
    m_bUseDerivedStats = 0;
    // The derived block's timers are made again on every recompute, so their step counter is the
    // list's own, which lives with the block.
    CTimerList& derived = m_derivedStats->m_timers;
    for (CTimerList* list : {&m_timers, &derived}) {
        for (CPointerList::Position p = list->GetHeadPosition(); p;) {
            // The position is kept and p moved on before the timer runs, so removing the current
            // entry does not break the walk.
            const CPointerList::Position at = p;
            auto* timer = static_cast<CEffectTimer*>(list->GetNext(p));
            if (!timer->m_bCancelled) {
                if (list == &derived) timer->m_nStepCounter = derived.m_nTickCounter;
                timer->Update(this, ticks);
            }
            // Tested after the update as well, since a timer may cancel or finish itself in it.
            // One cancelled earlier is removed without another update.
            if (timer->m_bCancelled || timer->m_bFinished) {
                list->RemoveAt(at);
                delete timer;
            }
        }
    }
    // Raised after the walk, so all derived timers of one call see the same step.
    ++derived.m_nTickCounter;
    m_bUseDerivedStats = saved;
    return 1;
}

// Goes through the priest levels and the wizard levels; when more spells are memorised than there
// are slots, the ones at the end of the list lose bit 0 of their flags. With 5 spells and 3 slots
// the last two are affected.
void CGameSprite::TrimMemorizedSpells() {
    for (int index = 0; index < kPriestLevels + kWizardLevels; ++index) {
        const CCreatureSpellSlots* slots = GetMemorizationRecord(index);
        if (slots == nullptr) continue;
        CPointerList& memorized = GetMemorizedList(index);
        // Computed with signs, so fewer spells than slots gives a negative number and the loop
        // does not start.
        int excess = int(memorized.GetCount()) - int(slots->m_slots);
        for (CPointerList::Position p = memorized.GetTailPosition(); p && excess > 0; --excess) {
            auto* spell = static_cast<CCreatureMemorizedSpell*>(memorized.GetPrev(p));
            // The entry stays in the list and only the bit goes, so the count is the same on the
            // next call and the same entries are cleared again without harm.
            spell->m_flags &= ~1u;
        }
    }
}
