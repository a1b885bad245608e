#pragma once

#include <cstdio>

// A file written beside its final path and renamed over it only when complete, so that a failed
// write never costs the previous copy.
class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Opens "<path>.tmp" for binary writing; null on failure.
    FILE* Open(const char* path);
    // Flushes, closes and renames the temporary file over the path; false (and the old file kept)
    // when anything failed.
    bool Commit();
    // Closes and deletes the temporary file.
    void Abandon();

private:
    FILE* m_file = nullptr;
    char* m_path = nullptr;
    char* m_tempPath = nullptr;
};
