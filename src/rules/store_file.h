#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The store file (STO): "STOR" with version "V1.1" (written) or "V1.0" (read, 28-byte stock
// entries), a 156-byte header, then the stock entries, purchased item types, drinks and cures.
namespace store_file {
inline constexpr size_t kHeaderSize = 156;
// The header block a store keeps: the file's bytes 8 to 155.
inline constexpr size_t kHeaderBlockSize = 148;
inline constexpr size_t kHeaderBlockStart = 8;
// Offsets in the file of the header fields the engine reads or rewrites.
inline constexpr size_t kStoreType = 0x08;
inline constexpr size_t kFlags = 0x10;
inline constexpr size_t kSellMarkup = 0x14;
inline constexpr size_t kBuyMarkup = 0x18;
inline constexpr size_t kDepreciation = 0x1C;
// The word whose upper 16 bits hold a bag's capacity.
inline constexpr size_t kCapacityWord = 0x20;
inline constexpr size_t kPurchasedOffset = 0x2C;
inline constexpr size_t kPurchasedCount = 0x30;
inline constexpr size_t kStockOffset = 0x34;
inline constexpr size_t kStockCount = 0x38;
inline constexpr size_t kLore = 0x3C;
inline constexpr size_t kDrinkResource = 0x44;
inline constexpr size_t kDrinkOffset = 0x4C;
inline constexpr size_t kDrinkCount = 0x50;
inline constexpr size_t kCureOffset = 0x70;
inline constexpr size_t kCureCount = 0x74;
// The store screen's fields, in words the file carries unchanged otherwise: the name's string
// reference, the steal failure (lower half of the capacity word), the identify price, the two
// rumour dialogues, the room-availability flags (bits 0-3) and the four room prices.
inline constexpr size_t kNameText = 0x0C;
inline constexpr size_t kIdentifyPrice = 0x24;
inline constexpr size_t kTavernRumours = 0x54;
inline constexpr size_t kTempleRumours = 0x5C;
inline constexpr size_t kRoomFlags = 0x78;
inline constexpr size_t kRoomPrices = 0x7C;
inline constexpr int kRoomKinds = 4;
}  // namespace store_file

struct CStoreStockEntry {
    static constexpr size_t kSize = 88;
    static constexpr size_t kOldSize = 28;  // "V1.0": the first 28 bytes

    CResourceName m_name;
    uint16_t m_nExpiry = 0;
    uint16_t m_nUsage[3] = {};  // usage 1 of a stackable item: units per stock count
    uint32_t m_dwFlags = 0;
    uint32_t m_nCount = 0;
    uint32_t m_dwInfinite = 0;  // bit 0
    int32_t m_nSaleText = -1;
    uint8_t m_carried32[44] = {};
    uint32_t m_nLastRestock = 0;
    uint32_t m_nRestockLimit = 0;
    int8_t m_nRestockInterval = 0;  // in units of 4,500 game ticks
    int8_t m_nRestockAmount = 0;
    uint8_t m_carried86[2] = {};

    // An old entry leaves everything after its 28 bytes zero.
    bool Read(CByteReader& reader, bool oldVersion);
    void Write(CByteWriter& writer, bool oldVersion = false) const;
    bool IsInfinite() const { return (m_dwInfinite & 1) != 0; }
};

struct CStoreDrink {
    static constexpr size_t kSize = 20;
    CResourceName m_resource;
    int32_t m_nName = -1;
    uint32_t m_nPrice = 0;
    uint32_t m_nPercentage = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct CStoreCure {
    static constexpr size_t kSize = 12;
    CResourceName m_spell;
    uint32_t m_nPrice = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

#include <span>
#include <string>
#include <vector>

// A whole store file: read with every table checked against the data, written as "V1.1" (or, for
// fixtures of old data, "V1.0").
struct CStoreFileContents {
    uint8_t m_header[store_file::kHeaderBlockSize] = {};  // file bytes 8..155
    char m_signature[4] = {'S', 'T', 'O', 'R'};
    char m_version[4] = {'V', '1', '.', '1'};
    std::vector<CStoreStockEntry> m_stock;
    std::vector<uint32_t> m_purchased;
    std::vector<CStoreDrink> m_drinks;
    std::vector<CStoreCure> m_cures;

    uint32_t HeaderU32(size_t fileOffset) const;
    void SetHeaderU32(size_t fileOffset, uint32_t value);
};

// False, with the reader's error (the data's name and the byte offset), for another signature or
// version, a short header or a table that lies outside the data.
bool ReadStoreFile(std::span<const uint8_t> data, std::string_view name, CStoreFileContents& out, std::string& error);
// The tables in the order stock, purchased types, drinks, cures, their offsets and counts set.
std::vector<uint8_t> WriteStoreFile(const CStoreFileContents& contents, bool oldVersion = false);
