/*
 * Reads and writes two binary formats: the index, which lists archives and resources, and the
 * archive, which holds the data. CArchiveIndex::Read fills the lists that Write puts out again.
 * For an archive, ReadHeader has to succeed first, because FindEntry relies on its counts to turn
 * a locator into an offset and size within the tables. CArchiveWriter gathers files and tile sets,
 * hands out their locators, and lays everything down in one go in Write.
 */
#include "resources/catalog/archive_index.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace {

// Exactly 8 bytes with the trailing spaces and no closing zero, so the signatures are compared and
// written by length and not as C strings.
constexpr char kKeySignature[8] = {'K', 'E', 'Y', ' ', 'V', '1', ' ', ' '};
constexpr char kArchiveSignature[8] = {'B', 'I', 'F', 'F', 'V', '1', ' ', ' '};
// Longest archive name an index may give.
constexpr size_t kMaxArchiveName = 4095;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

// Foreign means that the signature is absent or different, Broken that the data after it is bad.
// Both lists are emptied first and again on a later failure, so a failed read leaves no partial
// index.
EArchiveReadResult CArchiveIndex::Read(std::span<const uint8_t> data, std::string_view name,
                                       std::string* error) {
    m_archives.clear();
    m_resources.clear();
    CByteReader r(data, name);
    char signature[8];
    if (!r.Bytes(signature, 8)) {
        SetError(error, r.Error());
        return EArchiveReadResult::Foreign;
    }
    if (std::memcmp(signature, kKeySignature, 8) != 0) {
        SetError(error, std::string(name) + ": not an archive index");
        return EArchiveReadResult::Foreign;
    }
    uint32_t archiveCount = 0, resourceCount = 0, archiveOffset = 0, resourceOffset = 0;
    // The results are not checked one by one: the reader remembers a failure, and Failed is asked
    // after the group.
    r.U32(archiveCount);
    r.U32(resourceCount);
    r.U32(archiveOffset);
    r.U32(resourceOffset);
    if (!r.Failed()) {
        // Both tables are checked against the data before the counts are used to size the vectors,
        // since a damaged count could otherwise ask for a huge allocation.
        r.CheckTable(archiveOffset, archiveCount, kArchiveEntrySize, "archive table");
        r.CheckTable(resourceOffset, resourceCount, kResourceEntrySize, "resource table");
    }
    if (r.Failed()) {
        SetError(error, r.Error());
        return EArchiveReadResult::Broken;
    }
    m_archives.resize(archiveCount);
    r.Seek(archiveOffset);
    for (SArchive& a : m_archives) {
        uint32_t nameOffset = 0;
        uint16_t nameLength = 0;
        r.U32(a.m_nFileLength);
        r.U32(nameOffset);
        // Read to get past the field; the name's length comes from its terminator instead.
        r.U16(nameLength);
        r.U16(a.m_nLocation);
        if (r.Failed()) break;
        // Has to precede the pointer arithmetic, and it also keeps the subtraction for the
        // remaining room from wrapping below zero.
        if (nameOffset >= data.size()) {
            r.Fail("archive name offset outside the index");
            break;
        }
        const uint8_t* start = data.data() + nameOffset;
        // The search covers at most 4096 bytes, that is 4095 characters and the terminator, and
        // stops at the end of the data if that comes sooner.
        size_t room = std::min(data.size() - nameOffset, kMaxArchiveName + 1);
        const void* end = std::memchr(start, 0, room);
        if (!end) {
            r.Fail("archive name without its terminator");
            break;
        }
        a.m_name.assign(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(end) - start);
    }
    r.Seek(resourceOffset);
    // After a failure in the archive table the list stays empty and the loop below does not run.
    m_resources.resize(r.Failed() ? 0 : resourceCount);
    for (SResource& e : m_resources) {
        char text[CResourceName::kLength + 1];
        r.Text(text, CResourceName::kLength);
        r.U16(e.m_nType);
        r.U32(e.m_nLocator);
        if (r.Failed()) break;
        e.m_name.AssignView(text);
    }
    if (r.Failed()) {
        m_archives.clear();
        m_resources.clear();
        SetError(error, r.Error());
        return EArchiveReadResult::Broken;
    }
    return EArchiveReadResult::Ok;
}

// Lays down the header, the archive table, the resource table and then the names. The stored
// offsets count from the first byte of this index.
void CArchiveIndex::Write(CByteWriter& out) const {
    const size_t base = out.Size();
    const uint32_t archiveOffset = kHeaderSize;
    const uint32_t resourceOffset = archiveOffset + uint32_t(m_archives.size() * kArchiveEntrySize);
    // Runs ahead of the writing: it names the place each archive name will take once both tables
    // are out. The last loop must therefore write the names in the same order, each with its zero.
    // A name of 5 characters moves it on by 6.
    uint32_t nameOffset = resourceOffset + uint32_t(m_resources.size() * kResourceEntrySize);
    out.Bytes(kKeySignature, 8);
    out.U32(uint32_t(m_archives.size()));
    out.U32(uint32_t(m_resources.size()));
    out.U32(archiveOffset);
    out.U32(resourceOffset);
    for (const SArchive& a : m_archives) {
        out.U32(a.m_nFileLength);
        out.U32(nameOffset);
        out.U16(uint16_t(a.m_name.size() + 1));
        out.U16(a.m_nLocation);
        nameOffset += uint32_t(a.m_name.size() + 1);
    }
    for (const SResource& e : m_resources) {
        out.Text(e.m_name.View(), CResourceName::kLength);
        out.U16(e.m_nType);
        out.U32(e.m_nLocator);
    }
    for (const SArchive& a : m_archives) {
        out.Bytes(a.m_name.data(), a.m_name.size());
        out.U8(0);
    }
    (void)base;
}

bool CArchiveTables::ReadHeader(std::span<const uint8_t> header, uint64_t fileSize, std::string_view name,
                                SHeader& out, std::string* error) {
    CByteReader r(header, name);
    r.Skip(8);  // signature and version are not checked: archives are found through the index
    r.U32(out.m_nFileCount);
    r.U32(out.m_nTileSetCount);
    r.U32(out.m_nTableOffset);
    if (r.Failed()) {
        SetError(error, r.Error());
        return false;
    }
    // Added in 64 bits: offset 0xFFFFFFF0 with 32 bytes of tables gives 0x100000010 and is
    // refused, where a 32-bit sum would wrap to 0x10.
    if (uint64_t(out.m_nTableOffset) + out.TablesSize() > fileSize) {
        SetError(error, std::string(name) + ": entry tables lie outside the archive (offset " +
                            std::to_string(out.m_nTableOffset) + ")");
        return false;
    }
    return true;
}

// The span must begin at the header's table offset, as positions are counted from there. A tile
// set number of 0 in the locator means a plain file; n above 0 means entry n - 1 of the tile set
// table.
bool CArchiveTables::FindEntry(const SHeader& header, std::span<const uint8_t> tables, uint32_t locator,
                               uint64_t fileSize, std::string_view name, SEntry& out, std::string* error) {
    CByteReader r(tables, name);
    const uint32_t tileSet = LocatorTileSet(locator);
    uint32_t offset = 0;
    if (tileSet == 0) {
        const uint32_t index = LocatorFile(locator);
        if (index >= header.m_nFileCount) {
            SetError(error, std::string(name) + ": file index " + std::to_string(index) + " beyond the archive's " +
                                std::to_string(header.m_nFileCount));
            return false;
        }
        uint32_t size = 0;
        // The 4 skips the locator stored at the head of each entry, which is not compared. File 3,
        // with the 16-byte entries Write makes, is read from 3 * 16 + 4 = 52.
        r.Seek(size_t(index) * kFileEntrySize + 4);
        r.U32(offset);
        r.U32(size);
        out.m_nSize = size;
        out.m_nMappedSize = size;
        out.m_nCount = 1;
    } else {
        const uint32_t index = tileSet - 1;
        if (index >= header.m_nTileSetCount) {
            SetError(error, std::string(name) + ": tile set " + std::to_string(tileSet) + " beyond the archive's " +
                                std::to_string(header.m_nTileSetCount));
            return false;
        }
        uint32_t count = 0, tileSize = 0;
        // Tile set entries follow all the file entries. With 10 files, tile set 2 has index 1 and
        // is read from 10 * 16 + 1 * 20 + 4 = 184.
        r.Seek(size_t(header.m_nFileCount) * kFileEntrySize + size_t(index) * kTileSetEntrySize + 4);
        r.U32(offset);
        r.U32(count);
        r.U32(tileSize);
        out.m_nSize = tileSize;
        out.m_nCount = count;
        // Widened before multiplying, because the product of two 32-bit values may need 64 bits.
        out.m_nMappedSize = uint64_t(count) * tileSize;
    }
    if (r.Failed()) {
        SetError(error, r.Error());
        return false;
    }
    out.m_nOffset = offset;
    if (out.m_nOffset + out.m_nMappedSize > fileSize) {
        SetError(error, std::string(name) + ": data of locator " + std::to_string(locator) +
                            " lies outside the archive (offset " + std::to_string(offset) + ")");
        return false;
    }
    return true;
}

// Copies the bytes, so the caller's buffer may go. The locator carries archive number 0 and the
// file's position in the order of adding.
uint32_t CArchiveWriter::AddFile(std::span<const uint8_t> bytes, uint16_t type) {
    m_files.push_back({std::vector<uint8_t>(bytes.begin(), bytes.end()), type});
    return MakeLocator(0, 0, uint32_t(m_files.size() - 1));
}

uint32_t CArchiveWriter::AddTileSet(std::span<const uint8_t> tiles, uint32_t count, uint32_t tileSize,
                                    uint16_t type) {
    // The caller must pass count * tileSize bytes: Write moves on by the bytes held, while
    // FindEntry works out the length from the product.
    m_tileSets.push_back({std::vector<uint8_t>(tiles.begin(), tiles.end()), count, tileSize, type});
    // Taken after the entry was added, so the first tile set gets number 1; 0 is kept for plain
    // files.
    return MakeLocator(0, uint32_t(m_tileSets.size()), 0);
}

std::vector<uint8_t> CArchiveWriter::Write() const {
    CByteWriter out;
    const uint32_t tableOffset = CArchiveTables::kHeaderSize;
    // Where the next data block will land, counted past both tables. One file of 100 bytes and one
    // tile set give 20 + 16 + 20 = 56 for the file and 156 for the tile set.
    uint64_t dataOffset = tableOffset + m_files.size() * CArchiveTables::kFileEntrySize +
                          m_tileSets.size() * CArchiveTables::kTileSetEntrySize;
    out.Bytes(kArchiveSignature, 8);
    out.U32(uint32_t(m_files.size()));
    out.U32(uint32_t(m_tileSets.size()));
    out.U32(tableOffset);
    for (size_t i = 0; i < m_files.size(); ++i) {
        // The same value AddFile returned for this file, since both use its position.
        out.U32(MakeLocator(0, 0, uint32_t(i)));
        out.U32(uint32_t(dataOffset));
        out.U32(uint32_t(m_files[i].bytes.size()));
        out.U16(m_files[i].type);
        out.U16(0);
        dataOffset += m_files[i].bytes.size();
    }
    for (size_t i = 0; i < m_tileSets.size(); ++i) {
        out.U32(MakeLocator(0, uint32_t(i + 1), 0));
        out.U32(uint32_t(dataOffset));
        out.U32(m_tileSets[i].count);
        out.U32(m_tileSets[i].tileSize);
        out.U16(m_tileSets[i].type);
        out.U16(0);
        dataOffset += m_tileSets[i].bytes.size();
    }
    // Files first, then tile sets, each in the order of adding: the offsets in the tables were
    // worked out for just this order.
    for (const SFile& f : m_files) out.Bytes(f.bytes);
    for (const STileSet& t : m_tileSets) out.Bytes(t.bytes);
    return out.Take();
}
