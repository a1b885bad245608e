/*
 * Wraps a platform file handle behind UTF-8 paths and 32-bit positions. Open stores the absolute
 * path and the handle; Seek, Read and Write give up early while the handle is -1. Position and
 * length are worked out through Seek and so share its upper bound of INT32_MAX. Close and Abort
 * both release the handle and empty the stored path, so a name needed later has to be fetched
 * before them.
 */
#include "core/files/disk_file.h"

#include <climits>
#include <cstring>

#include "core/files/wide_path.h"
#include "platform/file_system.h"

namespace {

const char* FileNameStart(const char* path) {
    const char* start = path;
    // A path that ends in a separator gives an empty name. Comparing single bytes works for UTF-8,
    // since bytes of multi-byte characters never equal these ASCII separators.
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == ':' || *p == '\\') start = p + 1;
    return start;
}

}  // namespace

CDiskFile::CDiskFile() = default;

CDiskFile::~CDiskFile() {
    // Within the destructor this runs CDiskFile::Close, even when a derived class overrides it.
    if (m_hFile != -1 && m_bCloseOnDelete) Close();
}

int32_t CDiskFile::GetPosition() { return Seek(0, 1); }

CTextString CDiskFile::GetFileName() const {
    char name[256];
    ExtractFileName(m_strFileName.c_str(), name, sizeof name);
    return CTextString(name);
}

CTextString CDiskFile::GetFileTitle() const {
    CTextString title = GetFileName();
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
    const int dot = title.FindLastChar('.');
    return dot < 0 ? title : title.Left(dot);
}

CTextString CDiskFile::GetFilePath() const { return m_strFileName; }

void CDiskFile::SetFilePath(const char* path) { m_strFileName = path; }

bool CDiskFile::Open(const char* path, uint32_t modeFlags) {
    const CTextString given(path);  // path may point into the stored path
    // A handle left open would also keep its lock and shut out every later opener.
    if (m_hFile != -1) Close();
    m_bCloseOnDelete = false;
    m_hFile = -1;
    m_strFileName.Empty();
    // The path is stored before the open is tried, so GetFilePath still names the file after a
    // failure. The result can be ignored because a path that cannot be made absolute is stored as
    // given.
    GetFullPathUtf8(m_strFileName, given.c_str());
    const CWidePath widePath(given.c_str());
    const platform::FileHandle file = platform::OpenFile(widePath, modeFlags & ~uint32_t{kTypeBinary});
    if (file == platform::kInvalidFile) return false;
    m_hFile = file;
    m_bCloseOnDelete = true;
    return true;
}

int32_t CDiskFile::Seek(int32_t distance, uint32_t origin) {
    if (m_hFile == -1 || origin > 2) return -1;
    const int64_t position = platform::SeekFile(m_hFile, distance, static_cast<int>(origin));
    // A 64-bit position that does not fit, such as 2147483648, is reported as -1 just like a
    // failed seek.
    return (position < 0 || position > INT32_MAX) ? -1 : static_cast<int32_t>(position);
}

void CDiskFile::SetLength(int32_t length) {
    if (Seek(length, 0) != length) return;
    platform::SetEndOfFile(m_hFile);
}

int32_t CDiskFile::GetLength() {
    // Measures by seeking to the end, so the old position must be taken first and restored last:
    // at 100 in a file of 5000 bytes the seeks give 100, then 5000, then 100 again.
    const int32_t position = Seek(0, 1);
    const int32_t length = Seek(0, 2);
    Seek(position, 0);
    return length;
}

uint32_t CDiskFile::Read(void* buffer, uint32_t count) {
    if (count == 0 || m_hFile == -1) return 0;
    uint32_t read = 0;
    platform::ReadFile(m_hFile, buffer, count, read);
    return read;
}

void CDiskFile::Write(const void* buffer, uint32_t count) {
    if (count == 0 || m_hFile == -1) return;
    uint32_t written = 0;
    platform::WriteFile(m_hFile, buffer, count, written);
}

void CDiskFile::Abort() {
    if (m_hFile != -1) platform::CloseFile(m_hFile);
    m_hFile = -1;
    m_strFileName.Empty();
}

void CDiskFile::Flush() {
    if (m_hFile != -1) platform::FlushFile(m_hFile);
}

void CDiskFile::Close() {
    if (m_hFile != -1) platform::CloseFile(m_hFile);
    m_hFile = -1;
    m_bCloseOnDelete = false;
    m_strFileName.Empty();
}

uint32_t CDiskFile::QueryBuffer(uint32_t, uint32_t, void**, void**) { return 0; }

bool CDiskFile::GetStatus(CDiskFileStatus& status) const {
    // Clearing first keeps values from an earlier query out of the result when a step below fails.
    status = CDiskFileStatus{};
    status.m_fullPath = m_strFileName;
    if (m_hFile == -1) return true;
    platform::FileTime creation = 0, lastAccess = 0, lastWrite = 0;
    if (!platform::GetFileTimes(m_hFile, creation, lastAccess, lastWrite)) return false;
    status.m_creationTime = CTimeStamp::ConstructFromFileTime(creation, -1);
    status.m_lastAccessTime = CTimeStamp::ConstructFromFileTime(lastAccess, -1);
    status.m_lastWriteTime = CTimeStamp::ConstructFromFileTime(lastWrite, -1);
    uint64_t size = 0;
    if (!platform::GetFileSize(m_hFile, size)) return false;
    status.m_nSize = static_cast<uint32_t>(size);
    // Attributes are asked for by stored path, while times and size come from the handle. After
    // SetFilePath they would therefore describe whatever the new path names.
    if (!m_strFileName.IsEmpty()) {
        const CWidePath widePath(m_strFileName.c_str());
        const uint32_t attributes = platform::GetFileAttributes(widePath);
        // The invalid marker is tested before the cast, which would otherwise turn its low byte
        // into attribute bits.
        status.m_nAttributes = attributes == platform::kInvalidAttributes ? 0 : static_cast<uint8_t>(attributes);
    }
    // A creation or access time of 0 counts as not reported, and the last write time stands in for
    // it.
    if (status.m_creationTime.GetTime() == 0) status.m_creationTime = status.m_lastWriteTime;
    if (status.m_lastAccessTime.GetTime() == 0) status.m_lastAccessTime = status.m_lastWriteTime;
    return true;
}

bool GetFullPathUtf8(CTextString& fullPath, const char* path) {
    const CWidePath widePath(path);
    char16_t buffer[260];
    const uint32_t length = platform::GetFullPathName(widePath, 260, buffer);
    // The terminator takes one of the 260 units, so a length of 260 or more cannot be a complete
    // path.
    if (length == 0 || length >= 260) {
        fullPath = path;
        return false;
    }
    fullPath = Utf16ToUtf8(buffer);
    return true;
}

int ExtractFileName(const char* path, char* buffer, int size) {
    const char* name = FileNameStart(path != nullptr ? path : "");
    const size_t length = std::strlen(name);
    if (buffer == nullptr) return static_cast<int>(length + 1);
    if (size <= 0) return 0;
    // One byte is kept for the terminator: "b.txt" with size 4 is copied as "b.t".
    const size_t copied = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    return 0;
}

void DeleteFileUtf8(const char* path) {
    const CWidePath widePath(path);
    platform::DeleteFile(widePath);
}
