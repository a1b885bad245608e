#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class CGameEntity;
class CGameSprite;

// The rules a creature action's handler belongs to; one topic's handlers are written together.
enum class ESpriteActionTopic : uint8_t {
    kExecutor,  // carried out by the executor's own case
    kMovement,
    kRandomWalk,
    kItems,
    kLocksAndTraps,
    kDialogueAndStores,
    kAnimationAndSound,
    kAllegianceAndModes,
    kLeavingArea,
    kStealth,
    kAttack,
    kGuarding,
    kWeaponSelection,
    kApproach,
    kCasting,
    kItemUse,
    kParty,
    kTravel,
    kWorldMap,
    kTravelRegions,
    kConversation,
    kScriptedObject,  // a handler of the scripted-object base
    kCreatureObject,  // a handler of the creature object itself
};

// One step of a creature action. Actions with a target get the object the executor resolved
// (possibly null); the others get null and read what they need from the current action.
using SpriteActionHandler = int16_t (CGameSprite::*)(CGameEntity* target);

// The type filters of the executor's target resolution.
inline constexpr uint8_t kNoTarget = 0;
inline constexpr uint8_t kCreatureTarget = 0x31;
inline constexpr uint8_t kAnyTarget = 0x01;

namespace SpriteActionFlags {
// The destination marker follows the action and the queue before the handler runs.
inline constexpr uint8_t kMarker = 0x01;
// The run-mode pre-step applies in engine mode 3 only.
inline constexpr uint8_t kRunModeInModeThree = 0x02;
}  // namespace SpriteActionFlags

// One of the ids a creature handles itself, with its executor pre-steps.
struct SSpriteActionEntry {
    int16_t m_id;
    std::string_view m_name;
    uint8_t m_targetFilter;
    // The run mode a creature outside the party takes before the handler; -1: none.
    int8_t m_run;
    int8_t m_runFlag;
    uint8_t m_flags;
    ESpriteActionTopic m_topic;
    // Null until the topic's handlers are written: the id goes to the scripted object's executor.
    SpriteActionHandler m_handler;
};

// The entry of an id, null for the ids a creature hands to the scripted object's executor.
const SSpriteActionEntry* FindSpriteActionEntry(int16_t id);
// Every entry in order of id.
std::span<const SSpriteActionEntry> GetSpriteActionTable();
