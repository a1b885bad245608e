/*
 * Reads one file of a save folder whole: the path is resolved to its real spelling, the opened
 * file is checked for kind and size, and only then is the buffer sized and filled.
 */
#include "game/saves/save_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_resolver.h"
#include "resources/catalog/resource_catalog.h"

namespace savefiles {

// On kRead error is left as it was; on the other results it holds the reason and out is empty, so
// a caller never sees part of a file.
EReadResult ReadBounded(const std::string& virtualPath, const std::string& name, uint64_t maxBytes,
                        std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    // Found without regard to letter case: the game writes "VASTEL.gam" and asks for "VASTEL.GAM".
    std::string absolute;
    const std::string resolved = dimmResolvePath(virtualPath.c_str());
    const std::string real = platform::NormalizePath(resolved, absolute) ? platform::ResolvePath(absolute) : resolved;
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT;
        error = name + ": " + (missing ? "missing" : std::strerror(errno));
        return missing ? EReadResult::kMissing : EReadResult::kRefused;
    }
    struct stat st;
    EReadResult result = EReadResult::kRead;
    // A directory can be opened for reading too, so the kind is checked. Asking the open
    // descriptor rather than the path keeps check and read on the same file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = name + ": not a file";
        result = EReadResult::kRefused;
    } else if (uint64_t(st.st_size) > maxBytes) {
        error = name + ": " + std::to_string(st.st_size) + " bytes is beyond what a save holds";
        result = EReadResult::kRefused;
    } else {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        // One read may return less than asked, and a signal may interrupt it; zero bytes before
        // the end means the file shrank meanwhile.
        while (done < out.size()) {
            const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        if (done != out.size()) {
            error = name + ": read " + std::to_string(done) + " of its " + std::to_string(out.size()) + " bytes";
            out.clear();
            result = EReadResult::kRefused;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace savefiles
