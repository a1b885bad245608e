#pragma once

// Message boxes appear only where there is a display to show them on; the log always gets the
// text, so headless runs never wait on a dialog.
namespace platform {

// True when a window could be shown: a real video driver (not "offscreen" or "dummy") with a
// display, or, before video starts, a display named by DISPLAY or WAYLAND_DISPLAY.
bool DisplayExists();

enum class MessageBoxKind { Error, Warning, Information };

// Logs "title: text" and shows the box when a display exists.
void ShowMessageBox(MessageBoxKind kind, const char* title, const char* text);

}  // namespace platform
