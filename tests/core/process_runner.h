#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test {

// A generous bound on a wait for a child's output on a loaded machine; a wait ends as soon as the
// output is there.
inline constexpr int kWaitMs = 60000;

// A child process with its standard output and error in one pipe.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with the arguments in folder; environment entries "NAME=value" are set and
    // "NAME" alone is removed.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& environment);
    // Reads output until it holds the text; false at the end of the output or after the timeout.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // For an X server started with "-displayfd 1": its display (":N"), or empty after the timeout.
    // Its warnings share the pipe and may come first, so the number is the first line of digits.
    std::string WaitForXDisplay(int timeoutMs);
    // Reads the rest of the output and waits for the end; the wait status, or -1 after the timeout
    // (the child is then killed).
    int Wait(int timeoutMs);
    void Signal(int sig);

    const std::string& Output() const { return m_output; }
    pid_t Pid() const { return m_pid; }

private:
    bool ReadSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
};

}  // namespace test
