#pragma once

#include <SDL_log.h>

#include <string>
#include <vector>

namespace test {

// Captures SDL's log output while it lives (and still echoes it), for tests that check log lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    // True when a captured line contains the text.
    bool Contains(const std::string& text) const;
    void Clear() { m_lines.clear(); }

private:
    static void Output(void* user, int category, SDL_LogPriority priority, const char* message);

    std::vector<std::string> m_lines;
    void* m_previousFn = nullptr;
    void* m_previousUser = nullptr;
};

}  // namespace test
