#pragma once

#include <cstdint>

// The engine's own event numbers in the media library's event queue, beside the library's own.
enum : uint32_t {
    // Touch gestures, laid out as a touch-finger event: x and y the position in window pixels;
    // fingerId the click count of taps, press and hold; for the pan, touchId its kind word (equal
    // to the pan's type while the pan is in progress), fingerId its phase word (0 in progress) and
    // dx, dy its motion in window pixels; for the pinch, dx its zoom factor (the fingers' last
    // distance over their distance now).
    kEventZoom = 0x803,
    kEventPan = 0x804,
    kEventTap = 0x805,
    kEventDoubleTap = 0x806,
    kEventLongPress = 0x807,
    // The on-screen keyboard opened or closed, laid out as a user event whose code is the
    // keyboard's height in logical units (0 when it closed). The library gives 0x107 to its own
    // locale event, so this one lives beside the gestures.
    kEventScreenKeyboard = 0x808,
    // A pan that goes on by itself after the finger has left: laid out as a pan whose dx and dy
    // are its two velocities. The world screen keeps it and replays it while the velocities decay.
    kEventPanInertia = 0x809,
    // Queued by the platform services; the event pump ignores it.
    kEventPlatformNotice = 0x108,
    // Ends the program through the application's exit operation.
    kEventExitRequest = 0x8001,
    // Built each frame for the menu system, never queued.
    kEventMenuTick = 0x8002,
    // Navigation by controller or keys: the focus moves up, right, down or left.
    kEventNavigateUp = 0x8003,
    kEventNavigateRight = 0x8004,
    kEventNavigateDown = 0x8005,
    kEventNavigateLeft = 0x8006,
};
