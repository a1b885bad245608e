// Object specifiers: the record, matching an object against a pattern, class components.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rules/creature_fixture.h"
#include "script/object_specifier.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Zero in a type field of a pattern means that the field is not tested, so a case spells out just
// the fields it is about. The functions stay at their defaults.
CObjectSpecifier S(uint8_t ea, uint8_t general = 0, uint8_t race = 0, uint8_t classId = 0, uint8_t specific = 0,
                   uint8_t gender = 0, uint8_t alignment = 0, int32_t id = -1, const char* name = "") {
    CObjectSpecifier s(ea, general, race, classId, specific, gender, alignment, id);
    s.m_name = name;
    return s;
}

// Single bits, so that a case can combine them; each stands for one of the three switches of
// MatchesObjectType, in the same order.
enum Flags { kNone = 0, kAllow = 1, kRefuse = 2, kEA253 = 4 };

// The pattern comes before the object, and the two roles can't be swapped: a group value such as
// EA 30 takes in others only when it stands in the pattern.
struct SMatchCase {
    const char* what;
    CObjectSpecifier pattern;
    CObjectSpecifier object;
    int flags;
    bool matches;
};

// The object is asked and the pattern is the argument. A masked flag turns into a bool, so any
// nonzero bit counts as true.
bool Match(const SMatchCase& c) {
    return c.object.MatchesObjectType(c.pattern, c.flags & kAllow, c.flags & kRefuse, c.flags & kEA253);
}

const CObjectSpecifier& Nothing() { return g_nothingSpecifier; }
const CObjectSpecifier& Default() { return g_defaultEntitySpecifier; }

// The cases are built when a test asks for them and not as a global table. They copy global
// specifiers defined elsewhere, and the order in which globals of different source files are
// initialized is not fixed.
std::vector<SMatchCase> MatchCases() {
    CObjectSpecifier nothingWithId = Nothing();
    // An instance id is enough to turn the nothing value into an ordinary object, since the
    // special rule compares the types and the id together.
    nothingWithId.m_instanceID = 5;
    CObjectSpecifier namedDefault = Default();
    namedDefault.m_name = "Guard";
    // Alignment holds two axes, one in each half of the byte. A pattern with one half zero tests
    // the other alone: 3 takes 0x13 and 0x33, whose low half is 3, and refuses 0x12. With both
    // halves set, as in 0x11, the whole byte must be equal. The side rules come before the
    // equality cases, and the cases for 253 show that its flag also takes away a match that group
    // 198 would otherwise give.
    return {
        {"nothing fits only nothing", Nothing(), Nothing(), kNone, true},
        {"nothing is no object for the any pattern", g_anySpecifier, Nothing(), kAllow, false},
        {"nothing needs the id too", nothingWithId, Nothing(), kNone, false},
        {"an object with the nothing type values but an id is ordinary", S(255), nothingWithId, kNone, true},
        {"the any pattern refuses a default object", g_anySpecifier, Default(), kNone, false},
        {"unless allowed", g_anySpecifier, Default(), kAllow, true},
        {"other patterns take a default object", S(127), Default(), kNone, true},
        {"unless refused", S(127), Default(), kRefuse, false},
        {"refusal wins over allowing", g_anySpecifier, Default(), kAllow | kRefuse, false},
        {"a default object's name is no part of the rule", S(127), namedDefault, kRefuse, false},
        {"EA 30 takes 2", S(30), S(2), kNone, true},
        {"EA 30 takes 30", S(30), S(30), kNone, true},
        {"EA 30 refuses 31", S(30), S(31), kNone, false},
        {"EA 199 takes 199", S(199), S(199), kNone, true},
        {"EA 199 refuses 200", S(199), S(200), kNone, false},
        {"EA 198 takes 30", S(198), S(30), kNone, true},
        {"EA 198 takes 200", S(198), S(200), kNone, true},
        {"EA 198 refuses 100", S(198), S(100), kNone, false},
        {"EA 200 takes 255", S(200), S(255), kNone, true},
        {"EA 31 refuses 30", S(31), S(30), kNone, false},
        {"EA 126 takes anything", S(126), S(77), kNone, true},
        {"another EA must be equal", S(5), S(6), kNone, false},
        {"253 fits PC with the flag", S(2), S(253), kEA253, true},
        {"and not without", S(2), S(253), kNone, false},
        {"253 fits no group 198 with the flag", S(198), S(253), kEA253, false},
        {"though 198 takes it without", S(198), S(253), kNone, true},
        {"253 still fits 253 with the flag", S(253), S(253), kEA253, true},
        {"the flag is for 253 alone", S(2), S(254), kEA253, false},
        {"general must be equal", S(0, 1), S(0, 2), kNone, false},
        {"race must be equal", S(0, 0, 3), S(0, 0, 4), kNone, false},
        {"specific must be equal", S(0, 0, 0, 0, 9), S(0, 0, 0, 0, 8), kNone, false},
        {"gender must be equal", S(0, 0, 0, 0, 0, 1), S(0, 0, 0, 0, 0, 2), kNone, false},
        {"class 202 takes 17", S(0, 0, 0, 202), S(0, 0, 0, 17), kNone, true},
        {"class 1 takes 19", S(0, 0, 0, 1), S(0, 0, 0, 19), kNone, true},
        {"class 1 refuses 7", S(0, 0, 0, 1), S(0, 0, 0, 7), kNone, false},
        {"class 203 takes 7", S(0, 0, 0, 203), S(0, 0, 0, 7), kNone, true},
        {"an unknown class matches itself", S(0, 0, 0, 210), S(0, 0, 0, 210), kNone, true},
        {"alignment 0x10 takes 0x13", S(0, 0, 0, 0, 0, 0, 0x10), S(0, 0, 0, 0, 0, 0, 0x13), kNone, true},
        {"alignment 3 takes 0x13", S(0, 0, 0, 0, 0, 0, 3), S(0, 0, 0, 0, 0, 0, 0x13), kNone, true},
        {"alignment 3 takes 0x33", S(0, 0, 0, 0, 0, 0, 3), S(0, 0, 0, 0, 0, 0, 0x33), kNone, true},
        {"alignment 3 refuses 0x12", S(0, 0, 0, 0, 0, 0, 3), S(0, 0, 0, 0, 0, 0, 0x12), kNone, false},
        {"alignment 0x11 must be equal", S(0, 0, 0, 0, 0, 0, 0x11), S(0, 0, 0, 0, 0, 0, 0x13), kNone, false},
        {"alignment 4 is no axis", S(0, 0, 0, 0, 0, 0, 4), S(0, 0, 0, 0, 0, 0, 0x14), kNone, false},
        {"names without blanks and case", S(0, 0, 0, 0, 0, 0, 0, -1, "Old Miller"), S(0, 0, 0, 0, 0, 0, 0, 3, "oldmiLLER "),
         kNone, true},
        {"different names", S(0, 0, 0, 0, 0, 0, 0, -1, "Miller"), S(0, 0, 0, 0, 0, 0, 0, 3, "Millers"), kNone, false},
        {"a named pattern refuses an unnamed object", S(0, 0, 0, 0, 0, 0, 0, -1, "Miller"), S(0), kNone, false},
        {"an unnamed pattern takes a named object", S(0), S(0, 0, 0, 0, 0, 0, 0, 3, "Miller"), kNone, true},
        {"instance ids play no part", S(0, 0, 0, 0, 0, 0, 0, 7), S(0, 0, 0, 0, 0, 0, 0, 9), kNone, true},
    };
}

TEST(ObjectSpecifier, MatchingFollowsThePatternsRules) {
    // The loop uses EXPECT, so one broken rule doesn't hide the others, and the text names the
    // case.
    for (const SMatchCase& c : MatchCases()) EXPECT_EQ(Match(c), c.matches) << c.what;
}

// ---- the independent matcher ----

void DumpFields(FILE* out, const CObjectSpecifier& s) {
    // Each field brings its own leading tab, so the fields can follow whatever the line already
    // holds. The name comes last and may be empty or contain blanks, which is why tabs separate
    // the columns. The functions are not written, so a case that relied on them could not be
    // judged by the other matcher.
    std::fprintf(out, "\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s", s.m_EA, s.m_general, s.m_race, s.m_class, s.m_specific,
                 s.m_gender, s.m_alignment, s.m_instanceID, s.m_name.c_str());
}

// A line has 22 columns: three flags, nine fields of the pattern, nine of the object and the
// verdict. The Python script reads them by this layout, so a change here needs the same change
// there.
void Dump(FILE* out, const CObjectSpecifier& pattern, const CObjectSpecifier& object, int flags) {
    std::fprintf(out, "%d\t%d\t%d", (flags & kAllow) ? 1 : 0, (flags & kRefuse) ? 1 : 0, (flags & kEA253) ? 1 : 0);
    DumpFields(out, pattern);
    DumpFields(out, object);
    // The verdict is computed here by the code under test, and the other matcher works out its own
    // from the columns before it.
    std::fprintf(out, "\t%d\n", object.MatchesObjectType(pattern, flags & kAllow, flags & kRefuse, flags & kEA253) ? 1 : 0);
}

// The hand-written cases and a full sweep of value pairs are written to one file, which a separate
// Python matcher then judges. The sweep covers EA, class and alignment, the fields where unequal
// values can still match.
TEST(ObjectSpecifier, AnIndependentMatcherAgreesOverEveryPair) {
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    const std::string file = dir / "matches.tsv";
    FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Counts the lines written, to be compared with the number the script says it agreed on.
    size_t lines = 0;
    for (const SMatchCase& c : MatchCases()) {
        Dump(out, c.pattern, c.object, c.flags);
        ++lines;
    }
    for (int p = 0; p < 256; ++p)
        for (int o = 0; o < 256; ++o) {
            // EA pairs are written with and without the flag for 253, as the answer can depend on
            // it.
            for (int flags : {kNone, kEA253}) Dump(out, S(uint8_t(p)), S(uint8_t(o)), flags);
            Dump(out, S(0, 0, 0, uint8_t(p)), S(0, 0, 0, uint8_t(o)), kNone);
            Dump(out, S(0, 0, 0, 0, 0, 0, uint8_t(p)), S(0, 0, 0, 0, 0, 0, uint8_t(o)), kNone);
            // Two EA lines, one for class and one for alignment. Over 256 x 256 pairs that makes
            // 262,144 lines on top of the named cases; this number has to follow any Dump added to
            // the loop.
            lines += 4;
        }
    // The file has to be closed before the script starts, or lines still in the buffer would be
    // missing from what it reads.
    ASSERT_EQ(std::fclose(out), 0);
    std::string report;
    // Error output is joined to the report, so a Python failure appears in the test's message. The
    // blank after the script's name separates it from the file argument.
    const int status =
        test::RunCommand("python3 " + test::SourcePath("/tests/script/match_specifier.py ") + file + " 2>&1", report);
    EXPECT_EQ(status, 0) << report;
    // The exact count matters: a script that skipped lines or stopped early would not report the
    // full number.
    EXPECT_EQ(report, "agreed " + std::to_string(lines) + "\n");
}

// ---- the record ----

TEST(ObjectSpecifier, ConstantsConstructorsAndSides) {
    EXPECT_TRUE(g_anySpecifier.EqualsTypeAndId(S(0)));
    EXPECT_TRUE(g_nothingSpecifier.EqualsTypeAndId(S(255, 255, 255, 255, 255, 255, 255)));
    // The default entity has the lowest int32_t as its instance id, written through an unsigned
    // constant because the positive number doesn't fit the signed type.
    EXPECT_TRUE(g_defaultEntitySpecifier.EqualsTypeAndId(S(127, 255, 255, 255, 255, 255, 255, int32_t(0x80000000u))));
    EXPECT_FALSE(g_defaultEntitySpecifier.EqualsTypeAndId(S(127, 255, 255, 255, 255, 255, 255)));
    // With the id left at -1 the types still agree, which is the difference between EqualsTypes
    // and EqualsTypeAndId.
    EXPECT_TRUE(g_defaultEntitySpecifier.EqualsTypes(S(127, 255, 255, 255, 255, 255, 255)));

    const uint8_t functions[CObjectSpecifier::kFunctionCount] = {1, 12, 0, 0, 9};
    const CObjectSpecifier named =
        CObjectSpecifier::CObjectSpecifierWithName(1, 2, 3, 4, 5, 6, 7, 8, functions, CTextString("Wren"));
    // This holds although the right side has no name and no functions, so equality here is no
    // proof that two specifiers are the same in full.
    EXPECT_TRUE(named.EqualsTypeAndId(S(1, 2, 3, 4, 5, 6, 7, 8)));
    EXPECT_EQ(named.GetClass(), 4);
    CObjectSpecifier copy;
    // Assign takes the name and the functions along, the parts that the comparison above passes
    // over.
    copy.Assign(named);
    EXPECT_STREQ(copy.m_name, "Wren");
    EXPECT_EQ(copy.m_functions[1], 12);
    EXPECT_EQ(copy.m_functions[4], 9);
    const uint8_t other[CObjectSpecifier::kFunctionCount] = {3, 0, 0, 0, 0};
    // The functions are replaced as a whole and not merged: the 9 in the last place becomes 0.
    copy.SetObjectFunctions(other);
    EXPECT_EQ(copy.m_functions[0], 3);
    EXPECT_EQ(copy.m_functions[4], 0);

    EXPECT_TRUE(S(2).IsSameSide(S(30)));
    EXPECT_TRUE(S(200).IsSameSide(S(255)));
    // Being equal is not enough to be on the same side. The sides are the values up to 30 and
    // those from 200; 31 lies between them and belongs to neither.
    EXPECT_FALSE(S(31).IsSameSide(S(31)));
    EXPECT_TRUE(S(30).IsOpposingSide(S(200)));
    EXPECT_FALSE(S(30).IsOpposingSide(S(199)));
    // The enemy of 200 is 30, but 199, which is on neither side by the checks above, still gets
    // 200 as its enemy.
    EXPECT_TRUE(S(199).GetEnemySpecifier().EqualsTypeAndId(S(200)));
    EXPECT_TRUE(S(200).GetEnemySpecifier().EqualsTypeAndId(S(30)));
}

// ---- class components ----

TEST(ObjectSpecifier, ClassComponentsAndHasClassByFlagsAndLevels) {
    struct Case {
        // `first` and `second` are the expected components, and `has` pairs a class id with
        // whether HasClass should accept it.
        const char* what;
        uint8_t classId;
        uint32_t flags;
        int level1, level2;
        int first, second;
        std::vector<std::pair<int, bool>> has;
    };
    // Class 7's fighter level is the first level field, its mage level the second.
    const Case cases[] = {
        {"fighter/mage once a mage, fighter ahead", 7, 0x10, 5, 3, 2, 1, {{2, true}, {1, true}, {3, false}}},
        {"fighter/mage once a mage, not yet ahead", 7, 0x10, 3, 5, 2, 1, {{2, true}, {1, false}}},
        {"equal levels are not ahead", 7, 0x10, 4, 4, 2, 1, {{1, false}}},
        {"each row tests its own bits left to right", 7, 0x18, 1, 1, 1, 2, {{1, true}}},
        {"mage/thief with both of its bits", 13, 0x18, 1, 1, 4, 1, {{4, true}}},
        {"mage/thief once a thief", 13, 0x40, 1, 1, 1, 4, {{1, true}, {2, false}}},
        {"cleric/mage tests 0x20 first", 14, 0x30, 1, 1, 1, 3, {{1, true}}},
        {"fighter/druid", 16, 0x80, 1, 1, 2, 11, {{2, true}}},
        {"cleric/ranger", 18, 0x100, 1, 1, 3, 12, {{3, true}}},
        {"without a flag every part counts", 7, 0, 1, 1, 7, 7, {{1, true}, {2, true}, {7, false}}},
        {"a bit of another class changes nothing", 7, 0x40, 1, 1, 7, 7, {{2, true}}},
        {"three classes have no history", 10, 0x08, 1, 1, 10, 10, {{2, true}, {1, true}, {4, true}, {3, false}}},
        {"a sorcerer is only a sorcerer here", 19, 0, 1, 1, 19, 19, {{19, true}, {1, false}}},
        {"class 0 holds nothing", 0, 0, 1, 1, 0, 0, {{0, false}, {2, false}}},
        {"classes above 21 hold nothing", 22, 0x08, 1, 1, 22, 22, {{22, false}}},
    };
    for (const Case& c : cases) {
        // Each case gets a creature of its own, so flags and levels can't carry over. It has to
        // live as long as its specifier is asked, because the flags are read through the instance
        // id.
        test::RegisteredCreature creature(c.classId);
        creature.MakeDual(c.flags);
        creature.Levels(c.level1, c.level2);
        // The start value is no class id, so a call that left an output unwritten would fail the
        // comparison.
        int first = -5, second = -5;
        // Without a usable flag both outputs are the class byte itself, as in 7 and 7; a caller
        // recognizes the plain case by the two being equal.
        creature.Spec().GetClassComponents(first, second);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
        // Asking for the combined class itself gives false, as with 7 for a fighter/mage: HasClass
        // answers for the parts.
        for (const auto& [k, expected] : c.has) EXPECT_EQ(creature.Spec().HasClass(k), expected) << c.what << ": " << k;
    }
    // Without a creature behind the id the flags cannot be read: the class byte alone decides.
    CObjectSpecifier unplaced = S(0, 0, 0, 7, 0, 0, 0, int32_t(0x7FFE0000));
    int first = 0, second = 0;
    unplaced.GetClassComponents(first, second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 7);
    // With no flags to read, the mage part counts without any comparison of levels, as it does for
    // a creature that has no flag set.
    EXPECT_TRUE(unplaced.HasClass(1));
}

}  // namespace
