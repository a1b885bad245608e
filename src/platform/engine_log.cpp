/*
 * Passes the format and its arguments on to SDL's log as one message.
 */
#include "platform/engine_log.h"

#include <SDL_log.h>

#include <cstdarg>

void EngineLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, format, arguments);
    va_end(arguments);
}
