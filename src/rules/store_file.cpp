/*
 * Turns the bytes of a store file into a CStoreFileContents and back. Reading takes the signature,
 * version and header block, checks the tables the header names against the data, then seeks to
 * each and lets its records read themselves. Writing lays the tables end to end behind the header.
 * Each record's Read and Write must agree on field order and size, because table checks and
 * offsets are worked out from the size constants.
 */
#include "rules/store_file.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CStoreStockEntry::Read(CByteReader& r, bool oldVersion) {
    *this = CStoreStockEntry();
    // The member default is -1, but an old entry carries no sale text and must leave zero, so this
    // follows the reset.
    m_nSaleText = 0;
    if (!(ReadResourceName(r, m_name) && r.U16(m_nExpiry) && r.U16(m_nUsage[0]) && r.U16(m_nUsage[1]) &&
          r.U16(m_nUsage[2]) && r.U32(m_dwFlags) && r.U32(m_nCount) && r.U32(m_dwInfinite)))
        return false;
    // The fields so far take 8 + 2 + 6 + 4 + 4 + 4 = 28 bytes, which is kOldSize.
    if (oldVersion) return true;
    return r.I32(m_nSaleText) && r.Bytes(m_carried32, sizeof m_carried32) && r.U32(m_nLastRestock) &&
           r.U32(m_nRestockLimit) && r.I8(m_nRestockInterval) && r.I8(m_nRestockAmount) &&
           r.Bytes(m_carried86, sizeof m_carried86);
}

void CStoreStockEntry::Write(CByteWriter& w, bool oldVersion) const {
    WriteResourceName(w, m_name);
    w.U16(m_nExpiry);
    for (uint16_t u : m_nUsage) w.U16(u);
    w.U32(m_dwFlags);
    w.U32(m_nCount);
    w.U32(m_dwInfinite);
    // Stopping here keeps the entry at kOldSize; more bytes would shift the tables behind it away
    // from the offsets WriteStoreFile sets.
    if (oldVersion) return;
    w.I32(m_nSaleText);
    w.Bytes(m_carried32, sizeof m_carried32);
    w.U32(m_nLastRestock);
    w.U32(m_nRestockLimit);
    w.I8(m_nRestockInterval);
    w.I8(m_nRestockAmount);
    w.Bytes(m_carried86, sizeof m_carried86);
}

bool CStoreDrink::Read(CByteReader& r) {
    return ReadResourceName(r, m_resource) && r.I32(m_nName) && r.U32(m_nPrice) && r.U32(m_nPercentage);
}

void CStoreDrink::Write(CByteWriter& w) const {
    WriteResourceName(w, m_resource);
    w.I32(m_nName);
    w.U32(m_nPrice);
    w.U32(m_nPercentage);
}

bool CStoreCure::Read(CByteReader& r) { return ReadResourceName(r, m_spell) && r.U32(m_nPrice); }

void CStoreCure::Write(CByteWriter& w) const {
    WriteResourceName(w, m_spell);
    w.U32(m_nPrice);
}

// The offset counts from the start of the file and must lie in 8 to 152: kStockOffset, 0x34 or 52,
// becomes index 44 of the block.
uint32_t CStoreFileContents::HeaderU32(size_t offset) const {
    const uint8_t* p = m_header + (offset - store_file::kHeaderBlockStart);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void CStoreFileContents::SetHeaderU32(size_t offset, uint32_t value) {
    uint8_t* p = m_header + (offset - store_file::kHeaderBlockStart);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

bool ReadStoreFile(std::span<const uint8_t> data, std::string_view name, CStoreFileContents& out, std::string& error) {
    using namespace store_file;
    out = CStoreFileContents();
    CByteReader r(data, name);
    if (!r.Bytes(out.m_signature, 4) || !r.Bytes(out.m_version, 4) || !r.Bytes(out.m_header, kHeaderBlockSize)) {
        error = r.Error();
        return false;
    }
    const bool oldVersion = std::memcmp(out.m_version, "V1.0", 4) == 0;
    if (std::memcmp(out.m_signature, "STOR", 4) != 0 || (!oldVersion && std::memcmp(out.m_version, "V1.1", 4) != 0)) {
        // Rewinds so that the error gives offset 0, where the signature stands, and not the end of
        // the header.
        r.Seek(0);
        r.Fail("not a store of version V1.0 or V1.1");
        error = r.Error();
        return false;
    }
    const size_t entrySize = oldVersion ? CStoreStockEntry::kOldSize : CStoreStockEntry::kSize;
    const uint32_t stockOffset = out.HeaderU32(kStockOffset), stockCount = out.HeaderU32(kStockCount);
    const uint32_t typesOffset = out.HeaderU32(kPurchasedOffset), typesCount = out.HeaderU32(kPurchasedCount);
    const uint32_t drinkOffset = out.HeaderU32(kDrinkOffset), drinkCount = out.HeaderU32(kDrinkCount);
    const uint32_t cureOffset = out.HeaderU32(kCureOffset), cureCount = out.HeaderU32(kCureCount);
    // Checked before any resize, so a damaged count fails here instead of first asking for a huge
    // allocation.
    if (!r.CheckTable(stockOffset, stockCount, entrySize, "stock entries") ||
        !r.CheckTable(typesOffset, typesCount, 4, "purchased types") ||
        !r.CheckTable(drinkOffset, drinkCount, CStoreDrink::kSize, "drinks") ||
        !r.CheckTable(cureOffset, cureCount, CStoreCure::kSize, "cures")) {
        error = r.Error();
        return false;
    }
    r.Seek(stockOffset);
    out.m_stock.resize(stockCount);
    for (CStoreStockEntry& e : out.m_stock) e.Read(r, oldVersion);
    r.Seek(typesOffset);
    out.m_purchased.resize(typesCount);
    for (uint32_t& t : out.m_purchased) r.U32(t);
    r.Seek(drinkOffset);
    out.m_drinks.resize(drinkCount);
    for (CStoreDrink& d : out.m_drinks) d.Read(r);
    r.Seek(cureOffset);
    out.m_cures.resize(cureCount);
    for (CStoreCure& c : out.m_cures) c.Read(r);
    // The results of the single reads above are dropped, so a failure among them is picked up
    // here.
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteStoreFile(const CStoreFileContents& contents, bool oldVersion) {
    using namespace store_file;
    // A copy, because the table offsets and counts are rewritten in the header block; its other
    // fields go out as they came.
    CStoreFileContents c = contents;
    const size_t entrySize = oldVersion ? CStoreStockEntry::kOldSize : CStoreStockEntry::kSize;
    uint32_t offset = uint32_t(kHeaderSize);
    c.SetHeaderU32(kStockOffset, offset);
    c.SetHeaderU32(kStockCount, uint32_t(c.m_stock.size()));
    // With 2 new-form stock entries and 3 purchased types, stock starts at 156, types at 156 + 176
    // = 332 and drinks at 332 + 12 = 344.
    offset += uint32_t(entrySize * c.m_stock.size());
    c.SetHeaderU32(kPurchasedOffset, offset);
    c.SetHeaderU32(kPurchasedCount, uint32_t(c.m_purchased.size()));
    offset += uint32_t(4 * c.m_purchased.size());
    c.SetHeaderU32(kDrinkOffset, offset);
    c.SetHeaderU32(kDrinkCount, uint32_t(c.m_drinks.size()));
    offset += uint32_t(CStoreDrink::kSize * c.m_drinks.size());
    c.SetHeaderU32(kCureOffset, offset);
    c.SetHeaderU32(kCureCount, uint32_t(c.m_cures.size()));
    CByteWriter w;
    w.Bytes("STOR", 4);
    // The version follows the argument, not m_version, so that it agrees with the entry size used
    // for the offsets.
    w.Bytes(oldVersion ? "V1.0" : "V1.1", 4);
    w.Bytes(c.m_header, kHeaderBlockSize);
    for (const CStoreStockEntry& e : c.m_stock) e.Write(w, oldVersion);
    for (uint32_t t : c.m_purchased) w.U32(t);
    for (const CStoreDrink& d : c.m_drinks) d.Write(w);
    for (const CStoreCure& cure : c.m_cures) cure.Write(w);
    return w.Take();
}
