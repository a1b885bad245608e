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

// ---- class components and sides ----

#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

namespace {

CObjectSpecifier MakePartySpecifier() {
    CObjectSpecifier s;
    s.m_nEA = 2;
    return s;
}

const CGameSprite* FindCreature(int32_t id) { return FindCreatureById(id); }

bool InClassList(int classId, int wanted) {
    int classes[3];
    const int n = CRuleBook::GetClassList(classId, classes);
    for (int i = 0; i < n; ++i)
        if (classes[i] == wanted) return true;
    return false;
}

// The dual-classed creature's two classes: the former from its flags, the current the other
// component of its two-class id.
bool DualComponents(const CGameSprite& creature, int classId, int& first, int& second) {
    const int former = DualClassFormerClass(creature.GetStoredFlags());
    if (former == 0) return false;
    int classes[3];
    if (CRuleBook::GetClassList(classId, classes) != 2) return false;
    if (classes[0] != former && classes[1] != former) return false;
    first = classes[0] == former ? classes[1] : classes[0];
    second = former;
    return true;
}

}  // namespace

const CObjectSpecifier g_partySpecifier = MakePartySpecifier();

int DualClassFormerClass(uint32_t flags) {
    if (flags & 0x8) return 2;
    if (flags & 0x10) return 1;
    if (flags & 0x20) return 3;
    if (flags & 0x40) return 4;
    if (flags & 0x80) return 11;
    if (flags & 0x100) return 12;
    return 0;
}

int CObjectSpecifier::GetClassComponents(int& first, int& second) const {
    if (m_nInstance == -1) return -1;
    const CGameSprite* creature = FindCreature(m_nInstance);
    if (!creature) return -1;
    if (!DualComponents(*creature, m_nClass, first, second)) first = second = m_nClass;
    return 0;
}

bool CObjectSpecifier::IsDualClassed() const {
    int first = 0, second = 0;
    return GetClassComponents(first, second) == 0 && first != second;
}

bool CObjectSpecifier::HasClass(int wanted, bool dualTest) const {
    int first = 0, second = 0;
    if (GetClassComponents(first, second) != 0 || first == second)
        return m_nClass == wanted || (m_nClass >= 1 && m_nClass <= 21 && InClassList(m_nClass, wanted));
    if (first == wanted) return true;
    if (second != wanted) return false;
    if (!dualTest) return true;
    const CCreatureStats& stats = FindCreature(m_nInstance)->GetActiveStats();
    return stats.GetClassLevel(m_nClass, first) > stats.GetClassLevel(m_nClass, second);
}

bool CObjectSpecifier::IsSameSide(const CObjectSpecifier& other) const {
    return (m_nEA <= 30 && other.m_nEA <= 30) || (m_nEA >= 200 && other.m_nEA >= 200);
}

bool CObjectSpecifier::IsOpposingSide(const CObjectSpecifier& other) const {
    return (m_nEA <= 30 && other.m_nEA >= 200) || (m_nEA >= 200 && other.m_nEA <= 30);
}
