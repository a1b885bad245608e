#include "writers/sample_battle.h"

#include <algorithm>

#include "writers/sample_creature_look.h"

namespace SampleBattle {

namespace {

// Names and the colour rows of the creature look (weapon, sash, gem), per side and role.
constexpr uint32_t kReedguardNames[3] = {4600, 4601, 4602};
constexpr uint32_t kRaiderNames[3] = {4603, 4604, 4605};
constexpr uint8_t kReedguardColors[7] = {12, 20, 24, 0, 0, 0, 0};
constexpr uint8_t kRaiderColors[7] = {56, 84, 88, 0, 0, 0, 0};

struct SRoleValues {
    int16_t hitPoints;
    uint8_t level;
    uint8_t classId;
    uint8_t thac0;
    uint8_t armourClass;
    const char* script;
};
constexpr SRoleValues kRoles[3] = {
    {20, 3, 2, 16, 5, kBladeScript},   // a fighter
    {14, 3, 2, 17, 7, kBowmanScript},  // a fighter with the bow
    {10, 3, 1, 19, 8, kCasterScript},  // a mage
};

}  // namespace

SSpellFile MireSpell() {
    SSpellFile mire;
    mire.m_header.m_nName = 4606;
    mire.m_header.m_nDescription = 4607;
    mire.m_header.m_nSpellType = 1;
    mire.m_header.m_nLevel = 1;
    mire.m_header.m_nCastingGraphics = 11;
    CSpellAbility hex;
    hex.m_nType = 2;
    hex.m_nTargetType = 1;
    hex.m_nRange = 30;
    hex.m_nMinLevel = 1;
    hex.m_nCastingTime = 2;
    hex.m_nProjectile = 1;  // flies as the bolt does
    const auto onTarget = [](uint16_t opcode, int32_t param1, int32_t param2) {
        CEffectBlock e;
        e.m_nOpcode = opcode;
        e.m_nTargetType = 2;
        e.m_nTiming = 0;
        e.m_nDuration = kMireSeconds;
        e.m_nParam1 = param1;
        e.m_nParam2 = param2;
        e.m_nPower = 1;
        return e;
    };
    // Half the attacks (the percentage form), a worse armour class, and the tint that shows it.
    mire.m_abilities = {hex};
    mire.m_abilityEffects = {{onTarget(1, 50, 2), onTarget(0, -kMireArmourPenalty, 0),
                              onTarget(8, int32_t(kMireBrown << 8), 255)}};
    return mire;
}

const char* FileOf(ESide side, ERole role) {
    return (side == ESide::kReedguard ? kReedguardFiles : kRaiderFiles)[int(role)];
}

SCreatureFile Creature(ESide side, ERole role) {
    const bool reedguard = side == ESide::kReedguard;
    const SRoleValues& v = kRoles[int(role)];
    SCreatureFile c;
    c.Name((reedguard ? kReedguardNames : kRaiderNames)[int(role)])
        .HitPoints(v.hitPoints, v.hitPoints)
        .Animation(SampleCreatureLook::kAnimationId)
        .Level(v.level, 12)
        .Identity(reedguard ? kReedguardAllegiance : kRaiderAllegiance, 1, 1, v.classId, 0, 1, reedguard ? 0x22 : 0x33);
    CCreatureBaseStats& stats = c.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nXPValue = 30;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTHAC0 = v.thac0;
    stats.m_nNaturalArmorClass = stats.m_nArmorClass = v.armourClass;
    // Steady: their one flight is their script's.
    stats.m_nMorale = 10;
    stats.m_nMoraleBreak = 0;
    const uint8_t* colors = reedguard ? kReedguardColors : kRaiderColors;
    std::copy(colors, colors + 7, stats.m_colors);
    switch (role) {
    case ERole::kBlade: c.Item(10, "EDGE01", 0, 1).SelectedWeapon(0, 0); break;
    case ERole::kBowman:
        // The bow and two full quivers, the arrows of the quiver's second place readied: a stored
        // selection of its first place reads back as the override weapons'.
        c.Item(10, "BOW01", 0, 1).Item(15, "SHAFT01", 40, 1).Item(16, "SHAFT01", 40, 1).SelectedWeapon(0xFFFE, 0);
        break;
    case ERole::kCaster:
        c.KnownSpell("VMBURST", 0, CCreatureSpellSlots::kWizard)
            .KnownSpell(kMireSpell, 0, CCreatureSpellSlots::kWizard)
            .Memorization(CCreatureSpellSlots::kWizard, 0, 4, {kMireSpell, "VMBURST", kMireSpell, "VMBURST"});
        break;
    }
    c.Scripts(v.script, nullptr, nullptr, nullptr, nullptr);
    return c;
}

}  // namespace SampleBattle
