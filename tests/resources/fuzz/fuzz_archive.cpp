// An archive's entry tables over any bytes: every entry the reader accepts lies inside the file, so
// touching all its bytes stays inside the buffer (AddressSanitizer watches).
#include "resources/catalog/archive_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CArchiveTables::kHeaderSize) return 0;
    CArchiveTables::SHeader header;
    std::string error;
    if (!CArchiveTables::ReadHeader({data, CArchiveTables::kHeaderSize}, size, "fuzz.bif", header, &error)) return 0;
    const std::span<const uint8_t> tables(data + header.m_nTableOffset, size_t(header.TablesSize()));
    volatile uint8_t sum = 0;
    auto touch = [&](uint32_t locator) {
        CArchiveTables::SEntry entry;
        if (!CArchiveTables::FindEntry(header, tables, locator, size, "fuzz.bif", entry, &error)) return;
        for (uint64_t i = 0; i < entry.m_nMappedSize; ++i) sum = sum + data[entry.m_nOffset + i];
    };
    for (uint32_t file = 0; file < 64 && file <= header.m_nFileCount; ++file) touch(MakeLocator(0, 0, file));
    for (uint32_t tiles = 1; tiles < 64 && tiles <= header.m_nTileSetCount + 1; ++tiles) touch(MakeLocator(0, tiles, 0));
    touch(MakeLocator(0, 0, 0x3FFF));
    return 0;
}
