#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/names/resource_name.h"

class CByteWriter;

// Locator of a resource inside the archives an index lists: archive (12 bits), tile set (6 bits,
// 1-based, 0 for a plain file), file (14 bits).
constexpr uint32_t LocatorArchive(uint32_t locator) { return locator >> 20; }
constexpr uint32_t LocatorTileSet(uint32_t locator) { return (locator >> 14) & 0x3F; }
constexpr uint32_t LocatorFile(uint32_t locator) { return locator & 0x3FFF; }
constexpr uint32_t MakeLocator(uint32_t archive, uint32_t tileSet, uint32_t file) {
    return (archive << 20) | ((tileSet & 0x3F) << 14) | (file & 0x3FFF);
}

enum class EArchiveReadResult {
    Ok,
    Foreign,  // not an index of this kind (signature or version)
    Broken,   // a table or text lies outside the data
};

// The archive index ("KEY " "V1  "): the archives it names and, for every resource, its name, type
// and locator. Read whole from memory; every offset and count is checked against the data.
class CArchiveIndex {
public:
    static constexpr size_t kHeaderSize = 24;
    static constexpr size_t kArchiveEntrySize = 12;
    static constexpr size_t kResourceEntrySize = 14;

    struct SArchive {
        uint32_t m_nFileLength = 0;
        std::string m_name;
        uint16_t m_nLocation = 0;
    };
    struct SResource {
        CResourceName m_name;
        uint16_t m_nType = 0;
        uint32_t m_nLocator = 0;
    };

    EArchiveReadResult Read(std::span<const uint8_t> data, std::string_view name, std::string* error);
    void Write(CByteWriter& out) const;

    std::vector<SArchive> m_archives;
    std::vector<SResource> m_resources;
};

// The entry tables of one archive the index lists ("BIFF" "V1  "): file entries and tile-set
// entries, read from the 20-byte header and the tables behind it.
class CArchiveTables {
public:
    static constexpr size_t kHeaderSize = 20;
    static constexpr size_t kFileEntrySize = 16;
    static constexpr size_t kTileSetEntrySize = 20;

    struct SHeader {
        uint32_t m_nFileCount = 0;
        uint32_t m_nTileSetCount = 0;
        uint32_t m_nTableOffset = 0;
        // Bytes of both tables, from the table offset.
        uint64_t TablesSize() const {
            return uint64_t(m_nFileCount) * kFileEntrySize + uint64_t(m_nTileSetCount) * kTileSetEntrySize;
        }
    };
    // Where a resource's bytes lie in the archive file.
    struct SEntry {
        uint64_t m_nOffset = 0;
        uint64_t m_nMappedSize = 0;  // bytes to map: a file's size, or tile count x tile size
        uint32_t m_nSize = 0;        // the resource's size: a file's size, or one tile's
        uint32_t m_nCount = 1;       // 1, or the tile count
    };

    // The header's counts; the tables must lie inside a file of fileSize bytes.
    static bool ReadHeader(std::span<const uint8_t> header, uint64_t fileSize, std::string_view name,
                           SHeader& out, std::string* error);
    // The entry a locator names, from the tables (TablesSize() bytes at the table offset); its
    // bytes must lie inside a file of fileSize bytes.
    static bool FindEntry(const SHeader& header, std::span<const uint8_t> tables, uint32_t locator,
                          uint64_t fileSize, std::string_view name, SEntry& out, std::string* error);
};

// Writes an archive: plain files and tile sets, each returning its locator (archive bits 0).
class CArchiveWriter {
public:
    uint32_t AddFile(std::span<const uint8_t> bytes, uint16_t type);
    // count tiles of tileSize bytes each, one after the other.
    uint32_t AddTileSet(std::span<const uint8_t> tiles, uint32_t count, uint32_t tileSize, uint16_t type);
    std::vector<uint8_t> Write() const;

private:
    struct SFile {
        std::vector<uint8_t> bytes;
        uint16_t type;
    };
    struct STileSet {
        std::vector<uint8_t> bytes;
        uint32_t count, tileSize;
        uint16_t type;
    };
    std::vector<SFile> m_files;
    std::vector<STileSet> m_tileSets;
};
