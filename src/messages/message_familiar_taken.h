#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/resource_name.h"

// A familiar drawn from the game's familiar lists: the other players take the same name out of
// their list [alignment index][level index] (route 5: to all others, never run here).
class CMessageFamiliarTaken : public CEngineMessage {
public:
    static constexpr uint8_t kSubtype = 0x51;
    static constexpr uint8_t kRoute = 5;

    CMessageFamiliarTaken(const CResourceName& name, uint8_t alignmentIndex, uint8_t levelIndex);
    ~CMessageFamiliarTaken() override;

    // Indexes beyond the lists (a peer's bytes) are ignored.
    void Run() override;

    CResourceName m_name;
    uint8_t m_nAlignmentIndex;
    uint8_t m_nLevelIndex;
};
