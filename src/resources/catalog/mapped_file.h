#pragma once

#include <cstddef>
#include <cstdint>

// An open file as the catalog holds it. A record with a base offset or size is a window onto part
// of a larger file (an archive entry): its handle belongs to the archive and is not closed with it.
struct CFileRecord {
    int m_hFile = -1;
    uint64_t m_nFileSize = 0;
    uint64_t m_nBaseOffset = 0;
    uint64_t m_nSize = 0;

    bool IsOpen() const { return m_hFile >= 0; }
    bool IsWindow() const { return m_nBaseOffset != 0 || m_nSize != 0; }
    // Bytes the record stands for: the window's size, or the whole file.
    uint64_t Length() const { return IsWindow() ? m_nSize : m_nFileSize; }
};

// A mapped view: its base, where the wanted bytes start inside it, its length and the wanted size.
struct CViewRecord {
    uint8_t* m_pBase = nullptr;
    size_t m_nOffset = 0;
    size_t m_nMappedLength = 0;
    size_t m_nSize = 0;

    uint8_t* Data() const { return m_pBase ? m_pBase + m_nOffset : nullptr; }
};

// Opens a file (a resolved path) for reading and prepares it for mapping; the record covers the
// whole file. Logs "[CreateFileMapping] %s %d" on failure.
bool dimmCreateFileMapping(const char* resolvedPath, CFileRecord& out);
// Maps size bytes (0: the record's size, or the whole file) at offset from the record's start,
// copy-on-write. The range must lie inside the record and the file; false otherwise, and on a
// system failure ("[MapViewOfFile] %d"). An empty range maps nothing and succeeds with no data.
bool dimmMapView(const CFileRecord& file, uint64_t offset, uint64_t size, CViewRecord& out);
void dimmUnmapView(CViewRecord& view);
// Closes the handle unless the record is a window onto an archive.
void dimmCloseFileRecord(CFileRecord& file);

// A read-only file found by virtual path (as dimmOpenFile finds it) and mapped whole.
class CMappedFile {
public:
    CMappedFile() = default;
    ~CMappedFile() { Close(); }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    bool Open(const char* virtualPath);
    void Close();
    // origin 0 from the start, 1 from the position, 2 from the end.
    void Seek(int64_t offset, int origin);

    const uint8_t* Data() const { return m_view.Data(); }
    size_t Size() const { return m_view.m_nSize; }
    int64_t Position() const { return m_nPosition; }
    void SetPosition(int64_t position) { m_nPosition = position; }

private:
    CFileRecord m_file;
    CViewRecord m_view;
    int64_t m_nPosition = 0;
};

// The stream hooks the audio streams read files through.
class CMappedStream {
public:
    static CMappedStream* Open(const char* virtualPath);
    static int Close(CMappedStream* stream);
    static size_t Read(void* destination, size_t size, size_t count, CMappedStream* stream);
    static char* ReadLine(char* buffer, int capacity, CMappedStream* stream);
    static int Seek(CMappedStream* stream, int64_t offset, int origin);
    static long Tell(CMappedStream* stream);

    CMappedFile m_file;
};
