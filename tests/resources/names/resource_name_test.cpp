/*
 * Checks eight-byte resource names, the table between file extensions and type numbers, small
 * numeric and path helpers, file copying and the engine's global constants. Name tests compare the
 * raw stored bytes as well as the results of the comparison calls, because padding counts as part
 * of the value. The type table is tested in both directions, so a number and its extension must
 * agree. Random draws depend on a shared generator state, which is seeded before use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/types/random.h"
#include "core/types/text_string.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/resource_name.h"

namespace {

// Takes all eight bytes, so stale bytes behind the first zero show up; reading it as a C string
// would hide them.
std::string Raw(const CResourceName& n) { return std::string(n.Bytes(), 8); }

TEST(ResourceName, NormalisesOnEveryWayIn) {
    EXPECT_EQ(Raw(CResourceName("ar1000ab")), std::string("AR1000AB", 8));
    // The explicit length is needed: without it std::string stops at the first zero and holds only
    // "AB".
    EXPECT_EQ(Raw(CResourceName("ab")), std::string("AB\0\0\0\0\0\0", 8));
    EXPECT_EQ(Raw(CResourceName("abcdefghij")), std::string("ABCDEFGH", 8));
    EXPECT_EQ(Raw(CResourceName(CTextString("mixed_Ca"))), std::string("MIXED_CA", 8));
    EXPECT_EQ(Raw(CResourceName()), std::string(8, '\0'));
    // Bytes after the first zero are cleared, and a copy normalises what it copies.
    char bytes[8] = {'a', 'b', 0, 'x', 'y', 0, 0, 0};
    CResourceName::Normalize(bytes);
    EXPECT_EQ(std::string(bytes, 8), std::string("AB\0\0\0\0\0\0", 8));
    EXPECT_TRUE(CResourceName("Sword") == CResourceName("SWORD"));
    EXPECT_FALSE(CResourceName("sword1").NotEqual(CResourceName("SWORD1")));
}

TEST(ResourceName, ComparesWithTexts) {
    const CResourceName short6("AR1000");
    EXPECT_TRUE(short6.EqualsText("ar1000"));
    EXPECT_FALSE(CResourceName("AR10001").EqualsText("ar1000"));
    // The name is full at eight characters, so the text's extra "XYZ" does not count, whereas the
    // seven-character name above differs from the shorter text.
    EXPECT_TRUE(CResourceName("AR1000AB").EqualsText("ar1000abXYZ"));
    EXPECT_TRUE(short6.EqualsString(CTextString("Ar1000")));
    EXPECT_TRUE(short6.NotEqualText("ar1001"));
    // Bytes of 0x80 and above never compare equal, not even to themselves.
    EXPECT_FALSE(CResourceName("\xC3\xA9").EqualsText("\xC3\xA9"));
    EXPECT_TRUE(short6.StartsWith(""));
    EXPECT_TRUE(short6.StartsWith("ar10"));
    EXPECT_FALSE(short6.StartsWith("ar2"));
    EXPECT_TRUE(CResourceName("AR13FD").StartsWith("ar13"));
}

TEST(ResourceName, AppendKeepsEightUpperCase) {
    CResourceName n("spin");
    // Four places are left after "spin", so "1011" fits and "abc" is dropped.
    n.Append("1011abc");
    EXPECT_EQ(Raw(n), std::string("SPIN1011", 8));
    EXPECT_EQ(std::string(n.GetText().c_str()), "SPIN1011");
    CTextString s;
    CResourceName("ab").CopyToString(s);
    EXPECT_EQ(std::string(s.c_str()), "AB");
    EXPECT_FALSE(CResourceName("").IsSet());
}

TEST(ResourceTypes, ExtensionTable) {
    struct SCase {
        const char* extension;
        int type;
    } cases[] = {
        {"itm", 1005}, {"ITM", 1005}, {"Menu", 1032}, {"menu", 1032}, {"bs", 1017}, {"BS", 1017},
        {"pvrz", 1028}, {"pvrzx", 1028}, {"2da", 1012}, {"lua", 1033}, {"maze", 2052}, {"xyz", 0},
        {"", 0}, {"itmx", 0}, {"glsl", 1029}, {"ini", 2050}, {"ch", 1002}, {"b", 0},
    };
    // A fifth character is ignored, as "pvrzx" shows, but a fourth one counts, so "itmx" is
    // unknown and gives 0.
    for (const SCase& c : cases) EXPECT_EQ(dimmExtensionToType(c.extension), c.type) << c.extension;
    EXPECT_STREQ(dimmTypeToExtension(1005), "itm");
    EXPECT_STREQ(dimmTypeToExtension(1024), "");
    EXPECT_STREQ(dimmTypeToExtension(1025), "");
    EXPECT_STREQ(dimmTypeToExtension(7), "");
    // Every known type maps back to itself.
    for (int type = 0; type < 3000; ++type) {
        // Unknown numbers give an empty string, not null, which makes the dereference below valid.
        // Two types sharing one extension would fail here.
        const char* ext = dimmTypeToExtension(type);
        if (*ext) {
            EXPECT_EQ(dimmExtensionToType(ext), type) << ext;
        }
    }
}

TEST(ResourceHelpers, Rotations) {
    // Within three bits, 101 shifts to 1010; the top bit wraps to the bottom and the result is
    // 011.
    EXPECT_EQ(RotateBitsLeft(0b101, 3, 1), 0b011u);
    EXPECT_EQ(RotateBitsLeft(0b101, 3, 3), 0b101u);
    EXPECT_EQ(RotateBitsLeft(0, 8, 2), 0u);
    EXPECT_EQ(RotateBitsLeft(0x81, 8, 1), 0x103u);  // from width 4 on, bits moved past it stay
    EXPECT_EQ(RotateBitsRight(0b011, 3, 1), 0b101u);
    // 0x81 shifts down to 0x40, and the bit that fell out returns as 0x80, giving 0xC0.
    EXPECT_EQ(RotateBitsRight(0x81, 8, 1), 0xC0u);
    EXPECT_EQ(RotateBitsLeft(5, 200, 100), 0u);  // large counts stay defined
}

TEST(ResourceHelpers, SmallValues) {
    EngineSeed(1);
    EXPECT_EQ(RandomBiasedIndex(0, 5), 0);
    // A bias past the end is held at the last index, 3 of 4.
    EXPECT_EQ(RandomBiasedIndex(4, 10), 3);
    // Seeded again so that draws made by the calls above cannot shift the sequence; the expected
    // index is 41 % 4 = 1.
    EngineSeed(1);
    EXPECT_EQ(RandomBiasedIndex(4, 0), 41 % 4);
    EXPECT_EQ(NextPowerOfTwo(5), 8u);
    EXPECT_EQ(NextPowerOfTwo(8), 8u);
    EXPECT_EQ(NextPowerOfTwo(1), 1u);
}

TEST(ResourceHelpers, NamesWithPathPiecesAreUnsafe) {
    for (const char* bad : {"", "..", "a/b", "a\\b", "c:x", "..x", "a\x01", "."})
        EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    // The view carries its length, so the zero in the middle reaches the check instead of ending
    // the name.
    EXPECT_FALSE(IsSafeFileName(std::string_view("ab\0cd", 5)));
    for (const char* good : {"SWORD1", "a.b", "x_y-z"}) EXPECT_TRUE(IsSafeFileName(good)) << good;
    EXPECT_TRUE(IsSafeRelativePath("data/x.bif"));
    for (const char* bad : {"/data/x.bif", "data//x.bif", "data/../x.bif", "data/", "c:/x"})
        EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
}

}  // namespace

#include "resources/names/engine_constants.h"
#include "support/temp_dir.h"

namespace {

TEST(ResourceHelpers, CopyFileReplacesTheDestination) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "From.txt", "new bytes"));
    ASSERT_TRUE(test::WriteFile(dir / "to.txt", "old"));
    // Both names differ in case from the files on disk, so each must be matched without regard to
    // case; the next line shows that the existing file received the bytes.
    EXPECT_TRUE(CopyFileUtf8((dir / "from.txt").c_str(), (dir / "TO.TXT").c_str()));
    EXPECT_EQ(test::ReadFile(dir / "to.txt"), "new bytes");
    EXPECT_FALSE(CopyFileUtf8((dir / "missing.txt").c_str(), (dir / "to.txt").c_str()));
    EXPECT_FALSE(CopyFileUtf8((dir / "from.txt").c_str(), (dir / "no/such/folder/x.txt").c_str()));
    // Neither failed copy may disturb the destination, so a missing source must be noticed before
    // the target is emptied.
    EXPECT_EQ(test::ReadFile(dir / "to.txt"), "new bytes");
}

TEST(EngineConstants, ExistBeforeMain) {
    EXPECT_STREQ(g_sKeywordResponse.c_str(), "RESPONSE");
    EXPECT_STREQ(g_sSpawnKeys[0].c_str(), "spawn_main");
    // Checking the last entry as well as the first ties the count constant to the table's
    // contents.
    EXPECT_STREQ(g_sSpawnKeys[kSpawnKeyCount - 1].c_str(), "disable_renderer");
    EXPECT_TRUE(g_itemSounds[0].m_first == CResourceName("GAM_14A"));
    EXPECT_TRUE(g_itemSounds[kItemSoundPairCount - 1].m_second == CResourceName("Z_NORD4"));
    EXPECT_TRUE(g_areaAmbientSounds[2] == CResourceName("AMB_E13F"));
    EXPECT_EQ(g_nTravelTicks, 135000);
    EXPECT_EQ(g_nTicksPerHour, 4500);
    EXPECT_TRUE(g_sEngineName.IsEmpty());
}

}  // namespace
