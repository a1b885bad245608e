#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "world/game_scripted_object.h"

// A door of an area: so far its flag word, which the door searches test.
class CGameDoor : public CGameScriptedObject {
public:
    static constexpr uint32_t kFlagOpen = 0x0001;
    static constexpr uint32_t kFlagLocked = 0x0002;
    static constexpr uint32_t kFlagSecret = 0x0080;
    // A used door without this flag flashes its outline.
    static constexpr uint32_t kFlagNoFlash = 0x0004;

    // Closed and locked when left by the party, unless forced regardless.
    static constexpr uint32_t kFlagLockOnLeave = 0x2000;

    CGameDoor() : CGameScriptedObject(kTypeDoor) {}

    // With flag 0x2000 or forced: closed and locked.
    void CloseAndLock(bool forced) {
        if ((m_dwFlags & kFlagLockOnLeave) == 0 && !forced) return;
        m_dwFlags = (m_dwFlags & ~kFlagOpen) | kFlagLocked;
    }

    // The outline flashes while the countdown is above 0. Announcing it to the other machines
    // comes with the door's messages.
    void SetFlashTimer(int16_t value) { m_nFlashCountdown = value; }

    // Where creatures stand to use the door: the one nearer the point (y weighted 4/3), the
    // second on equal distances.
    CPosition GetNearestAccessPoint(const CPosition& point) const {
        const auto distance = [&point](const CPosition& p) {
            const int64_t dx = p.x - point.x, dy = p.y - point.y;
            return dx * dx + dy * dy * 16 / 9;
        };
        return distance(m_accessPoint1) < distance(m_accessPoint2) ? m_accessPoint1 : m_accessPoint2;
    }

    uint32_t m_dwFlags = 0;
    int16_t m_nFlashCountdown = 0;
    CPosition m_accessPoint1{0, 0};
    CPosition m_accessPoint2{0, 0};
    // The point the trap's spell is cast from, which projectiles aim at.
    int16_t m_nTrapLaunchX = 0;
    int16_t m_nTrapLaunchY = 0;
};
