#pragma once

#include <cstdint>

// One player's eight permission bytes (1 granted, 0 refused); all granted when constructed.
class CPlayerPermissions {
public:
    static constexpr int kPermissionCount = 8;

    // In arena mode every permission but 3 is granted, outside a session every one; numbers outside
    // 0..7 never are.
    bool GetPermission(int number) const;
    void SetPermission(int number, bool value);

    uint8_t m_permissions[kPermissionCount] = {1, 1, 1, 1, 1, 1, 1, 1};
};
