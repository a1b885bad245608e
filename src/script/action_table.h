#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The ids a scripted object's action step knows, each with the object it acts on and the shape
// of its results. The dispatch answers -2 for every id that is not here; the behaviours take
// their target and their missing-target result from their entry.
enum class EActionTarget : uint8_t {
    kNone,              // no object is resolved
    kAny,               // any scripted object
    kCreature,
    kDoor,
    kContainer,
    kRegion,            // a trigger region
    kSpawnPoint,
    kStaticAnimation,
    kAmbientSound,
    kTiledObject,
    kFirst,             // the nearest match itself: no type filter, no sight limit
    kFirstInModeThree,  // kFirst in engine mode 3, else kCreature
};

namespace ActionShape {
// Without its target (or with one it does not serve) the action ends with -1 and does nothing;
// every other targeted action ends with -2 then.
inline constexpr uint16_t kQuietWithoutTarget = 0x01;
// Answers -2 although it did its work.
inline constexpr uint16_t kFailsWhenDone = 0x02;
// Runs over several calls and answers 1 while it runs: a pending interrupt may cut it off.
inline constexpr uint16_t kLasting = 0x04;
// Answers 0 over the calls in which it must not be cut off.
inline constexpr uint16_t kLocked = 0x08;
// Acts on the third object as well.
inline constexpr uint16_t kUsesThird = 0x10;
// Searches its target without range limit when int3 is set.
inline constexpr uint16_t kUnlimitedWithInt3 = 0x20;
// Behaves differently in engine mode 3.
inline constexpr uint16_t kModeThreeVariant = 0x40;
// Behaves differently in a multiplayer session (host, client or alone).
inline constexpr uint16_t kSessionVariant = 0x80;
}  // namespace ActionShape

struct SActionEntry {
    int16_t m_id;
    // The lowest id of the family the action belongs to (ids that share one behaviour with small
    // differences, such as the four simulated clicks on objects).
    int16_t m_family;
    EActionTarget m_target;
    uint16_t m_shape;
    // The name the identifier list "ACTION" gives it.
    std::string_view m_name;
};

// The entry of an id, null for an id no action has (negative, above 469, or a gap such as 2).
const SActionEntry* FindActionEntry(int16_t id);
// Every entry in order of id.
std::span<const SActionEntry> GetActionTable();
// The type filter of a target kind for the target searches (1 any scripted object, else the
// exact type byte); 0 for the kinds without a filter.
uint8_t ActionTargetType(EActionTarget target);
// Whether the action's behaviour always ends within the call that starts it: what the rules'
// "Instant" list holds. Not the empty action, not the lasting and locked ones, not 178 (its
// replacement decides) and not 8 (it answers with the start of a dialogue).
bool EndsInItsFirstCall(const SActionEntry& entry);
