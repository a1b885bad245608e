/*
 * Carries out messages that change the script state of an object in the world. Each Run looks its
 * target up by id at the moment it executes, and a message whose id finds nothing has no effect.
 * The ones that touch creature fields use the creature lookup, so another kind of object is passed
 * over too. The values are written straight into the target's fields or handed to its methods.
 */
#include "messages/world/message_script_state.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "rules/creature_stats.h"
#include "world/objects/scripted/game_scripted_object.h"

void CMessageQueueResponse::Run() {
    if (CGameScriptedObject* target = FindScriptedObjectById(m_targetId))
        target->QueueResponse(m_response, m_checkRepeat != 0, m_clearFirst != 0);
}

void CMessageForceScriptPass::Run() {
    if (CGameScriptedObject* target = FindScriptedObjectById(m_targetId)) target->m_runScriptsNow2 = m_value;
}

void CMessageSuspendScripts::Run() {
    if (CGameScriptedObject* target = FindScriptedObjectById(m_targetId)) target->m_scriptsSuspended = m_value;
}

void CMessageSetRememberedObject::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_rememberedObjects[0] = m_specifier;
}

// Kinds with no case of their own share slot 7. The highest slot is 12, for kind 75, so both
// arrays that Run writes need at least 13 entries.
int CMessageSetTriggerObject::SlotOfKind(int16_t kind) {
    switch (kind) {
    case 2: return 0;
    case 3: return 6;
    case 6: return 1;
    case 7: return 9;
    case 32: return 5;
    case 47: return 10;
    case 75: return 12;
    case 151: return 11;
    case CGameScriptedObject::kRememberedByStatus: return 8;
    default: return 7;
    }
}

void CMessageSetTriggerObject::Run() {
    CGameScriptedObject* target = FindScriptedObjectById(m_targetId);
    if (target == nullptr) return;
    if (target->GetObjectType() == ObjectKind::kCreature) {
        const auto* creature = static_cast<const CGameSprite*>(target);
        // Either the active or the stored flags suffice to block the change, and then neither
        // array is touched.
        if ((creature->GetActiveStats().m_dwStateFlags & kStateKeepsMemory) != 0 ||
            (creature->GetStoredStateFlags() & kStateKeepsMemory) != 0)
            return;
    }
    const int slot = SlotOfKind(m_kind);
    target->m_rememberedObjects[slot] = m_specifier;
    target->m_sentRememberedObjects[slot] = m_specifier;
}

void CMessageSetReactionBase::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_reactionBase = uint8_t(m_value);
}

void CMessageSetScript::Run() {
    CGameScriptedObject* target = FindScriptedObjectById(m_targetId);
    if (target == nullptr) return;
    // Created only once the target is found; release() below gives up the pointer, so this
    // function does not free the script after SetScript has it.
    auto script = std::make_unique<CCompiledScript>();
    script->m_resourceName = m_name;
    script->Read(m_name, true);
    target->SetScript(m_slot, script.release());
}
