#include "script/object_specifier.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool FieldFits(uint8_t object, uint8_t pattern) { return pattern == 0 || pattern == object; }

bool OneOf(uint8_t value, std::initializer_list<uint8_t> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

bool ClassFitsPattern(uint8_t objectClass, uint8_t patternClass) {
    switch (patternClass) {
    case 202: return OneOf(objectClass, {1, 7, 10, 13, 14, 17, 19});
    case 203: return OneOf(objectClass, {2, 7, 8, 9, 10, 16, 17, 20});
    case 204: return OneOf(objectClass, {3, 8, 14, 15, 17, 18});
    case 205: return OneOf(objectClass, {4, 9, 10, 13, 15});
    case 206: return objectClass == 5;
    case 207: return objectClass == 6;
    case 208: return OneOf(objectClass, {11, 16, 21});
    case 209: return OneOf(objectClass, {12, 18});
    // Single classes that a related class includes: a sorcerer is a mage, a monk a fighter, a
    // shaman a druid.
    case 1: return objectClass == 19;
    case 2: return objectClass == 20;
    case 11: return objectClass == 21;
    default: return false;
    }
}

bool CObjectSpecifier::MatchesObjectType(const CObjectSpecifier& pattern) const {
    if (!FieldFits(m_nEA, pattern.m_nEA) || !FieldFits(m_nGeneral, pattern.m_nGeneral) ||
        !FieldFits(m_nRace, pattern.m_nRace) || !FieldFits(m_nSpecific, pattern.m_nSpecific) ||
        !FieldFits(m_nGender, pattern.m_nGender) || !FieldFits(m_nAlignment, pattern.m_nAlignment))
        return false;
    return FieldFits(m_nClass, pattern.m_nClass) || ClassFitsPattern(m_nClass, pattern.m_nClass);
}

bool CObjectSpecifier::SameTypeAndInstance(const CObjectSpecifier& other) const {
    return m_nEA == other.m_nEA && m_nGeneral == other.m_nGeneral && m_nRace == other.m_nRace &&
           m_nClass == other.m_nClass && m_nSpecific == other.m_nSpecific &&
           m_nGender == other.m_nGender && m_nAlignment == other.m_nAlignment &&
           m_nInstance == other.m_nInstance;
}
