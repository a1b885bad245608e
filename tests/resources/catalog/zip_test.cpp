/*
 * Builds zip archives with the external zip tool or with minizip, then checks what the catalog
 * makes of them. Most tests place archives under the install root and call dimmInit, which mounts
 * what it finds, so files and options have to be ready before that call. The results are read
 * through Loaded, CMappedFile, the key and asset counts, and captured log text. The unzip tests
 * work under the home root without starting the catalog, and the last test packs a folder with
 * dimmZipFolder and reads it back. The commands zip and unzip must be installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <minizip/zip.h>
#include <unistd.h>

#include "resources/catalog_fixture.h"
#include "core/types/byte_writer.h"
#include "resources/catalog/archive_index.h"
#include "resources/catalog/mapped_file.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "core/settings/options_store.h"
#include "support/log_capture.h"

namespace {

using test::CatalogTest;

// Returns the raw status of std::system, not the exit code: 0 is success, while exit code 1
// arrives as 256 on Linux. The redirection is appended to the text, so in a chain or pipe it
// silences just the last command.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Packs a folder with the real zip tool.
void Zip(const std::string& folder, const std::string& archive, const std::string& flags) {
    ASSERT_EQ(Shell("mkdir -p \"$(dirname '" + archive + "')\""), 0);
    // Changing into the folder makes the stored names relative to it, such as override/ab.itm, so
    // the archive path has to be absolute. The flags stay unquoted so that the shell splits "-0
    // -r" into two arguments. A failed assertion leaves this helper but not the test that called
    // it.
    ASSERT_EQ(Shell("cd '" + folder + "' && zip " + flags + " '" + archive + "' ."), 0) << flags;
}

// Writes entries with minizip under exactly the names given, as a hostile archive would.
void ZipRaw(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile z = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Method 0 and level 0 store the bytes uncompressed, and the zeroed info leaves the date
        // and attributes empty.
        ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0), ZIP_OK);
        zipWriteInFileInZip(z, bytes.data(), unsigned(bytes.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

class ZipTest : public CatalogTest, public testing::WithParamInterface<const char*> {};

TEST_P(ZipTest, ArchivesMadeByZipMountAndLoad) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteFile(tree / "override/ab.itm", "stored item bytes"));
    ASSERT_TRUE(test::WriteFile(tree / "assets/override/cd.spl", "a spell behind assets/"));
    ASSERT_TRUE(test::WriteFile(tree / "README", "no extension: not listed"));
    ASSERT_TRUE(test::WriteFile(tree / "scripts/Hook.lua", "zipped_script = 1"));
    Zip(tree.path(), InstallPath("mod1.zip"), GetParam());
    // Confirms that the archive itself is sound, so a later failure points to the catalog.
    ASSERT_EQ(Shell("unzip -t '" + InstallPath("mod1.zip") + "'"), 0);
    // The capture has to exist before dimmInit, because the mount message is logged during that
    // call.
    test::LogCapture log;
    dimmInit();
    EXPECT_TRUE(log.Contains("mounting archive: mod1.zip"));
    EXPECT_EQ(Loaded("AB", 1005), "stored item bytes");
    EXPECT_EQ(Loaded("CD", 1006), "a spell behind assets/");
    EXPECT_EQ(Loaded("HOOK", 1033), "zipped_script = 1");
    // Loaded has already loaded AB above, so m_bOwned tells how that load got its bytes.
    CResource* ab = dimmFindResource(CResourceName("AB"), 1005, false);
    EXPECT_FALSE(ab->m_bOwned) << "stored entries are mapped, not copied";
    CMappedFile f;
    ASSERT_TRUE(f.Open("install:/override/ab.itm"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()), f.Size()), "stored item bytes");
}

// Both runs store with -0, as the test expects mapped entries. -X leaves out the extra fields zip
// otherwise adds, which changes the distance from an entry's header to its data.
INSTANTIATE_TEST_SUITE_P(Flags, ZipTest, testing::Values("-0 -r", "-0 -r -X"));

TEST_F(CatalogTest, DeflatedEntriesAreInflatedNotMapped) {
    test::TempDir tree;
    // 5000 equal bytes shrink well, so zip really deflates the entry instead of falling back to
    // storing it.
    const std::string text(5000, 'z');
    ASSERT_TRUE(test::WriteFile(tree / "override/big.2da", text));
    Zip(tree.path(), InstallPath("packed.zip"), "-9 -r");
    test::LogCapture log;
    dimmInit();
    EXPECT_EQ(Loaded("BIG", 1012), text);
    EXPECT_TRUE(dimmFindResource(CResourceName("BIG"), 1012, false)->m_bOwned);
    CMappedFile f;
    // A mapping can only show bytes as they lie in the file, so a deflated entry is refused here
    // although loading it as a resource works.
    EXPECT_FALSE(f.Open("install:/override/big.2da"));
    EXPECT_TRUE(log.Contains("compressed in its archive"));
}

TEST_F(CatalogTest, LooseFilesReplaceArchiveEntriesOfTheirFolder) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteFile(tree / "override/x.itm", "from the archive"));
    ASSERT_TRUE(test::WriteFile(tree / "override/y.itm", "only archived"));
    Zip(tree.path(), InstallPath("mod.zip"), "-0 -r");
    // The case differs from the archived x.itm on purpose: both name resource X. Only that entry
    // is replaced, and Y still comes from the archive.
    Install("override/X.ITM", "loose");
    dimmInit();
    EXPECT_EQ(Loaded("X", 1005), "loose");
    EXPECT_EQ(Loaded("Y", 1005), "only archived");
}

TEST_F(CatalogTest, ModKeyIsRebasedAfterTheMainIndex) {
    std::vector<std::string> archives;
    // Forty main archives take numbers 0 to 39, so the mod's own archive 0 has to move to 40.
    for (int i = 0; i < 40; ++i) archives.push_back("data/a" + std::to_string(i) + ".bif");
    test::SKeyFixture::Write(m_install.path(), archives, {{"base", 1005, "base item"}});

    test::TempDir tree;
    CArchiveWriter bif;
    for (int i = 0; i < 4; ++i) bif.AddFile(test::Bytes("mod entry " + std::to_string(i)), 1005);
    ASSERT_TRUE(test::WriteFile(tree / "data/x.bif", test::Text(bif.Write())));
    CArchiveIndex key;
    key.m_archives = {{0, "data/x.bif", 0}};
    // These locators count from the mod's own key: archive 0, files 3 and 1 of the four added
    // above.
    key.m_resources = {{CResourceName("MODITEM"), 1005, 3}, {CResourceName("BASE"), 1005, 1}};
    CByteWriter out;
    key.Write(out);
    ASSERT_TRUE(test::WriteFile(tree / "mod.key", test::Text(out.Data())));
    Zip(tree.path(), InstallPath("dlc/dlc1.zip"), "-0 -r");
    dimmInit();
    EXPECT_EQ(dimmGetKeyArchiveCount(), 41);
    // The archive number starts at bit 20. Archive 0 of mod.key becomes 0 + 40, the file number
    // stays 3, and the locator is 40 * 1048576 + 3 = 41943043.
    EXPECT_EQ(dimmGetLocator(CResourceName("MODITEM"), 1005), int((40u << 20) + 3));
    EXPECT_EQ(Loaded("MODITEM", 1005), "mod entry 3");
    EXPECT_EQ(Loaded("BASE", 1005), "mod entry 1") << "a mod.key entry replaces the source of the same name";
}

TEST_F(CatalogTest, BifEntriesTakeTheMountPrefix) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteFile(tree / "data/x.bif", "BIFFV1  "));
    Zip(tree.path(), InstallPath("dlc/dlc1.zip"), "-0 -r");
    dimmInit();
    CFileRecord file;
    // The prefix is the archive's name without its folder and extension: data/x.bif inside
    // dlc/dlc1.zip opens as dlc1/data/x.bif.
    ASSERT_TRUE(dimmOpenFile("install:/dlc1/data/x.bif", file));
    EXPECT_TRUE(file.IsWindow());
    dimmCloseFileRecord(file);
}

TEST_F(CatalogTest, WorkshopArchivesNeedTheirSetting) {
    test::TempDir a, b;
    ASSERT_TRUE(test::WriteFile(a / "override/wa.itm", "wa"));
    ASSERT_TRUE(test::WriteFile(b / "override/wb.itm", "wb"));
    Zip(a.path(), InstallPath("workshop/111.mod"), "-0 -r");
    Zip(b.path(), InstallPath("workshop/222.mod"), "-0 -r");
    // Options are keyed by the archive's file name without its extension. 111 has no option set
    // and still mounts; the value "0" keeps 222 out.
    SetOption("Workshop Enabled", "222", "0");
    dimmInit();
    EXPECT_EQ(Loaded("WA", 1005), "wa");
    EXPECT_EQ(Loaded("WB", 1005), "<none>");
}

TEST_F(CatalogTest, EncryptedAndBrokenArchivesAddNothing) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteFile(tree / "override/secret.itm", "secret"));
    ASSERT_EQ(Shell("cd '" + tree.path() + "' && zip -0 -r -P pass '" + InstallPath("locked.zip") + "' ."), 0);
    // Starts with a zip signature but has no central directory, so opening it fails.
    Install("broken.zip", "PK\x03\x04 this is not an archive");
    test::LogCapture log;
    dimmInit();
    EXPECT_TRUE(log.Contains("skipping encrypted entry override/secret.itm"));
    EXPECT_TRUE(log.Contains("can't open archive"));
    EXPECT_EQ(Loaded("SECRET", 1005), "<none>");
}

TEST_F(CatalogTest, UnzipExtractsTreesMadeByZip) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteFile(tree / "VASTEL.gam", "game"));
    ASSERT_TRUE(test::WriteFile(tree / "sub/deep/VASTEL.sav", "save"));
    Zip(tree.path(), HomePath("in.zip"), "-r");
    test::LogCapture log;
    EXPECT_TRUE(dimmUnzipToFolder("home:/in.zip", "home:/out"));
    EXPECT_EQ(test::ReadFile(HomePath("out/VASTEL.gam")), "game");
    EXPECT_EQ(test::ReadFile(HomePath("out/sub/deep/VASTEL.sav")), "save");
    EXPECT_TRUE(log.Contains("File: VASTEL.gam"));
    // A missing archive is reported through the return value.
    EXPECT_FALSE(dimmUnzipToFolder("home:/none.zip", "home:/out"));
}

TEST_F(CatalogTest, UnzipRefusesNamesThatLeaveTheFolder) {
    // The first six names each try another way out of the target: a parent step, an absolute path,
    // a backslash, a drive prefix, a climb after a normal folder, and a symbolic link. good.txt
    // comes last to show that a refused entry is skipped without ending the extraction, even
    // though the call then returns false.
    ZipRaw(HomePath("evil.zip"), {{"../escape.txt", "1"},
                                  {"/tmp/absolute.txt", "2"},
                                  {"a\\b.txt", "3"},
                                  {"c:drive.txt", "4"},
                                  {"ok/../../up.txt", "5"},
                                  {"link/through.txt", "6"},
                                  {"good.txt", "fine"}});
    test::TempDir outside;
    ASSERT_TRUE(dimmCreatePath("home:/target"));
    // The name link/through.txt looks harmless by itself; only the link already on disk leads it
    // outside.
    ASSERT_EQ(symlink(outside.path().c_str(), HomePath("target/link").c_str()), 0);
    test::LogCapture log;
    EXPECT_FALSE(dimmUnzipToFolder("home:/evil.zip", "home:/target"));
    EXPECT_EQ(test::ReadFile(HomePath("target/good.txt")), "fine");
    EXPECT_FALSE(test::FileExists(HomePath("escape.txt")));
    // Something else may have left a file of this name in /tmp, so it counts only if it holds this
    // entry's content.
    EXPECT_FALSE(test::FileExists("/tmp/absolute.txt") && test::ReadFile("/tmp/absolute.txt") == "2");
    // Backslash and colon are ordinary characters in POSIX file names, so an accepted entry would
    // appear under exactly this name.
    EXPECT_FALSE(test::FileExists(HomePath("target/a\\b.txt")));
    EXPECT_FALSE(test::FileExists(HomePath("target/c:drive.txt")));
    // From target, ok/../../up.txt resolves to up.txt directly in the home folder.
    EXPECT_FALSE(test::FileExists(HomePath("up.txt")));
    EXPECT_FALSE(test::FileExists(outside / "through.txt"));
    EXPECT_TRUE(log.Contains("refused archive entry \"../escape.txt\""));
    EXPECT_TRUE(log.Contains("refused archive entry \"link/through.txt\""));
}

TEST_F(CatalogTest, ZipFolderWritesArchivesThatUnzipAccepts) {
    Home("save/000001-Quick/VASTEL.gam", "GAME state");
    Home("save/000001-Quick/VASTEL.sav", std::string(3000, 's'));
    Home("save/000001-Quick/empty.txt", "");
    Home("save/000001-Quick/sub/AR0100.are", "AREA V1.0");
    EXPECT_TRUE(dimmZipFolder("home:/save/000001-Quick", "home:/stored.zip", "", nullptr, 0, 0, nullptr));
    EXPECT_EQ(Shell("unzip -t '" + HomePath("stored.zip") + "'"), 0);
    EXPECT_NE(Shell("unzip -l '" + HomePath("stored.zip") + "' | grep -q empty.txt"), 0);
    EXPECT_TRUE(dimmZipFolder("home:/save/000001-Quick", "home:/deflated.zip", "", "*.sav", Z_DEFLATED, 9, nullptr));
    EXPECT_EQ(Shell("unzip -t '" + HomePath("deflated.zip") + "'"), 0);
    // 256 is grep's exit code 1, meaning no match; a grep error would give 512. The pattern
    // "*.sav" has kept the .gam file out.
    EXPECT_EQ(Shell("unzip -l '" + HomePath("deflated.zip") + "' | grep -q VASTEL.gam"), 256);
    // Stored entries are mapped straight out of the archive.
    dimmMountArchive(HomePath("stored.zip").c_str(), "stored.zip", true);
    // The catalog was never started here, so the count covers this archive alone: VASTEL.gam,
    // VASTEL.sav and sub/AR0100.are.
    EXPECT_EQ(dimmGetAssetCount(), 3) << "the empty file is left out";
    CMappedFile f;
    ASSERT_TRUE(f.Open("install:/sub/AR0100.are"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()), f.Size()), "AREA V1.0");
    // The destination's folder is not created on demand, so packing fails.
    EXPECT_FALSE(dimmZipFolder("home:/save/000001-Quick", "home:/no/such/folder/x.zip", "", nullptr, 0, 0, nullptr));
}

}  // namespace
