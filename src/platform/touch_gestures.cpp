/*
 * Packs gestures into SDL touch-finger events and pushes them onto SDL's queue. The Post functions
 * for each gesture fill SGesture by position, so reordering its fields would silently change what
 * they send.
 */
#include "platform/touch_gestures.h"

#include <SDL_events.h>
#include <SDL_timer.h>

#include <cstring>

#include "platform/engine_events.h"

namespace platform {

void BuildGestureEvent(const SGesture& gesture, SDL_Event& event) {
    // SDL_Event is a union, so clearing all of it leaves no stack garbage in fields not set below.
    std::memset(&event, 0, sizeof event);
    event.type = gesture.m_nType;
    event.tfinger.timestamp = SDL_GetTicks();
    event.tfinger.touchId = SDL_TouchID(gesture.m_nKind);
    event.tfinger.fingerId = SDL_FingerID(gesture.m_nPhase);
    event.tfinger.x = gesture.m_fX;
    event.tfinger.y = gesture.m_fY;
    event.tfinger.dx = gesture.m_fDx;
    event.tfinger.dy = gesture.m_fDy;
}

bool PostGesture(const SGesture& gesture) {
    SDL_Event event;
    BuildGestureEvent(gesture, event);
    // SDL_PushEvent returns 0 when an event filter drops the event and a negative value on error;
    // both count as refused.
    return SDL_PushEvent(&event) == 1;
}

// The factor travels in m_fDx; the point stays at zero.
bool PostPinch(float factor) { return PostGesture({kEventZoom, 0, 0, 0.0f, 0.0f, factor, 0.0f}); }

bool PostPan(float x, float y, float dx, float dy, int64_t phase) {
    return PostGesture({kEventPan, kEventPan, phase, x, y, dx, dy});
}

bool PostPanInertia(float x, float y, float vx, float vy) {
    return PostGesture({kEventPanInertia, kEventPan, 1, x, y, vx, vy});
}

bool PostTap(float x, float y) { return PostGesture({kEventTap, 0, 1, x, y, 0.0f, 0.0f}); }

}  // namespace platform
