/*
 * Runs shell commands through RunCommand and reduces their wait status to success or failure.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace test {

namespace {
// A command killed by a signal counts as failed, like one that never started (-1).
bool Succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
}  // namespace

bool Run(const std::string& command) {
    std::string output;
    return Succeeded(RunCommand(command, output));
}

std::string RunOutput(const std::string& command) {
    std::string output;
    return Succeeded(RunCommand(command, output)) ? output : std::string();
}

bool HavePython() { return std::system("env -u LD_PRELOAD python3 -c '' 2>/dev/null") == 0; }

std::string Quote(const std::string& path) {
    std::string q = "'";
    for (char c : path) {
        // A single quote closes the string, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

}  // namespace test
