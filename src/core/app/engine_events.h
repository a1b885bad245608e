#pragma once

#include <cstdint>

// The engine's own event numbers in the media library's event queue, beside the library's own.
enum : uint32_t {
    // Touch gestures, laid out as a touch-finger event with x and y in window pixels. A pinch
    // carries its factor, a pan its motion, in the finger id's two halves (platform/touch_gestures.h).
    kEventZoom = 0x803,
    kEventPan = 0x804,
    kEventTap = 0x805,
    kEventDoubleTap = 0x806,
    kEventLongPress = 0x807,
    // A pan that goes on by itself: its finger-id halves are the two velocities.
    kEventPanInertia = 0x808,
    // Queued by the platform services; the event pump ignores it.
    kEventPlatformNotice = 0x108,
    // Ends the program through the application's exit operation.
    kEventExitRequest = 0x8001,
    // Built each frame for the menu system, never queued.
    kEventMenuTick = 0x8002,
};
