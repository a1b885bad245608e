#pragma once

#include <cstdint>

class CGameArea;

// The weather controller of the world screen: rain, snow or fog over the visible area, what comes
// next, how strongly, and whether the change is under way. So far its state, the rules that stop a
// running weather and the 16-bit word a saved game keeps; the storm curve, particles and sounds
// come with the weather layers.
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
    // The kind (rain, snow or fog) begins over the area from the time on; other kinds stop it.
    void StartWeather(CGameArea* area, uint32_t time, uint8_t kind);
    // stop: the looping weather sounds stop; else they play again for the party's area (the
    // sounds themselves come with the weather layers, which read the switch).
    void ResetSounds(bool stop) { m_bSoundsStopped = stop ? 1 : 0; }
    uint8_t m_bSoundsStopped = 0;

    // The share (percent) of the ambient loops' volume that the weather's own sounds leave: 100
    // while no rain sound runs, which the weather layers' sounds do not yet.
    int32_t GetAmbientVolumeScale() const { return 100; }

    // Bits 0-1 the current kind, 2-3 the next kind, 6-7 the intensity, bit 8 the change flag.
    uint16_t GetSavedBits() const;
    // Takes the fields from the word and asks for a restart with them.
    void SetSavedBits(uint16_t bits);

    uint8_t m_nCurrentKind = kNone;
    uint8_t m_nNextKind = kNone;
    uint8_t m_nIntensity = 0;
    // The storm's strength, which the weather's layers read.
    int16_t m_nStrength = 0;
    uint8_t m_bChanging = 0;
    uint8_t m_bRestartPending = 0;
    uint8_t m_nStep = 0;
    uint32_t m_nStepStart = 0;
    uint32_t m_nEndTime = 0;
};

// Whether the area's type flags allow weather.
bool AreaHasWeather(const CGameArea& area);
