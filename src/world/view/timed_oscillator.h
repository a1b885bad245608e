#pragma once

#include <cstdint>

class CDisplayMode;
class CVelmora;

// The timed value changers a spell visual installs in a viewport's fader slots: a colour, byte or
// float of the display that swings between two bounds and returns to rest. The viewport owns them
// once attached and deletes them with itself or when a slot is refilled. So far the shared base;
// each variant's update comes with the projectiles that create it.
class CTimedOscillator {
public:
    virtual ~CTimedOscillator() = default;
    // One tick; true once the changer has finished and may be deleted.
    virtual bool Update() = 0;

    CVelmora* m_pViewport = nullptr;
    CDisplayMode* m_pDisplay = nullptr;
    uint8_t m_nMode = 0;
    // Bound hits left; 0 = not running.
    int32_t m_nCycles = 0;
    // Game time at which the value returns to rest; 0 none.
    uint32_t m_nEndTime = 0;
};

// The view's light colour: while one sits in the tint slot, the viewport is lit in its colour (the
// viewport's override colour, which its update writes).
class CColorFade : public CTimedOscillator {};
