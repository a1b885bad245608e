/*
 * Applies changes to a creature's sound set, script switch, familiar tie, morale failure and
 * script name, and to the game's familiar master. Most look the creature up by id and stop if it
 * is gone; the familiar master message needs only the game. Forced morale failure reaches
 * furthest, touching stored stats, active stats and both effect lists.
 */
#include "messages/creature/message_creature_changes.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"

namespace {

constexpr uint32_t kMoraleFailureState = 0x4;
constexpr uint8_t kEAFamiliar = 3;
constexpr uint8_t kEANeutral = 128;
constexpr int kOpcodeMoraleBreak = 24;
constexpr int kOpcodeStateRemoval = 142;
constexpr int kRemovedStateParameter = 36;

}  // namespace

void CMessageSetSoundSetEntry::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature != nullptr) creature->SetSoundSetEntry(m_nIndex, m_nReference);
}

void CMessageSetScriptsDisabled::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || !object->IsScripted()) return;
    static_cast<CGameScriptedObject*>(object)->m_noScripts2 = m_nValue;
}

void CMessageSetFamiliar::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    CVelGame* game = Game();
    // Both are needed before anything is touched, so the specifier and the game's familiar list
    // change together or not at all.
    if (creature == nullptr || game == nullptr) return;
    // Binding puts 3 in the first field, releasing puts 128; the other fields are the same in both
    // cases.
    const CObjectSpecifier specifier(m_bBind != 0 ? kEAFamiliar : kEANeutral, 0, 0, 0, 0, 0, 0, -1);
    creature->SetObjectSpecifierEx(specifier, 1, 0);
    if (m_bBind != 0) game->AddFamiliar(creature->m_id);
    else game->RemoveFamiliar(creature->m_id);
}

void CMessageSetMoraleFailure::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->m_nForcedMorale = m_nState;
    creature->m_storedStats.m_nMoraleBreak = uint8_t(m_nState);
    // The level is held between 1 and 5: 0 becomes 1 and 9 becomes 5.
    creature->m_nMoraleFailureLevel = std::clamp(m_nLevel, 1, 5);
    CCreatureStats& current = creature->GetActiveStats();
    if (m_nState != 0) {
        creature->m_storedStats.m_nMorale = 0;
        creature->m_storedStats.m_nStateFlags |= kMoraleFailureState;
        // The flag goes into stored and active stats alike, so that neither lags behind the other.
        current.m_dwStateFlags |= kMoraleFailureState;
        return;
    }
    creature->m_storedStats.m_nMorale = 10;
    creature->m_storedStats.m_nStateFlags &= ~kMoraleFailureState;
    current.m_dwStateFlags &= ~kMoraleFailureState;
    // Ending the failure also removes effects from both lists: opcode 24, and opcode 142 with
    // parameter 36.
    for (CEffectList* list : {&creature->m_timedEffects, &creature->m_equippedEffects}) {
        list->RemoveMatching(creature, kOpcodeMoraleBreak, nullptr, -1, CResourceName());
        list->RemoveMatching(creature, kOpcodeStateRemoval, nullptr, kRemovedStateParameter, CResourceName());
    }
}

void CMessageSetFamiliarMaster::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // With m_nRelease 0 and slot 2 the lock is 1 and the slot 2; any other m_nRelease gives 0 for
    // both, whatever slot was carried.
    game->m_nFamiliarLock = m_nRelease == 0 ? 1 : 0;
    game->m_nFamiliarMasterSlot = m_nRelease == 0 ? m_nSlot : 0;
}

void CMessageRegisterScriptName::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->RegisterScriptName(0, false);
}
