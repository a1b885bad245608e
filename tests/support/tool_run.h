#pragma once

#include <string>

namespace test {

// Runs a shell command line (fixture tools such as sox, oggenc or ffmpeg); true when it exits 0.
// Its output is dropped unless the line redirects it.
bool Run(const std::string& command);
// Runs a command and answers what it printed on standard output; empty when it fails.
std::string RunOutput(const std::string& command);
// A path quoted for the shell.
std::string Quote(const std::string& path);

}  // namespace test
