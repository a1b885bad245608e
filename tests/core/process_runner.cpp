/*
 * Runs a child program and collects what it prints. Start forks with both output streams on one
 * pipe, ReadSome moves bytes from that pipe into m_output, and the waits loop over it until their
 * condition holds or their deadline passes. A closed pipe is marked by m_fd = -1 and a reaped
 * child by m_pid = -1, so neither is used twice.
 */
#include "core/process_runner.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace test {

namespace {

// The monotonic clock keeps a change of the system time from stretching or cutting a wait.
long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_fd >= 0) ::close(m_fd);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& environment) {
    // A child started again begins with no output: what the last one wrote must not answer a wait.
    m_output.clear();
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers go into the strings of words, so words must be complete here and stay unchanged
    // until execv.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        for (const std::string& entry : environment) {
            // The first '=' splits the entry, so "A=b=c" sets A to "b=c".
            const size_t eq = entry.find('=');
            if (eq == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    m_fd = fds[0];
    return m_pid > 0;
}

bool ChildProcess::ReadSome(int timeoutMs) {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
    // Zero means that every holder of the write end has closed it, and no more output can come.
    if (n <= 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_output.append(chunk, size_t(n));
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    const long end = NowMs() + timeoutMs;
    while (m_output.find(text) == std::string::npos) {
        const long left = end - NowMs();
        if (left <= 0 || !ReadSome(int(left))) return m_output.find(text) != std::string::npos;
    }
    return true;
}

std::string ChildProcess::WaitForXDisplay(int timeoutMs) {
    const long end = NowMs() + timeoutMs;
    for (;;) {
        size_t start = 0;
        // Only a line with its newline counts: a read that ends after the "1" of "12\n" must not
        // give display 1.
        for (size_t nl; (nl = m_output.find('\n', start)) != std::string::npos; start = nl + 1) {
            const std::string line = m_output.substr(start, nl - start);
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return ":" + line;
        }
        const long left = end - NowMs();
        if (left <= 0 || !ReadSome(int(left))) return std::string();
    }
}

int ChildProcess::Wait(int timeoutMs) {
    // The pipe is drained before the child is reaped, since a child blocked on a full pipe would
    // never exit.
    const long end = NowMs() + timeoutMs;
    while (m_fd >= 0 && NowMs() < end) ReadSome(int(end - NowMs()));
    while (m_pid > 0) {
        int status = 0;
        // WNOHANG returns at once, so the loop can check the deadline between naps of 10 ms.
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            return status;
        }
        if (NowMs() >= end) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        ::usleep(10000);
    }
    return -1;
}

void ChildProcess::Signal(int sig) {
    if (m_pid > 0) ::kill(m_pid, sig);
}

}  // namespace test
