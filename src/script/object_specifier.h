#pragma once

#include <cstdint>

#include "core/text_string.h"

// A script's description of an object: a name, the type values (EA, General, Race, Class, Specific,
// Gender, Alignment), an instance id and up to five nested object functions. As a pattern, a type
// value of 0 and an instance id of -1 mean "any".
//
// So far only what the statistic block's lists need: the fields, copying, and matching an object
// against a pattern by its type values.
class CObjectSpecifier {
public:
    static constexpr int kFunctionCount = 5;

    uint8_t GetClass() const { return m_nClass; }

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

// True when an object of class objectClass counts for the class value of a pattern (a non-zero
// pattern value that is not equal to it).
bool ClassFitsPattern(uint8_t objectClass, uint8_t patternClass);
