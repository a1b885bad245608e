/*
 * Reads the table positions from an item or spell header and checks that the ability table and the
 * effect blocks in use lie inside the data. Header and ability table are checked first, because
 * the loop over the abilities reads through them.
 */
#include "resources/objects/ability_layout.h"

#include <algorithm>

#include "core/types/byte_reader.h"

bool CheckAbilityLayout(std::span<const uint8_t> data, size_t abilitySize, std::string_view name, SAbilityLayout& out,
                        std::string& error) {
    out = SAbilityLayout();
    CByteReader r(data, name);
    r.Seek(100);
    r.U32(out.m_nAbilityOffset);
    r.U16(out.m_nAbilityCount);
    r.U32(out.m_nEffectOffset);
    r.Seek(112);
    r.U16(out.m_nHeaderEffectCount);
    if (!r.Failed()) r.CheckTable(out.m_nAbilityOffset, out.m_nAbilityCount, abilitySize, "ability table");
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    const size_t size = data.size();
    // Testing the offset first keeps the unsigned subtraction from wrapping. 250 bytes after the
    // offset hold 5 whole blocks.
    out.m_nEffectCount = out.m_nEffectOffset <= size ? uint32_t((size - out.m_nEffectOffset) / SAbilityLayout::kEffectSize) : 0;
    uint32_t needed = out.m_nHeaderEffectCount;
    for (uint32_t i = 0; i < out.m_nAbilityCount; ++i) {
        uint16_t count = 0, first = 0;
        r.Seek(out.m_nAbilityOffset + size_t(i) * abilitySize + 30);
        r.U16(count);
        r.U16(first);
        // The highest block end counts: a header with 2 effects and an ability with 3 from index 2
        // need 5. An ability without effects has its first index ignored.
        if (count) needed = std::max(needed, uint32_t(first) + count);
    }
    if (!r.Failed() && needed > out.m_nEffectCount) {
        r.Seek(out.m_nEffectOffset <= size ? out.m_nEffectOffset : 0);
        r.Fail("effect table of " + std::to_string(needed) + " blocks lies outside the data");
    }
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    return true;
}
