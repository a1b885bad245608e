#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The per-copy state of an item as creature, area, store and saved-game data and multiplayer
// messages store it: 20 bytes.
struct CStoredItemRecord {
    static constexpr size_t kSize = 20;
    CResourceName m_name;
    uint16_t m_nExpiry = 0;
    uint16_t m_nUsage[3] = {};
    uint32_t m_dwFlags = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    friend bool operator==(const CStoredItemRecord&, const CStoredItemRecord&) = default;
};
