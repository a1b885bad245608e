/*
 * Exercises CFileSearch, which looks for a name pattern in one folder, on small trees in temporary
 * folders. FindFile opens a search, FindNextFile then makes an entry current, and the query
 * methods describe that entry until the next step. One object serves several searches in turn, so
 * the tests also check what a failed or closed search leaves behind. Failures are told apart
 * through the platform's last error.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/files/file_search.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace {

// Holds copies of the answers, because the search describes only its current entry and moves on
// with each step.
struct Entry {
    std::string name;
    bool dots;
    uint32_t size;
    std::string path;
};

// The documented protocol: the found entry after every FindNextFile, the last one included.
std::vector<Entry> Walk(CFileSearch& search, const std::string& pattern) {
    std::vector<Entry> entries;
    if (!search.FindFile(pattern.c_str())) return entries;
    bool more;
    do {
        // The result says whether another entry follows, not whether this one is valid. With a
        // single match the first call already returns false, and that entry still has to be
        // stored.
        more = search.FindNextFile();
        entries.push_back({search.GetFileName().c_str(), search.IsDots(), search.GetFoundSize(),
                           search.GetFilePath().c_str()});
    } while (more);
    return entries;
}

}  // namespace

TEST(FileSearch, TwoFilesGiveFourEntries) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "Saves/first.sav", "1"));
    ASSERT_TRUE(test::WriteFile(dir / "Saves/Second.SAV", "22"));
    CFileSearch search;
    EXPECT_FALSE(search.FindNextFile());  // nothing open yet
    EXPECT_EQ(search.GetFileName(), "");
    std::vector<Entry> entries = Walk(search, dir / "saves/*.*");
    ASSERT_EQ(entries.size(), 4u);
    std::map<std::string, Entry> byName;
    for (const Entry& e : entries) byName[e.name] = e;
    // The entries are looked up by name because a folder has no fixed order. A map smaller than
    // four would mean that a name was reported twice.
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_TRUE(byName["."].dots);
    EXPECT_TRUE(byName[".."].dots);
    EXPECT_FALSE(byName["first.sav"].dots);
    EXPECT_FALSE(byName["Second.SAV"].dots);
    EXPECT_EQ(byName["Second.SAV"].size, 2u);
    EXPECT_EQ(byName["first.sav"].path, dir / "saves/first.sav");  // the root keeps the pattern's case
    EXPECT_EQ(search.GetRoot(), (dir / "saves").c_str());

    // Case is ignored in the pattern, so *.sav finds Second.SAV as well.
    std::vector<Entry> saves = Walk(search, dir / "Saves/*.sav");
    ASSERT_EQ(saves.size(), 2u);
    // The folder exists but nothing matches, which gives the file-not-found error; a missing
    // folder, tried below, gives path-not-found.
    EXPECT_EQ(Walk(search, dir / "Saves/*.bmp").size(), 0u);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
    // The failed FindFile leaves no current entry, although the same object has just walked
    // through two files.
    EXPECT_EQ(search.GetFileName(), "");
    EXPECT_FALSE(search.FindNextFile());
    EXPECT_FALSE(search.FindFile((dir / "none/*").c_str()));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
}

TEST(FileSearch, EntryQueries) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "Art/portrait.large.bmp", "xyz"));
    ASSERT_TRUE(test::WriteFile(dir / "Art/Sub/inner", ""));
    CFileSearch search;
    ASSERT_TRUE(search.FindFile((dir / "art/PORTRAIT*").c_str()));
    // There is one match, so this first step returns false, and the queries below still describe
    // that file.
    EXPECT_FALSE(search.FindNextFile());
    EXPECT_EQ(search.GetFileName(), "portrait.large.bmp");
    EXPECT_EQ(search.GetFileTitle(), "portrait.large");
    // The folder part follows the pattern's spelling, art, while the name is spelled as on disk.
    EXPECT_EQ(search.GetFileURL(), ("file://" + dir / "art/portrait.large.bmp").c_str());
    CTextString title, extension;
    search.SplitName(title, extension);
    // Only the last dot starts the extension, and the extension keeps its dot.
    EXPECT_EQ(title, "portrait.large");
    EXPECT_EQ(extension, ".bmp");
    EXPECT_TRUE(search.MatchesAttributes(platform::kAttributeArchive));
    EXPECT_FALSE(search.MatchesAttributes(platform::kAttributeDirectory));
    EXPECT_FALSE(search.IsDots());

    ASSERT_TRUE(search.FindFile((dir / "Art/S*").c_str()));
    search.FindNextFile();
    EXPECT_EQ(search.GetFileName(), "Sub");
    EXPECT_TRUE(search.MatchesAttributes(platform::kAttributeDirectory));
    EXPECT_FALSE(search.IsDots());  // a folder, but not one of the dots
    search.SplitName(title, extension);
    EXPECT_EQ(title, "Sub");
    EXPECT_EQ(extension, "");
    search.Close();
    // Close ends the stepping but keeps the root.
    EXPECT_EQ(search.GetRoot(), (dir / "Art").c_str());
    EXPECT_FALSE(search.FindNextFile());
}

TEST(FileSearch, RootsJoinWithOneSlash) {
    CFileSearch search;
    ASSERT_TRUE(search.FindFile("/*"));  // the root folder's own root is empty
    search.FindNextFile();
    EXPECT_EQ(search.GetRoot(), "");
    // With an empty root the joining slash gives /name and not //name.
    EXPECT_EQ(search.GetFilePath(), "/" + search.GetFileName());

    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "x.txt", ""));
    // A doubled slash before the name, or the backslash tried next, must still come out as one
    // slash.
    ASSERT_TRUE(search.FindFile((dir.path() + "//x.txt").c_str()));
    search.FindNextFile();
    EXPECT_EQ(search.GetFilePath(), (dir / "x.txt").c_str());
    ASSERT_TRUE(search.FindFile((dir.path() + "\\x.txt").c_str()));
    search.FindNextFile();
    EXPECT_EQ(search.GetFilePath(), (dir / "x.txt").c_str());
}

TEST(FileSearch, InvalidPatternsFail) {
    CFileSearch search;
    EXPECT_FALSE(search.FindFile("bad\x80*"));
    test::TempDir dir;
    // Grows by 41 characters a round until it has at least 300, too long for a full path.
    std::string deep = dir.path();
    while (deep.size() < 300) deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(test::WriteFile(deep + "/file", ""));
    // The files are there, but the root of so long a pattern cannot be made.
    EXPECT_FALSE(search.FindFile((deep + "/*").c_str()));
    // The error blames the name, which sets this case apart from a missing folder or a pattern
    // without matches.
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidName);
    EXPECT_EQ(search.GetFileName(), "");
}
