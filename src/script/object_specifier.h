#pragma once

#include <cstdint>

#include "core/types/text_string.h"

// A script's description of an object: a name, the type values (EA, General, Race, Class, Specific,
// Gender, Alignment), an instance id and up to five nested object functions. As a pattern, a type
// value of 0 and an instance id of -1 mean "any".
//
// So far what the statistic block's lists and the rules need: the fields, copying, matching an
// object against a pattern by its type values, sides and the class components of the object that
// the instance id names.
class CObjectSpecifier {
public:
    static constexpr int kFunctionCount = 5;

    uint8_t GetClass() const { return m_nClass; }

    // The classes of the object the instance id names: both the class byte itself unless the
    // creature is dual-classed, when first is the class it now advances in and second the class it
    // had before (from its stored dual-class flags). -1, outputs unchanged, when the id is unset or
    // names no creature.
    int GetClassComponents(int& first, int& second) const;
    // Whether the object counts as that class: a plain compare, for a multi-class by component;
    // with the dual test a dual-classed creature's former class counts only while its new class's
    // level is above it (it may use it again).
    bool HasClass(int wantedClass, bool dualTest) const;
    bool IsDualClassed() const;
    // Allegiance sides: both EA values at most 30 or both at least 200 (same), or one of each.
    bool IsSameSide(const CObjectSpecifier& other) const;
    bool IsOpposingSide(const CObjectSpecifier& other) const;

    // Called on an object's own specifier: true when it fits the pattern. A non-zero General, Race,
    // Specific, Gender or Alignment value of the pattern must equal the object's, a non-zero EA
    // likewise; a non-zero Class must equal the object's or name a group (202-209) or a single
    // class that the object's combined class includes.
    bool MatchesObjectType(const CObjectSpecifier& pattern) const;

    // The seven type values and the instance id are equal.
    bool SameTypeAndInstance(const CObjectSpecifier& other) const;

    CTextString m_name;
    uint8_t m_nEA = 0;
    uint8_t m_nGeneral = 0;
    uint8_t m_nRace = 0;
    uint8_t m_nClass = 0;
    int32_t m_nInstance = -1;
    uint8_t m_nFunctions[kFunctionCount] = {};
    uint8_t m_nSpecific = 0;
    uint8_t m_nGender = 0;
    uint8_t m_nAlignment = 0;
};

// The engine's reference specifier for side tests: the party's side (EA 2, PC).
extern const CObjectSpecifier g_partySpecifier;

// The former class named by a creature's dual-class flags (fighter 0x8, mage 0x10, cleric 0x20,
// thief 0x40, druid 0x80, ranger 0x100); 0 when none is set.
int DualClassFormerClass(uint32_t creatureFlags);

// True when an object of class objectClass counts for the class value of a pattern (a non-zero
// pattern value that is not equal to it).
bool ClassFitsPattern(uint8_t objectClass, uint8_t patternClass);
