/*
 * Exercises path resolution at two levels: first the purely textual normalizing of a path, then
 * the matching of its parts against the names on disk without regard to case. The tests build real
 * folders in a temporary directory, ask with wrongly cased paths and compare the answers with the
 * names as created. The caching test also sets folder modification times by hand, because cached
 * listings are kept or dropped by them. The UTF-16 file calls are tested through their effects on
 * disk and on later lookups.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/wide_text.h"
#include "support/temp_dir.h"

namespace {

// ResolvePath gets the normalized form, so backslashes and dot parts are already gone; a failed
// normalization is recorded but does not stop the calling test.
std::string Resolve(const std::string& path) {
    std::string absolute;
    EXPECT_TRUE(platform::NormalizePath(path, absolute));
    return platform::ResolvePath(absolute);
}

// Sets a folder's modification time to a fixed moment well in the past.
void SetModified(const std::string& path, time_t when) {
    // Access and modification time get the same whole second, so setting one moment twice leaves
    // no difference for the resolver to see. The ASSERT below leaves only this helper, not the
    // calling test.
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(PathResolver, NormalizesLexically) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    struct Case {
        std::string path;
        std::string absolute;
    };
    // Dot parts are removed by text alone: "missing/../file" works although "missing" need not
    // exist, and ".." at the root stays at the root. A trailing slash survives.
    const Case cases[] = {
        {"/x//y/", "/x/y/"},
        {"/x/./y/../z", "/x/z"},
        {"\\x\\y\\..\\z", "/x/z"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/", "/"},
        {"a/b", here + "/a/b"},
        {".", here},
        {"missing/../file", here + "/file"},
    };
    for (const Case& c : cases) {
        std::string absolute;
        EXPECT_TRUE(platform::NormalizePath(c.path, absolute)) << c.path;
        EXPECT_EQ(absolute, c.absolute) << c.path;
    }
    // An empty path is refused, unlike ".", which gives the current folder.
    std::string absolute = "x";
    EXPECT_FALSE(platform::NormalizePath("", absolute));
}

TEST(PathResolver, ResolvesMixedCaseNames) {
    test::TempDir dir;
    const std::string root = dir.path();
    ASSERT_TRUE(test::WriteFile(root + "/Data/Vastel.gam", "game"));
    ASSERT_TRUE(test::WriteFile(root + "/Data/Override/spell.SPL", "spell"));
    ASSERT_TRUE(test::WriteFile(root + "/Data/\xC3\x89t\xC3\xA9.txt", "summer"));  // Été.txt
    // These two names need a file system that tells case apart; elsewhere the second write would
    // land in the first file.
    ASSERT_TRUE(test::WriteFile(root + "/Twins/a.txt", "lower"));
    ASSERT_TRUE(test::WriteFile(root + "/Twins/A.TXT", "upper"));
    struct Case {
        std::string path;
        std::string resolved;
    };
    // From the first part without a match on, the path is kept as given, so only /DATA is
    // corrected in the New/Deeper row. For /twins/A.txt neither twin is exact, and A.TXT wins
    // because 'A' (0x41) sorts before 'a' (0x61).
    const Case cases[] = {
        {"/Data/Vastel.gam", "/Data/Vastel.gam"},
        {"/DATA/VASTEL.GAM", "/Data/Vastel.gam"},
        {"/data/override/SPELL.spl", "/Data/Override/spell.SPL"},
        {"\\data\\OVERRIDE\\Spell.Spl", "/Data/Override/spell.SPL"},
        {"/data/\xC3\xA9T\xC3\x89.TXT", "/Data/\xC3\x89t\xC3\xA9.txt"},
        {"/data/NewFile.Txt", "/Data/NewFile.Txt"},     // a new name keeps its case
        {"/DATA/New/Deeper.bin", "/Data/New/Deeper.bin"},
        {"/nope/Deeper/x", "/nope/Deeper/x"},
        {"/Data/Vastel.gam/x", "/Data/Vastel.gam/x"},   // a file is no folder
        {"/data/", "/Data/"},
        {"/Twins/a.txt", "/Twins/a.txt"},               // the exact name wins
        {"/Twins/A.TXT", "/Twins/A.TXT"},
        {"/twins/A.txt", "/Twins/A.TXT"},               // else the first in byte order
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(root + c.path), root + c.resolved) << c.path;
}

TEST(PathResolver, CachedListingsFollowChanges) {
    test::TempDir dir;
    const std::string folder = dir / "Cache";
    ASSERT_TRUE(test::WriteFile(folder + "/Old.txt", "x"));
    const time_t past = time(nullptr) - 1000;
    SetModified(folder, past);
    // This lookup fills the cached listing with Old.txt under the time "past"; the next steps
    // depend on it.
    EXPECT_EQ(Resolve(folder + "/old.TXT"), folder + "/Old.txt");

    // Changed behind the resolver's back with the folder's time put back: the listing is cached.
    ASSERT_EQ(std::rename((folder + "/Old.txt").c_str(), (folder + "/New.txt").c_str()), 0);
    SetModified(folder, past);
    // The cached listing knows no New.txt, so the name comes back in the case it was asked in.
    EXPECT_EQ(Resolve(folder + "/new.txt"), folder + "/new.txt");

    // Any change of the folder's time makes it list the folder again.
    SetModified(folder, past + 1);
    EXPECT_EQ(Resolve(folder + "/new.txt"), folder + "/New.txt");

    // The platform's own calls drop the listing they change, whatever the folder's time says.
    const std::u16string third = test::Wide(folder + "/Third.txt");
    platform::FileHandle file = platform::OpenFile(third.c_str(), 0x1001);
    ASSERT_NE(file, platform::kInvalidFile);
    platform::CloseFile(file);
    // The time goes back to that of the cached listing, so only the open call itself can have made
    // the resolver look again.
    SetModified(folder, past + 1);
    EXPECT_EQ(Resolve(folder + "/THIRD.txt"), folder + "/Third.txt");

    // The source is named in the wrong case and must be resolved to Third.txt; the target is new
    // and keeps its case.
    const std::u16string from = test::Wide(folder + "/third.TXT");
    const std::u16string to = test::Wide(folder + "/Fourth.txt");
    ASSERT_TRUE(platform::MoveFile(from.c_str(), to.c_str()));
    SetModified(folder, past + 1);
    EXPECT_EQ(Resolve(folder + "/fourth.txt"), folder + "/Fourth.txt");
    EXPECT_FALSE(test::FileExists(folder + "/Third.txt"));

    const std::u16string gone = test::Wide(folder + "/FOURTH.TXT");
    ASSERT_TRUE(platform::DeleteFile(gone.c_str()));
    SetModified(folder, past + 1);
    EXPECT_EQ(Resolve(folder + "/fourth.txt"), folder + "/fourth.txt");
    EXPECT_FALSE(test::FileExists(folder + "/Fourth.txt"));
}

// A file replaced through another case of its name is the existing file, as on a file system
// that ignores case; a new file keeps the case it was given.
TEST(PathResolver, CreateKeepsNewNamesAndReplacesExistingOnes) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "Saves/Slot.sav", "old save"));
    const std::u16string again = test::Wide(dir / "saves/SLOT.SAV");
    // The old text has eight bytes and the new one three, so the content must be cut on opening:
    // otherwise the file would read "new save".
    platform::FileHandle file = platform::OpenFile(again.c_str(), 0x9001);
    ASSERT_NE(file, platform::kInvalidFile);
    uint32_t written = 0;
    ASSERT_TRUE(platform::WriteFile(file, "new", 3, written));
    platform::CloseFile(file);
    EXPECT_EQ(test::ReadFile(dir / "Saves/Slot.sav"), "new");
    EXPECT_FALSE(test::FileExists(dir / "Saves/SLOT.SAV"));

    const std::u16string fresh = test::Wide(dir / "SAVES/Other.Sav");
    file = platform::OpenFile(fresh.c_str(), 0x9001);
    ASSERT_NE(file, platform::kInvalidFile);
    platform::CloseFile(file);
    EXPECT_TRUE(test::FileExists(dir / "Saves/Other.Sav"));

    const std::u16string folder = test::Wide(dir / "saves/Portraits");
    EXPECT_TRUE(platform::CreateDirectory(folder.c_str()));
    EXPECT_TRUE(test::FileExists(dir / "Saves/Portraits"));
    const std::u16string sameFolder = test::Wide(dir / "SAVES/PORTRAITS");
    // Portraits exists under another case, so a twin folder must not be made; the same spelling
    // then serves to remove it.
    EXPECT_FALSE(platform::CreateDirectory(sameFolder.c_str()));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
    EXPECT_TRUE(platform::RemoveDirectory(sameFolder.c_str()));
    EXPECT_FALSE(test::FileExists(dir / "Saves/Portraits"));
}
