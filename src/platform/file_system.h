#pragma once

#include <cstdint>

// The file and folder calls the engine's file objects are written against, in place of the
// wide-character system calls: paths are NUL-terminated UTF-16, converted strictly to UTF-8 and
// resolved through platform/path_resolver.h (existing names without regard to case, new names
// with their exact case). '\\' and '/' both separate. Failures set the thread's last error to
// one of the codes below.
namespace platform {

enum : uint32_t {
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNoMoreFiles = 18,
    kErrorWriteProtect = 19,
    kErrorGeneralFailure = 31,
    kErrorSharingViolation = 32,
    kErrorDiskFull = 112,
    kErrorInvalidParameter = 87,
    kErrorInvalidName = 123,
    kErrorDirNotEmpty = 145,
    kErrorAlreadyExists = 183,
    kErrorFilenameTooLong = 206,
};

uint32_t GetLastError();
void SetLastError(uint32_t error);

// File attributes as the engine tests them.
enum : uint32_t {
    kAttributeReadOnly = 0x01,   // the owner may not write
    kAttributeDirectory = 0x10,
    kAttributeArchive = 0x20,    // every entry that is not a directory
    kInvalidAttributes = 0xFFFFFFFF,
};

// File times: 100-nanosecond ticks since 1 January 1601 UTC; 0 when the system has no such time.
using FileTime = uint64_t;

using FileHandle = int;
inline constexpr FileHandle kInvalidFile = -1;

// Opens or creates a file with the open-mode flags of the engine's disk file:
//   0x0003 access: 0 read, 1 write, 2 read and write (3 fails);
//   0x0070 sharing: 0x20, 0x30 and 0x40 let others open the file as well, any other value lets
//          nobody else. Emulated with non-blocking advisory locks (exclusive for no sharing, shared
//          otherwise), so it holds between the engine's own opens;
//   0x0080 the handle is not inherited by child processes;
//   0x1000 create: a new empty file replaces an existing one, or with 0x2000 an existing file is
//          opened as it is; without 0x1000 the file must exist;
//   0x8000 ignored.
// A folder cannot be opened as a file.
FileHandle OpenFile(const char16_t* path, uint32_t modeFlags);
// Reads up to count bytes; false on failure, with read set to what was read.
bool ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t& read);
bool WriteFile(FileHandle file, const void* buffer, uint32_t count, uint32_t& written);
// Moves the position by distance from the start (0), the current position (1) or the end (2);
// the new position, or -1 (a position before the start fails without moving).
int64_t SeekFile(FileHandle file, int64_t distance, int origin);
// Ends the file at the current position.
bool SetEndOfFile(FileHandle file);
bool FlushFile(FileHandle file);
bool CloseFile(FileHandle file);
bool GetFileSize(FileHandle file, uint64_t& size);
bool GetFileTimes(FileHandle file, FileTime& creation, FileTime& lastAccess, FileTime& lastWrite);

// The attribute word of an existing path, or kInvalidAttributes.
uint32_t GetFileAttributes(const char16_t* path);

// The lexical absolute form of a path (see NormalizePath). Returns its length in units when it fits
// into capacity with its terminator, else the capacity it needs (terminator included) without
// writing; 0 on failure.
uint32_t GetFullPathName(const char16_t* path, uint32_t capacity, char16_t* buffer);
// The current directory, with the same result convention.
uint32_t GetCurrentDirectory(uint32_t capacity, char16_t* buffer);

bool CreateDirectory(const char16_t* path);
bool RemoveDirectory(const char16_t* path);
bool DeleteFile(const char16_t* path);
// Renames a file or folder, replacing an existing file at the new path.
bool MoveFile(const char16_t* from, const char16_t* to);

// One directory entry, laid out like the system record the engine's searches were written for.
struct FindData {
    uint32_t attributes;
    uint32_t creationTimeLow, creationTimeHigh;
    uint32_t lastAccessTimeLow, lastAccessTimeHigh;
    uint32_t lastWriteTimeLow, lastWriteTimeHigh;
    uint32_t sizeHigh, sizeLow;
    uint32_t reserved0, reserved1;
    char16_t name[260];
    char16_t shortName[14];  // always empty here
};
static_assert(sizeof(FindData) == 592);

// A directory search over the folder part of a pattern, matching the name part with wildcards
// (platform/name_match.h). The folder's entries are listed when the search starts: "." and ".."
// first, then the rest in the system's order; names that are not valid UTF-8 or longer than 259
// units are left out. Fails with kErrorPathNotFound when the folder is missing and
// kErrorFileNotFound when nothing matches.
struct FindState;
FindState* FindFirstFile(const char16_t* pattern, FindData& entry);
// The next entry; false with kErrorNoMoreFiles at the end.
bool FindNextFile(FindState* search, FindData& entry);
void FindClose(FindState* search);

}  // namespace platform
