#pragma once

#include <cstdint>

union SDL_Event;

// The engine's gesture events as the media library's queue carries them (the layout is
// core/app/engine_events.h's): touch-finger events with the point in window pixels, a pan's kind
// and phase words, and its motion (a pinch's factor, an inertial pan's velocities) in dx and dy.
namespace platform {

struct SGesture {
    uint32_t m_nType = 0;
    // The pan's kind word: its own type while it is in progress.
    uint32_t m_nKind = 0;
    // The pan's phase word (0 in progress); the click count of a tap.
    int64_t m_nPhase = 0;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fDx = 0.0f;
    float m_fDy = 0.0f;
};

void BuildGestureEvent(const SGesture& gesture, SDL_Event& event);
// Puts a gesture into the event queue, as the recogniser does; false when the queue refuses it.
bool PostGesture(const SGesture& gesture);
bool PostPinch(float factor);
bool PostPan(float x, float y, float dx, float dy, int64_t phase);
bool PostPanInertia(float x, float y, float vx, float vy);
bool PostTap(float x, float y);

}  // namespace platform
