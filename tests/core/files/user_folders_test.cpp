/*
 * Checks the helpers that derive the locale, the installation folder and the home folder from
 * LANG, the working directory, HOME and the title, then folder creation and removal, the UTF-8 to
 * UTF-16 conversion and text comparison. LANG and the title belong to the whole process, so the
 * tests that change them set them to a fixed value at their end. Lengths are counted in UTF-16
 * units, which is why the path cases use accented letters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/types/text_compare.h"
#include "core/types/text_string.h"
#include "core/files/user_folders.h"
#include "core/files/wide_path.h"
#include "support/temp_dir.h"

TEST(UserFolders, SystemLocale) {
    struct Case {
        const char* lang;
        const char* locale;
    };
    // The part from the dot on is dropped and a hyphen becomes an underscore; "C" and an empty
    // value fall back to en_US.
    const Case cases[] = {{"pt_BR.UTF-8", "pt_BR"}, {"C", "en_US"}, {"", "en_US"}, {"pt-BR", "pt_BR"}};
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetSystemLocale(buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, c.locale);
    }
    setenv("LANG", "pt_BR.UTF-8", 1);
    // The array has four bytes but the call is told three: two letters and the terminator fit, and
    // the fourth byte must keep its mark.
    char cut[4] = {'#', '#', '#', '#'};
    GetSystemLocale(cut, 3);
    EXPECT_EQ(std::string(cut, 4), std::string("pt\0#", 4));  // cut, and always terminated
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST(UserFolders, InstallAndHomeFolders) {
    test::TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    char cwd[4096];
    // getcwd gives the path with symbolic links resolved, so the result is compared with it and
    // not with dir.path().
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(GetInstallFolder(), cwd);

    std::string deep = dir.path();
    // Each round adds 51 characters and creates that level before the next, until the path has at
    // least 300.
    while (deep.size() < 300) {
        deep += "/" + std::string(50, 'i');
        ASSERT_TRUE(CreateDirectoryUtf8(deep.c_str()));
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_EQ(GetInstallFolder(), "");  // longer than 259 units
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    const std::string home = std::getenv("HOME");
    EXPECT_EQ(GetTitleText(), "Velmora Engine - Ashcrest");
    EXPECT_EQ(GetHomeFolder(), (home + "/Documents/Velmora Engine - Ashcrest").c_str());
    EXPECT_TRUE(test::FileExists(home + "/Documents"));
    SetTitleText("42");
    EXPECT_EQ(GetHomeFolder(), (home + "/Documents/42").c_str());
    // Used as a folder name, such a title would lead out of the documents folder, into a
    // subfolder, or nowhere new, so the default name takes its place.
    for (const char* unsafe : {"../../outside", "a/b", "a\\b", "..", ".", ""}) {
        SetTitleText(unsafe);
        EXPECT_EQ(GetHomeFolder(), (home + "/Documents/Velmora Engine - Ashcrest").c_str()) << unsafe;
    }
    EXPECT_EQ(Utf16ToUtf8(GetTitleFolderName()), "Velmora Engine - Ashcrest");
    SetTitleText("Velmora Engine - Ashcrest");
}

TEST(UserFolders, CreateAndRemoveDirectories) {
    test::TempDir dir;
    EXPECT_TRUE(CreateDirectoryUtf8((dir / "Made").c_str()));
    EXPECT_TRUE(test::FileExists(dir / "Made"));
    EXPECT_TRUE(CreateDirectoryUtf8((dir / "Made").c_str()));  // already there
    EXPECT_TRUE(CreateDirectoryUtf8((dir / "MADE").c_str()));  // the same folder by another case
    // Only the last folder of a path is created; with its parent missing the call fails and makes
    // neither.
    EXPECT_FALSE(CreateDirectoryUtf8((dir / "missing/child").c_str()));
    EXPECT_FALSE(test::FileExists(dir / "missing"));
    EXPECT_TRUE(RemoveDirectoryUtf8((dir / "made").c_str()));
    EXPECT_FALSE(test::FileExists(dir / "Made"));
    EXPECT_TRUE(RemoveDirectoryUtf8((dir / "Made").c_str()));  // not there: fine
    EXPECT_TRUE(RemoveDirectoryUtf8((dir / "missing/child").c_str()));
    ASSERT_TRUE(test::WriteFile(dir / "Full/file", ""));
    // A folder with something in it is not removed.
    EXPECT_FALSE(RemoveDirectoryUtf8((dir / "Full").c_str()));
}

TEST(WidePath, InlineHeapAndFailure) {
    // 7 units for /games/, 3 for the accented word, 1 for the slash and 248 letters make 259,
    // although the text has 261 bytes.
    const std::string shortPath = "/games/\xC3\xA9t\xC3\xA9/" + std::string(248, 'a');  // 259 units
    CWidePath inlinePath(shortPath.c_str());
    EXPECT_EQ(std::u16string_view(inlinePath.c_str()).size(), 259u);
    // The first unit after /games/: two UTF-8 bytes have become the single unit 0xE9.
    EXPECT_EQ(inlinePath.c_str()[7], 0xE9);
    EXPECT_EQ(Utf16ToUtf8(inlinePath), shortPath.c_str());

    const std::string longPath = "/" + std::string(999, 'b');
    CWidePath heapPath(longPath.c_str());
    EXPECT_EQ(std::u16string_view(heapPath.c_str()).size(), 1000u);
    EXPECT_EQ(Utf16ToUtf8(heapPath), longPath.c_str());

    // Bad UTF-8 leaves the whole path empty, for a short text as for the 402 bytes below, and so
    // does a null pointer.
    EXPECT_TRUE(CWidePath("bad\x80").IsEmpty());
    EXPECT_TRUE(CWidePath(("/" + std::string(400, 'c') + "\xC3").c_str()).IsEmpty());
    EXPECT_TRUE(CWidePath(nullptr).IsEmpty());
    EXPECT_FALSE(CWidePath("x").IsEmpty());

    // The second half of a surrogate pair without its first half cannot be converted, and the
    // valid letter before it is dropped too.
    const char16_t lone[] = {u'a', char16_t(0xDC00), 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "");
    EXPECT_EQ(Utf16ToUtf8(nullptr), "");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(TextCompare, CaseSensitiveBytes) {
    EXPECT_FALSE(TextDiffers("Vastel", "Vastel"));
    EXPECT_TRUE(TextDiffers("Vastel", "VASTEL"));
    EXPECT_TRUE(TextDiffers("Vastel", "Vastel "));
    // A null pointer counts as empty text.
    EXPECT_FALSE(TextDiffers(nullptr, ""));
    EXPECT_FALSE(StringDiffersFromText(CTextString("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9"));
    // The accented letters differ only in case, and their bytes differ, so the texts do too.
    EXPECT_TRUE(StringDiffersFromText(CTextString("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89"));
    EXPECT_FALSE(StringDiffersFromText(CTextString(), nullptr));
}
