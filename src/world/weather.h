#pragma once

#include <cstdint>

class CGameArea;

// The weather controller of the world screen: rain, snow or fog over the visible area. So far its
// state and the rules that stop a running weather; the storm curve, particles and sounds come with
// the weather layers.
class CWeather {
public:
    static constexpr uint8_t kNone = 0;
    static constexpr uint8_t kRain = 1;
    static constexpr uint8_t kSnow = 2;
    static constexpr uint8_t kFog = 3;
    // The area-type flag of areas that have weather.
    static constexpr uint16_t kAreaHasWeather = 0x0004;

    // The per-frame driver: a running weather stops in engine mode 3, without a visible area, in
    // an area without weather and while the "Weather" option is off.
    void UpdateForCurrentArea();
    // After a clock jump: the step taken again from the timeline; nothing while no weather runs.
    void Resynchronise();
    // Stops the current weather.
    void Stop();

    uint8_t m_nState = kNone;
    uint8_t m_nStep = 0;
    uint32_t m_nStepStart = 0;
    uint32_t m_nEndTime = 0;
};

// Whether the area's type flags allow weather.
bool AreaHasWeather(const CGameArea& area);
