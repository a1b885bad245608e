/*
 * Puts its own callback in place of SDL's log output for the object's lifetime, keeping the
 * previous callback and user pointer to put back at the end.
 */
#include "support/log_capture.h"

#include <SDL.h>

#include <cstdio>

namespace test {

LogCapture::LogCapture() {
    SDL_LogOutputFunction fn = nullptr;
    SDL_LogGetOutputFunction(&fn, &m_previousUser);
    // Held as void*, so the destructor must cast it back to the same function type.
    m_previousFn = reinterpret_cast<void*>(fn);
    SDL_LogSetOutputFunction(&LogCapture::Output, this);
}

LogCapture::~LogCapture() {
    SDL_LogSetOutputFunction(reinterpret_cast<SDL_LogOutputFunction>(m_previousFn), m_previousUser);
}

bool LogCapture::Contains(const std::string& text) const {
    for (const std::string& line : m_lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Output(void* user, int, SDL_LogPriority, const char* message) {
    static_cast<LogCapture*>(user)->m_lines.emplace_back(message);
    std::fprintf(stderr, "%s\n", message);
}

}  // namespace test
