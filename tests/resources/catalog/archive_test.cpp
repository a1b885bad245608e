/*
 * Checks how resources are found through an index file and the archives it names. The first tests
 * work on bytes in memory: an index is written and read back, damaged copies are refused, and
 * archive entries are looked up within a given file size. The catalog tests write hollin.key and
 * its archives into the install directory and then call dimmInit, which reads the index, so the
 * files must be there beforehand and a second start needs dimmShutdown first. They then look at
 * loaded text, log lines and the stored problem texts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resources/catalog_fixture.h"
#include "core/types/byte_writer.h"
#include "resources/catalog/archive_index.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "support/log_capture.h"

namespace {

using test::CatalogTest;

std::vector<uint8_t> KeyBytes(const CArchiveIndex& index) {
    CByteWriter out;
    index.Write(out);
    return out.Take();
}

TEST(ArchiveIndex, RoundTripThroughTheWriter) {
    CArchiveIndex index;
    index.m_archives = {{100, "data/one.bif", 0}, {200, "data/two.bif", 4}};
    // The locator packs archive, tile set and file number, in that order. AR1000 appears twice
    // with the same type, and the count of 3 after reading shows that the index does not merge
    // such entries.
    index.m_resources = {{CResourceName("AR1000"), 1010, MakeLocator(1, 0, 5)},
                         {CResourceName("TILESET"), 1003, MakeLocator(2, 1, 0)},
                         {CResourceName("AR1000"), 1010, 7}};
    CArchiveIndex back;
    std::string error;
    ASSERT_EQ(back.Read(KeyBytes(index), "test.key", &error), EArchiveReadResult::Ok) << error;
    ASSERT_EQ(back.m_archives.size(), 2u);
    EXPECT_EQ(back.m_archives[1].m_name, "data/two.bif");
    EXPECT_EQ(back.m_archives[1].m_nLocation, 4);
    ASSERT_EQ(back.m_resources.size(), 3u);
    EXPECT_TRUE(back.m_resources[1].m_name == CResourceName("TILESET"));
    EXPECT_EQ(back.m_resources[1].m_nType, 1003);
    EXPECT_EQ(back.m_resources[0].m_nLocator, MakeLocator(1, 0, 5));
    EXPECT_EQ(LocatorArchive(MakeLocator(1, 0, 5)), 1u);
    EXPECT_EQ(LocatorTileSet(MakeLocator(2, 1, 0)), 1u);
    EXPECT_EQ(LocatorFile(MakeLocator(2, 1, 5)), 5u);
}

TEST(ArchiveIndex, CraftedIndexesAreRefused) {
    CArchiveIndex index;
    index.m_archives = {{0, "data/one.bif", 0}};
    index.m_resources = {{CResourceName("A"), 1005, 0}};
    const std::vector<uint8_t> good = KeyBytes(index);
    // Each case overwrites four bytes of a copy, so one field is wrong and the rest stays valid.
    // The header takes 24 bytes: counts at 8 and 12, table offsets at 16 and 20. The first archive
    // entry follows at 24, with its name offset 4 bytes in.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    // Foreign is expected for empty input and a wrong signature; once the signature fits, damage
    // counts as Broken, even when only 12 bytes are left. An offset equal to the file size is the
    // smallest one that points past the last byte.
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        EArchiveReadResult result;
    } cases[] = {
        {"empty", {}, EArchiveReadResult::Foreign},
        {"signature", patched(0, 0x21212121), EArchiveReadResult::Foreign},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 12), EArchiveReadResult::Broken},
        {"archive count", patched(8, 0x10000000), EArchiveReadResult::Broken},
        {"resource count", patched(12, 0xFFFFFFFF), EArchiveReadResult::Broken},
        {"archive table offset", patched(16, uint32_t(good.size())), EArchiveReadResult::Broken},
        {"resource table offset", patched(20, 0xFFFFFFF0), EArchiveReadResult::Broken},
        {"name offset", patched(24 + 4, uint32_t(good.size())), EArchiveReadResult::Broken},
        {"name unterminated", std::vector<uint8_t>(good.begin(), good.end() - 1), EArchiveReadResult::Broken},
    };
    for (const SCase& c : cases) {
        CArchiveIndex back;
        std::string error;
        EXPECT_EQ(back.Read(c.bytes, "crafted.key", &error), c.result) << c.what;
        // Only a Broken result has to name the file in its message.
        if (c.result == EArchiveReadResult::Broken) {
            EXPECT_NE(error.find("crafted.key"), std::string::npos) << error;
        }
        // Whatever the reason for the refusal, no resource entries may be left behind in the
        // index.
        EXPECT_TRUE(back.m_resources.empty());
    }
}

TEST(ArchiveTables, EntriesAreCheckedAgainstTheFile) {
    CArchiveWriter writer;
    writer.AddFile(test::Bytes("hello"), 1005);
    writer.AddTileSet(test::Bytes("aaaabbbbcccc"), 3, 4, 1003);
    const std::vector<uint8_t> bif = writer.Write();
    CArchiveTables::SHeader header;
    std::string error;
    // The header is read from the first 20 bytes, with the size of the whole file passed
    // separately, so the table offsets can be checked without having the rest in memory.
    ASSERT_TRUE(CArchiveTables::ReadHeader({bif.data(), 20}, bif.size(), "a.bif", header, &error)) << error;
    std::span<const uint8_t> tables(bif.data() + header.m_nTableOffset, size_t(header.TablesSize()));
    CArchiveTables::SEntry e;
    ASSERT_TRUE(CArchiveTables::FindEntry(header, tables, MakeLocator(0, 0, 0), bif.size(), "a.bif", e, &error));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bif.data() + e.m_nOffset), e.m_nSize), "hello");
    // Tile sets count from 1, as 0 in that place means a plain file. This is the first set, 3
    // tiles of 4 bytes, and number 2 is refused below because there is only one.
    ASSERT_TRUE(CArchiveTables::FindEntry(header, tables, MakeLocator(0, 1, 0), bif.size(), "a.bif", e, &error));
    EXPECT_EQ(e.m_nSize, 4u);
    EXPECT_EQ(e.m_nCount, 3u);
    EXPECT_FALSE(CArchiveTables::FindEntry(header, tables, MakeLocator(0, 0, 1), bif.size(), "a.bif", e, &error));
    EXPECT_FALSE(CArchiveTables::FindEntry(header, tables, MakeLocator(0, 2, 0), bif.size(), "a.bif", e, &error));
    // The data must lie inside the file, and the tables too.
    EXPECT_FALSE(CArchiveTables::FindEntry(header, tables, MakeLocator(0, 0, 0), bif.size() - 14, "a.bif", e, &error));
    EXPECT_NE(error.find("outside the archive"), std::string::npos);
    EXPECT_FALSE(CArchiveTables::ReadHeader({bif.data(), 20}, 30, "a.bif", header, &error));
    // 12 bytes are fewer than the 20 the header needs, so it is refused although the file size is
    // right.
    EXPECT_FALSE(CArchiveTables::ReadHeader({bif.data(), 12}, bif.size(), "a.bif", header, &error));
}

TEST_F(CatalogTest, IndexedResourcesLoadByLocator) {
    // Archive 1, file 5 and archive 2, tile set 1.
    std::vector<CArchiveWriter> writers(3);
    // Files 0 to 5 go in, so the locator with file 5 takes the last one, and file 6 in BEYOND is
    // the first number out of range.
    for (int i = 0; i < 6; ++i) writers[1].AddFile(test::Bytes("file " + std::to_string(i)), 1005);
    writers[2].AddTileSet(test::Bytes("t1t1t2t2t3t3"), 3, 4, 1003);
    // A second set of another size, so that a lookup off by one would return xy instead of the
    // tiles expected below.
    writers[2].AddTileSet(test::Bytes("xy"), 1, 2, 1003);
    CArchiveIndex index;
    const char* names[] = {"data/zero.bif", "data/one.bif", "data/two.bif"};
    for (int i = 0; i < 3; ++i) {
        // The archive number in a locator is the position in this list, so the order must match
        // the writers. The empty archive in front moves the others to 1 and 2.
        index.m_archives.push_back({0, names[i], 0});
        ASSERT_TRUE(test::WriteFile(InstallPath(names[i]), test::Text(writers[size_t(i)].Write())));
    }
    index.m_resources = {{CResourceName("FIVE"), 1005, MakeLocator(1, 0, 5)},
                         {CResourceName("TILES"), 1003, MakeLocator(2, 1, 0)},
                         {CResourceName("BEYOND"), 1005, MakeLocator(1, 0, 6)},
                         {CResourceName("NOARCH"), 1005, MakeLocator(9, 0, 0)}};
    ASSERT_TRUE(test::WriteFile(InstallPath("hollin.key"), test::Text(KeyBytes(index))));
    test::LogCapture log;
    dimmInit();
    EXPECT_EQ(Loaded("FIVE", 1005), "file 5");
    CResource* five = dimmFindResource(CResourceName("FIVE"), 1005, false);
    EXPECT_EQ(five->m_nCount, 1);
    EXPECT_FALSE(five->m_bOwned);
    CResource* tiles = dimmFindResource(CResourceName("TILES"), 1003, false);
    ASSERT_NE(dimmLoadRaw(tiles), nullptr);
    // The size is that of one tile, and the whole data is size times count, 4 * 3 = 12 bytes. A
    // plain file, as above, has a count of 1.
    EXPECT_EQ(tiles->m_nSize, 4);
    EXPECT_EQ(tiles->m_nCount, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tiles->m_pData), 12), "t1t1t2t2t3t3");
    // A locator that leads nowhere costs only its own resource: FIVE was loaded from the same
    // archive.
    EXPECT_EQ(Loaded("BEYOND", 1005), "<none>");
    EXPECT_TRUE(log.Contains("file index 6 beyond the archive's 6"));
    EXPECT_EQ(Loaded("NOARCH", 1005), "<none>");
    // The name was registered in capitals and is found in small letters.
    EXPECT_EQ(dimmGetLocator(CResourceName("five"), 1005), int(MakeLocator(1, 0, 5)));
}

// The catalog keeps why the index gave nothing, for a start-up that cannot go on to name.
TEST_F(CatalogTest, MissingOrBrokenIndexLeavesNoArchives) {
    test::LogCapture log;
    dimmInit();
    EXPECT_TRUE(log.Contains("can't open hollin.key!!"));
    EXPECT_EQ(dimmGetKeyArchiveCount(), 0);
    EXPECT_STREQ(dimmGetKeyFileProblem(), "can't open install:/hollin.key");

    test::SKeyFixture::Write(m_install.path(), {"data/base.bif"}, {{"item", 1005, "payload"}});
    // Cut to 30 bytes, the file keeps its 24-byte header but only 6 bytes of the archive table, so
    // the problem is reported at offset 24, where that table begins.
    ASSERT_TRUE(test::WriteFile(InstallPath("hollin.key"), test::ReadFile(InstallPath("hollin.key")).substr(0, 30)));
    dimmShutdown();
    dimmInit();
    EXPECT_EQ(dimmGetKeyArchiveCount(), 0);
    const std::string problem = dimmGetKeyFileProblem();
    EXPECT_EQ(problem.rfind("install:/hollin.key: ", 0), 0u) << problem;
    EXPECT_NE(problem.find("at byte offset 24"), std::string::npos) << problem;

    test::SKeyFixture::Write(m_install.path(), {"data/base.bif"}, {{"item", 1005, "payload"}});
    dimmShutdown();
    dimmInit();
    // A good start must clear the text that the failed start before it left.
    EXPECT_STREQ(dimmGetKeyFileProblem(), "");
}

TEST_F(CatalogTest, CraftedArchiveIsRefusedWithALogLine) {
    test::SKeyFixture::Write(m_install.path(), {"data/base.bif"}, {{"item", 1005, "payload"}});
    // The file entry now claims data far past the end of the archive.
    std::string bif = test::ReadFile(InstallPath("data/base.bif"));
    const uint32_t offset = 0x7FFFFFF0;
    // The archive header takes 20 bytes and the first file entry follows, with its data offset 4
    // bytes in. The index is untouched, so the resource is still registered and the fault shows
    // only on loading.
    std::memcpy(&bif[20 + 4], &offset, 4);
    ASSERT_TRUE(test::WriteFile(InstallPath("data/base.bif"), bif));
    test::LogCapture log;
    dimmInit();
    EXPECT_EQ(Loaded("ITEM", 1005), "<none>");
    EXPECT_TRUE(log.Contains("lies outside the archive"));
    const std::string why = dimmGetLoadError();
    EXPECT_EQ(why.rfind("data/base.bif: ", 0), 0u) << why;
    EXPECT_NE(why.find("lies outside the archive"), std::string::npos) << why;
}

TEST_F(CatalogTest, UnsafeArchiveNamesNeverOpen) {
    test::SKeyFixture::Write(m_install.path(), {"../outside.bif"}, {{"item", 1005, "payload"}}, "hollin.key");
    test::LogCapture log;
    dimmInit();
    // The name is turned down during dimmInit, before a resource is asked for, and the entry that
    // refers to it then loads nothing.
    EXPECT_TRUE(log.Contains("refused archive name \"../outside.bif\""));
    EXPECT_EQ(Loaded("ITEM", 1005), "<none>");
}

TEST_F(CatalogTest, DuplicateIndexEntriesAreBothRegistered) {
    test::SKeyFixture::Write(m_install.path(), {"data/base.bif"}, {{"twice", 1005, "a"}, {"twice", 1005, "b"}});
    dimmInit();
    EXPECT_EQ(dimmGetRegisteredCount(), 2);
    // Both entries count as registered, but the test leaves open whether a or b is returned, so
    // nothing should rely on the choice.
    EXPECT_NE(Loaded("TWICE", 1005), "<none>");
}

TEST_F(CatalogTest, EmptyIndexAddsNothing) {
    CArchiveIndex index;
    // An index without entries still has a complete header, so this is a valid file with zero
    // archives, unlike the missing and the cut one above.
    ASSERT_TRUE(test::WriteFile(InstallPath("hollin.key"), test::Text(KeyBytes(index))));
    dimmInit();
    EXPECT_EQ(dimmGetRegisteredCount(), 0);
    EXPECT_EQ(dimmGetKeyArchiveCount(), 0);
}

}  // namespace
