/*
 * Wraps open, mmap and munmap for private, writable views of regular files. A view stays valid
 * after its handle is closed, so the two are released separately.
 */
#include "platform/file_mapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenFileForMapping(const char* path, uint64_t* size, int* error) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        return -1;
    }
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

void CloseMappedFile(int handle) {
    if (handle >= 0) ::close(handle);
}

size_t MappingGranularity() {
    // Asked of the system once, on the first call; later calls reuse the answer.
    static const size_t granularity = [] {
        long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t(4096);
    }();
    return granularity;
}

bool MapFileView(int handle, uint64_t offset, size_t length, void** base, int* error) {
    // mmap refuses an empty length, so an empty file has no view.
    if (length == 0) {
        if (error) *error = EINVAL;
        return false;
    }
    // MAP_PRIVATE allows PROT_WRITE on a descriptor opened read-only: a written page becomes the
    // process's own copy.
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, handle,
                     static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        if (error) *error = errno;
        return false;
    }
    *base = p;
    return true;
}

void UnmapFileView(void* base, size_t length) {
    if (base && length) ::munmap(base, length);
}

}  // namespace platform
