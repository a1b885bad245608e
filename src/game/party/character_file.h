#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/names/resource_name.h"

// The character file (type 1018): a 100-byte header with the character's name and quick-slot
// choices, then the creature in the creature format. The biography goes beside it as type 1022.
struct CCharacterFile {
    static constexpr size_t kHeaderSize = 100;
    static constexpr size_t kNameSize = 32;
    static constexpr int kType = 1018;
    static constexpr int kBiographyType = 1022;
    static constexpr int kWeapons = 4;
    static constexpr int kSpells = 3;
    static constexpr int kItems = 3;

    char m_version[4] = {'V', '2', '.', '0'};
    // Zero-padded; a name of 32 bytes has no terminator.
    char m_name[kNameSize] = {};
    uint32_t m_nCreatureOffset = kHeaderSize;
    uint32_t m_nCreatureLength = 0;
    int16_t m_aWeaponSlots[kWeapons] = {};
    int16_t m_aWeaponAbilities[kWeapons] = {};
    CResourceName m_aSpells[kSpells];
    int16_t m_aItemSlots[kItems] = {};
    int16_t m_aItemAbilities[kItems] = {};

    std::string_view GetName() const;
    void SetName(std::string_view name);
    // (major digit x 16 + minor digit) of the version: 0x20 "V2.0", 0x21 "V2.1", 0x10 "V1.0".
    uint8_t GetVersionByte() const;

    // The header with the creature image behind it; the offset and length are set from the image.
    std::vector<uint8_t> Write(std::span<const uint8_t> creature);
    // The header and the creature's place: the data at least 10 bytes past the header, the
    // creature at or past the header and inside the data, and the file exactly the header and the
    // creature. The creature's bytes go to creature; the error names the data and the offset.
    // headerRead tells whether the header fields were taken (the version byte counts then).
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error, bool& headerRead,
              std::span<const uint8_t>& creature);
};
