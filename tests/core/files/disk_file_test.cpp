/*
 * Exercises CDiskFile and the path helpers around it on real files, each test in a temporary
 * folder of its own. Contents are prepared and checked through separate test helpers, so the class
 * is judged by what ends up on disk. Where a test reads a file back, the CDiskFile has first been
 * closed, by Close or by the end of its block. The later tests turn to names, status values, and
 * paths that are invalid UTF-8 or very long.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/files/disk_file.h"
#include "core/files/user_folders.h"
#include "support/temp_dir.h"

namespace {

// The buffer starts with count zero bytes and is cut to what Read reports, so a short read gives a
// shorter string and a read at the end gives an empty one.
std::string Read(CDiskFile& file, uint32_t count) {
    std::string bytes(count, '\0');
    bytes.resize(file.Read(bytes.data(), count));
    return bytes;
}

}  // namespace

TEST(DiskFile, OpenModes) {
    test::TempDir dir;
    const std::string path = dir / "save.bin";
    ASSERT_TRUE(test::WriteFile(path, "old contents"));
    {
        CDiskFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0x1000 | 0x2000 | 0x0002));  // keeps the contents
        EXPECT_EQ(file.GetLength(), 12);
        EXPECT_EQ(Read(file, 3), "old");
    }
    EXPECT_EQ(test::ReadFile(path), "old contents");
    {
        CDiskFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0x9001));  // a new empty file in its place
        EXPECT_EQ(file.GetLength(), 0);
        // There is no Close call: the destructor at the end of the block has to release the file
        // before its contents are checked.
        file.Write("new", 3);
    }
    EXPECT_EQ(test::ReadFile(path), "new");
    {
        CDiskFile file;
        // No such file exists yet, so the open creates it. The first block showed that 0x1000 |
        // 0x2000 leaves an existing file's contents alone.
        ASSERT_TRUE(file.Open((dir / "fresh.bin").c_str(), 0x1000 | 0x2000 | 0x0001));
        file.Write("made", 4);
    }
    EXPECT_EQ(test::ReadFile(dir / "fresh.bin"), "made");

    CDiskFile missing;
    EXPECT_FALSE(missing.Open((dir / "missing.bin").c_str(), 0x8000));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(test::FileExists(dir / "missing.bin"));
    // The null buffer is never written to, as Read on a closed file gives 0; Seek reports -1 in
    // the same state.
    EXPECT_EQ(missing.Read(nullptr, 4), 0u);
    EXPECT_EQ(missing.Seek(0, 0), -1);

    CDiskFile first, second;
    ASSERT_TRUE(first.Open(path.c_str(), 0x8010));
    EXPECT_FALSE(second.Open(path.c_str(), 0x8010));  // exclusive
    // Closing the first object ends its hold on the file, and the same open that was just refused
    // then succeeds.
    first.Close();
    EXPECT_TRUE(second.Open(path.c_str(), 0x8010));
}

TEST(DiskFile, ReopeningReleasesTheFirstFile) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "a.bin", "a"));
    ASSERT_TRUE(test::WriteFile(dir / "b.bin", "b"));
    CDiskFile file;
    ASSERT_TRUE(file.Open((dir / "a.bin").c_str(), 0x8010));
    // The object still holds a.bin exclusively at this point. Opening b.bin has to let go of it,
    // or the open through another object below would fail.
    ASSERT_TRUE(file.Open((dir / "b.bin").c_str(), 0x8010));
    CDiskFile other;
    EXPECT_TRUE(other.Open((dir / "a.bin").c_str(), 0x8010));
}

TEST(DiskFile, ReadSeekAndLength) {
    test::TempDir dir;
    const std::string path = dir / "data.bin";
    ASSERT_TRUE(test::WriteFile(path, "0123456789"));
    CDiskFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 0x0002));
    char byte = 'x';
    EXPECT_EQ(file.Read(&byte, 0), 0u);
    EXPECT_EQ(file.GetPosition(), 0);
    // The second argument picks the starting point: 0 the beginning, 1 the current position, 2 the
    // end. Seeking 4 and then 2 further gives 6; later -3 from the end of ten bytes gives 7.
    EXPECT_EQ(file.Seek(4, 0), 4);
    EXPECT_EQ(file.Seek(2, 1), 6);
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.GetPosition(), 6);  // restored
    EXPECT_EQ(Read(file, 10), "6789");  // short at the end
    EXPECT_EQ(Read(file, 1), "");
    EXPECT_EQ(file.Seek(-3, 2), 7);
    // From 7, going back 8 would land at -1, and 3 is no valid starting point. Both calls fail and
    // leave the position at 7.
    EXPECT_EQ(file.Seek(-8, 1), -1);
    EXPECT_EQ(file.Seek(0, 3), -1);
    EXPECT_EQ(file.GetPosition(), 7);
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4);
    file.SetLength(-1);  // cannot seek there: nothing is cut
    EXPECT_EQ(file.GetLength(), 4);
    // The file was cut to four bytes, so growing it to six adds two zero bytes, which the final
    // comparison expects after 0123.
    file.SetLength(6);
    EXPECT_EQ(file.GetLength(), 6);
    void* start = &byte;
    EXPECT_EQ(file.QueryBuffer(0, 0, &start, &start), 0u);
    file.Close();
    // The length is given because the text contains zero bytes; the literal alone would end after
    // 0123.
    EXPECT_EQ(test::ReadFile(path), std::string("0123\0\0", 6));
    EXPECT_EQ(file.GetFilePath(), "");
}

TEST(DiskFile, NamesAndPaths) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "Saves/Slot.sav", "x"));
    CDiskFile file;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The dot parts are folded away, leaving Saves/SLOT.SAV under the current folder. On disk the
    // name is Slot.sav, so the open matches without regard to case.
    ASSERT_TRUE(file.Open("saves/./../Saves/SLOT.SAV", 0));  // the stored path keeps the given case
    EXPECT_EQ(file.GetFilePath(), (dir / "Saves/SLOT.SAV").c_str());
    EXPECT_EQ(file.GetFileName(), "SLOT.SAV");
    EXPECT_EQ(file.GetFileTitle(), "SLOT");
    // Only the stored path changes here; no such file has to exist. Backslashes and the drive's
    // colon count as separators beside the slash.
    file.SetFilePath("C:\\games\\vastel.gam");
    EXPECT_EQ(file.GetFileName(), "vastel.gam");
    // The title loses only the last extension, so archive.tar.gz keeps its .tar.
    file.SetFilePath("C:archive.tar.gz");
    EXPECT_EQ(file.GetFileTitle(), "archive.tar");
    // A name of 300 characters comes back cut to 255.
    file.SetFilePath(("/" + std::string(300, 'n')).c_str());
    EXPECT_EQ(file.GetFileName().GetLength(), 255);

    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"a/b/c.txt", "c.txt"}, {"a\\b\\c.txt", "c.txt"}, {"c:d.txt", "d.txt"},
        {"folder/", ""},        {"plain", "plain"},       {"/x/\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // Without a buffer the result is the size needed in bytes, with the terminator: c.txt
        // gives 6, and so does the accented name, whose three letters take five bytes. With a
        // large enough buffer the result is 0.
        EXPECT_EQ(ExtractFileName(c.path, nullptr, 0), static_cast<int>(std::strlen(c.name)) + 1) << c.path;
        char buffer[64];
        EXPECT_EQ(ExtractFileName(c.path, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, c.name);
    }
    // Preset to question marks, so the terminator must have been written: four bytes hold "lon"
    // and the zero.
    char small[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(ExtractFileName("dir/longname", small, 4), 0);
    EXPECT_STREQ(small, "lon");

    CTextString full;
    EXPECT_TRUE(GetFullPathUtf8(full, "sub/../file.txt"));
    EXPECT_EQ(full, (dir / "file.txt").c_str());
    // A slash and 259 letters make 260 units, one too many. The call fails but still hands the
    // path back as given; with 258 letters, 259 units, it succeeds.
    EXPECT_FALSE(GetFullPathUtf8(full, ("/" + std::string(259, 'x')).c_str()));  // 260 units
    EXPECT_EQ(full, ("/" + std::string(259, 'x')).c_str());
    EXPECT_TRUE(GetFullPathUtf8(full, ("/" + std::string(258, 'x')).c_str()));
    EXPECT_FALSE(GetFullPathUtf8(full, "bad\x80name"));
    EXPECT_EQ(full, "bad\x80name");

    // Case is ignored in the folder part as well as in the file name.
    DeleteFileUtf8((dir / "SAVES/slot.SAV").c_str());
    EXPECT_FALSE(test::FileExists(dir / "Saves/Slot.sav"));
    DeleteFileUtf8((dir / "Saves/none").c_str());  // dropped without a word
}

TEST(DiskFile, Status) {
    test::TempDir dir;
    const std::string path = dir / "status.bin";
    ASSERT_TRUE(test::WriteFile(path, "12345"));
    CDiskFile file;
    CDiskFileStatus status;
    EXPECT_TRUE(file.GetStatus(status));  // no file: only the path, which is empty
    EXPECT_EQ(status.m_fullPath, "");
    EXPECT_EQ(status.m_nSize, 0u);

    ASSERT_TRUE(file.Open(path.c_str(), 0));
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_fullPath, path.c_str());
    EXPECT_EQ(status.m_nSize, 5u);
    // A plain writable file gives 0x20; once the write permission is taken away below, the value
    // is 0x21.
    EXPECT_EQ(status.m_nAttributes, 0x20);
    const int64_t now = time(nullptr);
    EXPECT_NEAR(static_cast<double>(status.m_lastWriteTime.GetTime()), static_cast<double>(now), 60);
    EXPECT_NEAR(static_cast<double>(status.m_creationTime.GetTime()), static_cast<double>(now), 60);
    EXPECT_NE(status.m_lastAccessTime.GetTime(), 0);
    file.Close();

    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(file.Open(path.c_str(), 0));
    // The attributes are looked up through the stored path and not the open file, so blanking the
    // path gives 0 and setting it again brings them back.
    file.SetFilePath("");
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_nAttributes, 0);  // no path, no attributes
    file.SetFilePath(path.c_str());
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_nAttributes, 0x21);
}

TEST(DiskFile, InvalidUtf8PathFails) {
    test::TempDir dir;
    // A file with exactly these bytes in its name exists, so the open fails because of the name
    // and not because nothing is there.
    ASSERT_TRUE(test::WriteFile(dir / "bad\x80name", "x"));
    CDiskFile file;
    EXPECT_FALSE(file.Open((dir / "bad\x80name").c_str(), 0));
    // The name ends in the first byte of a two-byte character. The open must fail without leaving
    // a new file behind.
    EXPECT_FALSE(file.Open((dir / "new\xC3").c_str(), 0x9001));
    EXPECT_FALSE(test::FileExists(dir / "new\xC3"));
}

TEST(DiskFile, PathsLongerThan260Units) {
    test::TempDir dir;
    std::string path = dir.path();
    // Each round adds 26 characters and creates that folder at once, because CreateDirectoryUtf8
    // does not make missing parents.
    while (path.size() < 400) {
        path += "/a_rather_long_folder_name";
        ASSERT_TRUE(CreateDirectoryUtf8(path.c_str()));
    }
    path += "/Deep.txt";
    {
        CDiskFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0x9001));
        EXPECT_EQ(file.GetFilePath(), path.c_str());  // too long to be made absolute: as given
        file.Write("deep", 4);
    }
    EXPECT_EQ(test::ReadFile(path), "deep");
    CDiskFile file;
    std::string other = path;
    // Deep.txt has eight characters, so only the file name changes case. The lookup that ignores
    // case has to work for long paths too.
    other.replace(other.size() - 8, 8, "DEEP.TXT");
    ASSERT_TRUE(file.Open(other.c_str(), 0));
    EXPECT_EQ(Read(file, 10), "deep");
}
