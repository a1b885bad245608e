#pragma once

#include <cstdint>

#include "core/types/text_string.h"

class CGameEntity;
class CGameScriptedObject;

// A script's description of an object: a name, the type values (EA, General, Race, Class, Specific,
// Gender, Alignment), an instance id and up to five nested object functions. As a pattern, a type
// value of 0 and an instance id of -1 mean "any". Every area object also carries one that
// describes itself, against which patterns are matched.
class CObjectSpecifier {
public:
    static constexpr int kFunctionCount = 5;
    // Allegiance values with a meaning of their own in matching and side tests.
    static constexpr uint8_t kEAPlayerCharacter = 2;
    static constexpr uint8_t kEAGoodCutoff = 30;
    static constexpr uint8_t kEANotGood = 31;
    static constexpr uint8_t kEAAnything = 126;
    static constexpr uint8_t kEANotEvil = 199;
    static constexpr uint8_t kEAEvilCutoff = 200;
    static constexpr uint8_t kEAGoodOrEvil = 198;
    static constexpr uint8_t kEAOutsider = 253;

    CObjectSpecifier() = default;
    CObjectSpecifier(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId, uint8_t specific, uint8_t gender,
                     uint8_t alignment, int32_t instanceID);
    static CObjectSpecifier CObjectSpecifierWithName(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId,
                                                     uint8_t specific, uint8_t gender, uint8_t alignment,
                                                     int32_t instanceID, const uint8_t functions[kFunctionCount],
                                                     const CTextString& name);

    void Assign(const CObjectSpecifier& other) { *this = other; }
    void SetObjectFunctions(const uint8_t functions[kFunctionCount]);

    // The seven type values and the instance id (names and functions play no part).
    bool EqualsTypeAndId(const CObjectSpecifier& other) const;
    bool EqualsTypes(const CObjectSpecifier& other) const;

    uint8_t GetClass() const { return m_class; }
    // Allegiance sides: both EA values at most 30 or both at least 200 (same), or one of each.
    bool IsSameSide(const CObjectSpecifier& other) const;
    bool IsOpposingSide(const CObjectSpecifier& other) const;
    // The any specifier with the other side's cut-off allegiance: 200 for EA up to 199, else 30.
    CObjectSpecifier GetEnemySpecifier() const;

    // Both start as the class byte. For a combined class whose creature (the instance id) says by
    // its dual-class flags which component it had before, first becomes the current component and
    // second the earlier one.
    void GetClassComponents(int& first, int& second) const;
    // Whether the object counts as that class. A dual-classed creature counts as its earlier class
    // only while its current class's level is higher; other combined classes count as each part.
    bool HasClass(int wantedClass) const;

    // Called on an object's own specifier: true when the object fits the pattern. allowDefault lets
    // the any pattern match an object that still carries the default entity type values;
    // refuseDefault makes every pattern refuse such an object; ea253 widens the groups that an
    // object of allegiance 253 fits.
    bool MatchesObjectType(const CObjectSpecifier& pattern, bool allowDefault = false, bool refuseDefault = false,
                           bool ea253 = false) const;

    // Rewrites this pattern in place into the specifier of the one object it designates for the
    // scripted object, or into the nothing specifier.
    void Resolve(CGameScriptedObject& scripted);
    // The nearest object this pattern fits as the viewer sees it, or null.
    CGameEntity* FindNearestMatch(CGameScriptedObject& viewer, bool includeBackLayer, bool unlimitedRange) const;
    // The same within the visual range, filtered by type byte: 0 any object, 1 any scripted object,
    // else that type only.
    CGameEntity* FindNearestMatchOfType(CGameScriptedObject& viewer, uint8_t type, bool includeBackLayer) const;

    CTextString m_name;
    uint8_t m_EA = 0;
    uint8_t m_general = 0;
    uint8_t m_race = 0;
    uint8_t m_class = 0;
    int32_t m_instanceID = -1;
    uint8_t m_functions[kFunctionCount] = {};
    uint8_t m_specific = 0;
    uint8_t m_gender = 0;
    uint8_t m_alignment = 0;
};

// Matches every object; the base of searches for a known id.
extern const CObjectSpecifier g_anySpecifier;
// The result of a failed resolution and the first value of remembered objects: an object carrying
// it matches only this pattern, and a search for it finds nothing.
extern const CObjectSpecifier g_nothingSpecifier;
// What an area object carries until its owner sets its own.
extern const CObjectSpecifier g_defaultEntitySpecifier;
// The engine's reference specifier for side tests: the party's side (EA 2, PC).
extern const CObjectSpecifier g_partySpecifier;

// True when an object of class objectClass counts for the class value of a pattern (a non-zero
// pattern value that is not equal to it): a class group or a single class within a related one.
bool ClassFitsPattern(uint8_t objectClass, uint8_t patternClass);
