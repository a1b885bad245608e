// The actions on the non-creature objects of an area and on the area itself: scripts handed to
// objects, queues stopped, doors, containers and regions opened, locked, untrapped and switched,
// spawn points, static animations and ambient sounds, the area's flag words and visibility.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "messages/world/message_area_objects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/scenery/game_tiled_object.h"
#include "world/objects/game_trigger.h"

namespace worldactions {

// Trigger numbers that the actions below pass to SendTriggerToObject.
constexpr int16_t kTriggerSignalled = 6;
constexpr int16_t kTriggerCalled = 36;
constexpr int16_t kTriggerShout = 47;
constexpr int16_t kTriggerOpened = 82;
constexpr int16_t kTriggerClosed = 83;
constexpr int16_t kTriggerTrapRemoved = 86;
constexpr int16_t kTriggerLockChanged = 87;
constexpr int16_t kTriggerRegionUsed = 214;
// The action a creature is handed by 438: its own conversation resource becomes the text.
constexpr int16_t kActionSetOwnDialog = 138;
// Two bits, 0x800 and 0x100. A region with either of them set keeps its trap when the remove-trap
// action runs on it.
constexpr uint32_t kRegionTrapFixed = 0x900;
constexpr int kTravelSoundChannel = 3;
constexpr const char* kDefaultTravelSound = "AM_VORTX";
// Counted in cells of 16 by 12 points, along the longer of the two axes.
constexpr int32_t kUseReachCells = 2;
constexpr size_t kLinkedRegionLength = 32;

// The view points into the text's own buffer, so it must not outlive the text or be kept across a
// change to it.
std::string_view View(const CTextString& text) { return std::string_view(text.c_str(), size_t(text.GetLength())); }

// Names of objects and resources are compared without regard to letter case.
bool EqualNoCase(std::string_view a, std::string_view b) {
    // Sizes are compared first, which keeps std::equal from reading past the end of b. The casts
    // matter for characters above 127: a negative char passed to toupper is undefined behaviour.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// A name from a script that must fit a resource name; longer ones are refused, not cut.
bool FitsResourceName(const CTextString& text) { return size_t(text.GetLength()) <= CResourceName::kLength; }

// A portrait slot of -1 means the object is not in the party; without a game nobody is.
bool IsPartyMember(const CGameEntity& object) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->GetPortraitSlotOfId(object.m_id) != -1;
}

// The creature at index 0 of the game's character list. It can be null, so callers test it before
// starting a conversation.
CGameSprite* FirstCharacter() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? FindCreatureById(game->GetCharacterListId(0)) : nullptr;
}

// The object as the kind, or null.
template <typename T>
T* As(CGameEntity* object, uint8_t kind) {
    // The kind test is what makes the static_cast valid, so the kind passed must belong to T. A
    // null object gives null, which lets callers hand over an unresolved target directly.
    return object != nullptr && object->GetObjectType() == kind ? static_cast<T*>(object) : nullptr;
}

}  // namespace worldactions

using namespace worldactions;

// Walks layer 0 of the area from its tail and stops the scripted objects, creatures and script
// runners found there, leaving out the object that runs the action.
void CGameScriptedObject::StopEveryoneInArea() {
    if (m_pArea == nullptr) return;
    CPointerList& list = m_pArea->m_lLayer[0];
    for (CPointerList::Position p = list.GetTailPosition(); p != nullptr;) {
        // GetPrev moves p on before anything else happens, so each continue below still advances
        // the walk.
        const int32_t id = LayerId(list.GetPrev(p));
        if (id == m_id) continue;
        CGameEntity* object = FindObjectById(id);
        if (object == nullptr) continue;
        const uint8_t type = object->GetObjectType();
        if (type != ObjectKind::kScripted && type != ObjectKind::kCreature && type != ObjectKind::kAreaScriptRunner &&
            type != ObjectKind::kGameScriptRunner)
            continue;
        StopActionsOf(id);
    }
}

// The order of the two messages matters: sent the other way round, the clearing would take the
// freshly inserted empty action away with the rest. The object's kind is not checked here.
void CGameScriptedObject::StopActionsOf(int32_t id) {
    SendActionMessage(new CMessageClearActionQueue(m_id, id));
    SendActionMessage(new CMessageInsertAction(CScriptAction(kActionEmpty, CPosition{-1, -1}, 0, -1), m_id, id));
}

// Loads the script named by the action's text into the holder's slot given by m_parameter1. A name
// too long for a resource gives -2 and leaves the holder's script as it was.
int16_t CGameScriptedObject::ReplaceScript(CGameScriptedObject& holder) {
    if (!FitsResourceName(m_currentAction.m_text1)) return -2;
    std::unique_ptr<CCompiledScript> script =
        CCompiledScript::CCompiledScriptFromResource(CResourceName(View(m_currentAction.m_text1)));
    // release gives up the pointer, so from here the holder has charge of the script and nothing
    // in this method frees it.
    holder.SetScript(int16_t(m_currentAction.m_parameter1), script.release());
    return -1;
}

// Shared by the close action and by locking in engine mode 3. A door that is already closed counts
// as done.
int16_t CGameScriptedObject::CloseDoorFor(CGameDoor& door) {
    if (!door.IsOpen()) return -1;
    // A door owned by another machine is not touched here: the message asks for it to be closed
    // (0), and neither the trigger nor SetOpen is run on this side.
    if (!door.IsOwnedLocally()) {
        SendActionMessage(new CMessageOpenDoor(0, m_id, door.m_id));
        return -1;
    }
    if (FindObjectById(door.m_id) == nullptr) return -2;
    SendTriggerToObject(kTriggerClosed, 0, door.m_id);
    // SetOpen is called with the same arguments when a door is opened, so it is told no wanted
    // state. The IsOpen test at the top decides the direction; without it a closed door would be
    // handed to the same call.
    door.SetOpen(GetObjectSpecifier(), GetObjectType() != ObjectKind::kCreature);
    return -1;
}

// The state is toggled when IsSecondState equals "m_parameter1 is not 0", so a nonzero parameter
// asks for the first state and 0 for the second. With 1, an object in its second state is toggled
// and one in its first is left.
int16_t CGameScriptedObject::RunSetTiledObjectState() {
    auto* tiled = As<CGameTiledObject>(ResolveCurrentActionTarget(), ObjectKind::kTiledObject);
    if (tiled == nullptr) return -2;
    // An object already in the wanted state is left alone.
    if (tiled->IsSecondState() == (m_currentAction.m_parameter1 != 0)) tiled->ToggleState();
    return -1;
}

// Returns -2 for an action it does not handle and for a missing target, -1 once the work is done
// or when there is no area or game to work on.
int16_t CGameScriptedObject::RunScriptAndQueueAction() {
    const CScriptAction& action = m_currentAction;
    switch (action.m_actionID) {
    case kActionReplaceOwnScript: return ReplaceScript(*this);
    case kActionReplaceTargetScript: {
        CGameEntity* target = FindCurrentActionTarget(false);
        if (target == this) return ReplaceScript(*this);
        // The id must lead back to this very object, and IsScripted must hold before the cast to
        // CGameScriptedObject below.
        if (target == nullptr || FindObjectById(target->m_id) != target || !target->IsScripted()) return -2;
        return ReplaceScript(*static_cast<CGameScriptedObject*>(target));
    }
    case kActionStopEveryoneInArea: StopEveryoneInArea(); return -1;
    case kActionStopTargetActions: {
        CGameEntity* target = FindCurrentActionTarget(false);
        if (target == nullptr) return -2;
        StopActionsOf(target->m_id);
        return -1;
    }
    // Finds its object by name instead of by target. Layers 0 and 1 are searched in that order and
    // the first static animation or container with the name ends the search, so a later one of the
    // same name is not changed. No match still returns -1.
    case kActionSetNamedObjectActive: {
        if (m_pArea == nullptr) return -1;
        const std::string_view name = View(action.m_text1);
        const bool on = action.m_parameter1 != 0;
        for (int layer = 0; layer < 2; ++layer) {
            CPointerList& list = m_pArea->m_lLayer[layer];
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
                CGameEntity* object = FindObjectById(LayerId(list.GetNext(p)));
                if (auto* animation = As<CGameStaticAnimation>(object, ObjectKind::kStaticAnimation)) {
                    if (!EqualNoCase(animation->m_record.GetText(CStaticAnimationRecord::kNameOffset,
                                                                 CStaticAnimationRecord::kNameSize),
                                     name))
                        continue;
                    // The switch goes in as it is, as in RunActivationAction, whereas for a
                    // container "on" clears the disabled bit.
                    animation->SetHiddenFlag(on);
                    return -1;
                }
                if (auto* container = As<CGameContainer>(object, ObjectKind::kContainer)) {
                    // Just the first 32 characters of the container's name take part, so a longer
                    // name in the script matches no container.
                    if (!EqualNoCase(std::string_view(container->m_sName).substr(0, 32), name)) continue;
                    container->m_dwFlags = on ? container->m_dwFlags & ~CGameContainer::kFlagDisabled
                                              : container->m_dwFlags | CGameContainer::kFlagDisabled;
                    return -1;
                }
            }
        }
        return -1;
    }
    case kActionBuildMazeLayout: {
        CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
        if (game == nullptr) return -1;
        // The difficulty is read from a game variable at the moment of building, so a script must
        // set it beforehand; without a variable table it is 0.
        const int32_t difficulty =
            game->m_globalVariables != nullptr ? game->m_globalVariables->GetInt("MazeDifficulty", 0) : 0;
        game->m_maze.Generate(difficulty);
        return -1;
    }
    default: return -2;
    }
}

// The two targeted actions send their trigger to one object; any other id that arrives here is
// treated as a shout to the objects around this one. m_parameter1 travels with the trigger in each
// case.
int16_t CGameScriptedObject::RunTriggerToObjects() {
    const CScriptAction& action = m_currentAction;
    switch (action.m_actionID) {
    case kActionSendTriggerSix:
    case kActionSendTriggerThirtySix: {
        CGameEntity* target = ResolveCurrentActionTarget();
        if (target == nullptr) return -2;
        SendTriggerToObject(action.m_actionID == kActionSendTriggerSix ? kTriggerSignalled : kTriggerCalled,
                            action.m_parameter1, target->m_id);
        return -1;
    }
    default: {
        if (m_pArea == nullptr) return -1;
        // The area-wide shout uses 0x7FFF, or 32767, as its radius; the ordinary one reaches as
        // far as the object's audible range.
        const int32_t radius = action.m_actionID == kActionShoutTriggerToArea ? 0x7FFF : GetAudibleRange();
        // The ids are gathered first and the triggers sent afterwards, so sending does not happen
        // in the middle of the search.
        std::vector<int32_t> heard;
        m_pArea->GetObjectsInRange(m_pos, CObjectSpecifier(), radius, GetTerrainTable(), heard, false, true);
        for (int32_t id : heard) SendTriggerToObject(kTriggerShout, action.m_parameter1, id);
        return -1;
    }
    }
}

// The target is resolved once for all the branches. A null target makes every As call null, so
// each branch answers -2 for it just as for an object of the wrong kind.
int16_t CGameScriptedObject::RunDoorAndContainerAction() {
    const CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    CGameEntity* target = ResolveCurrentActionTarget();
    if (id == kActionOpenTargetDoor) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        if (door == nullptr) return -2;
        if (door->IsOpen()) return -1;
        // As in CloseDoorFor, a door owned elsewhere gets a message alone, with 1 for open, and no
        // trigger is sent from here.
        if (!door->IsOwnedLocally()) {
            SendActionMessage(new CMessageOpenDoor(1, m_id, door->m_id));
            return -1;
        }
        SendTriggerToObject(kTriggerOpened, 0, door->m_id);
        door->SetOpen(GetObjectSpecifier(), GetObjectType() != ObjectKind::kCreature);
        return -1;
    }
    if (id == kActionCloseTargetDoor) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        return door != nullptr ? CloseDoorFor(*door) : int16_t(-2);
    }
    if (id == kActionLockTarget || id == kActionUnlockTarget) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        auto* container = As<CGameContainer>(target, ObjectKind::kContainer);
        // An object has one kind, so at most one of the two pointers is set from here on; past the
        // door branch the container is known to be there.
        if (door == nullptr && container == nullptr) return -2;
        // Sent before the lock is looked at, so the target gets it even when its lock already
        // stands as wanted.
        SendActionMessage(new CMessageForceScriptPass(1, m_id, target->m_id));
        const bool lock = id == kActionLockTarget;
        if (door != nullptr) {
            // True when the locked bit already matches the request: locking a locked door or
            // unlocking an unlocked one ends here, without a trigger.
            if (((door->m_dwFlags & CGameDoor::kFlagLocked) != 0) == lock) return -1;
            // Engine mode 3 shuts an open door before locking it.
            if (lock && g_nEngineMode == 3 && door->IsOpen()) CloseDoorFor(*door);
            SendTriggerToObject(kTriggerLockChanged, 0, door->m_id);
            // The owner stores the word and announces the door's state to every machine.
            const uint32_t flags = lock ? door->m_dwFlags | CGameDoor::kFlagLocked : door->m_dwFlags & ~CGameDoor::kFlagLocked;
            // The word is worked out after the possible closing above, so it takes in any change
            // that closing made to the flags. The door's own flags are not written here.
            SendActionMessage(new CMessageSetLockFlags(flags, m_id, door->m_id));
            return -1;
        }
        if (((container->m_dwFlags & CGameContainer::kFlagLocked) != 0) == lock) return -1;
        SendTriggerToObject(kTriggerLockChanged, 0, container->m_id);
        const uint32_t flags = lock ? container->m_dwFlags | CGameContainer::kFlagLocked
                                    : container->m_dwFlags & ~CGameContainer::kFlagLocked;
        // The container takes the same path as the door: its new word is sent, not stored here.
        SendActionMessage(new CMessageSetLockFlags(flags, m_id, container->m_id));
        return -1;
    }
    if (id == kActionRemoveTrap) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        auto* container = As<CGameContainer>(target, ObjectKind::kContainer);
        auto* region = As<CGameTrigger>(target, ObjectKind::kTrigger);
        // Doors, containers and regions can carry a trap. One without a trap still gets the script
        // pass message and returns -1.
        if (door == nullptr && container == nullptr && region == nullptr) return -2;
        SendActionMessage(new CMessageForceScriptPass(1, m_id, target->m_id));
        if (door != nullptr && door->m_nTrapped != 0) {
            SendTriggerToObject(kTriggerTrapRemoved, 0, door->m_id);
            // The trap is cleared before the message below is built from the door, so that the
            // message is made from the untrapped state.
            door->m_nTrapped = 0;
            door->SetFlashTimer(0);
            SendActionMessage(new CMessageDoorState(door, m_id, door->m_id));
        } else if (region != nullptr && region->m_nTrapped != 0 && (region->m_dwFlags & kRegionTrapFixed) == 0) {
            // Reached just when neither bit of kRegionTrapFixed is set; otherwise the region stays
            // trapped and the action still reports done.
            SendTriggerToObject(kTriggerTrapRemoved, 0, region->m_id);
            region->m_nTrapped = 0;
            region->SetFlashTimer(0);
            SendActionMessage(new CMessageRegionState(region->m_dwFlags, region->m_nTrapped, region->m_nTrapDetected,
                                                      m_id, region->m_id));
        } else if (container != nullptr && container->m_nTrapped != 0) {
            SendTriggerToObject(kTriggerTrapRemoved, 0, container->m_id);
            container->SetFlashTimer(0);
            // For a container the detected mark is cleared along with the trap, while a door and a
            // region keep theirs. The message repeats both as 0.
            container->m_nTrapped = container->m_nTrapDetected = 0;
            SendActionMessage(new CMessageContainerTrapState(container->m_dwFlags, 0, 0, m_id, container->m_id));
        }
        return -1;
    }
    if (id == kActionRevealHiddenDoor) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        if (door == nullptr || FindObjectById(door->m_id) != door) return -2;
        if ((door->m_dwFlags & CGameDoor::kFlagSecret) == 0) return -1;
        // The flash is started again on every call, for four rounds, even when the door was found
        // before; the bit and the message below are for the first finding alone.
        door->SetFlashTimer(int16_t(4 * GetRoundLength()));
        if ((door->m_dwFlags & CGameDoor::kFlagSecretDetected) == 0) {
            door->m_dwFlags |= CGameDoor::kFlagSecretDetected;
            SendActionMessage(new CMessageDoorState(door, m_id, door->m_id));
        }
        return -1;
    }
    if (id == kActionSetContainerEnabled) {
        auto* container = As<CGameContainer>(target, ObjectKind::kContainer);
        if (container == nullptr) return -2;
        // A message goes out only on a change: a nonzero parameter with the bit set sends the word
        // without it, and 0 with the bit clear sends the word with it. The other two cases do
        // nothing.
        const bool disabled = (container->m_dwFlags & CGameContainer::kFlagDisabled) != 0;
        if (action.m_parameter1 != 0 && disabled)
            SendActionMessage(
                new CMessageSetLockFlags(container->m_dwFlags & ~CGameContainer::kFlagDisabled, m_id, container->m_id));
        else if (action.m_parameter1 == 0 && !disabled)
            SendActionMessage(
                new CMessageSetLockFlags(container->m_dwFlags | CGameContainer::kFlagDisabled, m_id, container->m_id));
        return -1;
    }
    if (id == kActionSetDoorLinkedRegion) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        if (door == nullptr) return -2;
        door->m_sLinkedRegion = std::string(View(action.m_text1).substr(0, kLinkedRegionLength));
        // The linked region is the opposite of the door: active while the door is closed, inactive
        // while it is open.
        door->SetLinkedRegionActive(!door->IsOpen());
        return -1;
    }
    if (id == kActionSetDoorOpenState) {
        auto* door = As<CGameDoor>(target, ObjectKind::kDoor);
        if (door == nullptr) return -2;
        if (action.m_parameter1 != 0)
            door->SetOpenDirect(true);
        else
            door->m_dwFlags &= ~CGameDoor::kFlagLocked;
        return -1;
    }
    if (id == kActionSetObjectDialog) {
        if (target == nullptr) return -2;
        const CResourceName dialog(View(action.m_text1));
        switch (target->GetObjectType()) {
        case ObjectKind::kCreature: {
            // A creature is not changed directly: it is sent an action of its own that carries the
            // name. Doors, containers and regions take the conversation at once.
            CScriptAction own(kActionSetOwnDialog);
            own.m_text1 = action.m_text1;
            SendActionMessage(new CMessageInsertAction(own, m_id, target->m_id));
            return -1;
        }
        case ObjectKind::kDoor: static_cast<CGameDoor*>(target)->SetDialog(dialog); return -1;
        case ObjectKind::kContainer: static_cast<CGameContainer*>(target)->SetDialog(dialog); return -1;
        case ObjectKind::kTrigger: static_cast<CGameTrigger*>(target)->SetDialog(dialog); return -1;
        default: return -2;
        }
    }
    return -2;
}

int16_t CGameScriptedObject::RunRegionAction() {
    const CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    // This action works on the object that runs it, not on a target, so it is handled before the
    // target is resolved.
    if (id == kActionStartObjectDialog) {
        CGameSprite* first = FirstCharacter();
        if (first == nullptr) return -2;
        // A region's conversation reports failure even when it started.
        if (auto* region = As<CGameTrigger>(this, ObjectKind::kTrigger)) {
            region->StartDialog(*first);
            return -2;
        }
        // Unlike a region, a door passes on the result of its own attempt.
        if (auto* door = As<CGameDoor>(this, ObjectKind::kDoor)) return int16_t(door->StartDialog(*first));
        return -2;
    }
    CGameEntity* target = ResolveCurrentActionTarget();
    auto* region = As<CGameTrigger>(target, ObjectKind::kTrigger);
    if (id == kActionResetRegionOccupants) {
        // No target at all is a failure (-2); a target that is not a region has no occupants to
        // reset and counts as done (-1).
        if (target == nullptr) return -2;
        if (region == nullptr) return -1;
        region->ResetOccupants();
        return -1;
    }
    if (id == kActionUseTriggerRegion) {
        if (region == nullptr) return -1;
        // The conversation and the reach test apply to creatures. Another kind of object using the
        // region goes straight to the trigger, whatever its distance.
        if (auto* user = AsCreature(this)) {
            // This comes before the reach test, so the first character starts the region's
            // conversation from any distance.
            if (region->m_dialogue.IsSet() && user == FirstCharacter()) region->StartDialog(*user);
            // Each position is turned into a cell before the two are subtracted. A user at x 100
            // is in cell 6 and a point at x 150 in cell 9, so dx is 3, which is beyond the reach
            // of 2, and no trigger is sent.
            const int32_t dx = std::abs(user->m_pos.x / 16 - region->m_ptActivation.x / 16);
            const int32_t dy = std::abs(user->m_pos.y / 12 - region->m_ptActivation.y / 12);
            if (std::max(dx, dy) > kUseReachCells) return -1;
        }
        SendTriggerToObject(kTriggerRegionUsed, 0, region->m_id);
        return -1;
    }
    if (region == nullptr) return -2;
    if (id == kActionSetRegionActive) {
        if (action.m_parameter1 != 0) {
            region->m_dwFlags &= ~CGameTrigger::kFlagInactive;
        } else {
            region->m_dwFlags |= CGameTrigger::kFlagInactive;
            // A region switched off also stops flashing; switching it on leaves the timer alone.
            region->SetFlashTimer(0);
        }
    } else {  // the travel region's enabled bits
        // For a travel region m_nTrapped serves as a word of bits, not as a trap mark, so other
        // kinds must be kept out of the changes below.
        if (region->m_nKind != CGameTrigger::kKindTravel) return -2;
        if (action.m_parameter2 != 0) {
            // Other bits are kept: 0x4 with parameter 0x2 becomes 0x6, and the removing branch
            // below turns 0x6 back into 0x4.
            region->m_nTrapped = int16_t(region->m_nTrapped | action.m_parameter1);
            // The parameter is tested, not the change, so the sound plays again even when bit 0x2
            // was already on.
            if ((action.m_parameter1 & 0x2) != 0) {
                CSoundSample sound;
                sound.SetResource(region->m_keptName.IsSet() ? region->m_keptName : CResourceName(kDefaultTravelSound));
                sound.SetChannel(kTravelSoundChannel, m_pArea);
                // The sample is local to this block, so a sound that does not loop is marked
                // fire-and-forget before it starts.
                if (!sound.IsLooping()) sound.SetFireAndForget(true);
                sound.PlayAt(region->m_pos.x, region->m_pos.y, 0, false);
            }
        } else {
            region->m_nTrapped = int16_t(region->m_nTrapped & ~action.m_parameter1);
        }
    }
    // Both kinds of change end here. The region has already been changed on this machine, and the
    // message carries its whole resulting state, not the single bits that changed.
    SendActionMessage(
        new CMessageRegionState(region->m_dwFlags, region->m_nTrapped, region->m_nTrapDetected, m_id, region->m_id));
    return -1;
}

int16_t CGameScriptedObject::RunActivationAction() {
    const CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    CGameEntity* target = ResolveCurrentActionTarget();
    if (id == kActionSetStaticAnimationHidden || id == kActionSetAmbientSoundActive) {
        if (target == nullptr) return -1;
        if (auto* animation = As<CGameStaticAnimation>(target, ObjectKind::kStaticAnimation)) {
            // The low 16 bits decide: 0x10000 counts as off here, although the message below
            // carries the full parameter.
            animation->SetHiddenFlag((action.m_parameter1 & 0xFFFF) != 0);
        } else if (auto* ambient = As<CGameAmbientSound>(target, ObjectKind::kAmbientSound)) {
            ambient->SetActive((action.m_parameter1 & 0xFFFF) != 0);
        } else {
            return -1;
        }
        // The object was changed here first and the message follows; for any other kind of target
        // the method has already returned without sending.
        SendActionMessage(new CMessageSetObjectActive(action.m_parameter1, m_id, target->m_id));
        return -1;
    }
    // 125 and 126.
    if (target == nullptr) return -1;
    const bool activate = id == kActionActivateObject;
    if (auto* creature = AsCreature(target)) {
        // A party member cannot be deactivated by this action in any engine mode. Activating one
        // is ignored in mode 3 and goes through to the message in the others.
        if (IsPartyMember(*creature) && (!activate || g_nEngineMode == 3)) return -1;
        SendActionMessage(new CMessageSetObjectActive(activate ? 1 : 0, m_id, creature->m_id));
        return -1;
    }
    // Outside engine mode 3 the action affects creatures alone; other kinds of target return here
    // unchanged.
    if (g_nEngineMode != 3) return -1;
    if (auto* region = As<CGameTrigger>(target, ObjectKind::kTrigger)) {
        // The flag says inactive, so activating clears it and deactivating sets it. This and the
        // two branches below change the object directly and send no message.
        region->m_dwFlags = activate ? region->m_dwFlags & ~CGameTrigger::kFlagInactive
                                     : region->m_dwFlags | CGameTrigger::kFlagInactive;
    } else if (auto* container = As<CGameContainer>(target, ObjectKind::kContainer)) {
        container->SetFlags(activate ? container->m_dwFlags & ~CGameContainer::kFlagDisabled
                                     : container->m_dwFlags | CGameContainer::kFlagDisabled);
    } else if (auto* animation = As<CGameStaticAnimation>(target, ObjectKind::kStaticAnimation)) {
        animation->SetHiddenFlag(activate);
    }
    return -1;
}

// Each branch compares the object's present state with the wanted one where it has one, and sends
// a message for a difference; nothing is written to the object here.
int16_t CGameScriptedObject::RunAreaObjectAction() {
    const CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    CGameEntity* target = ResolveCurrentActionTarget();
    if (id == kActionEnableSpawnPoint || id == kActionDisableSpawnPoint || id == kActionFireSpawnPoint) {
        auto* point = As<CGameSpawnPoint>(target, ObjectKind::kSpawnPoint);
        if (point == nullptr) return -2;
        if (id == kActionFireSpawnPoint) {
            // The position sent is that of the object running the action, not the spawn point's. A
            // disabled point is passed over, and the action still counts as done.
            if (point->IsEnabled()) SendActionMessage(new CMessageSpawnPointSpawn(m_pos.x, m_pos.y, m_id, point->m_id));
        } else if (point->IsEnabled() != (id == kActionEnableSpawnPoint)) {
            SendActionMessage(new CMessageSetSpawnPointEnabled(id == kActionEnableSpawnPoint ? 1 : 0, m_id, point->m_id));
        }
        return -1;
    }
    auto* animation = As<CGameStaticAnimation>(target, ObjectKind::kStaticAnimation);
    if (animation == nullptr) return -2;
    switch (id) {
    case kActionPlayStaticAnimation:
    case kActionStopStaticAnimation: {
        // The record holds a frozen bit, so playing means that the bit is clear. Playing an
        // animation that already plays sends nothing.
        const bool playing = (animation->GetFlags() & CGameStaticAnimation::kFlagFrozen) == 0;
        const bool play = id == kActionPlayStaticAnimation;
        if (playing != play) SendActionMessage(new CMessageSetStaticAnimationPlaying(play ? 1 : 0, m_id, animation->m_id));
        return -1;
    }
    case kActionSetStaticAnimationSequence: {
        // The sequence is a 16-bit field, so the parameter is cut to that width before the
        // comparison: 65537 is taken as 1.
        const auto sequence = uint16_t(action.m_parameter1);
        if (animation->m_record.GetField(CGameStaticAnimation::kSequenceOffset, 2) != sequence)
            SendActionMessage(new CMessageSetStaticAnimationSequence(sequence, m_id, animation->m_id));
        return -1;
    }
    default: {  // the palette
        // Tested before the name is made, so a palette name that is too long gives -2 and leaves
        // the animation's palette alone.
        if (!FitsResourceName(action.m_text1)) return -2;
        const CResourceName palette(View(action.m_text1));
        // The comparison ignores letter case, so a name that differs from the current palette in
        // case alone sends no message.
        if (!EqualNoCase(animation->m_record.GetText(CGameStaticAnimation::kPaletteOffset, 8), palette.View()))
            SendActionMessage(new CMessageSetStaticAnimationPalette(palette, m_id, animation->m_id));
        return -1;
    }
    }
}

int16_t CGameScriptedObject::RunActorAreaAction() {
    const CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    CGameArea* area = m_pArea;
    // Handled ahead of the common area test because it answers differently: no area, or a sight
    // map without cells, is -2 here, while the other actions return -1 without an area.
    if (id == kActionSetVisibilityCircle) {
        if (area == nullptr || area->m_cSightMap.GetCellCount() == 0) return -2;
        // The centre is the action's point, not the position of the object that runs it.
        area->m_cSightMap.ExploreCircle(action.m_point.x, action.m_point.y, action.m_parameter2, action.m_parameter3 != 0);
        return -1;
    }
    if (area == nullptr) return -1;
    // m_wFlags has 16 bits, so its two actions use the low half of the parameter; the state bits
    // further down use all 32.
    const auto low = uint16_t(action.m_parameter1);
    switch (id) {
    case kActionSetAreaFlag80:
        if (g_nEngineMode == 3) return -1;
        area->SetFlag80(action.m_parameter1);
        return -1;
    // Adds bits and keeps the rest: 0x5 with 0x2 gives 0x7, and clearing 0x1 from that gives 0x6.
    // Both actions change the word on this machine and send no message.
    case kActionSetAreaFlagBits: area->m_wFlags = uint16_t(area->m_wFlags | low); return -1;
    case kActionClearAreaFlagBits: area->m_wFlags = uint16_t(area->m_wFlags & ~low); return -1;
    case kActionSetAreaStateBits:
    case kActionClearAreaStateBits: {
        const bool set = id == kActionSetAreaStateBits;
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        // The host tells the others directly; each machine then changes its own word.
        if (network != nullptr && network->IsSessionActive() && network->IsHost() && g_pVastelHollin != nullptr)
            g_pVastelHollin->GetMessageRouter().SendToPeers(
                new CMessageSetAreaFlags(uint32_t(action.m_parameter1), set ? 1 : 0, m_id, m_id), false, true);
        // Runs whether or not a message went out, so a game without a session and a machine that
        // is not the host still change their own word.
        area->m_nAreaFlags = set ? area->m_nAreaFlags | uint32_t(action.m_parameter1)
                                 : area->m_nAreaFlags & ~uint32_t(action.m_parameter1);
        return -1;
    }
    case kActionFlagGroundPiles: area->FlagGroundPiles(); return -1;
    case kActionHideAreaVisibility: area->m_cSightMap.ForgetExplored(); return -1;
    default: return -2;
    }
}
