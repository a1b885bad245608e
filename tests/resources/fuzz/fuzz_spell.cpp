// The spell-file layout check over any bytes, then every record it admits read through the item
// records: nothing it accepts may reach outside the data, and every record reads back whole.
#include <cstdlib>
#include <string>

#include "core/types/byte_reader.h"
#include "effects/effect_block.h"
#include "resources/objects/ability_layout.h"
#include "rules/spell_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    SAbilityLayout layout;
    std::string error;
    if (!CheckAbilityLayout(bytes, CSpellAbility::kSize, "fuzz.spl", layout, error)) return 0;
    CByteReader reader(bytes);
    CSpellFileHeader header;
    if (!header.Read(reader)) std::abort();
    for (uint32_t i = 0; i < layout.m_nAbilityCount; ++i) {
        const size_t at = layout.m_nAbilityOffset + size_t(i) * CSpellAbility::kSize;
        if (at + CSpellAbility::kSize > size) std::abort();
        CSpellAbility ability;
        CByteReader abilityReader(bytes.subspan(at, CSpellAbility::kSize));
        if (!ability.Read(abilityReader)) std::abort();
        for (uint32_t e = 0; e < ability.m_nEffectCount; ++e) {
            const uint32_t block = uint32_t(ability.m_nFirstEffect) + e;
            if (block >= layout.m_nEffectCount) std::abort();
            CEffectBlock::FromBytes(data + layout.m_nEffectOffset + size_t(block) * CEffectBlock::kSize);
        }
    }
    for (uint32_t e = 0; e < layout.m_nHeaderEffectCount; ++e) {
        if (e >= layout.m_nEffectCount) std::abort();
        CEffectBlock::FromBytes(data + layout.m_nEffectOffset + size_t(e) * CEffectBlock::kSize);
    }
    return 0;
}
