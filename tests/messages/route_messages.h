#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/engine_message.h"

namespace test {

// What became of the test messages: runs in order (by label), deletions.
struct CMessageLog {
    std::vector<std::string> m_runs;
    int m_nDeleted = 0;
};

// A message of any route about a target: its payload is the target reference and its label,
// and it writes nothing when the target is gone. A receiver builds it as subtype kSubType
// through RouteMessageFactory.
class CRouteMessage : public CEngineMessage {
public:
    CRouteMessage(CMessageLog& log, int16_t route, std::string label, int32_t targetId, int32_t sourceId = -1)
        : CEngineMessage(sourceId, targetId), m_log(log), m_nRoute(route), m_label(std::move(label)) {}
    ~CRouteMessage() override { ++m_log.m_nDeleted; }

    int16_t GetRoute() const override { return m_nRoute; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return m_nSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CMessageLog& m_log;
    int16_t m_nRoute;
    std::string m_label;
    uint8_t m_nSubType = 81;
    // Sent while running, to show the drain order.
    CEngineMessage* m_pFollowUp = nullptr;
};

}  // namespace test
