#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes bytes to a file, creating missing parent folders; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The little-endian 32-bit field at a byte offset of a file's bytes.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at);

// Runs a shell command, collecting its standard output; returns the status pclose reports (-1 when
// the command could not be started).
int RunCommand(const std::string& command, std::string& output);

}  // namespace test
