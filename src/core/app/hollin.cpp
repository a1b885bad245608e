#include "core/app/hollin.h"

// The application object and the frame rate, which every layer reads. What the application does
// is in src/app.
CHollin* g_pHollin = nullptr;
unsigned g_nFrameRate = 30;

unsigned ClampFrameRate(int value) { return (value >= 10 && value <= 90) ? unsigned(value) : 40u; }

uint8_t DefaultKeyRepeatDelay() {
    return g_pHollin != nullptr ? g_pHollin->m_nKeyRepeatDelay : uint8_t(1 * 2 + 2);
}

uint8_t DefaultKeyRepeatRate() {
    return g_pHollin != nullptr ? g_pHollin->m_nKeyRepeatRate : uint8_t(g_nFrameRate / (31 + 1) + 1);
}
