// The actions that change what a creature runs, says and plays: its scripts, its queue, its sound
// set and sequence; those the actor does to itself (familiar, provocation, remembered point); and
// a sound at a point of the view.
#include "core/app/vastel_hollin.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_changes.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_play_creature_sound.h"
#include "media/sound/sound_sample.h"
#include "messages/message_router.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr int16_t kActionAttack = 3;
constexpr int16_t kActionFace = 84;
constexpr int32_t kProvokedEvent = 256;

}  // namespace

// 390: the target's scripts stop here first, then on the other machines.
int16_t CGameScriptedObject::RunDisableTargetScripts() {
    CGameEntity* found = ResolveActionTargetFromList(ObjectKind::kCreature, false);
    if (found == nullptr || !found->IsScripted()) return -2;
    static_cast<CGameScriptedObject*>(found)->m_noScripts2 = m_currentAction.m_parameter1;
    SendActionMessage(new CMessageSetScriptsDisabled(m_currentAction.m_parameter1, m_id, found->m_id));
    return -1;
}

// 413 and 443: the target's queue emptied, then one new action at its front.
int16_t CGameScriptedObject::RunReplaceTargetQueue() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -2;
    CScriptAction next(kActionFace, m_currentAction.m_parameter1);
    if (m_currentAction.m_actionID == kActionInsertActionOnTarget)
        next = CScriptAction(kActionAttack, m_currentAction.m_thirdSpecifier, 0, 0, 0);
    SendActionMessage(new CMessageClearActionQueue(m_id, target->m_id));
    SendActionMessage(new CMessageInsertAction(next, m_id, target->m_id));
    return -1;
}

// 320: one entry of the sound set; the action reports -2 either way.
int16_t CGameScriptedObject::RunSetSoundSetEntry() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target != nullptr)
        SendActionMessage(new CMessageSetSoundSetEntry(uint8_t(m_currentAction.m_parameter2),
                                                       m_currentAction.m_parameter1, m_id, target->m_id));
    return -2;
}

// 132 and 271: a line of the target's sound set; 132 shows its text only in a cut-scene.
int16_t CGameScriptedObject::RunPlayTargetSoundSetEntry() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    auto* message = new CMessagePlayCreatureSound(m_currentAction.m_parameter1, m_id, target->m_id);
    const CVelGame* game = Game();
    message->m_bFlag = m_currentAction.m_actionID == kActionPlayTargetSoundSetEntryAlways ||
                               (game != nullptr && game->m_nInterfaceState == kInterfaceCutscene)
                           ? 1
                           : 0;
    SendActionMessage(message);
    return -1;
}

// 453: the target's animation sequence.
int16_t CGameScriptedObject::RunPlayTargetSequence() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    SendActionMessage(new CMessageSetSequence(uint8_t(m_currentAction.m_parameter1), m_id, target->m_id));
    return -1;
}

// 216 and 217: the actor becomes the party's familiar or is released, on every machine.
int16_t CGameScriptedObject::RunActorFamiliar() {
    SendActionMessage(new CMessageSetFamiliar(m_currentAction.m_actionID == kActionMakeActorFamiliar ? 1 : 0, m_id, m_id));
    return -1;
}

// 218: a creature actor provokes itself.
int16_t CGameScriptedObject::RunProvokeActor() {
    if (AsCreature(this) == nullptr) return -2;
    OnHostileEvent(kProvokedEvent);
    return -1;
}

// 261: a creature actor remembers the action's point.
int16_t CGameScriptedObject::RunStoreActorPoint() {
    CGameSprite* creature = AsCreature(this);
    if (creature == nullptr) return -1;
    creature->SetRememberedPoint(m_currentAction.m_point);
    return -1;
}

// 417: the first party member's animation values, its weapon equipped again for most.
int16_t CGameScriptedObject::RunSetLeaderAnimationValue() {
    if (CVelGame* game = Game())
        game->ResetLeaderAnimation(m_currentAction.m_parameter1, m_currentAction.m_parameter2 == 0 ? 1 : 0);
    return -1;
}

int16_t CGameScriptedObject::RunPlaySoundAtPoint() {
    constexpr int kSoundChannel = 3;
    CVelGame* game = Game();
    CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (visible == nullptr) return -1;
    CSoundSample sound;
    sound.SetResource(CResourceName(m_currentAction.m_text1));
    if (sound.IsLooping()) return -2;
    CPosition at = m_pos;
    if (m_currentAction.m_actionID == kActionPlaySoundAtViewCentre || g_nEngineMode != 3) {
        const CVelmora& view = visible->m_cViewport;
        at = CPosition{view.GetViewPosition().x + view.GetViewWidth() / 2,
                       view.GetViewPosition().y + view.GetViewHeight() / 2};
    }
    if (!sound.SetChannel(kSoundChannel, visible) || !sound.SetFireAndForget(true)) return -1;
    sound.PlayAt(at.x, at.y, 0, true);
    return -1;
}
