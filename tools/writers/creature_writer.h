#pragma once

#include <cstdint>
#include <vector>

#include "creature/records/creature_file_header.h"
#include "creature/casting/creature_spells.h"
#include "effects/effect_body.h"
#include "rules/stored_item_record.h"

// Creature files for fixtures and the sample installation, laid out through the engine's own
// records: the header, then known spells, memorization records, memorized spells, the item-slot
// table, items and effect bodies, each directly after the previous. Every offset and count is
// filled in unless m_bKeepTableFields is set, which writes the header's as the caller left them
// (for damaged files).
struct SCreatureFile {
    CCreatureFileHeader m_header;
    std::vector<CCreatureSpell> m_knownSpells;
    std::vector<CCreatureSpellSlots> m_memorization;
    std::vector<CCreatureMemorizedSpell> m_memorized;
    // Sized from the header's slot count (39 for 0) less one when left empty.
    CCreatureItemSlotTable m_slots;
    std::vector<CStoredItemRecord> m_items;
    std::vector<CEffectBody> m_effects;
    bool m_bKeepTableFields = false;

    // Average abilities (10 each): a creature with an ability score of 0 dies at its first
    // refresh.
    SCreatureFile();
    SCreatureFile& Abilities(uint8_t strength, uint8_t dexterity, uint8_t constitution, uint8_t intelligence,
                             uint8_t wisdom, uint8_t charisma);
    SCreatureFile& HitPoints(int16_t current, int16_t maximum);
    SCreatureFile& Animation(uint32_t animationId);
    SCreatureFile& Name(uint32_t strref);
    SCreatureFile& StateFlags(uint32_t flags);
    SCreatureFile& Portraits(const char* small, const char* large);
    // The seven identity bytes of the object specifier.
    SCreatureFile& Identity(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId, uint8_t specific,
                            uint8_t gender, uint8_t alignment);
    // Level of the first class and the constitution.
    SCreatureFile& Level(uint8_t level, uint8_t constitution);
    // Override, class, race, general and default script names; null leaves a name empty.
    SCreatureFile& Scripts(const char* override_, const char* classScript, const char* race, const char* general,
                           const char* defaultScript);
    SCreatureFile& KnownSpell(const char* name, uint16_t level, uint16_t kind);
    // A memorization record with its copies appended to the memorized table.
    SCreatureFile& Memorization(uint16_t kind, uint16_t level, uint16_t maxSlots, std::vector<const char*> copies);
    // An item record stored at a file position of the slot table.
    SCreatureFile& Item(int filePosition, const char* name, uint16_t usage0 = 0, uint32_t flags = 0);
    SCreatureFile& SelectedWeapon(uint16_t weapon, uint16_t ability);
};

std::vector<uint8_t> WriteCreatureFileImage(const SCreatureFile& creature);
