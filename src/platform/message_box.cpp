/*
 * Logs a message and shows it in a dialog where a display exists.
 */
#include "platform/message_box.h"

#include <SDL.h>

namespace platform {

namespace {

bool IsHeadlessDriver(const char* driver) {
    return driver != nullptr && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

}  // namespace

bool DisplayExists() {
    // Once video runs, the driver SDL actually chose decides; before that only the environment can
    // be asked, and a headless driver requested there outweighs a named display.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (IsHeadlessDriver(SDL_GetCurrentVideoDriver())) return false;
        return SDL_GetNumVideoDisplays() > 0;
    }
    if (IsHeadlessDriver(SDL_getenv("SDL_VIDEODRIVER"))) return false;
    return HasText(SDL_getenv("DISPLAY")) || HasText(SDL_getenv("WAYLAND_DISPLAY"));
}

void ShowMessageBox(MessageBoxKind kind, const char* title, const char* text) {
    // Logged before the display check, so the text is kept even when no box appears.
    SDL_Log("%s: %s", title != nullptr ? title : "", text != nullptr ? text : "");
    if (!DisplayExists()) return;
    const Uint32 flags = kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                         : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                           : SDL_MESSAGEBOX_INFORMATION;
    // The current OpenGL window becomes the parent; without one the box has none.
    SDL_ShowSimpleMessageBox(flags, title, text, SDL_GL_GetCurrentWindow());
}

}  // namespace platform
