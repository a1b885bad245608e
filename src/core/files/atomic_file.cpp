/*
 * Writes new file contents under a temporary name and puts them in place with one rename. Open
 * hands out the stream to write to, and Commit or Abandon closes it, so the caller must not. Both
 * leave the members null, which lets the object be opened again.
 */
#include "core/files/atomic_file.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
char* Duplicate(const char* text, const char* suffix) {
    const size_t a = std::strlen(text), b = std::strlen(suffix);
    char* out = static_cast<char*>(std::malloc(a + b + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text, a);
    std::memcpy(out + a, suffix, b + 1);
    return out;
}
}  // namespace

CAtomicFile::~CAtomicFile() { Abandon(); }

FILE* CAtomicFile::Open(const char* path) {
    Abandon();
    m_path = Duplicate(path, "");
    m_tempPath = Duplicate(path, ".tmp");
    if (m_path == nullptr || m_tempPath == nullptr) {
        Abandon();
        return nullptr;
    }
    m_file = std::fopen(m_tempPath, "wb");
    if (m_file == nullptr) Abandon();
    return m_file;
}

bool CAtomicFile::Commit() {
    if (m_file == nullptr) return false;
    bool ok = std::fflush(m_file) == 0 && std::ferror(m_file) == 0;
    // The call stands before "&& ok" so that it runs even after a failed flush, as fclose below
    // must. Syncing before the rename keeps the final name from pointing at data not yet written
    // out.
    ok = fsync(fileno(m_file)) == 0 && ok;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    ok = ok && std::rename(m_tempPath, m_path) == 0;
    if (!ok) std::remove(m_tempPath);
    std::free(m_path);
    std::free(m_tempPath);
    m_path = m_tempPath = nullptr;
    return ok;
}

void CAtomicFile::Abandon() {
    // After a failed fopen there is no stream, and nothing on disk is removed.
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        if (m_tempPath != nullptr) std::remove(m_tempPath);
    }
    std::free(m_path);
    std::free(m_tempPath);
    m_path = m_tempPath = nullptr;
}
