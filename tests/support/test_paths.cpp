#include "support/test_paths.h"

namespace test {

std::string SourceDir() { return TEST_SOURCE_DIR; }
std::string BinaryDir() { return TEST_BINARY_DIR; }
std::string SourcePath(const char* tail) { return SourceDir() + tail; }
std::string BinaryPath(const char* tail) { return BinaryDir() + tail; }

}  // namespace test
