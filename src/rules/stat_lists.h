#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/types/pointer_list.h"
#include "effects/active_effect.h"
#include "resources/names/resource_name.h"
#include "script/object_specifier.h"

// The typed lists of the creature statistic block and their records. Each list owns its elements
// and empties itself by its own rule when destroyed; copies follow each list's copy rule.

// ---- records ----

// A protection (list 5), also the query an attack builds against one. Stored and sent as 16 bytes:
// kind (16-bit, 0 = any), two unused bytes, flags, mask, level.
struct CProtectionRecord {
    static constexpr size_t kSize = 16;
    uint16_t m_nKind = 0;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwMask = 0;
    uint32_t m_nLevel = 0;
};

// A resource with a value and an attached effect (lists 7 and 14). The record owns its effect.
struct CResourceEffectRecord {
    CResourceName m_resource;
    int32_t m_nValue = 0;
    std::unique_ptr<CActiveEffect> m_pEffect;
};

// A key with a value and an attached effect (lists 8 and 15). The record owns its effect.
struct CKeyedEffectRecord {
    int32_t m_nKey = 0;
    int32_t m_nValue = 0;
    std::unique_ptr<CActiveEffect> m_pEffect;
};

// A resource with a value and a flag (list 16).
struct CResourceValueRecord {
    CResourceName m_resource;
    int32_t m_nValue = 0;
    int32_t m_nFlag = 0;
};

// Two values (list 17).
struct CStatPair {
    int32_t m_nFirst = 0;
    int32_t m_nSecond = 0;
};

// A colour override (list 23): the colour a colour range takes. Stored and sent as 2 bytes: range,
// colour.
struct CColorOverride {
    static constexpr size_t kSize = 2;
    uint8_t m_nRange = 0;
    uint8_t m_nValue = 0;
};

// A colour effect laid over a colour range. Stored and sent as 12 bytes: kind, range, two zero
// bytes, colour (0x00RRGGBB), amount, three zero bytes. A new record is empty: kind 255, amount 1.
struct CColorEffectRecord {
    static constexpr size_t kSize = 12;
    uint8_t m_nKind = 255;
    uint8_t m_nRange = 0;
    uint32_t m_dwColor = 0;
    uint8_t m_nAmount = 1;
};

// A flag record (list 24).
struct CFlagRecord {
    uint8_t m_nFirst = 255;
    int32_t m_nValue = 0;
    uint8_t m_nLast = 1;
};

// A specifier with a value (lists 6 and 29).
struct CSpecifierValueRecord {
    CObjectSpecifier m_specifier;
    int32_t m_nValue = 0;
};

// An attack property (list 30).
struct CAttackPropertyRecord {
    int32_t m_nKey = -1;  // -1: any
    CObjectSpecifier m_specifier;
    uint16_t m_nKind = 0;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwMask = 0;
    uint32_t m_nLevel = 0;
};

// A conditional bonus (list 31).
struct CConditionalBonus {
    CResourceName m_resource;
    int32_t m_nType = 0;
    int32_t m_nSlot = -1;       // -1: any slot
    int32_t m_nSecondKey = 0;   // 0: any
    int32_t m_nFirstKey = 0;    // 0: any
    int32_t m_nAmount = 0;
};

// An object of list 19: it copies itself through its own clone operation.
class CStatListObject {
public:
    virtual ~CStatListObject() = default;
    virtual CStatListObject* Clone() const = 0;
};

// ---- copying one element by its list's rule ----

inline CActiveEffect* CloneElement(const CActiveEffect& e) { return e.Copy(); }
inline CStatListObject* CloneElement(const CStatListObject& e) { return e.Clone(); }
CResourceEffectRecord* CloneElement(const CResourceEffectRecord& e);
CKeyedEffectRecord* CloneElement(const CKeyedEffectRecord& e);
template <typename T>
T* CloneElement(const T& e) {
    return new T(e);
}

// ---- list classes ----

// Elements of type T, owned; T* in place of each pointer.
template <typename T>
class CStatTypedList : public CPointerList {
public:
    CStatTypedList() = default;
    ~CStatTypedList() override { DeleteAll(); }

    // Takes ownership.
    void Add(T* element) { AddTail(element); }
    T* At(Position p) const { return static_cast<T*>(CPointerList::GetAt(p)); }
    T* Next(Position& p) const { return static_cast<T*>(CPointerList::GetNext(p)); }

    // Frees every element, then drops the nodes.
    void DeleteAll() {
        for (Position p = GetHeadPosition(); p;) delete Next(p);
        RemoveAll();
    }
    // Empties this list, then appends a copy of each of the other's elements; an element that
    // cannot be copied (an effect whose copy is null) is left out.
    void CopyFrom(const CStatTypedList& other) {
        if (this == &other) return;
        DeleteAll();
        for (Position p = other.GetHeadPosition(); p;)
            if (T* copy = CloneElement(*other.Next(p))) Add(copy);
    }
};

// Owned objects with a virtual clone operation: effects (lists 2, 10, 28) and list 19.
template <typename T>
using CStatObjectList = CStatTypedList<T>;

// Owned plain records (lists 5, 7, 8, 14, 15, 16, 17, 23, 24, 31); an attached effect is cloned
// by a copy.
template <typename T>
using CStatRecordList = CStatTypedList<T>;

// The attack-property list (list 30).
using CStatAttackEntryList = CStatTypedList<CAttackPropertyRecord>;

// Owned object specifiers (list 3) or specifier-value records (lists 6 and 29).
template <typename T>
class CStatSpecifierList : public CStatTypedList<T> {
public:
    // True when the object fits any element as the pattern, as SpecifierValueListLookup tests.
    bool AnyMatches(const CObjectSpecifier& specifier) const
        requires std::same_as<T, CObjectSpecifier>;
    // Same count, and each pair of elements has equal type values and instance ids.
    static bool Equals(const CStatSpecifierList& a, const CStatSpecifierList& b)
        requires std::same_as<T, CObjectSpecifier>;
};

using CObjectSpecifierList = CStatSpecifierList<CObjectSpecifier>;

template <typename T>
bool CStatSpecifierList<T>::AnyMatches(const CObjectSpecifier& specifier) const
    requires std::same_as<T, CObjectSpecifier>
{
    for (CPointerList::Position p = this->GetHeadPosition(); p;)
        if (specifier.MatchesObjectType(*this->Next(p))) return true;
    return false;
}

template <typename T>
bool CStatSpecifierList<T>::Equals(const CStatSpecifierList& a, const CStatSpecifierList& b)
    requires std::same_as<T, CObjectSpecifier>
{
    if (a.GetCount() != b.GetCount()) return false;
    for (CPointerList::Position pa = a.GetHeadPosition(), pb = b.GetHeadPosition(); pa && pb;)
        if (!a.Next(pa)->EqualsTypeAndId(*b.Next(pb))) return false;
    return true;
}

// ---- 32-bit values stored in place of the pointer (lists 1, 9, 13) ----

inline void AddValue(CPointerList& list, int32_t value) {
    list.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}
inline int32_t ValueAt(const CPointerList& list, CPointerList::Position p) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetAt(p)));
}
// Empties to, then appends the other's values.
void CopyValues(CPointerList& to, const CPointerList& from);

// ---- the two colour lists as bytes ----

// Every record in list order (nothing for an empty list).
void ColorListToBytes(const CStatRecordList<CColorOverride>& list, std::vector<uint8_t>& out);
void ColorListToBytes(const CStatRecordList<CColorEffectRecord>& list, std::vector<uint8_t>& out);
// Appends size / record size records. Bytes that may come from a peer: anything but a whole number
// of records is refused (false, nothing appended).
bool ColorListFromBytes(CStatRecordList<CColorOverride>& list, std::span<const uint8_t> bytes);
bool ColorListFromBytes(CStatRecordList<CColorEffectRecord>& list, std::span<const uint8_t> bytes);
// The range, 0x10..0x16 and so on, for "every range": the seven own colours and three further
// parts of the animation.
inline constexpr uint8_t kAllColorRanges[28] = {0,  1,  2,  3,  4,  5,  6,  16, 17, 18, 19, 20, 21, 22,
                                                32, 33, 34, 35, 36, 37, 38, 48, 49, 50, 51, 52, 53, 54};

// ---- list helpers ----

// The first record of that name (byte for byte) and, with onlyFlagged, a non-zero flag; null when
// none.
const CResourceValueRecord* ResRefListFind(const CStatRecordList<CResourceValueRecord>& list,
                                           const CResourceName& name, bool onlyFlagged);
bool ResRefListContains(const CStatRecordList<CResourceValueRecord>& list, const CResourceName& name,
                        bool onlyFlagged);
// The first record of that name: its value and a clone of its effect (null when it has none;
// owned by the caller). False with value -1 and no effect when absent.
bool FindResourceEntry(const CStatRecordList<CResourceEffectRecord>& list, const CResourceName& name,
                       int32_t& value, std::unique_ptr<CActiveEffect>& effect);
bool FindKeyedEntry(const CStatRecordList<CKeyedEffectRecord>& list, int32_t key, int32_t& value,
                    std::unique_ptr<CActiveEffect>& effect);
// A pair whose first value is v.
bool IntListContains(const CStatRecordList<CStatPair>& list, int32_t v);
// The value of the first record whose specifier, as the pattern, fits the given specifier as the
// object (an empty entry fits every object); 0 when none.
int32_t SpecifierValueListLookup(const CStatSpecifierList<CSpecifierValueRecord>& list,
                                 const CObjectSpecifier& specifier);
// An effect of the list equals the given one, or carries a match flag and agrees with it on what
// the flag names.
bool EffectListContains(const CStatObjectList<CActiveEffect>& list, const CActiveEffect& effect);
// Folds every attack property that applies to (specifier, key, kind) into the query.
void MergeMatchingAttackEntries(const CStatAttackEntryList& list, const CObjectSpecifier& specifier,
                                int32_t key, uint16_t kind, CProtectionRecord& query);
// A protection of the list covers the query.
bool ProtectionListMatches(const CStatRecordList<CProtectionRecord>& list, const CProtectionRecord& query);
// Every protection as its 16 bytes, in list order; the byte size (0, and an empty array, when the
// list is empty).
size_t RecordListToArray16(const CStatRecordList<CProtectionRecord>& list, std::vector<uint8_t>& out);
// Appends one protection per 16 bytes. Bytes that may come from a peer: anything but a whole number
// of records is refused (false, nothing appended).
bool RecordListFromArray16(CStatRecordList<CProtectionRecord>& list, std::span<const uint8_t> bytes);
