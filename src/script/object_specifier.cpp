/*
 * Decides whether an object's specifier fits a script pattern, and which classes and allegiance
 * side an object counts for. MatchesObjectType settles the nothing and default entity specifiers
 * first, then passes allegiance, plain fields, class, alignment and name through the helpers, and
 * the first that fails ends the match. Class questions about a live creature go another way:
 * GetClassComponents finds the creature by instance id and reads its dual-class flags, and
 * HasClass builds on the pair it returns. The shared constants are compared by value, so changing
 * their type values changes what matches.
 */
#include "script/object_specifier.h"

#include <algorithm>
#include <initializer_list>

#include "creature/game_sprite.h"
#include "rules/creature_stats.h"

namespace {

// The wildcard works one way: a 0 in the pattern accepts any object, but an object's own 0 fits
// only a pattern of 0.
bool FieldFits(uint8_t object, uint8_t pattern) { return pattern == 0 || pattern == object; }

bool OneOf(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

bool EAFits(uint8_t object, uint8_t pattern, bool ea253) {
    using S = CObjectSpecifier;
    // For an object of 253 this list is the whole answer and the range tests below are not
    // reached. It lets 253 fit 2, 30 and 199, which it would otherwise fail, since 253 <= 30 and
    // 253 <= 199 are both false.
    if (ea253 && object == S::kEAOutsider)
        return OneOf(pattern, {0, S::kEAOutsider, S::kEAAnything, 2, S::kEAGoodCutoff, S::kEAEvilCutoff, S::kEANotGood,
                               S::kEANotEvil});
    if (pattern == 0 || pattern == object || pattern == S::kEAAnything) return true;
    // These pattern values stand for ranges with both cut-offs included: 30 fits pattern 30 but
    // not 31, and 200 fits pattern 200 but not 199. Pattern 198 leaves out exactly 31 to 199.
    switch (pattern) {
    case S::kEAGoodCutoff: return object <= S::kEAGoodCutoff;
    case S::kEAEvilCutoff: return object >= S::kEAEvilCutoff;
    case S::kEANotGood: return object >= S::kEANotGood;
    case S::kEANotEvil: return object <= S::kEANotEvil;
    case S::kEAGoodOrEvil: return object < S::kEANotGood || object > S::kEANotEvil;
    default: return false;
    }
}

// The two axes are separate: 1-3 name the low nibble, 0x10-0x30 the high one.
bool AlignmentFits(uint8_t object, uint8_t pattern) {
    // A pattern naming both axes fits only by equality, while a single axis ignores the other
    // nibble: object 0x21 fits 1, 0x20 and 0x21, but not 0x11.
    if (pattern == 0 || pattern == object) return true;
    if (pattern >= 1 && pattern <= 3) return (object & 0x0F) == pattern;
    if (pattern == 0x10 || pattern == 0x20 || pattern == 0x30) return (object & 0xF0) == pattern;
    return false;
}

// Script names compare without blanks and without regard to letter case.
CTextString NameKey(const CTextString& name) {
    // Works on a copy, so the stored name keeps its spelling: "Sir Bob" and "SIRBOB" both give the
    // key SIRBOB.
    CTextString key = name;
    while (key.FindChar(' ') >= 0) key.Delete(key.FindChar(' '));
    key.MakeUpper();
    return key;
}

// The pair after each bit is what GetClassComponents hands out when that bit is set.
struct SClassSplit {
    uint8_t m_class;
    uint32_t m_firstBit;
    int m_first[2];
    uint32_t m_secondBit;
    int m_second[2];
};

// Per combined class, two dual-class flags in the order they are tested, each naming the earlier
// component: (current, earlier).
constexpr SClassSplit kClassSplits[] = {
    {7, 0x08, {1, 2}, 0x10, {2, 1}},   {8, 0x08, {3, 2}, 0x20, {2, 3}},   {9, 0x08, {4, 2}, 0x40, {2, 4}},
    {13, 0x10, {4, 1}, 0x40, {1, 4}},  {14, 0x20, {1, 3}, 0x10, {3, 1}},  {15, 0x20, {4, 3}, 0x40, {3, 4}},
    {16, 0x08, {11, 2}, 0x80, {2, 11}}, {18, 0x20, {12, 3}, 0x100, {3, 12}},
};

// The classes an object of a class counts as when its history is not known.
bool ClassHolds(int classId, int wanted) {
    // A combined class holds its parts but not itself: 7 answers to 1 and 2, not to 7. Classes 19
    // to 21 answer only to themselves here, although ClassFitsPattern lets 19 fit a pattern of 1.
    switch (classId) {
    case 7: return OneOf(wanted, {2, 1});
    case 8: return OneOf(wanted, {2, 3});
    case 9: return OneOf(wanted, {2, 4});
    case 10: return OneOf(wanted, {2, 1, 4});
    case 13: return OneOf(wanted, {1, 4});
    case 14: return OneOf(wanted, {3, 1});
    case 15: return OneOf(wanted, {3, 4});
    case 16: return OneOf(wanted, {2, 11});
    case 17: return OneOf(wanted, {2, 1, 3});
    case 18: return OneOf(wanted, {3, 12});
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 19: case 20: case 21:
        return wanted == classId;
    default: return false;
    }
}

// Gives the six type values other than EA the same number.
CObjectSpecifier MakeSpecifier(uint8_t types, int32_t id, uint8_t ea) {
    return CObjectSpecifier(ea, types, types, types, types, types, types, id);
}

}  // namespace

const CObjectSpecifier g_anySpecifier;
const CObjectSpecifier g_nothingSpecifier = MakeSpecifier(255, -1, 255);
// EA 127 is what separates these type values from the nothing specifier's. MatchesObjectType
// recognises them by type alone, so an object that has its own instance id still counts as
// default.
const CObjectSpecifier g_defaultEntitySpecifier = MakeSpecifier(255, int32_t(0x80000000u), 127);
const CObjectSpecifier g_partySpecifier(2, 0, 0, 0, 0, 0, 0, -1);

// The initializers follow the declaration order of the members, not the parameter order; name and
// functions keep their defaults.
CObjectSpecifier::CObjectSpecifier(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId, uint8_t specific,
                                   uint8_t gender, uint8_t alignment, int32_t instanceID)
    : m_EA(ea),
      m_general(general),
      m_race(race),
      m_class(classId),
      m_instanceID(instanceID),
      m_specific(specific),
      m_gender(gender),
      m_alignment(alignment) {}

CObjectSpecifier CObjectSpecifier::CObjectSpecifierWithName(uint8_t ea, uint8_t general, uint8_t race,
                                                            uint8_t classId, uint8_t specific, uint8_t gender,
                                                            uint8_t alignment, int32_t instanceID,
                                                            const uint8_t functions[kFunctionCount],
                                                            const CTextString& name) {
    CObjectSpecifier s(ea, general, race, classId, specific, gender, alignment, instanceID);
    s.SetObjectFunctions(functions);
    s.m_name = name;
    return s;
}

void CObjectSpecifier::SetObjectFunctions(const uint8_t functions[kFunctionCount]) {
    // The array parameter is really a pointer, so the compiler does not check its length: the
    // caller must supply five readable values.
    std::copy(functions, functions + kFunctionCount, m_functions);
}

bool CObjectSpecifier::EqualsTypes(const CObjectSpecifier& o) const {
    return m_EA == o.m_EA && m_general == o.m_general && m_race == o.m_race && m_class == o.m_class &&
           m_specific == o.m_specific && m_gender == o.m_gender && m_alignment == o.m_alignment;
}

bool CObjectSpecifier::EqualsTypeAndId(const CObjectSpecifier& o) const {
    return EqualsTypes(o) && m_instanceID == o.m_instanceID;
}

bool ClassFitsPattern(uint8_t objectClass, uint8_t patternClass) {
    // Equality is left to the caller: pattern 1 accepts 19 here but not 1 itself, which
    // MatchesObjectType has already let through with FieldFits. Group 202 accepts combined classes
    // such as 7, which the single pattern 1 refuses.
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

bool CObjectSpecifier::MatchesObjectType(const CObjectSpecifier& p, bool allowDefault, bool refuseDefault,
                                         bool ea253) const {
    // Has to come before the field tests, because the zeros of the any pattern would otherwise
    // accept this object.
    if (EqualsTypeAndId(g_nothingSpecifier)) return p.EqualsTypeAndId(*this);
    const bool carriesDefault = EqualsTypes(g_defaultEntitySpecifier);
    // Only type values of 0 with id -1 are refused here. A pattern that sets just EA 126 is not
    // the any specifier, so it goes on and fits an object of EA 127.
    if (carriesDefault && !allowDefault && p.EqualsTypeAndId(g_anySpecifier)) return false;
    if (carriesDefault && refuseDefault) return false;
    if (!EAFits(m_EA, p.m_EA, ea253)) return false;
    if (!FieldFits(m_general, p.m_general) || !FieldFits(m_race, p.m_race) || !FieldFits(m_specific, p.m_specific) ||
        !FieldFits(m_gender, p.m_gender))
        return false;
    if (!FieldFits(m_class, p.m_class) && !ClassFitsPattern(m_class, p.m_class)) return false;
    if (!AlignmentFits(m_alignment, p.m_alignment)) return false;
    // The pattern's instance id and functions have not been compared with the object's on the way
    // here, so a true result says nothing about them.
    return p.m_name.IsEmpty() || NameKey(m_name) == NameKey(p.m_name);
}

// ---- class components and sides ----

void CObjectSpecifier::GetClassComponents(int& first, int& second) const {
    // No row of the table has a component equal to its combined class, so first == m_class tells
    // the caller that no split was found.
    first = second = m_class;
    if (m_instanceID == -1) return;
    const CGameSprite* creature = FindCreatureById(m_instanceID);
    if (!creature) return;
    const uint32_t flags = creature->GetStoredFlags();
    for (const SClassSplit& split : kClassSplits) {
        if (split.m_class != m_class) continue;
        // The first bit wins when both are set. Class 7 with 0x08 gives (1, 2); with 0x10 alone it
        // gives (2, 1).
        const int* pair = (flags & split.m_firstBit) ? split.m_first : (flags & split.m_secondBit) ? split.m_second : nullptr;
        if (pair) {
            first = pair[0];
            second = pair[1];
        }
        return;
    }
}

bool CObjectSpecifier::HasClass(int wanted) const {
    int first = 0, second = 0;
    GetClassComponents(first, second);
    // Also taken when there is no creature to ask, so a bare specifier of class 7 counts as both 1
    // and 2.
    if (first == m_class) return ClassHolds(m_class, wanted);
    const CGameSprite* creature = FindCreatureById(m_instanceID);
    if (!creature) return false;
    if (wanted == first) return true;
    if (wanted != second) return false;
    const CCreatureStats& stats = creature->GetActiveStats();
    // The comparison is strict. With the pair (1, 2), class 2 counts at levels 6 and 5, but not at
    // 5 and 5.
    return stats.GetClassLevel(m_class, first) > stats.GetClassLevel(m_class, second);
}

bool CObjectSpecifier::IsSameSide(const CObjectSpecifier& other) const {
    // EA 31 to 199 belongs to no side: two objects of EA 128 are neither on the same side nor
    // opposed.
    return (m_EA <= kEAGoodCutoff && other.m_EA <= kEAGoodCutoff) ||
           (m_EA >= kEAEvilCutoff && other.m_EA >= kEAEvilCutoff);
}

bool CObjectSpecifier::IsOpposingSide(const CObjectSpecifier& other) const {
    return (m_EA <= kEAGoodCutoff && other.m_EA >= kEAEvilCutoff) ||
           (m_EA >= kEAEvilCutoff && other.m_EA <= kEAGoodCutoff);
}

CObjectSpecifier CObjectSpecifier::GetEnemySpecifier() const {
    CObjectSpecifier enemy;
    // The middle values are treated like the good side here, so EA 128 gets 200 as its enemy. As a
    // pattern the result fits everything from 200 up, since its other fields stay at any.
    enemy.m_EA = m_EA <= kEANotEvil ? kEAEvilCutoff : kEAGoodCutoff;
    return enemy;
}
