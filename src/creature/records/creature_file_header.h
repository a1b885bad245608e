#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "creature/records/creature_base_stats.h"
#include "creature/casting/creature_spells.h"
#include "rules/stored_item_record.h"
#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

namespace CreatureStored {
// Stored flags: the first item record is the cursor item; a load with 0x20000 drops that bit;
// 0x400000 keeps the difficulty modifiers off the creature.
// A creature the area-transfer queue is moving out of its area.
inline constexpr uint32_t kFlagTransfer = 0x4000;
inline constexpr uint32_t kFlagCursorItem = 0x10000;
inline constexpr uint32_t kFlagNoCursorItem = 0x20000;
inline constexpr uint32_t kFlagNoDifficulty = 0x400000;
inline constexpr uint32_t kFlagTopBit = 0x80000000;
// State flags: written when the creature is not present in its area.
inline constexpr uint32_t kStateNotPresent = 0x80000;
// Extra flags: engine mode 3 keeps the creature at 1 hit point or more.
inline constexpr uint32_t kExtraMinHitPoints = 0x200;
}  // namespace CreatureStored

// The 724-byte header of a creature file ("CRE " "V1.0"): the stored statistics, the identity
// bytes of the object specifier, the script name, the offsets and counts of the spell, item and
// effect tables, and the dialogue.
struct CCreatureFileHeader {
    static constexpr size_t kSize = 724;
    static constexpr size_t kStoredStatsOffset = 8;
    static constexpr size_t kStoredStatsSize = CCreatureBaseStats::kSize;
    static constexpr size_t kScriptNameSize = 32;
    static constexpr int kFunctionCount = 5;
    // The slot count a file's 0 stands for.
    static constexpr int kDefaultItemSlotCount = 39;

    char m_signature[4] = {'C', 'R', 'E', ' '};
    char m_version[4] = {'V', '1', '.', '0'};
    CCreatureBaseStats m_storedStats;
    uint8_t m_EA = 0;
    uint8_t m_general = 0;
    uint8_t m_race = 0;
    uint8_t m_class = 0;
    uint8_t m_specific = 0;
    uint8_t m_gender = 0;
    uint8_t m_functions[kFunctionCount] = {};
    uint8_t m_alignment = 0;
    // Written from the stored specifier; a load takes the creature's own id instead.
    int32_t m_instanceID = -1;
    char m_scriptName[kScriptNameSize] = {};
    uint32_t m_knownSpellsOffset = 0;
    uint32_t m_knownSpellsCount = 0;
    uint32_t m_memorizationOffset = 0;
    uint32_t m_memorizationCount = 0;
    uint32_t m_memorizedOffset = 0;
    uint32_t m_memorizedCount = 0;
    uint32_t m_itemSlotsOffset = 0;
    uint32_t m_itemsOffset = 0;
    uint32_t m_itemsCount = 0;
    uint32_t m_effectsOffset = 0;
    uint32_t m_effectsCount = 0;
    CResourceName m_dialogue;

    // From the start of a creature file. Fails the reader (naming the offset) when the data are
    // shorter than the header or the signature or version is not "CRE " "V1.0".
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    void SetScriptName(const char* name);
};

// The item-slot table: one record index per stored slot (0xFFFF empty), then the selected weapon
// and its ability.
struct CCreatureItemSlotTable {
    static constexpr uint16_t kEmpty = 0xFFFF;
    std::vector<uint16_t> m_entries;
    uint16_t m_selectedWeapon = 1000;
    uint16_t m_selectedAbility = 0;

    static constexpr size_t Size(size_t entries) { return 2 * entries + 4; }
    bool Read(CByteReader& reader, size_t entries);
    void Write(CByteWriter& writer) const;
};

// Every table of a creature file, each checked against the data in 64-bit arithmetic: a table
// that does not fit is dropped with a log line naming the resource and its byte offset, and the
// rest is read.
struct CCreatureFileTables {
    static constexpr size_t kEffectBodySize = 264;
    static constexpr size_t kEffectRecordSize = 48;

    CCreatureFileHeader m_header;
    std::vector<CCreatureSpell> m_knownSpells;
    std::vector<CCreatureSpellSlots> m_memorization;
    std::vector<CCreatureMemorizedSpell> m_memorized;
    // N - 1 entries (N the stored slot count, 39 for 0); all empty, the fist selected, when the
    // table is dropped.
    CCreatureItemSlotTable m_slots;
    std::vector<CStoredItemRecord> m_items;
    // Whole effect records: 264-byte bodies unless the effect version is 0 (48-byte records).
    std::span<const uint8_t> m_effects;
    bool m_bEffectBodies = true;
    int m_nDroppedTables = 0;

    // False, with the reader's error, only when the header itself is refused.
    bool Read(std::span<const uint8_t> data, const std::string& name, std::string& error);
};
