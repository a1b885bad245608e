#pragma once

#include <cstdint>

#include "writers/creature_writer.h"
#include "writers/item_writer.h"

// Two bands that meet on open ground: the Reedguard (allies of the party) and the Mire Raiders
// (its enemies), each of blades with swords, bowmen whose arrows fly, and casters who throw the
// wizard's burst and the mire's grip. All of them fight by the scripts of their kind: the nearest
// enemy they see is attacked, and badly hurt they run from it once.
namespace SampleBattle {

enum class ESide { kReedguard, kMireRaiders };
enum class ERole { kBlade, kBowman, kCaster };

inline constexpr uint8_t kReedguardAllegiance = 4;   // an ally
inline constexpr uint8_t kRaiderAllegiance = 255;    // an enemy

// The creature files of each side, blade, bowman and caster in that order.
inline constexpr const char* kReedguardFiles[3] = {"SMBRBLAD", "SMBRBOW", "SMBRCAST"};
inline constexpr const char* kRaiderFiles[3] = {"SMBMBLAD", "SMBMBOW", "SMBMCAST"};
// Their scripts (sample/ai), shared by both sides.
inline constexpr const char* kBladeScript = "VMBBLADE";
inline constexpr const char* kBowmanScript = "VMBBOW";
inline constexpr const char* kCasterScript = "VMBCAST";

// The mire's grip, VMMIRE: a wizard's first-level hex that flies as the bolt does and, for
// kMireSeconds, halves its target's attacks, makes its armour class kMireArmourPenalty worse and
// tints it the mire's brown.
inline constexpr const char* kMireSpell = "VMMIRE";
inline constexpr int32_t kMireSeconds = 18;
inline constexpr int32_t kMireArmourPenalty = 2;
inline constexpr uint32_t kMireBrown = 0x204060;
SSpellFile MireSpell();

const char* FileOf(ESide side, ERole role);
SCreatureFile Creature(ESide side, ERole role);

}  // namespace SampleBattle
