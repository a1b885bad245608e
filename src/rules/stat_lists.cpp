/*
 * Copies, searches, merges and serialises the record lists behind a creature's stats. Searches
 * walk from the head and stop at the first match, so list order decides between duplicates.
 * Lookups that hand out an effect give a copy, leaving the list's own untouched. Merged attack
 * entries form a query of the same record type that the protection test takes. The byte readers
 * append to the list and reject a bad length before adding anything, so a false result leaves it
 * as it was.
 */
#include "rules/stat_lists.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

// The effect is copied rather than shared because each record's smart pointer owns its own. Fields
// are copied by hand, here and in the keyed version below, so a new one must be added to both the
// struct and its clone.
CResourceEffectRecord* CloneElement(const CResourceEffectRecord& e) {
    auto* copy = new CResourceEffectRecord();
    copy->m_resource = e.m_resource;
    copy->m_nValue = e.m_nValue;
    if (e.m_pEffect) copy->m_pEffect.reset(e.m_pEffect->Copy());
    return copy;
}

CKeyedEffectRecord* CloneElement(const CKeyedEffectRecord& e) {
    auto* copy = new CKeyedEffectRecord();
    copy->m_nKey = e.m_nKey;
    copy->m_nValue = e.m_nValue;
    if (e.m_pEffect) copy->m_pEffect.reset(e.m_pEffect->Copy());
    return copy;
}

void CopyValues(CPointerList& to, const CPointerList& from) {
    // Without this check, copying a list onto itself would empty it before the loop began.
    if (&to == &from) return;
    to.RemoveAll();
    for (CPointerList::Position p = from.GetHeadPosition(); p;) to.AddTail(from.GetNext(p));
}

// Names are compared byte for byte over their full length. With onlyFlagged, an unflagged entry of
// the right name does not end the search; a flagged duplicate further on can still be found.
const CResourceValueRecord* ResRefListFind(const CStatRecordList<CResourceValueRecord>& list,
                                           const CResourceName& name, bool onlyFlagged) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CResourceValueRecord* r = list.Next(p);
        if (std::memcmp(r->m_resource.Bytes(), name.Bytes(), CResourceName::kLength) != 0) continue;
        if (onlyFlagged && r->m_nFlag == 0) continue;
        return r;
    }
    return nullptr;
}

bool ResRefListContains(const CStatRecordList<CResourceValueRecord>& list, const CResourceName& name,
                        bool onlyFlagged) {
    return ResRefListFind(list, name, onlyFlagged) != nullptr;
}

// On a miss, value becomes -1 and effect null. A hit can yield the same pair, since a record may
// store -1 and have no effect, so rely on the return value.
bool FindResourceEntry(const CStatRecordList<CResourceEffectRecord>& list, const CResourceName& name,
                       int32_t& value, std::unique_ptr<CActiveEffect>& effect) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CResourceEffectRecord* r = list.Next(p);
        if (!(r->m_resource == name)) continue;
        value = r->m_nValue;
        effect.reset(r->m_pEffect ? r->m_pEffect->Copy() : nullptr);
        return true;
    }
    value = -1;
    effect.reset();
    return false;
}

// Same contract as FindResourceEntry, with an integer key in place of the name.
bool FindKeyedEntry(const CStatRecordList<CKeyedEffectRecord>& list, int32_t key, int32_t& value,
                    std::unique_ptr<CActiveEffect>& effect) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CKeyedEffectRecord* r = list.Next(p);
        if (r->m_nKey != key) continue;
        value = r->m_nValue;
        effect.reset(r->m_pEffect ? r->m_pEffect->Copy() : nullptr);
        return true;
    }
    value = -1;
    effect.reset();
    return false;
}

bool IntListContains(const CStatRecordList<CStatPair>& list, int32_t v) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;)
        if (list.Next(p)->m_nFirst == v) return true;
    return false;
}

// Returns 0 when nothing matches, which a caller cannot tell from a stored 0. The specifier passed
// in does the matching against each record's; MergeMatchingAttackEntries asks the other way round.
int32_t SpecifierValueListLookup(const CStatSpecifierList<CSpecifierValueRecord>& list,
                                 const CObjectSpecifier& specifier) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CSpecifierValueRecord* r = list.Next(p);
        if (specifier.MatchesObjectType(r->m_specifier)) return r->m_nValue;
    }
    return 0;
}

// An entry covers the effect if all parameters agree, or if the opcodes agree and one of the
// entry's own match flags is satisfied. The flags on the effect being tested are not consulted.
bool EffectListContains(const CStatObjectList<CActiveEffect>& list, const CActiveEffect& effect) {
    const CEffectBody& b = effect.m_body;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CActiveEffect* e = list.Next(p);
        if (e->SameParameters(effect)) return true;
        const CEffectBody& a = e->m_body;
        if (a.m_nOpcode != b.m_nOpcode) continue;
        if (e->m_nMatchOpcode) return true;
        // One satisfied flag is enough: an entry with this one set, opcode 12 and second parameter
        // 4 covers an effect with those two values, whatever its first parameter.
        if (e->m_nMatchParam2 && a.m_nParam2 == b.m_nParam2) return true;
        if (e->m_nMatchResource && a.m_resource == b.m_resource) return true;
        if (e->m_nMatchParam1 && a.m_nParam1 == b.m_nParam1) return true;
    }
    return false;
}

// Folds the matching entries into query on top of what it already holds. In an entry, key -1 and
// kind 0 act as wildcards.
void MergeMatchingAttackEntries(const CStatAttackEntryList& list, const CObjectSpecifier& specifier,
                                int32_t key, uint16_t kind, CProtectionRecord& query) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CAttackPropertyRecord* r = list.Next(p);
        if (r->m_nKey != -1 && r->m_nKey != key) continue;
        if (r->m_nKind != 0 && r->m_nKind != kind) continue;
        if (!r->m_specifier.MatchesObjectType(specifier)) continue;
        // A query without a kind adopts the first specific one it meets. If it arrived with kind 5
        // while the kind argument is 3, entries of kind 3 are skipped, but those of kind 0 still
        // merge.
        if (query.m_nKind != 0 && query.m_nKind != r->m_nKind) {
            if (r->m_nKind != 0) continue;
        } else if (r->m_nKind != 0) {
            query.m_nKind = r->m_nKind;
        }
        // Flags and masks accumulate while the level keeps its maximum: flags 0x2 and 0x40 at
        // levels 1 and 3 give 0x42 at level 3.
        query.m_dwFlags |= r->m_dwFlags;
        query.m_dwMask |= r->m_dwMask;
        query.m_nLevel = std::max(query.m_nLevel, r->m_nLevel);
    }
}

// True when a single entry passes the kind, flag and level tests together; partial matches from
// different entries do not add up.
bool ProtectionListMatches(const CStatRecordList<CProtectionRecord>& list, const CProtectionRecord& query) {
    static constexpr uint32_t kCompared = 0x2 | 0x10 | 0x40 | 0x100 | 0x200;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CProtectionRecord* e = list.Next(p);
        if (e->m_nKind != 0 && e->m_nKind != query.m_nKind) continue;
        // XOR leaves the bits that disagree, limited to the compared set. With entry flags 0x42
        // and query flags 0x40, bit 0x2 differs and rules the entry out only if the entry's mask
        // includes it.
        const uint32_t differing = (e->m_dwFlags ^ query.m_dwFlags) & kCompared;
        if (differing & e->m_dwMask) continue;
        // An entry of level 2 covers queries up to level 2, but not level 3.
        if (e->m_nLevel < query.m_nLevel) continue;
        return true;
    }
    return false;
}

// Each record takes 16 bytes: the kind, two zero bytes, then flags, mask and level as 32-bit
// words. The previous contents of out are replaced.
size_t RecordListToArray16(const CStatRecordList<CProtectionRecord>& list, std::vector<uint8_t>& out) {
    CByteWriter writer;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CProtectionRecord* r = list.Next(p);
        writer.U16(r->m_nKind);
        writer.Zeros(2);
        writer.U32(r->m_dwFlags);
        writer.U32(r->m_dwMask);
        writer.U32(r->m_nLevel);
    }
    out = writer.Take();
    return out.size();
}

// Decodes into a temporary vector first, so a failed read adds nothing to the list. Empty input
// succeeds and adds no records.
bool RecordListFromArray16(CStatRecordList<CProtectionRecord>& list, std::span<const uint8_t> bytes) {
    if (bytes.size() % CProtectionRecord::kSize != 0) return false;
    CByteReader reader(bytes, "protection list");
    std::vector<CProtectionRecord> records(bytes.size() / CProtectionRecord::kSize);
    for (CProtectionRecord& r : records) {
        reader.U16(r.m_nKind);
        reader.Skip(2);
        reader.U32(r.m_dwFlags);
        reader.U32(r.m_dwMask);
        reader.U32(r.m_nLevel);
    }
    if (reader.Failed()) return false;
    for (const CProtectionRecord& r : records) list.Add(new CProtectionRecord(r));
    return true;
}

void ColorListToBytes(const CStatRecordList<CColorOverride>& list, std::vector<uint8_t>& out) {
    CByteWriter writer;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CColorOverride* r = list.Next(p);
        writer.U8(r->m_nRange);
        writer.U8(r->m_nValue);
    }
    out = writer.Take();
}

// Writes 12 bytes per record. The zero fields are padding that ColorListFromBytes skips, two bytes
// before the colour and three after the amount, so both sides must change together.
void ColorListToBytes(const CStatRecordList<CColorEffectRecord>& list, std::vector<uint8_t>& out) {
    CByteWriter writer;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CColorEffectRecord* r = list.Next(p);
        writer.U8(r->m_nKind);
        writer.U8(r->m_nRange);
        writer.U16(0);
        writer.U32(r->m_dwColor);
        writer.U8(r->m_nAmount);
        writer.U8(0);
        writer.U16(0);
    }
    out = writer.Take();
}

bool ColorListFromBytes(CStatRecordList<CColorOverride>& list, std::span<const uint8_t> bytes) {
    // Whole records only, which also keeps the at + 1 access below inside the span.
    if (bytes.size() % CColorOverride::kSize != 0) return false;
    for (size_t at = 0; at < bytes.size(); at += CColorOverride::kSize)
        list.Add(new CColorOverride{bytes[at], bytes[at + 1]});
    return true;
}

bool ColorListFromBytes(CStatRecordList<CColorEffectRecord>& list, std::span<const uint8_t> bytes) {
    if (bytes.size() % CColorEffectRecord::kSize != 0) return false;
    CByteReader reader(bytes, "colour-effect list");
    std::vector<CColorEffectRecord> records(bytes.size() / CColorEffectRecord::kSize);
    for (CColorEffectRecord& r : records) {
        reader.U8(r.m_nKind);
        reader.U8(r.m_nRange);
        reader.Skip(2);
        reader.U32(r.m_dwColor);
        reader.U8(r.m_nAmount);
        reader.Skip(3);
    }
    // Tested before the first Add, for the same all-or-nothing result as the protection list.
    if (reader.Failed()) return false;
    for (const CColorEffectRecord& r : records) list.Add(new CColorEffectRecord(r));
    return true;
}
