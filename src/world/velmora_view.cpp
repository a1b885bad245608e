/*
 * Works out which part of an area a viewport shows, from its screen rectangle, zoom and view
 * position. A new rectangle or zoom gives a new view rectangle; the position clamps read that
 * rectangle's size, so it has to be current before they run. The fine position holds the view
 * position times kFine.
 */
#include "world/velmora.h"

#include <algorithm>
#include <cstdlib>

float g_fMinZoom = 0.5f;
float g_fMaxZoom = 1.4f;

namespace {

constexpr int32_t kFine = 10000;

CRectangle Scaled(const CRectangle& rect, float zoom) {
    return CRectangle{int32_t(float(rect.left) * zoom), int32_t(float(rect.top) * zoom),
                      int32_t(float(rect.right) * zoom), int32_t(float(rect.bottom) * zoom)};
}

// One axis of the clamp: inside 0 .. size - view; a negative range centres the area.
int32_t ClampAxis(int32_t v, int32_t size, int32_t view) {
    // Zero comes first, so a negative range still takes effect below: a 600-pixel area in an
    // 800-pixel view has max -200, and v becomes -100, which leaves 100 pixels on either side.
    if (v < 0) v = 0;
    const int32_t max = size - view;
    if (v > max) v = max < 0 ? (max >> 1) : max;
    return v;
}

}  // namespace

void CVelmora::SetScreenRect(const CRectangle& rect) {
    m_rScreen = rect;
    m_rView = Scaled(rect, m_fZoom);
}

void CVelmora::SetZoom(float zoom, bool) {
    m_bZoomSet = 1;
    zoom = std::max(zoom, g_fMinZoom);
    if (zoom == m_fZoom) return;
    m_fZoom = zoom;
    ApplyZoom();
}

void CVelmora::AdjustZoom(float delta) {
    if (!m_bUserZoom) return;
    SetZoom(std::clamp(m_fZoom + delta, g_fMinZoom, g_fMaxZoom), false);
}

CPosition CVelmora::WindowPointToView(const CPosition& point) const {
    // At least 1, so that an empty screen rectangle does not divide by zero.
    const int64_t sw = std::max(m_rScreen.right - m_rScreen.left, 1);
    const int64_t sh = std::max(m_rScreen.bottom - m_rScreen.top, 1);
    // Screen 0 to 800 and view 0 to 1000 turn x 400 into 1000 * 400 / 800 = 500; the product is
    // taken in 64 bits.
    const int64_t x = m_rView.left + int64_t(GetViewWidth()) * (point.x - m_rScreen.left) / sw;
    const int64_t y = m_rView.top + int64_t(GetViewHeight()) * (point.y - m_rScreen.top) / sh;
    return CPosition{int32_t(std::max<int64_t>(x, 0)), int32_t(std::max<int64_t>(y, 0))};
}

CPosition CVelmora::WindowPointToWorld(const CPosition& point) const {
    const CPosition v = WindowPointToView(point);
    return CPosition{m_ptViewPosition.x + v.x - m_rView.left, m_ptViewPosition.y + v.y - m_rView.top};
}

void CVelmora::ApplyZoom() {
    // The old size has to be read before m_rView is replaced: a width going from 800 to 1000 at x
    // 300 gives 300 + 400 - 500 = 200, so the centre stays at 700.
    const int32_t oldWidth = GetViewWidth();
    const int32_t oldHeight = GetViewHeight();
    m_rView = Scaled(m_rScreen, m_fZoom);
    int32_t x = m_ptViewPosition.x + oldWidth / 2 - GetViewWidth() / 2;
    int32_t y = m_ptViewPosition.y + oldHeight / 2 - GetViewHeight() / 2;
    ClampViewPosition(x, y);
    m_ptViewPosition = CPosition{x, y};
    m_ptFine = CPosition{x * kFine, y * kFine};
    m_bViewMoved = 1;
}

void CVelmora::ClampViewPosition(int32_t& x, int32_t& y) const {
    x = ClampAxis(x, m_nAreaWidth, GetViewWidth());
    y = ClampAxis(y, m_nAreaHeight, GetViewHeight());
}

void CVelmora::SetViewPosition(int32_t x, int32_t y, bool resetFine) {
    ClampViewPosition(x, y);
    m_ptViewPosition = CPosition{x, y};
    m_bViewMoved = 1;
    // Taken after the clamp; without resetFine, a fraction of a pixel held in m_ptFine survives.
    if (resetFine) m_ptFine = CPosition{x * kFine, y * kFine};
}

void CVelmora::SetScrollDestination(const CPosition& point) {
    CPosition p = point;
    if (!m_bUnclampedDestination) {
        p.x = std::clamp(p.x, 0, std::max(m_nAreaWidth, 0));
        p.y = std::clamp(p.y, 0, std::max(m_nAreaHeight, 0));
    }
    m_ptScrollDestination = p;
}

void CVelmora::StartScreenShake(int16_t duration, const CPosition& amplitude) {
    // A shake of no duration ends after its first step rather than dividing by zero.
    const int32_t steps = duration > 0 ? duration : 1;
    m_bShakeActive = 1;
    m_ptShakeAmplitude = CPosition{amplitude.x * 1024, amplitude.y * 1024};
    // Amplitude 8 over 16 steps is 8192 / 16 = 512, half a pixel a step; a negative amplitude
    // still gets a decrease that is not negative.
    m_ptShakeDecrease = CPosition{std::abs(m_ptShakeAmplitude.x) / steps, std::abs(m_ptShakeAmplitude.y) / steps};
}
