/*
 * Answers the folders fixed at build time and assembles the option list for a harness run.
 */
#include "support/test_paths.h"

#include <cstdlib>

namespace test {

std::string SourceDir() { return TEST_SOURCE_DIR; }
std::string BinaryDir() { return TEST_BINARY_DIR; }
std::string SourcePath(const char* tail) { return SourceDir() + tail; }
std::string BinaryPath(const char* tail) { return BinaryDir() + tail; }

std::vector<std::string> HarnessArguments(bool movies, bool everyFrame) {
    // An option is four arguments beginning with --set, so additions must come in fours.
    std::vector<std::string> args = {"--set", "Program Options", "Cucumber", "1"};
    if (!everyFrame) args.insert(args.end(), {"--set", "Program Options", "Cucumber Shots Only", "1"});
    if (!movies) args.insert(args.end(), {"--set", "Program Options", "Disable Movies", "1"});
    // An empty SAMPLE_SEED counts as unset.
    if (const char* seed = std::getenv("SAMPLE_SEED"); seed != nullptr && *seed != '\0')
        args.insert(args.end(), {"--set", "Program Options", "Cucumber Seed", seed});
    return args;
}

}  // namespace test
