// Moving the view: keyboard and edge scrolling, gliding to a destination, the screen shake.
#include <algorithm>
#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"
#include "world/velmora_game.h"

namespace {

// The fine steps of one millisecond at speed 1, times 50: sideways, up and down, and the two
// components of a diagonal.
constexpr int64_t kStraightX = 10000, kStraightY = 7500, kDiagonalX = 7500, kDiagonalY = 5000;
// How far the fine y may lie below the destination while a horizontal glide snaps it.
constexpr int64_t kGlideSlack = 6;

int64_t Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// Gives the time since the last call, at most kMaxScrollStep, so a long pause cannot throw the
// view far. A clock that has gone backwards, as when the tick counter wraps, counts as one full
// step.
int64_t CVelmora::TakeScrollTime(uint32_t now) {
    int64_t elapsed = int64_t(now) - int64_t(m_nLastScrollTime);
    if (elapsed < 0 || elapsed > kMaxScrollStep) elapsed = kMaxScrollStep;
    m_nLastScrollTime = now;
    return elapsed;
}

void CVelmora::ScrollInDirection(int32_t direction) { ScrollInDirection(direction, velmora::Ticks()); }

void CVelmora::ScrollInDirection(int32_t direction, uint32_t now) {
    const CGameOptions* options = velmora::Options();
    const bool keyboard = m_pArea != nullptr && m_pArea->m_nKeyScrollDirection != 0;
    // Without options the speed is 0.
    int64_t v = options == nullptr ? 0 : options->ScrollSpeed(keyboard);
    // Slows keyboard scrolling while the ramp is above 0: at 10 a speed of 30 becomes 30 x 5 / 15
    // = 10.
    if (m_nKeyScrollRamp != 0) v = v * (15 - m_nKeyScrollRamp) / 15;
    // Zoomed in the view moves slower. A forced zoom may pass the maximum: never divide by less
    // than 1 (or by 0), so beyond the maximum the view scrolls as at the maximum.
    const float divisor = std::max(1.0f, 1.0f + g_fMaxZoom - m_fZoom);
    v = int64_t(float(v) / divisor);
    // Taken before the returns below, so that calls without movement still reset the clock;
    // otherwise the next real scroll would begin with a jump.
    const int64_t elapsed = TakeScrollTime(now);
    // 9 means no movement, just as 0 does.
    if (direction == 0 || direction == 9) return;
    if (g_nEngineMode == 3 && velmora::ScrollLocked()) return;

    int64_t fx = int64_t(m_ptViewPosition.x) * kFine, fy = int64_t(m_ptViewPosition.y) * kFine;
    // Scrolling by hand cancels a glide; -1, -1 stands for no destination.
    m_ptScrollDestination = CPosition{-1, -1};
    // Ten milliseconds at speed 1 give 10 x 10000 / 50 = 2000 fine steps sideways and 1500 up or
    // down.
    const int64_t straightX = elapsed * v * kStraightX / 50, straightY = elapsed * v * kStraightY / 50;
    const int64_t diagonalX = elapsed * v * kDiagonalX / 50, diagonalY = elapsed * v * kDiagonalY / 50;
    // Directions run clockwise from 1, up, to 8, up and left; y grows downwards.
    switch (direction) {
    case 1: fy -= straightY; break;
    case 2: fx += diagonalX, fy -= diagonalY; break;
    case 3: fx += straightX; break;
    case 4: fx += diagonalX, fy += diagonalY; break;
    case 5: fy += straightY; break;
    case 6: fx -= diagonalX, fy += diagonalY; break;
    case 7: fx -= straightX; break;
    case 8: fx -= diagonalX, fy -= diagonalY; break;
    default: return;
    }
    m_ptFine = CPosition{int32_t(fx), int32_t(fy)};
    SetViewPosition(int32_t(fx / kFine), int32_t(fy / kFine), false);
}

void CVelmora::JumpToDestination(int32_t x, int32_t y) {
    ClampViewPosition(x, y, m_rView);
    m_ptViewPosition = CPosition{x, y};
    // The fine position must follow the jump, or the next glide would start from the old place.
    m_ptFine = CPosition{int32_t(int64_t(x) * kFine), int32_t(int64_t(y) * kFine)};
    m_bViewMoved = 1;
    m_ptScrollDestination = CPosition{-1, -1};
}

void CVelmora::ScrollTowards(int32_t x, int32_t y, int16_t speed) { ScrollTowards(x, y, speed, velmora::Ticks()); }

void CVelmora::ScrollTowards(int32_t x, int32_t y, int16_t speed, uint32_t now) {
    const int64_t s = std::abs(int32_t(speed));
    const int64_t elapsed = TakeScrollTime(now);
    // A negative speed divides the remaining distance instead of using time: 100 pixels at -4 move
    // 25, then 18 of the 75 left. Once either axis has less than one whole step to go, the view
    // jumps to the destination.
    if (speed < 0) {
        const int32_t qx = int32_t((int64_t(m_ptViewPosition.x) - x) / s);
        const int32_t qy = int32_t((int64_t(m_ptViewPosition.y) - y) / s);
        if (qx != 0 && qy != 0) {
            SetViewPosition(m_ptViewPosition.x - qx, m_ptViewPosition.y - qy, true);
            return;
        }
        JumpToDestination(x, y);
        return;
    }
    if (speed == 0) {
        JumpToDestination(x, y);
        return;
    }
    const int64_t a = elapsed * s * kStraightX / 50, b = elapsed * s * kStraightY / 50;
    const int64_t da = elapsed * s * kDiagonalX / 50, db = elapsed * s * kDiagonalY / 50;
    // Starts from the fine position, not from whole pixels, so that steps smaller than a pixel add
    // up over several calls.
    int64_t fx = m_ptFine.x, fy = m_ptFine.y;
    const int64_t ddx = int64_t(x) * kFine - fx, ddy = int64_t(y) * kFine - fy;
    // Tests whether this step can reach the destination's x. If y is in reach as well the glide
    // ends; if not, x is set exactly and y moves on at the straight speed.
    if (std::abs(ddx) <= a) {
        if (std::abs(ddy) <= b) {
            m_ptFine = CPosition{int32_t(int64_t(x) * kFine), int32_t(int64_t(y) * kFine)};
            SetViewPosition(x, y, false);
            m_bViewMoved = 1;
            m_ptScrollDestination = CPosition{-1, -1};
            return;
        }
        fy += Sign(ddy) * b;
        fx = int64_t(x) * kFine;
    } else if (ddx > 0 && -b <= ddy && ddy <= kGlideSlack) {
        fx += a;
        fy = int64_t(y) * kFine;
    } else if (ddx < 0 && -b <= ddy && ddy <= kGlideSlack) {
        fx -= a;
        fy = int64_t(y) * kFine;
    } else {
        // With both axes still far off, the smaller diagonal steps are used.
        fx += Sign(ddx) * da;
        fy += Sign(ddy) * db;
    }
    m_ptFine = CPosition{int32_t(fx), int32_t(fy)};
    SetViewPosition(int32_t(fx / kFine), int32_t(fy / kFine), false);
}

// ---- screen shake ----

void CVelmora::StartScreenShake(uint16_t duration, const CPosition& amplitude) {
    m_bShakeActive = 1;
    // Amplitudes carry 10 fractional bits, so a small decrease per step is not lost;
    // ApplyScreenShake shifts them out again. An amplitude of 8 over 16 steps is 8192, shrinking
    // by 512.
    m_ptShakeAmplitude = CPosition{amplitude.x * 1024, amplitude.y * 1024};
    // A shake of no duration ends at its first step instead of dividing by zero.
    const int32_t steps = duration != 0 ? duration : 1;
    m_ptShakeDecrease = CPosition{std::abs(m_ptShakeAmplitude.x) / steps, std::abs(m_ptShakeAmplitude.y) / steps};
}

void CVelmora::ApplyScreenShake() {
    if (!m_bShakeActive || !velmora::WorldTimerRunning() || velmora::WorldFrozen()) return;
    // The unshaken position is kept for EndScreenShake, which must run before the next call here,
    // or the shaken position would be saved in its place. Both methods use the same guard, so they
    // act or skip alike.
    m_ptShakeSaved = m_ptViewPosition;
    SetViewPosition(m_ptViewPosition.x + (m_ptShakeAmplitude.x >> 10), m_ptViewPosition.y + (m_ptShakeAmplitude.y >> 10),
                    true);
    const uint32_t time = velmora::GameTime();
    for (int axis = 0; axis < 2; ++axis) {
        int32_t& a = axis == 0 ? m_ptShakeAmplitude.x : m_ptShakeAmplitude.y;
        const int32_t d = axis == 0 ? m_ptShakeDecrease.x : m_ptShakeDecrease.y;
        // A zero or negative amplitude, or a game time with bit 2 set, only turns the swing round
        // without shrinking it.
        if (a < 1 || (time & 0x4) != 0) {
            a = -a;
        } else {
            // Shrinks and reverses in one step: 8192 with a decrease of 512 becomes -7680, and the
            // draw below turns about half of these positive again. An amplitude no larger than the
            // decrease becomes 0 and stays there.
            a = std::min(a, d) - a;
            if ((EngineRand() & 0x4000) == 0) a = -a;
        }
    }
}

void CVelmora::EndScreenShake() {
    if (!m_bShakeActive || !velmora::WorldTimerRunning() || velmora::WorldFrozen()) return;
    SetViewPosition(m_ptShakeSaved.x, m_ptShakeSaved.y, true);
    // The shake ends only when both axes have died down, after the saved position is back in
    // place.
    if (m_ptShakeAmplitude.x == 0 && m_ptShakeAmplitude.y == 0) m_bShakeActive = 0;
}
