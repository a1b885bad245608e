/*
 * Exercises the platform file calls against real files: opening and sharing, reading and seeking,
 * attributes and times, path building, folders and directory searches. Paths go in as UTF-16,
 * through Open or test::Wide, and names that come back pass through Narrow for comparison. Most
 * tests build their files in a temporary folder with the test helpers, then check return values,
 * GetLastError and what is left on disk. The error code is shared state that a later platform call
 * may replace, so it is read straight after the call it belongs to.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/utf16.h"
#include "platform/wide_text.h"
#include "support/temp_dir.h"

namespace {

// The temporary wide string lives until the full expression ends, so the pointer stays valid for
// the whole OpenFile call.
platform::FileHandle Open(const std::string& path, uint32_t flags) {
    return platform::OpenFile(test::Wide(path).c_str(), flags);
}

std::string Narrow(const char16_t* wide) {
    std::string text;
    platform::Utf8FromWide(wide, text);
    return text;
}

}  // namespace

TEST(PlatformFile, SharingIsEnforcedBetweenOpens) {
    test::TempDir dir;
    const std::string path = dir / "shared.bin";
    ASSERT_TRUE(test::WriteFile(path, "payload"));
    struct Case {
        uint32_t first;
        uint32_t second;
        bool secondOpens;
    };
    // Refusal works in both directions. In the third row the first open, 0x0040, lets others in,
    // as the sixth row shows, but the second open asks for no sharing while the file is already
    // held, so it is the one refused.
    const Case cases[] = {
        {0x0000, 0x0000, false},  // no sharing: nobody else
        {0x0010, 0x0040, false},
        {0x0040, 0x0000, false},
        {0x0020, 0x0040, true},
        {0x0030, 0x0022, true},
        {0x0040, 0x0042, true},
        {0x0050, 0x0040, false},  // above 0x40 is no sharing
    };
    for (const Case& c : cases) {
        platform::FileHandle first = Open(path, c.first);
        ASSERT_NE(first, platform::kInvalidFile) << std::hex << c.first;
        platform::FileHandle second = Open(path, c.second);
        EXPECT_EQ(second != platform::kInvalidFile, c.secondOpens) << std::hex << c.first << " " << c.second;
        // Only a successful second open has a handle to close; after a refusal the error is read
        // before closing the first handle can change it.
        if (second != platform::kInvalidFile) platform::CloseFile(second);
        else EXPECT_EQ(platform::GetLastError(), platform::kErrorSharingViolation);
        // The first handle must go before the next row, or its sharing mode would affect that
        // row's opens.
        platform::CloseFile(first);
    }
    // A refused replacement leaves the file as it was.
    platform::FileHandle reader = Open(path, 0x0040);
    ASSERT_NE(reader, platform::kInvalidFile);
    // The sharing check has to come before the file is emptied. If the open truncated first and
    // was refused afterwards, the final read would no longer find "payload".
    EXPECT_EQ(Open(path, 0x9011), platform::kInvalidFile);
    platform::CloseFile(reader);
    EXPECT_EQ(test::ReadFile(path), "payload");
}

TEST(PlatformFile, OpenFailuresAndFlags) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "file.txt", "abc"));
    EXPECT_EQ(Open(dir / "missing.txt", 0), platform::kInvalidFile);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
    // A missing folder gives a different error from a missing file, and even an open with the
    // creating flag 0x1000 does not make parent folders.
    EXPECT_EQ(Open(dir / "no/such/file.txt", 0x1001), platform::kInvalidFile);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
    EXPECT_EQ(Open(dir.path(), 0), platform::kInvalidFile);  // a folder is no file
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
    // The file exists, so the error comes from the flags: the low digits 0, 1 and 2 are accepted
    // elsewhere in these tests, 3 is not.
    EXPECT_EQ(Open(dir / "file.txt", 0x0003), platform::kInvalidFile);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    // 0xD800 is the first half of a surrogate pair with no second half, so it has no valid UTF-8
    // form. OpenFile is called directly because the Open helper starts from a narrow string.
    const char16_t broken[] = {u'a', char16_t(0xD800), 0};
    EXPECT_EQ(platform::OpenFile(broken, 0), platform::kInvalidFile);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidName);

    platform::FileHandle plain = Open(dir / "file.txt", 0x8000);
    platform::FileHandle private_ = Open(dir / "other.txt", 0x10C1);
    ASSERT_NE(plain, platform::kInvalidFile);
    ASSERT_NE(private_, platform::kInvalidFile);
    // The handle goes straight to fcntl, so it is a POSIX descriptor. FD_CLOEXEC decides whether a
    // program started with exec inherits it: the first open leaves it inheritable, the second does
    // not.
    EXPECT_EQ(fcntl(plain, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(private_, F_GETFD) & FD_CLOEXEC, 0);
    uint32_t count = 0;
    EXPECT_FALSE(platform::WriteFile(plain, "x", 1, count));  // opened for reading only
    char byte;
    EXPECT_FALSE(platform::ReadFile(private_, &byte, 1, count));  // opened for writing only
    platform::CloseFile(plain);
    platform::CloseFile(private_);
}

TEST(PlatformFile, ReadWriteSeekTruncate) {
    test::TempDir dir;
    platform::FileHandle file = Open(dir / "data.bin", 0x1002);
    ASSERT_NE(file, platform::kInvalidFile);
    uint32_t count = 0;
    ASSERT_TRUE(platform::WriteFile(file, "0123456789", 10, count));
    EXPECT_EQ(count, 10u);
    // Origin 2 counts from the end: 10 - 4 = 6, and the new position is returned.
    EXPECT_EQ(platform::SeekFile(file, -4, 2), 6);
    char buffer[8] = {};
    // Eight bytes are requested but only four remain. That is still a success, so callers must
    // look at count; the position is now 10.
    ASSERT_TRUE(platform::ReadFile(file, buffer, 8, count));
    EXPECT_EQ(count, 4u);  // short at the end
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // Origin 1 counts from the current position, and 10 - 11 would be -1.
    EXPECT_EQ(platform::SeekFile(file, -11, 1), -1);  // before the start
    EXPECT_EQ(platform::SeekFile(file, 0, 1), 10);    // and did not move
    // Only the origins 0, 1 and 2 are used successfully here; 7 is refused like a bad offset.
    EXPECT_EQ(platform::SeekFile(file, 0, 7), -1);
    // SetEndOfFile cuts at the current position, so this seek must come first. Moving to 3 leaves
    // the bytes "012".
    EXPECT_EQ(platform::SeekFile(file, 3, 0), 3);
    EXPECT_TRUE(platform::SetEndOfFile(file));
    uint64_t size = 0;
    EXPECT_TRUE(platform::GetFileSize(file, size));
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(platform::FlushFile(file));
    EXPECT_TRUE(platform::CloseFile(file));
    EXPECT_EQ(test::ReadFile(dir / "data.bin"), "012");
}

TEST(PlatformFile, TimesAndAttributes) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "Plain.txt", "abc"));
    ASSERT_TRUE(test::WriteFile(dir / "locked.txt", "abc"));
    // Mode 0444 removes the write permission, which is what the read-only attribute below
    // reflects.
    ASSERT_EQ(chmod((dir / "locked.txt").c_str(), 0444), 0);
    EXPECT_EQ(platform::GetFileAttributes(test::Wide(dir.path()).c_str()), platform::kAttributeDirectory);
    // The file was created as "Plain.txt", so this also shows that lookup ignores case.
    EXPECT_EQ(platform::GetFileAttributes(test::Wide(dir / "PLAIN.TXT").c_str()), platform::kAttributeArchive);
    EXPECT_EQ(platform::GetFileAttributes(test::Wide(dir / "locked.txt").c_str()),
              platform::kAttributeArchive | platform::kAttributeReadOnly);
    EXPECT_EQ(platform::GetFileAttributes(test::Wide(dir / "none").c_str()), platform::kInvalidAttributes);

    platform::FileHandle file = Open(dir / "Plain.txt", 0x0040);
    ASSERT_NE(file, platform::kInvalidFile);
    // creation starts at 1 because 0 is an accepted result below; if the call left the variable
    // alone, the check would fail.
    platform::FileTime creation = 1, access = 0, write = 0;
    ASSERT_TRUE(platform::GetFileTimes(file, creation, access, write));
    platform::CloseFile(file);
    // File times count 100-nanosecond ticks from 1601. 11644473600 is the number of seconds from
    // then to 1970, and each second has 10000000 ticks, so a minute is 60 * 10000000 = 600000000.
    const auto now = static_cast<uint64_t>(time(nullptr) + 11644473600LL) * 10000000ull;
    const uint64_t minute = 600000000ull;
    // The values are unsigned, so the smaller is subtracted from the larger; otherwise a time
    // slightly before now would wrap to a huge difference.
    EXPECT_LT(write > now ? write - now : now - write, minute);
    EXPECT_LT(access > now ? access - now : now - access, minute);
    // Zero is accepted too, since not every file system records a creation time.
    EXPECT_TRUE(creation == 0 || (creation > now - minute && creation < now + minute));
}

TEST(PlatformFile, FullPathAndCurrentDirectory) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char16_t buffer[8192];
    uint32_t length = platform::GetCurrentDirectory(8192, buffer);
    EXPECT_EQ(Narrow(buffer), cwd);
    EXPECT_EQ(length, test::Wide(cwd).size());
    // On success the returned length leaves out the NUL; when the buffer is too small it is the
    // size needed, NUL included. A 20-character folder returns 20 with enough room, but 21 for a
    // buffer of 20.
    EXPECT_EQ(platform::GetCurrentDirectory(length, buffer), length + 1);  // no room for the NUL

    // "b/.." cancels out and the backslash becomes a slash, leaving the ten characters of
    // "/a/C/d.txt". A buffer of 10 has no place for the NUL, so that call returns 11.
    const std::u16string path = u"/a/b/../C\\d.txt";
    EXPECT_EQ(platform::GetFullPathName(path.c_str(), 64, buffer), 10u);
    EXPECT_EQ(Narrow(buffer), "/a/C/d.txt");
    EXPECT_EQ(platform::GetFullPathName(path.c_str(), 10, buffer), 11u);
    EXPECT_EQ(platform::GetFullPathName(u"", 64, buffer), 0u);
}

TEST(PlatformFile, FolderCalls) {
    test::TempDir dir;
    const std::u16string folder = test::Wide(dir / "Made");
    EXPECT_TRUE(platform::CreateDirectory(folder.c_str()));
    EXPECT_FALSE(platform::CreateDirectory(folder.c_str()));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
    EXPECT_FALSE(platform::CreateDirectory(test::Wide(dir / "no/parent").c_str()));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
    // The file inside blocks the removal of the folder until it is deleted, so the order of the
    // next calls matters.
    ASSERT_TRUE(test::WriteFile(dir / "Made/inside.txt", ""));
    EXPECT_FALSE(platform::RemoveDirectory(folder.c_str()));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorDirNotEmpty);
    EXPECT_FALSE(platform::DeleteFile(folder.c_str()));  // a folder is no file
    // Both the folder and the file are named in a different case from the one they were created
    // with.
    EXPECT_TRUE(platform::DeleteFile(test::Wide(dir / "made/INSIDE.txt").c_str()));
    EXPECT_TRUE(platform::RemoveDirectory(test::Wide(dir / "MADE").c_str()));
    EXPECT_FALSE(test::FileExists(dir / "Made"));
    EXPECT_FALSE(platform::DeleteFile(test::Wide(dir / "gone.txt").c_str()));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
}

TEST(PlatformFile, DirectorySearch) {
    test::TempDir dir;
    // No separate call makes "Saves" or "Sub"; the test helper creates the folders on the way.
    ASSERT_TRUE(test::WriteFile(dir / "Saves/one.TXT", "1"));
    ASSERT_TRUE(test::WriteFile(dir / "Saves/Two.txt", "22"));
    ASSERT_TRUE(test::WriteFile(dir / "Saves/notes.md", "333"));
    ASSERT_TRUE(test::WriteFile(dir / "Saves/Sub/deep.txt", ""));

    // Collects all matches of a pattern. The error is that of FindFirstFile if nothing was found,
    // otherwise the one that ended the search.
    auto list = [](const std::string& pattern, uint32_t& error) {
        std::vector<platform::FindData> entries;
        platform::FindData entry{};
        platform::FindState* search = platform::FindFirstFile(test::Wide(pattern).c_str(), entry);
        error = platform::GetLastError();
        if (search == nullptr) return entries;
        // FindFirstFile has already filled the first entry, so it is stored before FindNextFile
        // overwrites it with the next.
        do entries.push_back(entry);
        while (platform::FindNextFile(search, entry));
        // Read before FindClose, which could replace the error that ended the loop.
        error = platform::GetLastError();
        platform::FindClose(search);
        return entries;
    };
    uint32_t error = 0;
    std::vector<platform::FindData> all = list(dir / "SAVES/*.*", error);
    EXPECT_EQ(error, platform::kErrorNoMoreFiles);
    // The six are ".", "..", three files and "Sub". "*.*" therefore matches a name without a dot,
    // and "deep.txt" is missing because the search does not descend.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(Narrow(all[0].name), ".");
    EXPECT_EQ(Narrow(all[1].name), "..");
    EXPECT_EQ(all[0].attributes, platform::kAttributeDirectory);
    // Only "." and ".." have a fixed place at the front; the remaining names are compared as a set
    // because their order is not guaranteed.
    std::set<std::string> names;
    for (const platform::FindData& e : all) {
        names.insert(Narrow(e.name));
        EXPECT_EQ(e.shortName[0], 0);
        const bool folder = Narrow(e.name) == "Sub" || Narrow(e.name).starts_with(".");
        EXPECT_EQ(e.attributes, folder ? platform::kAttributeDirectory : platform::kAttributeArchive);
        if (Narrow(e.name) == "notes.md") {
            EXPECT_EQ(e.sizeLow, 3u);
            EXPECT_EQ(e.sizeHigh, 0u);
            // The high half counts units of 2^32 ticks, about 429 seconds each, so it is nonzero
            // for any present-day time.
            EXPECT_NE(e.lastWriteTimeHigh, 0u);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "one.TXT", "Two.txt", "notes.md", "Sub"}));

    // The extension is matched without regard to case, so "one.TXT" counts as well.
    std::vector<platform::FindData> texts = list(dir / "saves/*.txt", error);
    std::set<std::string> textNames;
    for (const platform::FindData& e : texts) textNames.insert(Narrow(e.name));
    EXPECT_EQ(textNames, (std::set<std::string>{"one.TXT", "Two.txt"}));

    // An existing folder without a match reports a missing file, while a missing folder reports a
    // missing path. A trailing slash with no pattern counts as the first case.
    EXPECT_TRUE(list(dir / "Saves/*.bmp", error).empty());
    EXPECT_EQ(error, platform::kErrorFileNotFound);
    EXPECT_TRUE(list(dir / "Missing/*.*", error).empty());
    EXPECT_EQ(error, platform::kErrorPathNotFound);
    EXPECT_TRUE(list(dir / "Saves/", error).empty());
    EXPECT_EQ(error, platform::kErrorFileNotFound);
    // A name without wildcards finds a single entry and returns it as spelled on disk, not as
    // asked for.
    std::vector<platform::FindData> one = list(dir / "saves/TWO.TXT", error);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Narrow(one[0].name), "Two.txt");
}
