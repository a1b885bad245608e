#pragma once

#include <cstdint>
#include <memory>

class CDisplayMode;
class CGameArea;
struct CPosition;
struct CRectangle;
class CRainSet;
class CSnowSet;

// The weather controller of the world screen: rain, snow or fog over the visible area. Rain and
// snow run a storm curve (steps 0, 4, 8, 12 building up, a peak, then 8, 4, 0 dying down) that sets
// the sky tint and how many of the 250 drops or flakes fall and are drawn. The fog simulation and
// the looping weather sounds are not part of it yet.
class CWeather {
public:
    static constexpr uint16_t kNone = 0;
    static constexpr uint16_t kRain = 1;
    static constexpr uint16_t kSnow = 2;
    static constexpr uint16_t kFog = 3;
    // The area-type flag of areas that have weather.
    static constexpr uint16_t kAreaHasWeather = 0x0004;
    // One step of the storm curve, in game ticks (10 seconds).
    static constexpr int32_t kStepLength = 150;
    // No tint of the sky.
    static constexpr uint32_t kNoTint = 0xFFFFFF;
    static constexpr uint32_t kStormTint = 0xB4B4B4;

    CWeather();
    ~CWeather();
    CWeather(CWeather&&) noexcept;
    CWeather& operator=(CWeather&&) noexcept;

    // The per-frame driver: a running weather stops in engine mode 3, without a visible area, in
    // an area without weather and while the "Weather" option is off; else the storm curve moves on
    // whenever game time has advanced, and the drops and flakes fall. Without weather the area's
    // chances may start one on a full hour.
    void UpdateForCurrentArea();
    // After a clock jump: the step taken again from the timeline.
    void Resynchronise();
    // Stops the current weather; with an area its viewport is told, at the time given.
    void SetState(CGameArea* area, uint32_t time);
    void Stop() { SetState(nullptr, 0); }
    // The kind (rain, snow or fog) begins over the area from the time on; kind 0 stops it. Nothing
    // starts on a multiplayer client.
    void StartWeather(CGameArea* area, uint32_t time, uint16_t kind);
    // stop: the looping weather sounds stop; else they play again for the party's area (the
    // sounds themselves come with the weather layers, which read the switch).
    void ResetSounds(bool stop) { m_bSoundsStopped = stop ? 1 : 0; }
    uint8_t m_bSoundsStopped = 0;

    // The share (percent) of the ambient loops' volume that the weather's own sounds leave: 100
    // while no rain sound runs, which the weather layers' sounds do not yet.
    int32_t GetAmbientVolumeScale() const { return 100; }

    // Bits 0-1 the state, 2-3 the step (its own value: 0, 4, 8, 12), 6-7 the lightning level
    // (0x40, 0x80, 0xC0), bit 8 building.
    uint16_t GetPackedState() const;
    // Takes the fields from a saved game's word and asks for the full update with them.
    void SetPackedState(uint16_t word);
    // A client takes the host's word: the weather it had stops, and with "Weather" on the word's
    // step is set up over the area at once. Nothing on the host.
    void ApplyPackedState(CGameArea* area, uint16_t word);

    // The viewport's weather drawing: the rain's drops as lines in the rain colour, the snow's
    // flakes as points in the light colour, over the view (screen point = world point - origin).
    void DrawRain(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const;
    void DrawSnow(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const;
    bool HasRain() const { return m_pRain != nullptr; }
    bool HasSnow() const { return m_pSnow != nullptr; }
    // The drops or flakes drawn now (0 without a set).
    int32_t GetDensity() const;

    uint16_t m_nLightningLevel = 0;
    uint16_t m_nState = kNone;
    uint16_t m_nStep = 0;
    int32_t m_nEndTime = 0;
    int32_t m_nStepEnd = 0;
    int32_t m_nPeakLength = 0;
    int32_t m_nLastUpdate = 0;
    uint32_t m_rgbSkyTint = kNoTint;
    // The game time at which the current step began.
    int32_t m_nStepStart = 0;
    std::unique_ptr<CSnowSet> m_pSnow;
    std::unique_ptr<CRainSet> m_pRain;
    uint8_t m_bBuilding = 0;
    int32_t m_nNextRandomCheck = 0;
    uint8_t m_bPendingUpdate = 0;

private:
    // No weather runs: on each full game hour the area's rain, snow and fog chances are tried in
    // turn (outside engine mode 3, once the next random check has passed).
    void TryRandomWeather(CGameArea& area, int32_t now);
    // One frame of the storm curve at the time; the step moves on at its end.
    void StepStormCurve(CGameArea& area, int32_t now);
    // The current step set up anew at the time (a clock jump, a loaded or received state).
    void SetUpStep(CGameArea& area, int32_t at);
    void SetDensity(int32_t density);
    // The viewport learns the tint, state, step and (from step 4 on) the lightning.
    void TellViewport(CGameArea& area) const;
    // The host tells the other players the packed word.
    void AnnouncePackedState() const;
    // The pending step set up over the area, with its rain or snow set.
    void RunPendingUpdate(CGameArea& area, int32_t now);
    // 5,400 to 6,299 ticks; exactly 5,400 in a session.
    static int32_t DrawPeakLength();
};

// Whether the area's type flags allow weather.
bool AreaHasWeather(const CGameArea& area);
