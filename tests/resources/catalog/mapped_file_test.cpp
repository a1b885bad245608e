/*
 * Covers three layers of file access: a whole file mapped by virtual path, a stream with calls in
 * the style of the C library on top of a mapping, and the views and file records below them. The
 * fixture's roots are enough for all three, so dimmInit is not called. A view has to be unmapped
 * before its record is used again, and a file record closed when done.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resources/catalog_fixture.h"
#include "platform/file_mapping.h"
#include "resources/catalog/mapped_file.h"
#include "resources/catalog/resource_catalog.h"
#include "support/log_capture.h"

namespace {

using test::CatalogTest;

TEST_F(CatalogTest, MappedFileWorksWithRootsAlone) {
    Install("engine.lua", "engine_name = 'Sample'\n");
    CMappedFile f;
    ASSERT_TRUE(f.Open("install:/engine.lua"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()), f.Size()), "engine_name = 'Sample'\n");
    // Views are copy-on-write: patching them never reaches the file.
    const_cast<uint8_t*>(f.Data())[0] = 'X';
    f.Close();
    EXPECT_EQ(test::ReadFile(InstallPath("engine.lua"))[0], 'e');
    EXPECT_FALSE(f.Open("install:/missing.lua"));
    Install("empty.lua", "");
    // An empty file opens with size 0. It needs handling of its own, because the system refuses a
    // mapping of length 0.
    ASSERT_TRUE(f.Open("install:/EMPTY.LUA"));
    EXPECT_EQ(f.Size(), 0u);
}

TEST_F(CatalogTest, MappedStreamReadsSeeksAndReadsLines) {
    Install("stream.txt", "line one\nline two\nend");
    CMappedStream* s = CMappedStream::Open("install:/stream.txt");
    ASSERT_NE(s, nullptr);
    char line[64];
    EXPECT_STREQ(CMappedStream::ReadLine(line, sizeof line, s), "line one\n");
    // A buffer of 5 takes 4 characters and the terminator. With the 9 bytes of the first line,
    // that puts the position at 13.
    EXPECT_STREQ(CMappedStream::ReadLine(line, 5, s), "line");
    EXPECT_EQ(CMappedStream::Tell(s), 13);
    // The file has 21 bytes, so 10 back from the end is offset 11, the n of line two.
    EXPECT_EQ(CMappedStream::Seek(s, -10, 2), 0);
    char buffer[32] = {};
    // 10 bytes left, 4 x 4 asked for: 10 copied.
    EXPECT_EQ(CMappedStream::Read(buffer, 4, 4, s), 10u);
    EXPECT_EQ(std::string(buffer, 10), "ne two\nend");
    EXPECT_EQ(CMappedStream::Read(buffer, 1, 1, s), 0u);
    // At the end of the file ReadLine gives an empty text, where fgets would return null.
    EXPECT_STREQ(CMappedStream::ReadLine(line, sizeof line, s), "");
    CMappedStream::Seek(s, 100, 0);
    EXPECT_EQ(CMappedStream::Read(buffer, 1, 4, s), 0u) << "a seek past the end reads nothing";
    CMappedStream::Seek(s, -200, 1);
    EXPECT_EQ(CMappedStream::Read(buffer, 1, 4, s), 0u);
    EXPECT_EQ(CMappedStream::Close(s), 0);
    EXPECT_EQ(CMappedStream::Open("install:/nothing.txt"), nullptr);
}

TEST_F(CatalogTest, ViewsAreAlignedAndStayInsideTheFile) {
    const size_t page = platform::MappingGranularity();
    std::string bytes(page * 3 + 100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
    Install("big.bin", bytes);
    CFileRecord file;
    ASSERT_TRUE(dimmOpenFile("install:/big.bin", file));
    CViewRecord view;
    ASSERT_TRUE(dimmMapView(file, page + 10, 50, view));
    EXPECT_EQ(view.m_nOffset, 10u);
    EXPECT_EQ(view.m_nSize, 50u);
    // A mapping has to start on a multiple of the granularity, so it begins at page and the wanted
    // byte lies 10 in. The mapped length is rounded up to a whole page, not 60 bytes.
    EXPECT_EQ(view.m_nMappedLength, page);
    EXPECT_EQ(std::memcmp(view.Data(), bytes.data() + page + 10, 50), 0);
    dimmUnmapView(view);
    ASSERT_TRUE(dimmMapView(file, page * 3, 100, view));
    EXPECT_EQ(view.m_nMappedLength, 100u) << "never past the end of the file";
    dimmUnmapView(view);
    test::LogCapture log;
    EXPECT_FALSE(dimmMapView(file, page * 3, 101, view));
    EXPECT_FALSE(dimmMapView(file, uint64_t(1) << 40, 1, view));
    EXPECT_TRUE(log.Contains("view refused"));
    // A window onto part of the file: offsets count from its start, and it bounds the view.
    CFileRecord window = file;
    window.m_nBaseOffset = 1000;
    window.m_nSize = 20;
    EXPECT_FALSE(dimmMapView(window, 5, 0, view)) << "size 0 is the whole window";
    ASSERT_TRUE(dimmMapView(window, 0, 0, view));
    EXPECT_EQ(view.m_nSize, 20u);
    EXPECT_EQ(std::memcmp(view.Data(), bytes.data() + 1000, 20), 0);
    dimmUnmapView(view);
    EXPECT_FALSE(dimmMapView(window, 10, 11, view));
    // The window is a copy of the file's record with the same handle, so only closing the original
    // may close that handle.
    dimmCloseFileRecord(window);
    EXPECT_TRUE(file.IsOpen()) << "closing a window leaves the archive's handle open";
    dimmCloseFileRecord(file);
    log.Clear();
    EXPECT_FALSE(dimmCreateFileMapping(InstallPath("nope.bin").c_str(), file));
    EXPECT_TRUE(log.Contains("[CreateFileMapping]"));
}

}  // namespace
