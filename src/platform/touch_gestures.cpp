#include "platform/touch_gestures.h"

#include <SDL_events.h>
#include <SDL_timer.h>

#include <cstring>

namespace platform {

namespace {

constexpr uint32_t kPinch = 0x803;
constexpr uint32_t kPan = 0x804;
constexpr uint32_t kTap = 0x805;
constexpr uint32_t kPanInertia = 0x808;

}  // namespace

void BuildGestureEvent(const SGesture& gesture, SDL_Event& event) {
    std::memset(&event, 0, sizeof event);
    event.type = gesture.m_nType;
    event.tfinger.timestamp = SDL_GetTicks();
    event.tfinger.touchId = SDL_TouchID(gesture.m_nType);
    float halves[2] = {gesture.m_fFirst, gesture.m_fSecond};
    static_assert(sizeof halves == sizeof event.tfinger.fingerId);
    std::memcpy(&event.tfinger.fingerId, halves, sizeof halves);
    event.tfinger.x = gesture.m_fX;
    event.tfinger.y = gesture.m_fY;
}

float GestureFirst(const SDL_Event& event) {
    float halves[2];
    std::memcpy(halves, &event.tfinger.fingerId, sizeof halves);
    return halves[0];
}

float GestureSecond(const SDL_Event& event) {
    float halves[2];
    std::memcpy(halves, &event.tfinger.fingerId, sizeof halves);
    return halves[1];
}

uint32_t GestureCode(const SDL_Event& event) { return uint32_t(uint64_t(event.tfinger.touchId) & 0xFFFFFFFFu); }

bool PostGesture(const SGesture& gesture) {
    SDL_Event event;
    BuildGestureEvent(gesture, event);
    return SDL_PushEvent(&event) == 1;
}

bool PostPinch(float factor) { return PostGesture({kPinch, factor, 0.0f, 0.0f, 0.0f}); }
bool PostPan(float x, float y, float dx, float dy) { return PostGesture({kPan, dx, dy, x, y}); }
bool PostPanInertia(float x, float y, float vx, float vy) { return PostGesture({kPanInertia, vx, vy, x, y}); }
bool PostTap(float x, float y) { return PostGesture({kTap, 0.0f, 0.0f, x, y}); }

}  // namespace platform
