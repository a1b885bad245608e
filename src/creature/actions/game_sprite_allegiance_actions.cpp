// The actions that change the creature's side, start its modal states, alert its neighbours,
// turn it into another creature and give it the party's AI script.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "resources/objects/resource.h"
#include "rules/rule_book.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"
#include "script/script_trigger.h"
#include "resources/names/variable_hash.h"
#include "world/area/game_area.h"

namespace allegiance_actions {

constexpr uint8_t kEAAlly = 4;
constexpr uint8_t kEAEnemy = 255;
constexpr int kOpcodeCharm = 5;
constexpr int16_t kActionStartModalState2 = 13;
constexpr int16_t kActionStartModalState4 = 33;
constexpr int16_t kActionAttack = 3;
constexpr int16_t kActionWait = 63;
constexpr int16_t kActionChangeCreature = 194;
constexpr int kFeedbackModalState2 = 52;
constexpr int16_t kTriggerAlerted = 3;
constexpr uint16_t kOpcodeVisual = 141;
constexpr size_t kScriptNameLength = 32;
constexpr uint8_t kClassWithFirstState = 5;

}  // namespace allegiance_actions

int16_t CGameSprite::BecomeEnemyAction(CGameEntity*) {
    BecomeEnemy();
    return -1;
}

// Familiars, listed allies and creatures with a portrait slot are left as they are, so a repeated
// order changes nothing and does not list the creature twice.
int16_t CGameSprite::BecomeAllyAction(CGameEntity*) {
    CVelGame* game = Game();
    if (game != nullptr && (game->IsFamiliar(m_id) || game->IsAlly(m_id) || game->GetPortraitSlotOfId(m_id) != -1))
        return -1;
    // The three specifiers change together, so no later match sees the creature on two sides.
    m_objectSpecifier.m_EA = m_secondSpecifier.m_EA = m_storedSpecifier.m_EA = allegiance_actions::kEAAlly;
    // In a session only the machine that owns the creature marks the update; outside one it is
    // always marked.
    if (!sprite_actions::SessionActive() || IsOwnedLocally()) m_bUpdatePending = 1;
    const CResourceName any;
    // Effects of opcode 5 are taken out of both lists, equipped and timed, before the creature is
    // listed as an ally.
    m_equippedEffects.RemoveMatching(this, allegiance_actions::kOpcodeCharm, m_equippedEffects.m_posCurrent, -1, any);
    m_timedEffects.RemoveMatching(this, allegiance_actions::kOpcodeCharm, m_timedEffects.m_posCurrent, -1, any);
    if (game != nullptr) game->AddAlly(m_id);
    return -1;
}

int16_t CGameSprite::StartModalStateAction(CGameEntity*) {
    // The lock is tested first, so a refused order shows no feedback and leaves the modal state
    // alone.
    if (sprite_actions::CombatLocked(m_id)) return -2;
    const int16_t id = m_currentAction.m_actionID;
    if (id == allegiance_actions::kActionStartModalState2) ShowFeedback(allegiance_actions::kFeedbackModalState2, 1, 0, 0, -1, 0, CTextString());
    // Action 13 gives state 2 and action 33 gives state 4. Any other id that leads here gives 1 to
    // a creature of class 5 and 5 to every other class.
    uint8_t state = 0;
    if (id == allegiance_actions::kActionStartModalState2)
        state = 2;
    else if (id == allegiance_actions::kActionStartModalState4)
        state = 4;
    else
        state = m_objectSpecifier.m_class == allegiance_actions::kClassWithFirstState ? 1 : 5;
    SetModalState(state, 1);
    return -1;
}

int16_t CGameSprite::AlertNearbyAction(CGameEntity*) {
    if (m_pArea == nullptr) return -1;
    // The ids are gathered before any trigger goes out, so nothing a trigger sets off can shift
    // the n-th nearest object while the loop is still counting.
    std::vector<int32_t> ids;
    // Only the -1 answer ends this loop; n asks for the nearest object, then the next one, and so
    // on.
    for (int n = 0;; ++n) {
        const int32_t id = m_pArea->GetNearestObject(m_id, g_anySpecifier, GetAudibleRange(), m_walkTerrain, false, 0, n);
        if (id == -1) break;
        ids.push_back(id);
    }
    for (const int32_t id : ids) {
        // Each receiver gets a trigger of its own, stamped with this creature's id so that it
        // names the one that raised the alert.
        CScriptTrigger trigger(allegiance_actions::kTriggerAlerted, m_objectSpecifier);
        trigger.m_specifier.m_instanceID = m_id;
        SendToRouter(new CMessageAddTrigger(trigger, m_id, id));
    }
    return -1;
}

int16_t CGameSprite::Action124(CGameEntity*) {
    CScriptAction& action = m_currentAction;
    // The first parameter counts the passes down and ends the chain: started at 3, the action acts
    // at 2 and at 1, then stops at 0.
    --action.m_parameter1;
    // The berserk marker of the state refresh flags the creature; while the berserk state itself
    // lasts it strikes at anyone.
    if (m_bBerserkEnabled == 0 || action.m_parameter1 <= 0) return -1;
    // Copied after the decrement, so the re-queued action carries the reduced count.
    const CScriptAction again = action;
    CScriptAction attack(allegiance_actions::kActionAttack);
    // Without the berserk state one pass in four strikes at anyone; the others look for the
    // nearest creature of allegiance 255.
    const bool anyone = RandomBelow(4) == 0 || (GetActiveStats().m_dwStateFlags & kStateBerserk) != 0;
    if (anyone) {
        attack.m_targetSpecifier = CObjectSpecifier();
    } else {
        attack.m_targetSpecifier = CObjectSpecifier();
        attack.m_targetSpecifier.m_EA = allegiance_actions::kEAEnemy;
        // With no enemy to be found the creature waits and tries again; that pass has used up one
        // count all the same.
        if (attack.m_targetSpecifier.FindNearestMatch(*this, false, false) == nullptr) {
            InsertAction(again);
            InsertAction(CScriptAction(allegiance_actions::kActionWait, 6));
            return -1;
        }
    }
    // The repeat goes in before the attack, the same order as with the wait above.
    InsertAction(again);
    InsertAction(attack);
    return -1;
}

int16_t CGameSprite::ChangeCreatureAction(CGameEntity*) {
    CVelGame* game = Game();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (!member) m_bClearActionsDeferred = 1;
    if (m_pArea == nullptr) return -2;
    const CResourceName name(m_currentAction.m_text1);
    // The bytes are reached through this reference, so it has to stay in scope until Create has
    // read them.
    CCreatureFileRef file;
    file.SetName(name);
    const uint8_t* bytes = file.GetData();
    if (bytes == nullptr) return -2;
    CGameSprite* other = CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0,
                                             m_removalTime, m_moveRestrictDistance, m_moveRestrictDistanceToObject,
                                             m_activeHours, m_pos.x, m_pos.y, m_nFacing, 1,
                                             std::string(name.View()));
    if (other == nullptr) return -2;
    other->SetResRef(name);
    other->m_nFacing = m_nFacing;
    other->m_lastWalkEnd = m_lastWalkEnd;
    other->m_storedPosition = m_storedPosition;
    other->m_storedFacing = m_storedFacing;
    // The new creature takes over the present hit points, and at 0 or below the dead flag is added
    // to its own stored flags.
    other->SetStoredHitPoints(GetStoredHitPoints());
    const bool dead = GetStoredHitPoints() <= 0;
    if (dead) other->SetStoredStateFlags(other->GetStoredStateFlags() | kStateDead);
    CCreatureAnimation* animation = other->m_animation.m_pAnimation.get();
    // Layer 1 stays for a creature without an animation and for a dead one whose animation can lie
    // down; otherwise the animation's list type decides.
    uint8_t layer = 1;
    if (animation != nullptr && !(dead && animation->CanLieDown())) layer = uint8_t(animation->GetListType());
    // Until the area accepts it the new creature belongs to this method, so a refusal has to
    // dispose of it here.
    if (!other->AddToArea(m_pArea, m_pos, 0, layer)) {
        other->RemoveAndDelete();
        return -2;
    }
    // The script name now leads to the new creature's id. At most 32 characters are read, so an
    // 8-character name passes whole and a longer one is cut.
    if (game != nullptr && game->m_namedCreatures != nullptr && !other->m_scriptName.IsEmpty()) {
        const std::string script(other->m_scriptName.c_str(), std::min<size_t>(allegiance_actions::kScriptNameLength,
                                                                                size_t(other->m_scriptName.GetLength())));
        game->m_namedCreatures->SetInt(script, other->m_id);
    }
    // Only the timed list is carried over, as copies; an effect whose Copy gives null is skipped.
    for (const CActiveEffect* effect : m_timedEffects.GetEffects())
        if (CActiveEffect* copy = effect->Copy()) other->AddEffect(copy, kTimedEffects, 0, 0);
    // Action 194 alone adds three effects of opcode 141, with second parameters 14, 12 and 13 in
    // that order, from the new creature on itself.
    if (m_currentAction.m_actionID == allegiance_actions::kActionChangeCreature)
        for (const int32_t kind : {14, 12, 13}) {
            CEffectBlock record;
            InitEffectRecord(record, allegiance_actions::kOpcodeVisual);
            record.m_nParam2 = kind;
            record.m_nTiming = 1;
            other->AddEffect(CActiveEffect::Create(std::move(record), other->m_pos, other->m_id, other->m_pos, -1),
                             kTimedEffects, 0, 1);
        }
    return -1;
}

int16_t CGameSprite::SetPartyAiScriptAction(CGameEntity*) {
    const CRuleBook* rules = sprite_actions::Rules();
    if (rules == nullptr) return -1;
    // release() gives up the pointer, so from here on the script is SetScript's to manage. Without
    // a rule book the old script stays and the result is still -1.
    SetScript(kScriptClass, CCompiledScript::CCompiledScriptFromResource(CResourceName(rules->GetPartyAiScript(*this))).release());
    return -1;
}
