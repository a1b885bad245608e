#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/resource_name.h"

class CByteReader;
class CByteWriter;

// Offsets of the stored statistics fields the engine reads, counted from the start of the stored
// block (the file offset less the 8 bytes of signature and version).
namespace CreatureStored {
inline constexpr size_t kNameStrRef = 0x00;
inline constexpr size_t kTooltipStrRef = 0x04;
inline constexpr size_t kFlags = 0x08;
inline constexpr size_t kStateFlags = 0x18;
inline constexpr size_t kHitPoints = 0x1C;
inline constexpr size_t kMaxHitPoints = 0x1E;
inline constexpr size_t kAnimationId = 0x20;
inline constexpr size_t kColors = 0x24;  // seven bytes: metal, minor, major, skin, leather, armour, hair
inline constexpr size_t kEffectVersion = 0x2B;
inline constexpr size_t kSmallPortrait = 0x2C;
inline constexpr size_t kLargePortrait = 0x34;
inline constexpr size_t kItemSlotCount = 0x74;
inline constexpr size_t kFacingTestValue = 0x8D;
inline constexpr size_t kExtraFlags = 0x8E;
inline constexpr size_t kSoundSet = 0x9C;  // 100 string references
inline constexpr size_t kLevel1 = 0x22C;
inline constexpr size_t kCON = 0x235;
inline constexpr size_t kOverrideScript = 0x240;
inline constexpr size_t kClassScript = 0x248;
inline constexpr size_t kRaceScript = 0x250;
inline constexpr size_t kGeneralScript = 0x258;
inline constexpr size_t kDefaultScript = 0x260;

// Stored flags: the first item record is the cursor item; a load with 0x20000 drops that bit.
inline constexpr uint32_t kFlagCursorItem = 0x10000;
inline constexpr uint32_t kFlagNoCursorItem = 0x20000;
inline constexpr uint32_t kFlagTopBit = 0x80000000;
// Extra flags: engine mode 3 keeps the creature at 1 hit point or more.
inline constexpr uint32_t kExtraMinHitPoints = 0x200;

// Little-endian fields of a stored-statistics block.
inline uint16_t GetU16(const uint8_t* stored, size_t offset) {
    return uint16_t(stored[offset] | (stored[offset + 1] << 8));
}
inline uint32_t GetU32(const uint8_t* stored, size_t offset) {
    return GetU16(stored, offset) | (uint32_t(GetU16(stored, offset + 2)) << 16);
}
inline void SetU16(uint8_t* stored, size_t offset, uint16_t v) {
    stored[offset] = uint8_t(v);
    stored[offset + 1] = uint8_t(v >> 8);
}
inline void SetU32(uint8_t* stored, size_t offset, uint32_t v) {
    SetU16(stored, offset, uint16_t(v));
    SetU16(stored, offset + 2, uint16_t(v >> 16));
}
CResourceName GetResRef(const uint8_t* stored, size_t offset);
void SetResRef(uint8_t* stored, size_t offset, const CResourceName& name);
}  // namespace CreatureStored

// The 724-byte header of a creature file ("CRE " "V1.0"): the stored statistics, the identity
// bytes of the object specifier, the script name, the offsets and counts of the spell, item and
// effect tables, and the dialogue.
struct CCreatureFileHeader {
    static constexpr size_t kSize = 724;
    static constexpr size_t kStoredStatsOffset = 8;
    static constexpr size_t kStoredStatsSize = 616;
    static constexpr size_t kScriptNameSize = 32;
    static constexpr int kFunctionCount = 5;

    char m_signature[4] = {'C', 'R', 'E', ' '};
    char m_version[4] = {'V', '1', '.', '0'};
    uint8_t m_storedStats[kStoredStatsSize] = {};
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

    // Little-endian fields of the stored statistics.
    uint8_t StoredU8(size_t offset) const { return m_storedStats[offset]; }
    uint16_t StoredU16(size_t offset) const { return CreatureStored::GetU16(m_storedStats, offset); }
    uint32_t StoredU32(size_t offset) const { return CreatureStored::GetU32(m_storedStats, offset); }
    void SetStoredU8(size_t offset, uint8_t v) { m_storedStats[offset] = v; }
    void SetStoredU16(size_t offset, uint16_t v) { CreatureStored::SetU16(m_storedStats, offset, v); }
    void SetStoredU32(size_t offset, uint32_t v) { CreatureStored::SetU32(m_storedStats, offset, v); }
    CResourceName StoredResRef(size_t offset) const { return CreatureStored::GetResRef(m_storedStats, offset); }
    void SetStoredResRef(size_t offset, const CResourceName& name) {
        CreatureStored::SetResRef(m_storedStats, offset, name);
    }
    void SetScriptName(const char* name);
};
