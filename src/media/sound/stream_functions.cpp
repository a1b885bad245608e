/*
 * Holds one shared table of file functions for streaming, filled with POSIX descriptor calls until
 * StreamRegisterFunctions replaces entries one by one. Readers get the same table by const
 * reference, so a replacement shows through references they already hold, but not in copies.
 */
#include "media/sound/stream_functions.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

int FileOpen(const char* name, int flags) {
    // The flags carry the Windows open bits: 1 write only, 2 read and write; text and binary mean
    // nothing here.
    const int access = (flags & 2) ? O_RDWR : (flags & 1) ? O_WRONLY : O_RDONLY;
    return name ? ::open(name, access | O_CLOEXEC) : -1;
}
int FileClose(int handle) { return ::close(handle); }
// A negative count is refused because the cast to size_t would turn it into a huge one.
int FileRead(int handle, void* buffer, int count) { return count < 0 ? -1 : int(::read(handle, buffer, size_t(count))); }
int FileWrite(int handle, const void* buffer, int count) {
    return count < 0 ? -1 : int(::write(handle, buffer, size_t(count)));
}
int FileSeek(int handle, int offset, int origin) { return int(::lseek(handle, offset, origin)); }
int FileTell(int handle) { return int(::lseek(handle, 0, SEEK_CUR)); }
// Measures by seeking to the end, then restores the old position so that the next read goes on
// where it was.
int FileLength(int handle) {
    const off_t here = ::lseek(handle, 0, SEEK_CUR);
    const off_t end = ::lseek(handle, 0, SEEK_END);
    ::lseek(handle, here, SEEK_SET);
    return int(end);
}

// Built on the first call, so registering works even during static initialisation.
SStreamFunctions& Defaults() {
    static SStreamFunctions functions{FileOpen, FileClose, FileRead, FileWrite, FileSeek, FileTell, FileLength};
    return functions;
}

}  // namespace

void StreamRegisterFunctions(int (*open)(const char*, int), int (*close)(int), int (*read)(int, void*, int),
                             int (*unused)(int, const void*, int), int (*seek)(int, int, int), int (*tell)(int),
                             int (*length)(int)) {
    SStreamFunctions& f = Defaults();
    if (open) f.open = open;
    if (close) f.close = close;
    if (read) f.read = read;
    if (unused) f.unused = unused;
    if (seek) f.seek = seek;
    if (tell) f.tell = tell;
    if (length) f.length = length;
}

const SStreamFunctions& StreamDefaultFunctions() { return Defaults(); }
