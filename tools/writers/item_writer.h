#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_block.h"
#include "rules/item_file.h"
#include "rules/spell_file.h"
#include "rules/store_file.h"

// Writers of item, spell and store files for fixtures and the sample installation. The records
// come from the engine's own layouts; these lay them out: the header, the abilities right after
// it, then the effect blocks (the header's first, then each ability's in order), with every
// offset, count and first index filled in.
struct SItemFile {
    CItemFileHeader m_header;
    std::vector<CItemAbility> m_abilities;
    std::vector<std::vector<CEffectBlock>> m_abilityEffects;  // by ability; may be shorter
    std::vector<CEffectBlock> m_headerEffects;
};

struct SSpellFile {
    CSpellFileHeader m_header;
    std::vector<CSpellAbility> m_abilities;
    std::vector<std::vector<CEffectBlock>> m_abilityEffects;
    std::vector<CEffectBlock> m_castingEffects;
};

std::vector<uint8_t> WriteItemFile(const SItemFile& item);
std::vector<uint8_t> WriteSpellFile(const SSpellFile& spell);
// A spell of one ability (from level 1) whose one effect heals amount hit points (opcode 17,
// timing 1) on the target type given.
SSpellFile MakeHealingSpell(uint16_t spellType, uint16_t level, uint8_t targetType, int32_t amount);
// A store: the header fields most fixtures set; the rest stays zero.
CStoreFileContents MakeStore(uint32_t storeType, uint32_t sellMarkup, uint32_t buyMarkup, uint32_t depreciation,
                             uint32_t lore = 0, uint32_t flags = 0);
