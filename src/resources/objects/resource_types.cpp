/*
 * Checks the loaded bytes of each record format and gives access to the tables inside them. Parse
 * tests signature and version first, then the offsets and counts where a format has tables, and
 * stores pointers into the loaded buffer instead of copies. Those pointers are good only while
 * that buffer stays in place, and ReleaseParsed clears them. The item, spell and tile map
 * accessors mostly test m_bParsed and the index, then decode little-endian fields on each call.
 * Only texts keep a string of their own.
 */
#include "resources/objects/resource_types.h"

#include <SDL_log.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "core/types/byte_reader.h"
#include "resources/objects/ability_layout.h"

namespace {

// A negative size becomes an empty span; converted directly to size_t it would turn into a huge
// length.
std::span<const uint8_t> Bytes(const uint8_t* data, int size) {
    return {data, size_t(size > 0 ? size : 0)};
}

// Returns false so that a Parse can log the reader's error and fail in one statement.
bool Refuse(const CResource& r, const CByteReader& reader) {
    SDL_Log("%s: %s", r.GetFileName().c_str(), reader.Error().c_str());
    return false;
}

}  // namespace

bool CResourceText::Parse(const uint8_t* data) {
    if (!data) return false;
    m_text = CTextString(reinterpret_cast<const char*>(data), m_nSize);
    int length = m_text.GetLength();
    // The marker takes two bytes, so a shorter text cannot carry it. A scrambled text of 10 bytes
    // is committed with length 8, any other with the length it had.
    if (length >= 2) {
        char* chars = m_text.GetBuffer(length);
        if (DescrambleText(reinterpret_cast<uint8_t*>(chars), length)) m_text.CommitBuffer(length);
        else m_text.CommitBuffer(m_text.GetLength());
    }
    return true;
}

// A failed demand empties m_text, so callers get an empty text and not one left from earlier. The
// reference is to the member itself and changes with it.
const CTextString& CResourceText::GetText() {
    if (!Demand()) m_text.Empty();
    return m_text;
}

// Exactly 4 bytes are accepted, and m_pRaw then points at the end of the data with nothing to
// read.
bool CResourceRaw::Parse(const uint8_t* data) {
    if (!data || m_nSize < 4) return false;
    m_pRaw = data + 4;
    return true;
}

// Four bytes of signature and four of version are compared exactly, so the padding blanks in "CRE
// " or "V1  " count. Unused version slots are null and skipped. For a store, "STOO" followed by
// "V1.1" passes through the alternative signature.
bool CResourceSigned::CheckSignature(const uint8_t* data) const {
    if (!data || m_nSize < 8) return false;
    bool signature = std::memcmp(data, m_pSignature, 4) == 0 ||
                     (m_pAltSignature && std::memcmp(data, m_pAltSignature, 4) == 0);
    if (!signature) return false;
    for (const char* v : m_pVersions)
        if (v && std::memcmp(data + 4, v, 4) == 0) return true;
    return false;
}

bool CResourceSigned::Parse(const uint8_t* data) { return CheckSignature(data); }

bool CResourceAbilities::Parse(const uint8_t* data) {
    if (!CheckSignature(data)) return false;
    SAbilityLayout layout;
    std::string error;
    if (!CheckAbilityLayout(Bytes(data, m_nSize), size_t(m_nAbilitySize), GetFileName(), layout, error)) {
        SDL_Log("%s", error.c_str());
        return false;
    }
    // Assigned only after the layout check has passed; a refused resource leaves these members as
    // they were.
    m_pAbilities = data + layout.m_nAbilityOffset;
    // Without effects the stored offset is ignored, and the null pointer makes Effect refuse every
    // index.
    m_pEffects = layout.m_nEffectCount ? data + layout.m_nEffectOffset : nullptr;
    m_nAbilityCount = layout.m_nAbilityCount;
    m_nHeaderEffectCount = layout.m_nHeaderEffectCount;
    m_nEffectCount = layout.m_nEffectCount;
    return true;
}

void CResourceAbilities::ReleaseParsed() {
    m_pAbilities = m_pEffects = nullptr;
    m_nAbilityCount = m_nHeaderEffectCount = 0;
    m_nEffectCount = 0;
}

// Index into the one effect table shared by the header and all abilities; effect 3 starts 144
// bytes into it. The bound matters because GetAbilityEffect passes an index computed from values
// in the record.
const uint8_t* CResourceAbilities::Effect(uint32_t index) const {
    if (!m_bParsed || !m_pEffects || index >= m_nEffectCount) return nullptr;
    return m_pEffects + size_t(index) * kEffectSize;
}

// The record size depends on the subclass: ability 2 starts at byte 112 of the table for items and
// at byte 80 for spells.
const uint8_t* CResourceAbilities::GetAbility(int index) const {
    if (!m_bParsed || index < 0 || index >= m_nAbilityCount) return nullptr;
    return m_pAbilities + size_t(index) * m_nAbilitySize;
}

int CResourceAbilities::GetAbilityEffectCount(int ability) const {
    const uint8_t* a = GetAbility(ability);
    return a ? (a[30] | (a[31] << 8)) : 0;
}

// Bytes 30-31 of the ability hold its effect count and bytes 32-33 the index of its first effect
// in the shared table. With a first index of 5, index 2 gives effect 7.
const uint8_t* CResourceAbilities::GetAbilityEffect(int ability, int index) const {
    const uint8_t* a = GetAbility(ability);
    if (!a || index < 0 || index >= (a[30] | (a[31] << 8))) return nullptr;
    return Effect(uint32_t(a[32] | (a[33] << 8)) + uint32_t(index));
}

// -1 means not parsed, which keeps it apart from 0, a parsed resource without header effects.
int CResourceAbilities::GetHeaderEffectCount() const { return m_bParsed ? m_nHeaderEffectCount : -1; }

// The header's effects are the first ones in the shared table, so the index is used unchanged.
const uint8_t* CResourceAbilities::GetHeaderEffect(int index) const {
    if (!m_bParsed || index < 0 || index >= m_nHeaderEffectCount) return nullptr;
    return Effect(uint32_t(index));
}

// Built from single bytes, so neither alignment nor the machine's byte order matters: 10 27 00 00
// gives 10000. It has no bounds check; the caller must know that four bytes are there.
uint32_t CResourceTileMap::U32At(const uint8_t* p) const {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads and table checks record their errors in the reader, which is tested after a group of them.
// Members are assigned only once everything has passed, so a refused map changes none of them.
bool CResourceTileMap::Parse(const uint8_t* data) {
    if (!CheckSignature(data)) return false;
    CByteReader r(Bytes(data, m_nSize), GetFileName());
    uint32_t overlays = 0, doors = 0, overlayOffset = 0, secondaryOffset = 0, doorOffset = 0;
    r.Seek(TileMapLayout::kOverlayCountField);
    r.U32(overlays);
    r.U32(doors);
    r.U32(overlayOffset);
    r.U32(secondaryOffset);
    r.U32(doorOffset);
    r.Skip(4);
    if (r.Failed()) return Refuse(*this, r);
    r.CheckTable(overlayOffset, overlays, kOverlaySize, "overlay table");
    r.CheckTable(secondaryOffset, 1, TileMapLayout::kSecondaryHeaderSize, "secondary header");
    r.CheckTable(doorOffset, doors, kDoorSize, "door table");
    for (uint32_t i = 0; i < overlays && !r.Failed(); ++i) {
        uint16_t width = 0, height = 0;
        uint32_t tiles = 0;
        r.Seek(overlayOffset + size_t(i) * kOverlaySize);
        r.U16(width);
        r.U16(height);
        r.Seek(overlayOffset + size_t(i) * kOverlaySize + 16);  // the tile-entry offset
        r.U32(tiles);
        uint32_t lookup = 0;
        r.U32(lookup);
        // An overlay without cells needs no tables, so its offsets are not checked. The product is
        // taken in 64 bits because 16-bit operands promote to int, where 65535 * 65535 would
        // overflow.
        if (r.Failed() || uint64_t(width) * height == 0) continue;
        r.CheckTable(tiles, uint64_t(width) * height, kTileEntrySize, "tile entries");
        // The lookup's length is not stored: it runs to the end of the data, which its reads check.
        r.CheckTable(lookup, 1, 2, "tile lookup");
    }
    uint32_t polygons = 0, polygonOffset = 0;
    r.Seek(secondaryOffset + TileMapLayout::kPolygonCountField);
    r.U32(polygons);
    r.U32(polygonOffset);
    if (!r.Failed()) r.CheckTable(polygonOffset, polygons, SWallPolygon::kSize, "wall polygons");
    if (r.Failed()) return Refuse(*this, r);
    m_pOverlays = data + overlayOffset;
    m_pSecondary = data + secondaryOffset;
    m_pDoors = data + doorOffset;
    m_nOverlays = overlays;
    m_nDoors = doors;
    m_nWallPolygons = polygons;
    m_nWallColumns = m_nWallRows = 0;
    if (overlays > 0) {
        const uint32_t width = uint32_t(m_pOverlays[0] | (m_pOverlays[1] << 8)) * TileMapLayout::kTileEdge;
        const uint32_t height = uint32_t(m_pOverlays[2] | (m_pOverlays[3] << 8)) * TileMapLayout::kTileEdge;
        // Rounds up so that a partly covered block at the edge counts: with blocks 640 wide, 1280
        // pixels give 2 columns and 1281 give 3.
        m_nWallColumns = int((width + TileMapLayout::kWallBlockWidth - 1) / TileMapLayout::kWallBlockWidth);
        m_nWallRows = int((height + TileMapLayout::kWallBlockHeight - 1) / TileMapLayout::kWallBlockHeight);
    }
    // Blocks whose group lies past the data have no walls.
    const uint32_t blocks = uint32_t(m_nWallColumns) * uint32_t(m_nWallRows);
    // If 3 x 2 blocks need 6 groups but the data has room for 4, GetWallGroup refuses blocks 4 and
    // 5.
    m_nWallGroups = std::min(blocks, RecordsFrom(U32At(m_pSecondary + TileMapLayout::kWallGroupTableField),
                                                 uint32_t(SWallGroup::kSize)));
    return true;
}

// GetDoors, the wall block sizes and GetWallPolygonCount do not test m_bParsed, so they rely on
// this reset.
void CResourceTileMap::ReleaseParsed() {
    m_pOverlays = m_pSecondary = m_pDoors = nullptr;
    m_nOverlays = m_nDoors = 0;
    m_nWallPolygons = m_nWallGroups = 0;
    m_nWallColumns = m_nWallRows = 0;
}

// Only whole records count: 100 bytes of data, offset 90 and records of 4 give 2. An offset at or
// past the end gives 0 before the subtraction could wrap.
uint32_t CResourceTileMap::RecordsFrom(uint32_t offset, uint32_t recordSize) const {
    if (m_nSize <= 0 || offset >= uint32_t(m_nSize) || recordSize == 0) return 0;
    return (uint32_t(m_nSize) - offset) / recordSize;
}

bool CResourceTileMap::GetOverlayRecord(int overlay, STileMapOverlay& out) const {
    const uint8_t* o = GetOverlay(overlay);
    if (o == nullptr) return false;
    CByteReader r(std::span<const uint8_t>(o, STileMapOverlay::kSize));
    return out.Read(r);
}

bool CResourceTileMap::GetTileEntryRecord(int overlay, int index, STileMapEntry& out) const {
    const uint8_t* e = GetTileEntry(overlay, index);
    if (e == nullptr) return false;
    CByteReader r(std::span<const uint8_t>(e, STileMapEntry::kSize));
    return out.Read(r);
}

// Byte 20 of the overlay holds the lookup's offset. Entry 3 is read from bytes 6 and 7 after it;
// on false, out is left untouched.
bool CResourceTileMap::GetLookup(int overlay, uint32_t index, uint16_t& out) const {
    const uint8_t* o = GetOverlay(overlay);
    if (o == nullptr) return false;
    const uint32_t offset = U32At(o + 20);
    if (index >= RecordsFrom(offset, 2)) return false;
    const uint8_t* p = m_pData + offset + size_t(index) * 2;
    out = uint16_t(p[0] | (p[1] << 8));
    return true;
}

bool CResourceTileMap::GetWallGroup(uint32_t block, SWallGroup& out) const {
    if (!m_bParsed || block >= m_nWallGroups) return false;
    const uint8_t* p = m_pData + U32At(m_pSecondary + TileMapLayout::kWallGroupTableField) + size_t(block) * SWallGroup::kSize;
    CByteReader r(std::span<const uint8_t>(p, SWallGroup::kSize));
    return out.Read(r);
}

bool CResourceTileMap::HasPolygonIndexTable() const {
    return m_bParsed && RecordsFrom(U32At(m_pSecondary + TileMapLayout::kPolygonIndexTableField), 2) > 0;
}

bool CResourceTileMap::GetPolygonIndex(uint32_t index, uint16_t& out) const {
    if (!m_bParsed) return false;
    const uint32_t offset = U32At(m_pSecondary + TileMapLayout::kPolygonIndexTableField);
    if (index >= RecordsFrom(offset, 2)) return false;
    const uint8_t* p = m_pData + offset + size_t(index) * 2;
    out = uint16_t(p[0] | (p[1] << 8));
    return true;
}

// The record is read before its vertex run is checked, so out may be filled although the answer is
// false; use it only on true. A run starting at 10 with 4 vertices needs a table of at least 14.
bool CResourceTileMap::GetWallPolygon(uint32_t index, SWallPolygon& out) const {
    if (!m_bParsed || index >= m_nWallPolygons) return false;
    const uint8_t* p = m_pData + U32At(m_pSecondary + TileMapLayout::kPolygonTableField) + size_t(index) * SWallPolygon::kSize;
    CByteReader r(std::span<const uint8_t>(p, SWallPolygon::kSize));
    if (!out.Read(r)) return false;
    const uint32_t vertices = RecordsFrom(U32At(m_pSecondary + TileMapLayout::kVertexTableField), 4);
    return uint64_t(out.m_nFirstVertex) + out.m_nVertexCount <= vertices;
}

bool CResourceTileMap::GetWallVertex(uint32_t index, uint16_t& x, uint16_t& y) const {
    if (!m_bParsed) return false;
    const uint32_t offset = U32At(m_pSecondary + TileMapLayout::kVertexTableField);
    if (index >= RecordsFrom(offset, 4)) return false;
    const uint8_t* p = m_pData + offset + size_t(index) * 4;
    x = uint16_t(p[0] | (p[1] << 8));
    y = uint16_t(p[2] | (p[3] << 8));
    return true;
}

bool CResourceTileMap::GetDoorRecord(int index, STileMapDoor& out) const {
    const uint8_t* d = GetDoor(index);
    if (d == nullptr) return false;
    CByteReader r(std::span<const uint8_t>(d, STileMapDoor::kSize));
    return out.Read(r);
}

// The accessors read the same buffer and see changes at once, but Parse does not run again: the
// offsets and counts it checked must not be changed through this pointer.
uint8_t* CResourceTileMap::GetWritableBytes(uint64_t offset, uint64_t size) {
    if (!m_bParsed || m_pData == nullptr || m_nSize <= 0 || offset + size > uint64_t(m_nSize)) return nullptr;
    return m_pData + offset;
}

const uint8_t* CResourceTileMap::GetOverlay(int index) const {
    if (!m_bParsed || index < 0 || uint32_t(index) >= m_nOverlays) return nullptr;
    return m_pOverlays + size_t(index) * kOverlaySize;
}

const uint8_t* CResourceTileMap::GetTileEntry(int overlay, int index) const {
    const uint8_t* o = GetOverlay(overlay);
    if (!o || index < 0) return nullptr;
    // The same cell count that Parse checked the table against; 65535 * 65535 still fits in 32
    // unsigned bits.
    const uint32_t cells = uint32_t(o[0] | (o[1] << 8)) * uint32_t(o[2] | (o[3] << 8));
    if (uint32_t(index) >= cells) return nullptr;
    return m_pData + U32At(o + 16) + size_t(index) * kTileEntrySize;
}

const uint8_t* CResourceTileMap::GetTileEntryAt(int overlay, int x, int y) const {
    const uint8_t* o = GetOverlay(overlay);
    if (!o) return nullptr;
    const int width = o[0] | (o[1] << 8), height = o[2] | (o[3] << 8);
    // Both coordinates are tested before they are combined: x equal to the width would otherwise
    // name the first cell of the next row. With width 20, x 3 and y 2 give entry 43.
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return GetTileEntry(overlay, x + y * width);
}

const uint8_t* CResourceTileMap::GetDoor(int index) const {
    if (!m_bParsed || index < 0 || uint32_t(index) >= m_nDoors) return nullptr;
    return m_pDoors + size_t(index) * kDoorSize;
}

// On null, bytesLeft is set to 0 when given, so a reader bounded by it reads nothing.
const uint8_t* CResourceTileMap::TableAt(uint32_t offset, int* bytesLeft) const {
    if (!m_bParsed || offset >= uint32_t(m_nSize)) {
        if (bytesLeft) *bytesLeft = 0;
        return nullptr;
    }
    if (bytesLeft) *bytesLeft = m_nSize - int(offset);
    return m_pData + offset;
}

const uint8_t* CResourceTileMap::GetTileIndexTable(int overlay, int* bytesLeft) const {
    const uint8_t* o = GetOverlay(overlay);
    if (!o) {
        if (bytesLeft) *bytesLeft = 0;
        return nullptr;
    }
    return TableAt(U32At(o + 20), bytesLeft);
}

const uint8_t* CResourceTileMap::GetDoorTileCells(int* bytesLeft) const {
    // Before parsing, the header must not be dereferenced, so a dummy offset is passed and TableAt
    // answers null.
    return TableAt(m_bParsed ? U32At(m_pData + TileMapLayout::kDoorTileCellsField) : uint32_t(-1), bytesLeft);
}

const uint8_t* CResourceTileMap::GetSecondaryIndexTable(int* bytesLeft) const {
    return TableAt(m_bParsed ? U32At(m_pSecondary + TileMapLayout::kPolygonIndexTableField) : uint32_t(-1), bytesLeft);
}

const uint8_t* CResourceTileMap::GetSecondaryTable(int which, int* bytesLeft) const {
    static constexpr size_t kOffsets[3] = {TileMapLayout::kWallGroupTableField, TileMapLayout::kPolygonTableField,
                                           TileMapLayout::kVertexTableField};
    // A number outside 0 to 2 selects the wall groups.
    if (which < 0 || which > 2) which = 0;
    return TableAt(m_bParsed ? U32At(m_pSecondary + kOffsets[which]) : uint32_t(-1), bytesLeft);
}

bool CResourceLayout::Parse(const uint8_t* data) {
    if (!CheckSignature(data)) return false;
    CByteReader r(Bytes(data, m_nSize), GetFileName());
    uint32_t controls = 0, windows = 0;
    r.Seek(12);
    r.U32(controls);
    r.U32(windows);
    // Only the table starts are checked. An offset equal to m_nSize passes and points just past
    // the data, so readers have to bound their own reads.
    if (!r.Failed() && (controls > uint32_t(m_nSize) || windows > uint32_t(m_nSize)))
        r.Fail("table offset outside the data");
    if (r.Failed()) return Refuse(*this, r);
    m_pControls = data + controls;
    m_pWindows = data + windows;
    return true;
}
