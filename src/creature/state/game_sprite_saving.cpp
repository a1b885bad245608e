// Whether the game may be saved or the party rest as far as this creature is concerned.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"

namespace {

constexpr int32_t kSavingRefusedEnemy = 0xF0037D;
constexpr int32_t kSavingRefusedBusy = 0xF00378;
constexpr int32_t kSavingRefusedDisabled = 0xF0037E;
constexpr uint8_t kFirstHostileAllegiance = 200;
constexpr int32_t kStatLinkedCreature = 138;
constexpr uint32_t kDisabledStates = 0x80000004u;
constexpr uint32_t kPanicState = 0x2;
constexpr uint32_t kRecordFlagNoSaving = 0x80000000u;

// Actions that carry the creature into a state a saved game cannot hold.
bool IsUnsavedCurrentAction(int16_t id) { return id == 8 || id == 137 || id == 207; }
bool IsUnsavedReportedAction(int16_t id) {
    switch (id) {
    case 8: case 137: case 198: case 207: case 265: case 266: case 267: case 293: case 294: case 334: return true;
    default: return false;
    }
}

}  // namespace

// Either disabled bit is enough by itself, while the panic bit counts only together with
// m_bEnemyInSight, so this answer can change with that flag although the state bits stay the same.
bool CGameSprite::IsDisabledForSaving() const {
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    return (state & kDisabledStates) != 0 || ((state & kPanicState) != 0 && m_bEnemyInSight != 0);
}

// The tests run in a fixed order and the first that fails picks the text, so a hostile creature
// that is also busy reports the enemy text. refusalText is -1 whenever the result is true. The
// unnamed bool has no influence.
bool CGameSprite::PermitsSaving(int32_t& refusalText, bool, bool checkEnemies) {
    refusalText = -1;
    if (m_bActiveBySchedule == 0 || m_bPresent == 0 || m_bActive == 0) return true;
    const CVelGame* game = Game();
    // Without a game nobody counts as a member, so any linked id other than -1 then refuses the
    // save.
    const auto isMember = [game](int32_t id) { return game != nullptr && game->GetPortraitSlotOfId(id) != -1; };
    const bool member = isMember(m_id);
    if (checkEnemies && GetStoredHitPoints() > 0 && IsNotDead() && m_objectSpecifier.m_EA >= kFirstHostileAllegiance &&
        !member) {
        refusalText = kSavingRefusedEnemy;
        return false;
    }
    const int16_t current = m_currentAction.m_actionID;
    const int32_t linked = GetActiveStats().GetStat(kStatLinkedCreature);
    // Reported action 108 refuses only while the current action's first text is filled.
    if (!CanActNow() || IsUnsavedCurrentAction(current) || IsUnsavedReportedAction(m_nReportedActionId) ||
        (m_nReportedActionId == 108 && !m_currentAction.m_text1.IsEmpty()) ||
        (GetStoredFlags() & kRecordFlagNoSaving) != 0 || (linked != -1 && !isMember(linked))) {
        refusalText = kSavingRefusedBusy;
        return false;
    }
    // This refusal applies to party members alone; a disabled stranger gets past it.
    if (member && IsDisabledForSaving()) {
        refusalText = kSavingRefusedDisabled;
        return false;
    }
    return true;
}
