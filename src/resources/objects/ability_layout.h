#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Where the tables of an item or spell file lie: abilities of a fixed size from the header's offset,
// and the 48-byte effect blocks that the header and every ability refer to.
struct SAbilityLayout {
    static constexpr size_t kHeaderSize = 114;
    static constexpr size_t kEffectSize = 48;

    uint32_t m_nAbilityOffset = 0;
    uint16_t m_nAbilityCount = 0;
    uint32_t m_nEffectOffset = 0;
    uint16_t m_nHeaderEffectCount = 0;
    // Effect blocks that lie inside the data.
    uint32_t m_nEffectCount = 0;
};

// False, with an error naming the data and the byte offset, for a short header, an ability table
// outside the data, or effect blocks that the header or an ability names beyond the data.
bool CheckAbilityLayout(std::span<const uint8_t> data, size_t abilitySize, std::string_view name, SAbilityLayout& out,
                        std::string& error);
