// The flags the scripts, conversations and the per-tick step read of a creature: whether it sees
// an enemy, whether it may be drawn into a conversation, and its release from disabling states
// while the game is out of normal play.
#include <algorithm>
#include <iterator>

#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

constexpr int kStatSeesEnemy = 144;
constexpr int kStatHeld = 58;
constexpr int kStatStunned = 70;
// Enough candidates past the dead ones for any area's crowd around one creature.
constexpr int kMaxDeadSkipped = 64;

constexpr int16_t kBusyActions[] = {8, 108, 137, 176, 198, 207, 208, 265, 266, 267, 334};
// These two ids block a conversation only as the reported action; as the current action they are
// not looked at.
constexpr int16_t kBusyReportedOnly[] = {293, 294};
// The world-map, maze and travel actions: a party member on them is out of normal play.
constexpr int16_t kTravelActions[] = {91, 93, 110, 350};
constexpr uint32_t kClearedStates[] = {0x1, 0x20, 0x8, 0x4, 0x2, 0x2000, 0x40000, 0x80000000u};
constexpr uint32_t kStateLast = 0x200000;

const CResourceName kEndsInCutscene("SPIN823");
const CResourceName kCutsceneCure("SPMDSLAY");
const CResourceName kRelearnt("SPIN822");

template <size_t N>
bool In(const int16_t (&ids)[N], int16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// A running death countdown is enough by itself. The cutscene state counts only while the end
// counter is zero or below, and a missing world screen reads as a counter of zero.
bool GameOutOfNormalPlay(const CVelGame* game) {
    if (game == nullptr) return false;
    if (game->m_nDeathCountdown > 0) return true;
    const CScreenWorld* world = sprite_actions::World();
    const int32_t counter = world != nullptr ? world->m_aCounters[CScreenWorld::kCutsceneEndCounter] : 0;
    return game->m_nCutsceneState != 0 && counter <= 0;
}

}  // namespace

// Cheap answers come first: a creature that cannot act sees nobody, and a non-zero kStatSeesEnemy
// settles the flag without a search. Only then is the area searched, on this creature's own tick
// of the round.
void CGameSprite::UpdateEnemyInSight() {
    if (!CanActNow()) {
        m_bEnemyInSight = 0;
        return;
    }
    if (GetActiveStats().GetStat(kStatSeesEnemy) != 0) {
        m_bEnemyInSight = 1;
        return;
    }
    if (m_pArea == nullptr) {
        m_bEnemyInSight = 0;
        return;
    }
    const uint32_t round = uint32_t(GetRoundLength());
    // The id spreads the searches over the round: with a round of 100, creature 250 searches when
    // m_scriptTick % 100 is 50. On the other ticks the flag keeps its last value. The zero test
    // also guards the modulo.
    if (round != 0 && m_scriptTick % round != uint32_t(m_id) % round) return;
    if (GetDrawLayer() != 0) {
        m_bEnemyInSight = 0;
        return;
    }
    const CObjectSpecifier enemy = m_objectSpecifier.GetEnemySpecifier();
    const int searchFlag = CanSeeInvisible() ? 1 : 0;
    // The counter n asks for the next candidate each time a dead one is passed over. An id that
    // resolves to no creature still counts as an enemy seen, because only a found and dead one is
    // skipped.
    for (int n = 0; n < kMaxDeadSkipped; ++n) {
        const int32_t id = m_pArea->GetNearestObject(m_id, enemy, GetDefaultVisualRange(), GetSightTerrainTable(), true,
                                                     searchFlag, n);
        if (id == -1) break;
        const CGameSprite* found = FindCreatureById(id);
        if (found != nullptr && !found->IsNotDead()) continue;
        m_bEnemyInSight = 1;
        return;
    }
    m_bEnemyInSight = 0;
}

// Being unable to act blocks a conversation only while m_nHoldState is zero. A busy answer has a
// side effect: it also resets m_nHoldCountdown.
bool CGameSprite::IsFreeForDialogue() {
    const bool busy = m_bTransitionMark == 1 || In(kBusyActions, m_currentAction.m_actionID) ||
                      In(kBusyActions, m_nReportedActionId) || In(kBusyReportedOnly, m_nReportedActionId) ||
                      (!CanActNow() && m_nHoldState == 0);
    if (!busy) return true;
    m_nHoldCountdown = 0;
    return false;
}

// m_bCutsceneStatesReset remembers that something was reset. It is raised while the game is out of
// play and dropped on the first call back in normal play, which then raises m_bEffectsChanged
// exactly once.
void CGameSprite::ResetStatesForCutscene() {
    CVelGame* game = Game();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    const bool outOfPlay = GameOutOfNormalPlay(game) || (member && In(kTravelActions, m_currentAction.m_actionID));
    if (!outOfPlay) {
        if (m_bCutsceneStatesReset != 0) {
            m_bCutsceneStatesReset = 0;
            m_bEffectsChanged = 1;
        }
        return;
    }
    // The flag keeps this block from running again on later calls of the same interruption, so the
    // cure is cast at most once each time.
    if (m_bCutsceneStatesReset == 0 && member) {
        m_bCutsceneStatesReset = 1;
        // The scan only records a match and stops; the effects are removed after the loop, so the
        // list is not changed while it is being walked.
        bool carries = false;
        for (const CActiveEffect* effect : m_timedEffects.GetEffects())
            if (effect->m_body.m_sourceResource == kEndsInCutscene) {
                carries = true;
                break;
            }
        if (carries) {
            CastSpellAtObject(kCutsceneCure, this, false, -1, nullptr, false, true);
            m_timedEffects.RemoveBySourceResource(this, nullptr, kEndsInCutscene);
            RemoveSpell(kRelearnt);
            AddKnownSpell(kRelearnt, 0);
        }
    }
    CCreatureStats& first = *m_derivedStats;
    for (const int stat : {kStatHeld, kStatStunned})
        if (first.GetStat(stat) != 0) {
            first.SetStat(stat, 0);
            m_bSettlePending = 1;
            m_bCutsceneStatesReset = 1;
        }
    // The flag is raised only if a bit was really set, so a creature with nothing to clear causes
    // no later refresh through it.
    const auto clearState = [&](uint32_t bit) {
        if ((first.m_dwStateFlags & bit) == 0) return;
        first.m_dwStateFlags &= ~bit;
        m_bCutsceneStatesReset = 1;
    };
    for (const uint32_t bit : kClearedStates) clearState(bit);
    if (first.m_specifiers.GetCount() > 0) {
        first.m_specifiers.DeleteAll();
        m_bCutsceneStatesReset = 1;
    }
    clearState(kStateLast);
    if (member && m_bActive == 0 && (game == nullptr || game->m_bPartyLost == 0)) {
        SetActiveOnMap(1);
        m_bCutsceneStatesReset = 1;
    }
}
