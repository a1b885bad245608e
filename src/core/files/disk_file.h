#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "core/types/time_stamp.h"

// What CDiskFile::GetStatus reports about an open file.
struct CDiskFileStatus {
    CTimeStamp m_creationTime;
    CTimeStamp m_lastWriteTime;
    CTimeStamp m_lastAccessTime;
    uint32_t m_nSize = 0;        // the low 32 bits of the size
    uint8_t m_nAttributes = 0;   // the low byte of the attribute word; 0 when unknown
    CTextString m_fullPath;
};

// The engine's file. Paths are UTF-8; positions and lengths are 32-bit, so files stay below 2 GB.
class CDiskFile {
public:
    // Open-mode flags.
    enum : uint32_t {
        kModeRead = 0x0000,
        kModeWrite = 0x0001,
        kModeReadWrite = 0x0002,
        kShareExclusive = 0x0010,
        kShareDenyWrite = 0x0020,   // others may read
        kShareDenyRead = 0x0030,    // others may write
        kShareDenyNone = 0x0040,    // others may read and write
        kModeNoInherit = 0x0080,
        kModeCreate = 0x1000,
        kModeNoTruncate = 0x2000,
        kTypeBinary = 0x8000,       // no effect
    };

    CDiskFile();
    virtual ~CDiskFile();
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // The current position (a seek by 0 from it), -1 without a file.
    virtual int32_t GetPosition();
    // The part of the full path after its last '/', ':' or '\\', at most 255 bytes.
    virtual CTextString GetFileName() const;
    // The file name without its extension.
    virtual CTextString GetFileTitle() const;
    virtual CTextString GetFilePath() const;
    // Sets the stored path only.
    virtual void SetFilePath(const char* path);
    // Stores the full path of path and opens the file with the open-mode flags above; an open
    // file is closed first.
    virtual bool Open(const char* path, uint32_t modeFlags);
    // From the start (0), the current position (1) or the end (2); the new position, or -1.
    virtual int32_t Seek(int32_t distance, uint32_t origin);
    // Ends the file at length (nothing when the file cannot be positioned there).
    virtual void SetLength(int32_t length);
    virtual int32_t GetLength();
    // The bytes read: fewer at the end of the file, and after a failure what was read before it.
    virtual uint32_t Read(void* buffer, uint32_t count);
    // Failures are dropped.
    virtual void Write(const void* buffer, uint32_t count);
    // Closes without any report.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    // A disk file has no buffer of its own: always 0.
    virtual uint32_t QueryBuffer(uint32_t command, uint32_t count, void** bufferStart, void** bufferMax);

    // True with only the path filled in when no file is open; false when the size (or the times)
    // of the open file cannot be read.
    bool GetStatus(CDiskFileStatus& status) const;
    bool IsOpen() const { return m_hFile != -1; }

private:
    int m_hFile = -1;
    bool m_bCloseOnDelete = false;
    CTextString m_strFileName;
};

// The absolute form of path ('/' separators, "." and ".." collapsed), at most 259 UTF-16 units;
// otherwise false with path itself.
bool GetFullPathUtf8(CTextString& fullPath, const char* path);

// The part of path after its last '/', ':' or '\\'. With a null buffer returns its length + 1;
// else copies it, cut to fit size bytes with its terminator, and returns 0.
int ExtractFileName(const char* path, char* buffer, int size);

// Deletes a file; failures are dropped.
void DeleteFileUtf8(const char* path);
