#pragma once

#include <string>

namespace test {

// The source tree and the test build's folder. They are answered at run time rather than compiled
// into every test file, so that test objects carry no path of the clone they were built in.
std::string SourceDir();
std::string BinaryDir();
// SourceDir() or BinaryDir() followed by `tail` (which starts with '/').
std::string SourcePath(const char* tail);
std::string BinaryPath(const char* tail);

}  // namespace test
