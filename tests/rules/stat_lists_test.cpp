// The statistic block's typed lists: search helpers, protections and attack properties, effect
// matching, and the protection list's bytes.
#include <gtest/gtest.h>

#include "rules/stat_lists.h"

namespace {

// Exercises the record lists behind a creature's statistics: how entries are matched, merged,
// copied and turned into bytes. Protections are tested against a query record, and attack
// properties are first merged into such a query. Specifier lists match objects by pattern, while
// effect and resource lookups hand out clones or a yes or no. The lists take over records passed
// to Add, so the tests allocate them with new and do not delete them, and results that a lookup
// clones belong to the caller.
CProtectionRecord Protection(uint16_t kind, uint32_t flags, uint32_t mask, uint32_t level) {
    CProtectionRecord r;
    r.m_nKind = kind;
    r.m_dwFlags = flags;
    r.m_dwMask = mask;
    r.m_nLevel = level;
    return r;
}

// A protection covers a query when its kind is 0 or equal, no flag inside its mask differs, and
// the query's level is not above its own.
TEST(StatLists, ProtectionsCoverQueriesByKindFlagsAndLevel) {
    CStatRecordList<CProtectionRecord> list;
    // Kind 0 fits any kind, mask 0x2 compares a single flag that must be clear, and level 3 is the
    // highest level covered, itself included.
    list.Add(new CProtectionRecord(Protection(0, 0, 0x2, 3)));
    struct SCase {
        CProtectionRecord query;
        bool covered;
    };
    const SCase cases[] = {
        {Protection(5, 0, 0, 2), true},
        {Protection(5, 0x2, 0, 2), false},    // a differing flag the mask holds
        {Protection(5, 0, 0, 4), false},      // level above the protection's
        {Protection(5, 0, 0, 3), true},
        {Protection(5, 0x10, 0, 1), true},    // differing, but not in the mask
        {Protection(5, 0x1000, 0, 1), true},  // not a compared flag
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ProtectionListMatches(list, c.query), c.covered)
            << c.query.m_nKind << " " << c.query.m_dwFlags << " " << c.query.m_nLevel;

    CStatRecordList<CProtectionRecord> typed;
    // Flag 0x200 is set and also in the mask, so the query must carry it; a query of kind 7
    // without it is not covered.
    typed.Add(new CProtectionRecord(Protection(7, 0x200, 0x200, 0xFFFFFFFF)));
    EXPECT_TRUE(ProtectionListMatches(typed, Protection(7, 0x200, 0, 0x80000000)));
    EXPECT_FALSE(ProtectionListMatches(typed, Protection(6, 0x200, 0, 1)));
    EXPECT_FALSE(ProtectionListMatches(typed, Protection(7, 0, 0, 1)));
    // An empty list covers nothing, not even a query of zeros.
    EXPECT_FALSE(ProtectionListMatches(CStatRecordList<CProtectionRecord>(), Protection(0, 0, 0, 0)));
}

TEST(StatLists, ProtectionBytesRoundTripAndRefuseRaggedSizes) {
    CStatRecordList<CProtectionRecord> list;
    list.Add(new CProtectionRecord(Protection(0x1234, 0x11223344, 0x55667788, 9)));
    list.Add(new CProtectionRecord(Protection(2, 0, 0xFFFFFFFF, 0)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(RecordListToArray16(list, bytes), 32u);
    // A record is 16 bytes, low byte first: the 16-bit kind, two zero bytes, then flags, mask and
    // level of four bytes each.
    const std::vector<uint8_t> first = {0x34, 0x12, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 9, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), first);

    CStatRecordList<CProtectionRecord> copy;
    // This record is there to show that reading appends; a list that was cleared first would end
    // with two records instead of three.
    copy.Add(new CProtectionRecord(Protection(1, 1, 1, 1)));
    ASSERT_TRUE(RecordListFromArray16(copy, bytes));
    ASSERT_EQ(copy.GetCount(), 3);  // appended
    CPointerList::Position p = copy.GetHeadPosition();
    // Next returns the record at the position and then advances, so this call skips the record
    // added before the read.
    copy.Next(p);
    const CProtectionRecord* r = copy.Next(p);
    EXPECT_EQ(r->m_nKind, 0x1234);
    EXPECT_EQ(r->m_dwMask, 0x55667788u);
    EXPECT_EQ(copy.Next(p)->m_dwMask, 0xFFFFFFFFu);

    // Sizes that are no multiple of 16 are refused before anything is added. 17 and 31 contain a
    // whole record, yet the count stays at 3.
    for (size_t size : {size_t(1), size_t(15), size_t(17), size_t(31)}) {
        std::vector<uint8_t> ragged(size, 0xAA);
        EXPECT_FALSE(RecordListFromArray16(copy, ragged)) << size;
    }
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_TRUE(RecordListFromArray16(copy, {}));
    EXPECT_EQ(copy.GetCount(), 3);

    // Old contents show that the output is cleared even when there is nothing to write.
    std::vector<uint8_t> none = {1, 2, 3};
    EXPECT_EQ(RecordListToArray16(CStatRecordList<CProtectionRecord>(), none), 0u);
    EXPECT_TRUE(none.empty());
}

// Merging ORs the flags and masks of matching records and keeps the highest level. A record
// matches by key (-1 fits any), by kind (0 fits any) and by specifier.
TEST(StatLists, AttackPropertiesMergeIntoTheQuery) {
    CStatAttackEntryList list;
    auto add = [&list](int32_t key, uint16_t kind, uint32_t flags, uint32_t mask, uint32_t level, uint8_t race) {
        auto* r = new CAttackPropertyRecord();
        r->m_nKey = key;
        r->m_nKind = kind;
        r->m_dwFlags = flags;
        r->m_dwMask = mask;
        r->m_nLevel = level;
        r->m_specifier.m_race = race;
        list.Add(r);
    };
    add(-1, 0, 0x2, 0x10, 3, 0);  // applies to everything
    add(7, 4, 0x40, 0, 5, 0);     // key 7, kind 4
    add(8, 0, 0x100, 0, 9, 0);    // another key
    add(-1, 6, 0x200, 0, 1, 0);   // kind 6 only
    add(-1, 0, 0x1, 0, 2, 2);     // a record for race 2

    CObjectSpecifier target;
    CProtectionRecord query;
    MergeMatchingAttackEntries(list, target, 7, 4, query);
    EXPECT_EQ(query.m_nKind, 4);
    // The first, second and last records match: 0x2 | 0x40 | 0x1 is 0x43. Their levels 3, 5 and 2
    // give 5, the highest and not the sum.
    EXPECT_EQ(query.m_dwFlags, 0x43u);
    EXPECT_EQ(query.m_dwMask, 0x10u);
    EXPECT_EQ(query.m_nLevel, 5u);

    // A query that already has another kind skips records of a kind of their own.
    CProtectionRecord typed;
    typed.m_nKind = 9;
    MergeMatchingAttackEntries(list, target, 7, 4, typed);
    EXPECT_EQ(typed.m_nKind, 9);
    // The kind 4 record now drops out with its 0x40 and level 5, though key 7 still matches, which
    // leaves 0x2 | 0x1 and level 3.
    EXPECT_EQ(typed.m_dwFlags, 0x3u);
    EXPECT_EQ(typed.m_nLevel, 3u);

    // The record's specifier is the object and the given one the pattern: a pattern that asks for
    // race 2 takes only the record for race 2.
    CProtectionRecord elf;
    target.m_race = 2;
    // Key 8 has a record of its own, but its race is 0 and the pattern asks for 2, so its 0x100 is
    // left out.
    MergeMatchingAttackEntries(list, target, 8, 0, elf);
    EXPECT_EQ(elf.m_dwFlags, 0x1u);
    target.m_race = 0;
    CProtectionRecord any;
    // With no kind given, the record of kind 6 is skipped too: its 0x200 is missing from the
    // result.
    MergeMatchingAttackEntries(list, target, 99, 0, any);
    EXPECT_EQ(any.m_dwFlags, 0x3u);
}

TEST(StatLists, SpecifierListsAndLookups) {
    // The entry is the pattern and the creature the object: a creature's EA, General and Class
    // are set where the entry's are 0.
    CStatSpecifierList<CSpecifierValueRecord> bonuses;
    auto* orcs = new CSpecifierValueRecord();
    orcs->m_specifier.m_race = 9;
    orcs->m_nValue = 3;
    bonuses.Add(orcs);
    auto* mages = new CSpecifierValueRecord();
    mages->m_specifier.m_class = 202;  // any mage
    mages->m_nValue = 5;
    bonuses.Add(mages);

    const auto creature = [](uint8_t race, uint8_t cls) { return CObjectSpecifier(2, 1, race, cls, 0, 1, 0x11, -1); };
    EXPECT_EQ(SpecifierValueListLookup(bonuses, creature(9, 2)), 3);
    EXPECT_EQ(SpecifierValueListLookup(bonuses, creature(1, 7)), 5) << "a fighter/mage is a mage";
    // A creature that fits no entry gets 0, so a stored value of 0 could not be told from no
    // match.
    EXPECT_EQ(SpecifierValueListLookup(bonuses, creature(1, 3)), 0);
    bonuses.Add(new CSpecifierValueRecord{CObjectSpecifier(), 8});
    EXPECT_EQ(SpecifierValueListLookup(bonuses, creature(1, 3)), 8) << "the empty entry fits every object";

    CObjectSpecifierList a, b;
    auto specifier = [](uint8_t ea, uint8_t race, int32_t id) {
        auto* s = new CObjectSpecifier();
        s->m_EA = ea;
        s->m_race = race;
        s->m_instanceID = id;
        return s;
    };
    // Equality needs the same length and equal entries: the lists differ first by a missing entry,
    // and later by the instance id of the last one.
    a.Add(specifier(255, 1, 7));
    a.Add(specifier(2, 0, -1));
    b.Add(specifier(255, 1, 7));
    EXPECT_FALSE(CObjectSpecifierList::Equals(a, b));
    b.Add(specifier(2, 0, -1));
    EXPECT_TRUE(CObjectSpecifierList::Equals(a, b));
    b.At(b.GetTailPosition())->m_instanceID = 8;
    EXPECT_FALSE(CObjectSpecifierList::Equals(a, b));

    // As opcode 100 files them: the protection names a kind, the attacker is a whole creature.
    CObjectSpecifierList protections;
    // The creature built above has EA 2, which lies inside this group; 255 lies outside it.
    protections.Add(specifier(30, 0, -1));  // every EA up to 30
    EXPECT_TRUE(protections.AnyMatches(creature(9, 2)));
    CObjectSpecifier enemy = creature(9, 2);
    enemy.m_EA = 255;
    EXPECT_FALSE(protections.AnyMatches(enemy));
    // One matching entry is enough. The enemy still fails the EA entry and is accepted through its
    // race.
    protections.Add(specifier(0, 9, -1));
    EXPECT_TRUE(protections.AnyMatches(enemy)) << "an entry of race 9 fits a creature of race 9";
}

// Lookups return the value and a clone of the stored effect through their out parameters, so the
// caller can change or delete the effect without touching the list.
TEST(StatLists, ResourceAndKeyedRecordsHandOutClones) {
    CStatRecordList<CResourceEffectRecord> resources;
    auto* r = new CResourceEffectRecord();
    r->m_resource = CResourceName("SPWI201");
    r->m_nValue = 12;
    r->m_pEffect.reset(new CActiveEffect());
    r->m_pEffect->m_body.m_nOpcode = 60;
    resources.Add(r);
    auto* bare = new CResourceEffectRecord();
    bare->m_resource = CResourceName("SPWI202");
    bare->m_nValue = 4;
    resources.Add(bare);

    int32_t value = 0;
    std::unique_ptr<CActiveEffect> effect;
    EXPECT_TRUE(FindResourceEntry(resources, CResourceName("spwi201"), value, effect));
    EXPECT_EQ(value, 12);
    ASSERT_NE(effect, nullptr);
    // A different pointer with the same opcode shows that the effect was copied rather than lent.
    EXPECT_NE(effect.get(), r->m_pEffect.get());
    EXPECT_EQ(effect->m_body.m_nOpcode, 60);
    // The effect from the previous lookup is still in the variable. A record without an effect
    // must reset it to null, or the caller would apply the wrong one.
    EXPECT_TRUE(FindResourceEntry(resources, CResourceName("SPWI202"), value, effect));
    EXPECT_EQ(value, 4);
    EXPECT_EQ(effect, nullptr);
    EXPECT_FALSE(FindResourceEntry(resources, CResourceName("SPWI203"), value, effect));
    // A failed search also overwrites the outputs, setting the value to -1 and the effect to null.
    EXPECT_EQ(value, -1);

    CStatRecordList<CKeyedEffectRecord> keyed;
    auto* k = new CKeyedEffectRecord();
    k->m_nKey = 77;
    k->m_nValue = 5;
    k->m_pEffect.reset(new CActiveEffect());
    keyed.Add(k);
    EXPECT_TRUE(FindKeyedEntry(keyed, 77, value, effect));
    EXPECT_EQ(value, 5);
    EXPECT_NE(effect.get(), k->m_pEffect.get());
    EXPECT_FALSE(FindKeyedEntry(keyed, 78, value, effect));
    EXPECT_EQ(effect, nullptr);
}

TEST(StatLists, ResourceListsPairsAndValues) {
    CStatRecordList<CResourceValueRecord> list;
    list.Add(new CResourceValueRecord{CResourceName("TONIC01"), 1, 0});
    list.Add(new CResourceValueRecord{CResourceName("TONIC01"), 2, 1});
    // Two records share a name. Passing false returns the first, and passing true skips it for the
    // one whose last field is set.
    EXPECT_EQ(ResRefListFind(list, CResourceName("TONIC01"), false)->m_nValue, 1);
    EXPECT_EQ(ResRefListFind(list, CResourceName("TONIC01"), true)->m_nValue, 2);
    EXPECT_FALSE(ResRefListContains(list, CResourceName("TONIC02"), false));

    CStatRecordList<CStatPair> pairs;
    pairs.Add(new CStatPair{4, 9});
    EXPECT_TRUE(IntListContains(pairs, 4));
    // The first number of a pair is its key; 9 is the second number and is not searched.
    EXPECT_FALSE(IntListContains(pairs, 9));

    CPointerList values;
    // A negative value and the largest positive one check that sign and width survive storage in a
    // pointer list.
    AddValue(values, -5);
    AddValue(values, 0x7FFFFFFF);
    CPointerList copy;
    AddValue(copy, 1);
    // Copying replaces the contents, so the 1 is gone and the count is 2, unlike the byte reader
    // above, which appends.
    CopyValues(copy, values);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(ValueAt(copy, copy.GetHeadPosition()), -5);
    EXPECT_EQ(ValueAt(copy, copy.GetTailPosition()), 0x7FFFFFFF);
}

// An effect is contained if it duplicates an entry, or if a stored entry has a match flag set for
// the field they share. The flags belong to the entry in the list, not to the effect being asked
// about.
TEST(StatLists, EffectListsMatchDuplicatesAndFlaggedEntries) {
    auto make = [](int opcode, int p1, int p2, const char* resource) {
        auto* e = new CActiveEffect();
        e->m_body.m_nOpcode = opcode;
        e->m_body.m_nParam1 = p1;
        e->m_body.m_nParam2 = p2;
        e->m_body.m_resource = CResourceName(resource);
        return e;
    };
    CStatObjectList<CActiveEffect> list;
    list.Add(make(10, 1, 2, "A"));
    CActiveEffect* byOpcode = make(20, 0, 0, "");
    byOpcode->m_nMatchOpcode = 1;
    list.Add(byOpcode);
    CActiveEffect* byParam2 = make(30, 0, 5, "");
    byParam2->m_nMatchParam2 = 1;
    list.Add(byParam2);
    CActiveEffect* byResource = make(40, 0, 0, "VIS1");
    byResource->m_nMatchResource = 1;
    list.Add(byResource);
    CActiveEffect* byParam1 = make(50, 6, 0, "");
    byParam1->m_nMatchParam1 = 1;
    list.Add(byParam1);

    struct SCase {
        int opcode, p1, p2;
        const char* resource;
        bool contained;
    };
    // The flagged cases differ from their entry in another field, so they cannot pass as
    // duplicates: {30, 1, 5} has param1 1 against 0 and fits through param2 alone.
    const SCase cases[] = {
        {10, 1, 2, "B", true},   // duplicate: the resource plays no part
        {10, 1, 3, "A", false},
        {20, 9, 9, "X", true},
        {30, 1, 5, "", true},
        {30, 1, 6, "", false},
        {40, 0, 1, "VIS1", true},
        {40, 0, 1, "VIS2", false},
        {50, 6, 1, "", true},
        {50, 7, 1, "", false},
        {60, 0, 0, "", false},
    };
    for (const SCase& c : cases) {
        // The probe is not added to the list, so the test has to delete it itself.
        std::unique_ptr<CActiveEffect> e(make(c.opcode, c.p1, c.p2, c.resource));
        EXPECT_EQ(EffectListContains(list, *e), c.contained) << c.opcode << " " << c.p1 << " " << c.p2;
    }
    // Source ids count for duplicates.
    std::unique_ptr<CActiveEffect> other(make(10, 1, 2, "A"));
    other->m_nSourceId = 5;
    // Opcode and both params equal the first entry; the source id of 5 is the one thing that keeps
    // this from being a duplicate.
    EXPECT_FALSE(EffectListContains(list, *other));
}

// Counts its living instances in a counter owned by the test. Clone goes through the counting
// constructor, because the implicit copy constructor would skip the increment while the destructor
// still subtracts, leaving the count too low.
class Counted : public CStatListObject {
public:
    explicit Counted(int& live) : m_live(live) { ++m_live; }
    ~Counted() override { --m_live; }
    CStatListObject* Clone() const override { return new Counted(m_live); }
    int& m_live;
};

TEST(StatLists, ObjectListsCloneAndDeleteTheirObjects) {
    // The counter is declared outside the block so that it outlives the lists, whose objects write
    // to it as they are destroyed.
    int live = 0;
    {
        CStatObjectList<CStatListObject> list;
        list.Add(new Counted(live));
        list.Add(new Counted(live));
        CStatObjectList<CStatListObject> copy;
        copy.CopyFrom(list);
        EXPECT_EQ(live, 4);
        // A second copy must delete the clones it replaces; if it kept them, 6 objects would be
        // alive.
        copy.CopyFrom(list);
        EXPECT_EQ(live, 4);
        // Deleting the originals leaves the copy's two alive, so the lists share no objects. Those
        // two go when the copy leaves the block.
        list.DeleteAll();
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

}  // namespace
