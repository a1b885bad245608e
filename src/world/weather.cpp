#include "world/weather.h"

uint16_t CWeather::GetSavedBits() const {
    return uint16_t((m_nCurrentKind & 3) | (m_nNextKind & 3) << 2 | (m_nIntensity & 3) << 6 | (m_bChanging & 1) << 8);
}

void CWeather::SetSavedBits(uint16_t bits) {
    m_nCurrentKind = uint8_t(bits & 3);
    m_nNextKind = uint8_t(bits >> 2 & 3);
    m_nIntensity = uint8_t(bits >> 6 & 3);
    m_bChanging = uint8_t(bits >> 8 & 1);
    m_bRestartPending = 1;
}
