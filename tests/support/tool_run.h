#pragma once

#include <string>

namespace test {

// Fixture tools (sox, oggenc, ffmpeg ...) run through RunCommand (temp_dir.h).
// True when the command line exits 0; its standard output is dropped.
bool Run(const std::string& command);
// Runs a command and answers what it printed on standard output; empty when it fails.
std::string RunOutput(const std::string& command);
// Whether python3 runs, for the tests that check against an independent reader or writer in Python.
bool HavePython();
// A path quoted for the shell.
std::string Quote(const std::string& path);

}  // namespace test
