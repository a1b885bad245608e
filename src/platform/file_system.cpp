/*
 * Carries the engine's file calls over to POSIX. A wide path becomes UTF-8, is made absolute and
 * is then resolved before a system call opens or changes the entry; calls on an open file use the
 * descriptor directly. A failure is turned from errno into one of the engine's codes and kept per
 * thread. Success leaves the previous code standing, so the code has meaning only right after a
 * failed call. Once an entry is created, removed or renamed, the path resolver is told through
 * ForgetListings. A folder search gathers its entries at the start and then hands them out one by
 * one.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/name_match.h"
#include "platform/path_resolver.h"
#include "platform/utf16.h"

namespace platform {

namespace {

thread_local uint32_t t_lastError = 0;

constexpr uint32_t kErrorNegativeSeek = 131;
constexpr int64_t kTicksPerSecond = 10'000'000;
// 369 years with 89 leap days make 134,774 days of 86,400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

std::u16string_view WideView(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// The search for the slash starts one before the last character, so that a trailing slash is not
// taken for the separator: "/a/b/" gives "/a", and "/x" gives "/".
bool ParentExists(const std::string& path) {
    size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash == std::string::npos) return true;
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info{};
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sets the last error from errno; a missing file whose folder is missing too is a missing path.
void FailWithErrno(int error, const std::string* path = nullptr) {
    uint32_t code;
    switch (error) {
        // Without a path, ENOENT counts as a missing file. Callers that know the folder is what is
        // missing pass ENOTDIR instead.
        case ENOENT: code = (path && !ParentExists(*path)) ? kErrorPathNotFound : kErrorFileNotFound; break;
        case ENOTDIR: code = kErrorPathNotFound; break;
        case EACCES:
        case EPERM:
        case EISDIR: code = kErrorAccessDenied; break;
        case EEXIST: code = kErrorAlreadyExists; break;
        case ENOTEMPTY: code = kErrorDirNotEmpty; break;
        case ENAMETOOLONG: code = kErrorFilenameTooLong; break;
        case EROFS: code = kErrorWriteProtect; break;
        case ENOSPC:
        case EDQUOT: code = kErrorDiskFull; break;
        case EBADF: code = kErrorInvalidHandle; break;
        case EINVAL: code = kErrorInvalidParameter; break;
        // This is what flock answers, with LOCK_NB, when another open holds a conflicting lock.
        case EWOULDBLOCK: code = kErrorSharingViolation; break;
        default: code = kErrorGeneralFailure; break;
    }
    t_lastError = code;
}

// The UTF-8 absolute form of a wide path, not yet resolved.
bool AbsolutePath(const char16_t* path, std::string& absolute) {
    std::string utf8;
    if (path == nullptr || !Utf8FromWide(WideView(path), utf8)) {
        t_lastError = kErrorInvalidName;
        return false;
    }
    if (utf8.empty()) {
        t_lastError = kErrorPathNotFound;
        return false;
    }
    if (!NormalizePath(utf8, absolute)) {
        t_lastError = kErrorPathNotFound;
        return false;
    }
    return true;
}

bool ResolvedPath(const char16_t* path, std::string& resolved) {
    std::string absolute;
    if (!AbsolutePath(path, absolute)) return false;
    resolved = ResolvePath(absolute);
    return true;
}

// Shifts the epoch, then counts in ticks: 0 seconds and 250 nanoseconds give
// 116,444,736,000,000,002. Times before 1601 would be negative in an unsigned type, so they become
// 0.
FileTime FromTimestamp(int64_t seconds, uint32_t nanoseconds) {
    if (seconds < -kSecondsFrom1601To1970) return 0;
    return static_cast<FileTime>((seconds + kSecondsFrom1601To1970) * kTicksPerSecond +
                                 nanoseconds / 100);
}

// Only the owner's write bit decides read-only: a file with mode 0444 gives 0x21, a folder with
// mode 0755 gives 0x10.
uint32_t AttributesOf(uint32_t mode) {
    uint32_t attributes = S_ISDIR(mode) ? kAttributeDirectory : kAttributeArchive;
    if ((mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
    return attributes;
}

// statx of a name under a folder descriptor (or of the descriptor itself with an empty name).
bool Describe(int folder, const char* name, int flags, struct statx& info) {
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    // The first try follows links. If it fails, the second describes the link itself, so that a
    // link whose target is gone still shows up in a search.
    if (statx(folder, name, flags, mask, &info) == 0) return true;
    return (flags & AT_EMPTY_PATH) == 0 &&
           statx(folder, name, flags | AT_SYMLINK_NOFOLLOW, mask, &info) == 0;
}

// The result tells the caller which case happened: for three units, a capacity of 4 copies them
// and returns 3, while a capacity of 3 or a null buffer writes nothing and returns 4.
uint32_t Units(const std::u16string& text, uint32_t capacity, char16_t* buffer) {
    const auto length = static_cast<uint32_t>(text.size());
    if (buffer == nullptr || length + 1 > capacity) return length + 1;
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[length] = 0;
    return length;
}

}  // namespace

uint32_t GetLastError() { return t_lastError; }
void SetLastError(uint32_t error) { t_lastError = error; }

// Opens first, then checks for a folder, locks, and empties the file last. For example, 0x1001
// opens for writing, creates, locks exclusively and empties, while 0x3042 opens for reading and
// writing, creates, takes a shared lock and keeps the contents. The lock belongs to this open, so
// a second OpenFile in the same process conflicts with it too.
FileHandle OpenFile(const char16_t* path, uint32_t modeFlags) {
    modeFlags &= ~0x8000u;
    int flags;
    switch (modeFlags & 0x3) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        case 2: flags = O_RDWR; break;
        default: t_lastError = kErrorInvalidParameter; return kInvalidFile;
    }
    const uint32_t sharing = modeFlags & 0x70;
    const bool shared = sharing == 0x20 || sharing == 0x30 || sharing == 0x40;
    const bool create = (modeFlags & 0x1000) != 0;
    // O_TRUNC is left out of the open flags on purpose: it would empty the file before the lock is
    // held.
    const bool truncate = create && (modeFlags & 0x2000) == 0;
    if (create) flags |= O_CREAT;
    if (modeFlags & 0x80) flags |= O_CLOEXEC;

    std::string resolved;
    if (!ResolvedPath(path, resolved)) return kInvalidFile;
    int fd;
    do fd = open(resolved.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FailWithErrno(errno, &resolved);
        return kInvalidFile;
    }
    // Done before the steps that can still fail, because the name may be new on disk from here on
    // even if the open is then refused.
    if (create) ForgetListings(resolved);
    struct stat info{};
    // Opening a folder read-only succeeds on POSIX, so it has to be turned away here; opening one
    // for writing already failed above with the same code.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        t_lastError = kErrorAccessDenied;
        return kInvalidFile;
    }
    // Lock before emptying, so that a file another opener holds is never cut.
    if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        int error = errno;
        close(fd);
        FailWithErrno(error);
        return kInvalidFile;
    }
    if (truncate && info.st_size != 0) {
        // ftruncate needs a descriptor open for writing, so a file created with read access is
        // emptied through its path instead.
        int result = (flags & O_ACCMODE) == O_RDONLY ? ::truncate(resolved.c_str(), 0) : ftruncate(fd, 0);
        if (result != 0) {
            int error = errno;
            close(fd);
            FailWithErrno(error);
            return kInvalidFile;
        }
    }
    return fd;
}

// Repeats short reads until count is reached or the file ends. Reaching the end is a success with
// read below count, so callers must compare the two.
bool ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t& read) {
    read = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (read < count) {
        ssize_t n = ::read(file, bytes + read, count - read);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(errno);
            return false;
        }
        if (n == 0) break;
        read += static_cast<uint32_t>(n);
    }
    return true;
}

// Goes on after a short write with the bytes left over. On failure, written still tells how many
// bytes went out before the error.
bool WriteFile(FileHandle file, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (written < count) {
        ssize_t n = ::write(file, bytes + written, count - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(errno);
            return false;
        }
        written += static_cast<uint32_t>(n);
    }
    return true;
}

// Works out the absolute target itself and then seeks from the start, so a bad target is refused
// before the position changes: at position 10, a distance of -20 gives -10 and fails, leaving the
// position at 10.
int64_t SeekFile(FileHandle file, int64_t distance, int origin) {
    int64_t base;
    if (origin == 0) {
        base = 0;
    } else if (origin == 1) {
        base = lseek(file, 0, SEEK_CUR);
    } else if (origin == 2) {
        struct stat info{};
        base = fstat(file, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
    } else {
        t_lastError = kErrorInvalidParameter;
        return -1;
    }
    if (base < 0) {
        FailWithErrno(errno);
        return -1;
    }
    int64_t target;
    if (__builtin_add_overflow(base, distance, &target) || target < 0) {
        t_lastError = kErrorNegativeSeek;
        return -1;
    }
    off_t result = lseek(file, static_cast<off_t>(target), SEEK_SET);
    if (result < 0) {
        FailWithErrno(errno);
        return -1;
    }
    return static_cast<int64_t>(result);
}

bool SetEndOfFile(FileHandle file) {
    // Cuts or lengthens the file to the current position; a position beyond the old end fills the
    // gap with zeros. The position itself does not move.
    off_t position = lseek(file, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file, position) != 0) {
        FailWithErrno(errno);
        return false;
    }
    return true;
}

bool FlushFile(FileHandle file) {
    if (fsync(file) != 0) {
        FailWithErrno(errno);
        return false;
    }
    return true;
}

// Also gives up the lock from OpenFile, unless a duplicate of the descriptor, such as one a child
// process inherited, is still open.
bool CloseFile(FileHandle file) {
    if (close(file) != 0) {
        FailWithErrno(errno);
        return false;
    }
    return true;
}

bool GetFileSize(FileHandle file, uint64_t& size) {
    struct stat info{};
    if (fstat(file, &info) != 0) {
        FailWithErrno(errno);
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool GetFileTimes(FileHandle file, FileTime& creation, FileTime& lastAccess, FileTime& lastWrite) {
    struct statx info{};
    if (!Describe(file, "", AT_EMPTY_PATH, info)) {
        FailWithErrno(errno);
        return false;
    }
    // Some file systems keep no creation time; the returned mask tells whether the field was
    // filled.
    creation = (info.stx_mask & STATX_BTIME)
                   ? FromTimestamp(info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                   : 0;
    lastAccess = FromTimestamp(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
    lastWrite = FromTimestamp(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    return true;
}

uint32_t GetFileAttributes(const char16_t* path) {
    std::string resolved;
    if (!ResolvedPath(path, resolved)) return kInvalidAttributes;
    struct stat info{};
    if (stat(resolved.c_str(), &info) != 0) {
        FailWithErrno(errno, &resolved);
        return kInvalidAttributes;
    }
    return AttributesOf(info.st_mode);
}

// ResolvePath is not applied here, so the result need not match the case of the names on disk.
uint32_t GetFullPathName(const char16_t* path, uint32_t capacity, char16_t* buffer) {
    std::string absolute;
    std::u16string wide;
    if (!AbsolutePath(path, absolute)) return 0;
    if (!WideFromUtf8(absolute, wide)) {
        t_lastError = kErrorInvalidName;
        return 0;
    }
    return Units(wide, capacity, buffer);
}

uint32_t GetCurrentDirectory(uint32_t capacity, char16_t* buffer) {
    std::vector<char> cwd(256);
    // ERANGE means the buffer is too small, so it doubles from 256 bytes until the path fits;
    // other errors end the call.
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) {
            FailWithErrno(errno);
            return 0;
        }
        cwd.resize(cwd.size() * 2);
    }
    std::u16string wide;
    if (!WideFromUtf8(cwd.data(), wide)) {
        t_lastError = kErrorInvalidName;
        return 0;
    }
    return Units(wide, capacity, buffer);
}

bool CreateDirectory(const char16_t* path) {
    std::string resolved;
    if (!ResolvedPath(path, resolved)) return false;
    if (mkdir(resolved.c_str(), 0777) != 0) {
        // For mkdir, ENOENT means the folder above is missing, so it is reported as a missing path
        // rather than a missing file.
        FailWithErrno(errno == ENOENT ? ENOTDIR : errno);
        return false;
    }
    ForgetListings(resolved);
    return true;
}

bool RemoveDirectory(const char16_t* path) {
    std::string resolved;
    if (!ResolvedPath(path, resolved)) return false;
    if (rmdir(resolved.c_str()) != 0) {
        FailWithErrno(errno, &resolved);
        return false;
    }
    ForgetListings(resolved);
    return true;
}

bool DeleteFile(const char16_t* path) {
    std::string resolved;
    if (!ResolvedPath(path, resolved)) return false;
    if (unlink(resolved.c_str()) != 0) {
        FailWithErrno(errno, &resolved);
        return false;
    }
    ForgetListings(resolved);
    return true;
}

bool MoveFile(const char16_t* from, const char16_t* to) {
    std::string source, target;
    // Both paths are resolved before anything is renamed, so a bad target leaves the source
    // untouched.
    if (!ResolvedPath(from, source) || !ResolvedPath(to, target)) return false;
    if (rename(source.c_str(), target.c_str()) != 0) {
        FailWithErrno(errno, &source);
        return false;
    }
    ForgetListings(source);
    ForgetListings(target);
    return true;
}

// A snapshot of the matches; next is the index of the entry FindNextFile gives out next.
struct FindState {
    std::vector<FindData> entries;
    size_t next = 0;
};

FindState* FindFirstFile(const char16_t* pattern, FindData& entry) {
    std::string absolute;
    if (!AbsolutePath(pattern, absolute)) return nullptr;
    const size_t slash = absolute.rfind('/');
    const std::string namePattern = absolute.substr(slash + 1);
    if (namePattern.empty()) {
        t_lastError = kErrorFileNotFound;
        return nullptr;
    }
    const std::string folder = ResolvePath(slash == 0 ? "/" : absolute.substr(0, slash));
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        FailWithErrno(errno == ENOENT ? ENOTDIR : errno);
        return nullptr;
    }
    auto* search = new FindState;
    auto add = [&](const char* name) {
        if (!MatchesWildcard(namePattern, name)) return;
        std::u16string wide;
        // 259 units leave room in the 260-unit field for the terminator, which the zeroed record
        // already holds.
        if (!WideFromUtf8(name, wide) || wide.size() > 259) return;
        struct statx info{};
        // An entry that cannot be described, for instance one deleted since readdir returned it,
        // is skipped without failing the search.
        if (!Describe(dirfd(dir), name, 0, info)) return;
        FindData data{};
        data.attributes = AttributesOf(info.stx_mode);
        auto split = [](FileTime t, uint32_t& low, uint32_t& high) {
            low = static_cast<uint32_t>(t);
            high = static_cast<uint32_t>(t >> 32);
        };
        split((info.stx_mask & STATX_BTIME) ? FromTimestamp(info.stx_btime.tv_sec, info.stx_btime.tv_nsec) : 0,
              data.creationTimeLow, data.creationTimeHigh);
        split(FromTimestamp(info.stx_atime.tv_sec, info.stx_atime.tv_nsec), data.lastAccessTimeLow,
              data.lastAccessTimeHigh);
        split(FromTimestamp(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec), data.lastWriteTimeLow,
              data.lastWriteTimeHigh);
        data.sizeHigh = static_cast<uint32_t>(info.stx_size >> 32);
        data.sizeLow = static_cast<uint32_t>(info.stx_size);
        std::memcpy(data.name, wide.data(), wide.size() * sizeof(char16_t));
        search->entries.push_back(data);
    };
    // Added by hand to fix their place at the front, as readdir promises no order; the loop below
    // then skips them. They must match the pattern too.
    add(".");
    add("..");
    while (dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) add(d->d_name);
    }
    closedir(dir);
    if (search->entries.empty()) {
        delete search;
        t_lastError = kErrorFileNotFound;
        return nullptr;
    }
    entry = search->entries[0];
    // Entry 0 has just been handed out.
    search->next = 1;
    return search;
}

bool FindNextFile(FindState* search, FindData& entry) {
    if (search == nullptr) {
        t_lastError = kErrorInvalidHandle;
        return false;
    }
    if (search->next >= search->entries.size()) {
        t_lastError = kErrorNoMoreFiles;
        return false;
    }
    entry = search->entries[search->next++];
    return true;
}

// Accepts null, so the result of a failed search may be passed in.
void FindClose(FindState* search) { delete search; }

}  // namespace platform
