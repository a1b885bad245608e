#pragma once

#include <cstdint>

// Base of the typed messages through which game state changes. A message runs locally and, by
// its route, is also sent to the other players of a session.
class CEngineMessage {
public:
    // Routes.
    enum : uint8_t { kRouteLocal = 0 };

    CEngineMessage() = default;
    virtual ~CEngineMessage();
    CEngineMessage(const CEngineMessage&) = delete;
    CEngineMessage& operator=(const CEngineMessage&) = delete;

    // Carries out the change on this machine.
    virtual void Run() = 0;

    uint8_t m_nRoute = kRouteLocal;
    uint8_t m_nType = 0;
    uint8_t m_nSubtype = 0;
};
