/*
 * Serialises item and spell files through one shared template and builds two kinds of ready-made
 * fixture. WriteItemFile and WriteSpellFile hand their records to WriteAbilityFile, which works
 * out the table offsets, the counts and each ability's effect index on its own copies before
 * writing anything, so the caller's values in those fields are ignored. The order of writing has
 * to match those offsets. MakeHealingSpell yields input for WriteSpellFile, while MakeStore fills
 * a store's contents in memory.
 */
#include "writers/item_writer.h"

#include "core/types/byte_writer.h"

namespace {

template <class THeader, class TAbility>
std::vector<uint8_t> WriteAbilityFile(THeader header, std::vector<TAbility> abilities,
                                      const std::vector<std::vector<CEffectBlock>>& abilityEffects,
                                      const std::vector<CEffectBlock>& headerEffects, uint16_t THeader::*firstHeader,
                                      uint16_t THeader::*headerCount) {
    header.m_nAbilityOffset = uint32_t(THeader::kSize);
    header.m_nAbilityCount = uint16_t(abilities.size());
    header.m_nEffectOffset = uint32_t(THeader::kSize + TAbility::kSize * abilities.size());
    // Reached through a member pointer because the item and spell headers name this field
    // differently.
    header.*headerCount = uint16_t(headerEffects.size());
    // Header effects open the shared list, so ability indices start after them: with two header
    // effects and abilities of one and three effects, the first indices are 2 and 3.
    std::vector<CEffectBlock> effects = headerEffects;
    for (size_t i = 0; i < abilities.size(); ++i) {
        abilities[i].m_nFirstEffect = uint16_t(effects.size());
        // A missing list counts as no effects; lists beyond the last ability are not read.
        const size_t n = i < abilityEffects.size() ? abilityEffects[i].size() : 0;
        abilities[i].m_nEffectCount = uint16_t(n);
        for (size_t e = 0; e < n; ++e) effects.push_back(abilityEffects[i][e]);
    }
    CByteWriter w;
    header.Write(w);
    for (const TAbility& a : abilities) a.Write(w);
    for (const CEffectBlock& e : effects) e.Write(w);
    return w.Take();
}

}  // namespace

std::vector<uint8_t> WriteItemFile(const SItemFile& item) {
    return WriteAbilityFile(item.m_header, item.m_abilities, item.m_abilityEffects, item.m_headerEffects,
                            &CItemFileHeader::m_nFirstHeaderEffect, &CItemFileHeader::m_nHeaderEffectCount);
}

std::vector<uint8_t> WriteSpellFile(const SSpellFile& spell) {
    return WriteAbilityFile(spell.m_header, spell.m_abilities, spell.m_abilityEffects, spell.m_castingEffects,
                            &CSpellFileHeader::m_nFirstCastingEffect, &CSpellFileHeader::m_nCastingEffectCount);
}

CStoreFileContents MakeStore(uint32_t storeType, uint32_t sellMarkup, uint32_t buyMarkup, uint32_t depreciation,
                             uint32_t lore, uint32_t flags) {
    CStoreFileContents store;
    store.SetHeaderU32(store_file::kStoreType, storeType);
    store.SetHeaderU32(store_file::kFlags, flags);
    store.SetHeaderU32(store_file::kSellMarkup, sellMarkup);
    store.SetHeaderU32(store_file::kBuyMarkup, buyMarkup);
    store.SetHeaderU32(store_file::kDepreciation, depreciation);
    store.SetHeaderU32(store_file::kLore, lore);
    return store;
}

SSpellFile MakeHealingSpell(uint16_t spellType, uint16_t level, uint8_t targetType, int32_t amount) {
    SSpellFile spell;
    spell.m_header.m_nSpellType = spellType;
    spell.m_header.m_nLevel = level;
    CSpellAbility ability;
    ability.m_nMinLevel = 1;
    // WriteSpellFile recounts this from m_abilityEffects.
    ability.m_nEffectCount = 1;
    spell.m_abilities = {ability};
    CEffectBlock heal;
    InitEffectRecord(heal, 17);
    heal.m_nTargetType = targetType;
    heal.m_nTiming = 1;
    heal.m_nParam1 = amount;
    spell.m_abilityEffects = {{heal}};
    return spell;
}
