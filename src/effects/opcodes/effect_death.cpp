// Opcode 13: death.
#include <string>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_death.h"
#include "effects/effect_classes.h"
#include "effects/effect_list.h"
#include "effects/effect_services.h"
#include "effects/opcodes/hit_point_services.h"
#include "game/vel_game.h"
#include "messages/world/message_add_trigger.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

// Tested as well as set: a dead target already showing this sequence is not started on it again.
constexpr int16_t kSequenceDie = 5;
constexpr int16_t kSequenceTwitch = 9;
constexpr int16_t kTriggerDied = 37;
constexpr uint8_t kGeneralDead = 3;
constexpr int16_t kCorpseTicks = 30;
constexpr uint32_t kRemovalDelay = 20;
constexpr uint32_t kSummonedKind = 0x58;

// A target without an area matches no name, so callers need no null check of their own. The first
// equal resource name ends the loop.
bool AreaIs(const CGameSprite& target, std::initializer_list<const char*> names) {
    if (target.m_pArea == nullptr) return false;
    for (const char* name : names)
        if (target.m_pArea->m_resName == CResourceName(name)) return true;
    return false;
}

// The campaign's death variables, by the companion the creature is.
void SetCampaignVariables(CGameSprite& target) {
    CVelGame* game = Game();
    CVariableHash* globals = game != nullptr ? game->m_globalVariables.get() : nullptr;
    if (globals == nullptr) return;
    const int index = CDuskmantle::GetCompanionIndex(target.m_scriptName.c_str());
    // An index of -1 leaves every variable alone. Index 1 can set Game_Over to 3 and then stops,
    // and index 0 alone goes on to the freeze, the scroll lock and the area rules.
    if (index == -1) return;
    if (index == 1 && globals->GetInt("Voskel_Dead", 0) == 1 && globals->GetInt("Know_Painted_Door", 0) < 2)
        globals->SetInt("Game_Over", 3);
    if (index != 0) return;
    if (g_QRM != nullptr && g_QRM->m_bFreezeActive) g_QRM->SetCinematicFreeze(target.m_pArea, 0, false, -1);
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        world->SuspendScrollLock(true);
    if (AreaIs(target, {"AR1200", "AR1201"})) {
        const int32_t deaths = globals->GetInt("Death_Fortress", 0);
        const int32_t counter = globals->GetInt("Fortress_Death_Counter", 0);
        globals->GetInt("Game_Over", 0);
        globals->SetInt("Death_Fortress", deaths + 1);
        // The game ends when the counter lags behind the deaths including this one. With 2 deaths
        // stored and a counter of 2, 3 is written and 2 < 3 sets Game_Over to 4; with a counter of
        // 3 it is left unset.
        if (counter < deaths + 1) globals->SetInt("Game_Over", 4);
    } else if (AreaIs(target, {"AR1203", "AR1204"})) {
        globals->SetInt("Game_Over", 4);
    }
}

// Goes through both the timed and the equipped list, and gives each removal the running effect's
// own node in that list, so that the effect being applied is not destroyed under its caller.
void RemoveOpcode(CGameSprite& target, int opcode, int param2, const CActiveEffect* running) {
    for (CEffectList* list : {&target.m_timedEffects, &target.m_equippedEffects})
        list->RemoveMatching(&target, opcode, HitPointNodeOf(*list, running), param2, CResourceName());
}

}  // namespace

CEffectDeath::CEffectDeath() : CEffectOpcode(EffectDefaultRecord(13), CPosition{-1, -1}, -1, -1, -1, false) {}

// Records the death against the source and changes nothing in the effect; the killing itself is
// done in ApplyEffect.
void CEffectDeath::OnAddExtra(CGameSprite* target) {
    if (target != nullptr) RecordCreatureDeath(*target, m_nSourceId, false);
}

void CEffectDeath::ShowFeedback(CGameSprite* target) {
    // Stays silent for a creature already dead, and also when the first parameter is 1.
    if (target == nullptr || target->IsDead() || m_body.m_nParam1 == 1) return;
    CActiveEffect::ShowFeedback(target);
}

int CEffectDeath::ApplyEffect(CGameSprite* target) {
    // Set before the first exit, so the effect counts as finished whether the target is missing,
    // refuses, is already dead or dies here. The early exits return 1 and a completed death
    // returns 0.
    m_bDone = 1;
    if (target == nullptr) return 1;
    const bool mode3 = g_nEngineMode == 3;
    CCreatureAnimation* animation = target->m_animation.m_pAnimation.get();
    // The refusal comes before any change to the creature, so a refused death leaves no
    // half-killed state behind.
    if ((animation != nullptr && animation->RefusesDamage()) || target->HasMinHitPointsGuard()) return 1;

    // These two calls stand above the dead check and so run for a corpse too; everything from
    // SetCampaignVariables on needs a target that was still alive.
    target->ReleaseOnDeath(false);
    target->IncrementDeathVariables();
    if (target->IsDead()) {
        // A corpse already in sequence 5 or 9 keeps it; one in another sequence is put into 5.
        if (target->m_sequence != kSequenceDie && target->m_sequence != kSequenceTwitch)
            target->SetSequence(kSequenceDie);
        return 1;
    }
    SetCampaignVariables(*target);

    // 5: stone and ice end with the creature.
    if ((target->GetStoredStateFlags() & 0xC0) != 0) {
        // Bits 0x40 and 0x80 are cleared in the stored flags and in the active statistics alike,
        // so the two agree for the steps below. Flags of 0x8C1 become 0x801.
        target->SetStoredStateFlags(target->GetStoredStateFlags() & ~0xC0u);
        target->GetActiveStats().m_dwStateFlags &= ~0xC0u;
    }

    // 6: scripts, the party and the game learn of it.
    target->OnHostileEvent(16);
    CVelGame* game = Game();
    // The game is told of a party death just for the member in slot 0, not for the others.
    if (game != nullptr && game->GetPartyMemberId(0) == target->m_id) game->OnPartyDeath();
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        world->ReactToDeath(target->m_scriptName);

    target->m_bVisualUpdate = 1;
    HitPointSoundSet(*target, 12);
    target->m_bDieSequencePending = 1;
    target->m_nRestCounter = 0;

    // 9: the effects a death ends at once, this one spared.
    for (int opcode : {109, 175, 185, 45}) RemoveOpcode(*target, opcode, -1, this);
    RemoveOpcode(*target, 142, 13, this);
    RemoveOpcode(*target, 142, 55, this);

    target->m_bDying = 1;
    // Taken from the source position in the effect's body; in mode 3 the blood effect below uses
    // the same direction.
    target->m_nFallDirection = target->GetDirectionTo(CPosition{m_body.m_nSourceX, m_body.m_nSourceY});
    // The trigger is built before the general field of the specifiers changes to 3 further down.
    // Moving it below that change could alter what scripts see in it.
    if (target->IsOwnedLocally())
        HitPointSend(new CMessageAddTrigger(CScriptTrigger(kTriggerDied, target->GetObjectSpecifier()), target->m_id,
                                            target->m_id));

    // 12, 13: every lasting effect but those of timing 9, and the timers of the states that end.
    HitPointClearTimedEffects(*target, this);
    HitPointEndTimers(*target, true);
    // Bits 0x40 and 0x80 went earlier; here 0x4000 follows, again from both the derived block and
    // the stored flags.
    target->m_derivedStats->m_dwStateFlags &= ~0x4000u;
    target->SetStoredStateFlags(target->GetStoredStateFlags() & ~0x4000u);
    target->ClearAttachedProjectiles();
    if (target->m_bSelected) {
        // Unselecting comes first, so the action bar is refreshed from a selection without this
        // creature.
        target->Unselect();
        if (game != nullptr) game->UpdateActionBarForSelection();
    }

    // 17-21: dead, lying, and its specifiers saying so.
    if (mode3) {
        // In other modes this method does not itself zero the hit points, set the dead state or
        // start the sequence; it leaves m_bDieSequencePending and m_bDying set.
        target->SetStoredHitPoints(0);
        target->SetStoredStateFlags(target->GetStoredStateFlags() | CGameSprite::kStateDead);
        target->m_derivedStats->m_dwStateFlags |= CGameSprite::kStateDead;
        target->PlayBloodEffect(0, target->m_nFallDirection, 5);
        target->SetSequence(kSequenceDie);
    }
    // The layer has to be read before MoveToBackLayer, which may change the answer.
    if (target->GetDrawLayer() == 1) target->m_derivedStats->m_dwStateFlags |= 0x1;
    target->MoveToBackLayer();
    target->m_objectSpecifier.m_general = kGeneralDead;
    target->m_storedSpecifier.m_general = kGeneralDead;
    target->m_nDeathCountdown = kCorpseTicks;

    // All three bits of 0x58 must be set to keep the inventory from dropping. Flags 0x48 give 0x48
    // and the items drop; flags 0x5A give 0x58 and they do not.
    if (target->IsOwnedLocally() && (target->GetStoredFlags() & kSummonedKind) != kSummonedKind)
        target->DropInventory(0, 0);
    // Party members get no removal time here. For others with flag 0x2, a death at game time 1000
    // sets it to 1020.
    if (!EffectIsPartyMember(target->m_id) && (target->GetStoredFlags() & 0x2) != 0)
        target->m_removalTime = EffectGameTime() + kRemovalDelay;
    // Comes after the effects are cleared and the inventory has been dropped, so it works from
    // what the creature still has.
    HitPointReequip(*target);

    // 26: nothing more to do.
    target->ClearAllActions(0);
    target->CancelPathSearch();
    target->ClearPath();
    // Skipped solely when mode 3 and kind byte 2 meet.
    if (!mode3 || target->m_kindByte != 2) target->m_nIdleValue = 10;
    return 0;
}
