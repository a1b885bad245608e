#pragma once

#include <cstdint>

union SDL_Event;

// The engine's gesture events as the media library's queue carries them: a touch-finger event
// whose finger id holds two floats (the pinch factor, or a pan's motion or velocities) and whose
// x and y are the gesture's point in window pixels. A pan's touch id is its event number.
namespace platform {

struct SGesture {
    uint32_t m_nType = 0;
    float m_fFirst = 0.0f;
    float m_fSecond = 0.0f;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
};

void BuildGestureEvent(const SGesture& gesture, SDL_Event& event);
// The two floats of the finger id, and the touch id's low word (a pan's code).
float GestureFirst(const SDL_Event& event);
float GestureSecond(const SDL_Event& event);
uint32_t GestureCode(const SDL_Event& event);

// Puts a gesture into the event queue, as the recogniser does; false when the queue refuses it.
bool PostGesture(const SGesture& gesture);
bool PostPinch(float factor);
bool PostPan(float x, float y, float dx, float dy);
bool PostPanInertia(float x, float y, float vx, float vy);
bool PostTap(float x, float y);

}  // namespace platform
