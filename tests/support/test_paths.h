#pragma once

#include <string>
#include <vector>

namespace test {

// The source tree and the test build's folder. They are answered at run time rather than compiled
// into every test file, so that test objects carry no path of the clone they were built in.
std::string SourceDir();
std::string BinaryDir();
// SourceDir() or BinaryDir() followed by `tail` (which starts with '/').
std::string SourcePath(const char* tail);
std::string BinaryPath(const char* tail);
// The executable's arguments for a harness run: the "Cucumber" option, and its random seed when
// SAMPLE_SEED is set (the engine's own default seed otherwise, so that every run repeats). Without
// movies the start-up movies cost the run nothing; a run that shows them skips them as a player
// does. A run off screen draws only the frames whose picture it takes; one in a window a person
// (or xdotool) looks at draws every frame.
std::vector<std::string> HarnessArguments(bool movies = false, bool everyFrame = false);

}  // namespace test
