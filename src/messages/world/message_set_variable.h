#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "messages/engine_message.h"

// A game variable set, or added to, on every machine: a global one ("GLOBAL"), one of the target
// creature ("LOCALS"), or one of a loaded area by its name ("MYAREA": the target's own area).
class CMessageSetVariable : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x35;

    CMessageSetVariable() = default;
    CMessageSetVariable(const CTextString& name, const CTextString& scope, int32_t value, uint8_t add,
                        int32_t sourceId, int32_t targetId);
    ~CMessageSetVariable() override;

    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, name and scope (int16-length texts), value, add flag; nothing while the
    // target is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A target that does not map arrives as -1: global changes need no object.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CTextString m_sName;
    CTextString m_sScope;
    int32_t m_nValue = 0;
    uint8_t m_bAdd = 0;
};
