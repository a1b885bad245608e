/*
 * Opens files, maps ranges of them into memory and offers a file-like reading position on top. A
 * CFileRecord holds the handle and a CViewRecord the mapping; CMappedFile pairs the two and owns
 * both, and CMappedStream wraps it in calls shaped like the C stream functions. Positions are not
 * clamped when set, so the read calls check them before touching the mapping.
 */
#include "resources/catalog/mapped_file.h"

#include <SDL_log.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_mapping.h"
#include "resources/catalog/resource_catalog.h"

bool dimmCreateFileMapping(const char* resolvedPath, CFileRecord& out) {
    out = CFileRecord();
    uint64_t size = 0;
    int error = 0;
    const int fd = platform::OpenFileForMapping(resolvedPath, &size, &error);
    if (fd < 0) {
        SDL_Log("[CreateFileMapping] %s %d\n", resolvedPath, error);
        return false;
    }
    out.m_hFile = fd;
    out.m_nFileSize = size;
    return true;
}

// Size 0 is replaced by the record's full length before the range check, so for a record that
// holds bytes it passes only with offset 0.
bool dimmMapView(const CFileRecord& file, uint64_t offset, uint64_t size, CViewRecord& out) {
    out = CViewRecord();
    if (!file.IsOpen()) return false;
    const uint64_t length = file.Length();
    if (size == 0) size = length;
    // The wanted bytes must lie inside the window and the file: touching a page past the end of a
    // mapped file faults.
    if (offset > length || size > length - offset) {
        SDL_Log("view refused: %llu bytes at %llu lie outside the %llu bytes of the file", (unsigned long long)size,
                (unsigned long long)offset, (unsigned long long)length);
        return false;
    }
    // The offset counts from the window, the mapping from the file, so the range is checked a
    // second time against the real file.
    const uint64_t start = file.m_nBaseOffset + offset;
    if (start > file.m_nFileSize || size > file.m_nFileSize - start) {
        SDL_Log("view refused: the window lies outside its file");
        return false;
    }
    out.m_nSize = size_t(size);
    if (size == 0) return true;
    const uint64_t granularity = platform::MappingGranularity();
    // A view must start on a granularity boundary. With granularity 4096, start 5000, size 100 and
    // a 6000-byte file, the view runs from 4096 to 6000 (8192 cut to the file's end) and the
    // wanted bytes lie 904 into it.
    const uint64_t viewStart = start - start % granularity;
    uint64_t viewEnd = (start + size + granularity - 1) / granularity * granularity;
    if (viewEnd > file.m_nFileSize) viewEnd = file.m_nFileSize;
    void* base = nullptr;
    int error = 0;
    if (!platform::MapFileView(file.m_hFile, viewStart, size_t(viewEnd - viewStart), &base, &error)) {
        SDL_Log("[MapViewOfFile] %d\n", error);
        out = CViewRecord();
        return false;
    }
    out.m_pBase = static_cast<uint8_t*>(base);
    out.m_nOffset = size_t(start - viewStart);
    out.m_nMappedLength = size_t(viewEnd - viewStart);
    return true;
}

void dimmUnmapView(CViewRecord& view) {
    platform::UnmapFileView(view.m_pBase, view.m_nMappedLength);
    view = CViewRecord();
}

void dimmCloseFileRecord(CFileRecord& file) {
    if (!file.IsWindow()) platform::CloseMappedFile(file.m_hFile);
    file = CFileRecord();
}

// An empty file opens successfully with Data() null and Size() 0.
bool CMappedFile::Open(const char* virtualPath) {
    Close();
    if (!dimmOpenFile(virtualPath, m_file)) return false;
    if (!dimmMapView(m_file, 0, 0, m_view)) {
        dimmCloseFileRecord(m_file);
        return false;
    }
    m_nPosition = 0;
    return true;
}

void CMappedFile::Close() {
    dimmUnmapView(m_view);
    if (m_file.IsOpen()) dimmCloseFileRecord(m_file);
    m_nPosition = 0;
}

// The result may lie before the start or past the end; with 100 bytes, offset -10 from origin 2
// gives 90. Another origin leaves the position alone.
void CMappedFile::Seek(int64_t offset, int origin) {
    if (origin == 0) m_nPosition = offset;
    else if (origin == 1) m_nPosition += offset;
    else if (origin == 2) m_nPosition = int64_t(Size()) + offset;
}

// The caller owns the stream and gives it back through Close.
CMappedStream* CMappedStream::Open(const char* virtualPath) {
    CMappedStream* stream = new CMappedStream();
    if (!stream->m_file.Open(virtualPath)) {
        delete stream;
        return nullptr;
    }
    return stream;
}

int CMappedStream::Close(CMappedStream* stream) {
    delete stream;
    return 0;
}

// Returns bytes, not items as fread does: size 4 and count 10 with 30 bytes left copies 30 and
// returns 30.
size_t CMappedStream::Read(void* destination, size_t size, size_t count, CMappedStream* stream) {
    if (!stream || !destination) return 0;
    const int64_t position = stream->m_file.Position();
    const int64_t total = int64_t(stream->m_file.Size());
    if (position < 0 || position >= total) return 0;
    // A product too large for size_t becomes SIZE_MAX, which the next check cuts to what is left.
    size_t wanted = (count && size > SIZE_MAX / count) ? SIZE_MAX : size * count;
    const size_t left = size_t(total - position);
    if (wanted > left) wanted = left;
    std::memcpy(destination, stream->m_file.Data() + position, wanted);
    stream->m_file.SetPosition(position + int64_t(wanted));
    return wanted;
}

// Keeps the newline and always ends the text with a zero: capacity 4 on "abcdef" gives "abc", and
// the next call goes on at "d". At the end of the data the buffer holds an empty string; null is
// not returned as fgets would.
char* CMappedStream::ReadLine(char* buffer, int capacity, CMappedStream* stream) {
    if (!buffer || capacity <= 0) return buffer;
    buffer[0] = 0;
    if (!stream) return buffer;
    int64_t position = stream->m_file.Position();
    const int64_t total = int64_t(stream->m_file.Size());
    int n = 0;
    while (n < capacity - 1 && position >= 0 && position < total) {
        const char c = char(stream->m_file.Data()[position++]);
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    stream->m_file.SetPosition(position);
    return buffer;
}

int CMappedStream::Seek(CMappedStream* stream, int64_t offset, int origin) {
    if (stream) stream->m_file.Seek(offset, origin);
    return 0;
}

long CMappedStream::Tell(CMappedStream* stream) { return stream ? long(stream->m_file.Position()) : 0; }
