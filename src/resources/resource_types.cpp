/*
 * Parses text, raw, signed, ability, tile-map and layout resources and gives checked access to
 * their records. Apart from text, which is copied into m_text, the parsers keep pointers into the
 * resource's own bytes, so what they and the getters hand out is good only while that data stays
 * loaded. Ability and tile-map parsing checks the tables once and sets the members only after that
 * succeeds; the getters then need just an index test and some arithmetic. ReleaseParsed clears
 * those pointers and counts again.
 */
#include "resources/resource_types.h"

#include <SDL_log.h>
#include <cstring>
#include <span>

#include "core/types/byte_reader.h"
#include "resources/ability_layout.h"

namespace {

std::span<const uint8_t> Bytes(const uint8_t* data, int size) {
    return {data, size_t(size > 0 ? size : 0)};
}

// Returns false so that a parser can log the reader's error and fail in a single return statement.
bool Refuse(const CResource& r, const CByteReader& reader) {
    SDL_Log("%s: %s", r.GetFileName().c_str(), reader.Error().c_str());
    return false;
}

}  // namespace

bool CResourceText::Parse(const uint8_t* data) {
    if (!data) return false;
    m_text = CTextString(reinterpret_cast<const char*>(data), m_nSize);
    int length = m_text.GetLength();
    if (length >= 2) {
        // DescrambleText works in the string's own buffer, so both outcomes have to commit that
        // buffer before the string is used again.
        char* chars = m_text.GetBuffer(length);
        if (DescrambleText(reinterpret_cast<uint8_t*>(chars), length)) m_text.CommitBuffer(length);
        else m_text.CommitBuffer(m_text.GetLength());
    }
    return true;
}

const CTextString& CResourceText::GetText() {
    // The text is a copy and can outlast the data it came from, so it is emptied when the resource
    // cannot be loaded; otherwise the caller would get the text of an earlier load.
    if (!Demand()) m_text.Empty();
    return m_text;
}

bool CResourceRaw::Parse(const uint8_t* data) {
    // The payload starts after four bytes. A resource of exactly four bytes is accepted, and
    // m_pRaw then points at the end of the data with nothing to read.
    if (!data || m_nSize < 4) return false;
    m_pRaw = data + 4;
    return true;
}

// Needs eight bytes, four of signature and four of version, before it compares anything. Either
// signature may go with any of the listed versions, and null entries in the version list are
// skipped.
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
    m_pAbilities = data + layout.m_nAbilityOffset;
    // Without effects the offset is ignored and the pointer stays null, which Effect tests before
    // it indexes.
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

// Header effects and ability effects share this one table, so both getters end here and an index
// beyond the whole table gives null.
const uint8_t* CResourceAbilities::Effect(uint32_t index) const {
    if (!m_bParsed || !m_pEffects || index >= m_nEffectCount) return nullptr;
    return m_pEffects + size_t(index) * kEffectSize;
}

const uint8_t* CResourceAbilities::GetAbility(int index) const {
    if (!m_bParsed || index < 0 || index >= m_nAbilityCount) return nullptr;
    // The step between records is m_nAbilitySize, the same size that Parse gave to
    // CheckAbilityLayout; the two must agree for the check to cover these reads.
    return m_pAbilities + size_t(index) * m_nAbilitySize;
}

int CResourceAbilities::GetAbilityEffectCount(int ability) const {
    const uint8_t* a = GetAbility(ability);
    // The count is put together from single bytes, low byte first, so the record needs no
    // alignment: bytes 2 and 1 mean 258.
    return a ? (a[30] | (a[31] << 8)) : 0;
}

const uint8_t* CResourceAbilities::GetAbilityEffect(int ability, int index) const {
    const uint8_t* a = GetAbility(ability);
    if (!a || index < 0 || index >= (a[30] | (a[31] << 8))) return nullptr;
    // Bytes 32 and 33 hold the index of the ability's first effect. If they say 5, effect 2 of the
    // ability is entry 7 of the shared table, and Effect still checks that 7 lies inside it.
    return Effect(uint32_t(a[32] | (a[33] << 8)) + uint32_t(index));
}

// Returns -1 while unparsed, so callers can tell that from a parsed resource with 0 header
// effects.
int CResourceAbilities::GetHeaderEffectCount() const { return m_bParsed ? m_nHeaderEffectCount : -1; }

const uint8_t* CResourceAbilities::GetHeaderEffect(int index) const {
    if (!m_bParsed || index < 0 || index >= m_nHeaderEffectCount) return nullptr;
    return Effect(uint32_t(index));
}

// Reads low byte first on any host and at any alignment. It checks no range: the caller must know
// that four bytes are there.
uint32_t CResourceTileMap::U32At(const uint8_t* p) const {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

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
    // The secondary header is checked as a table of one record, so that the getters can later read
    // its offset fields directly.
    r.CheckTable(secondaryOffset, 1, TileMapLayout::kSecondaryHeaderSize, "secondary header");
    r.CheckTable(doorOffset, doors, kDoorSize, "door table");
    // Each overlay names its own block of width x height tile entries. Checking all of them here
    // is what lets GetTileEntry add an index to the stored offset without looking at the data
    // size. The product is taken in 64 bits before CheckTable sees it.
    for (uint32_t i = 0; i < overlays && !r.Failed(); ++i) {
        uint16_t width = 0, height = 0;
        uint32_t tiles = 0;
        r.Seek(overlayOffset + size_t(i) * kOverlaySize);
        r.U16(width);
        r.U16(height);
        r.Seek(overlayOffset + size_t(i) * kOverlaySize + 16);  // the tile-entry offset
        r.U32(tiles);
        if (!r.Failed()) r.CheckTable(tiles, uint64_t(width) * height, kTileEntrySize, "tile entries");
    }
    if (r.Failed()) return Refuse(*this, r);
    m_pOverlays = data + overlayOffset;
    m_pSecondary = data + secondaryOffset;
    m_pDoors = data + doorOffset;
    m_nOverlays = overlays;
    m_nDoors = doors;
    return true;
}

void CResourceTileMap::ReleaseParsed() {
    m_pOverlays = m_pSecondary = m_pDoors = nullptr;
    m_nOverlays = m_nDoors = 0;
}

const uint8_t* CResourceTileMap::GetOverlay(int index) const {
    if (!m_bParsed || index < 0 || uint32_t(index) >= m_nOverlays) return nullptr;
    return m_pOverlays + size_t(index) * kOverlaySize;
}

const uint8_t* CResourceTileMap::GetTileEntry(int overlay, int index) const {
    const uint8_t* o = GetOverlay(overlay);
    if (!o || index < 0) return nullptr;
    // Both factors are at most 65535, so their product fits in 32 unsigned bits; as a signed int
    // it might not.
    const uint32_t cells = uint32_t(o[0] | (o[1] << 8)) * uint32_t(o[2] | (o[3] << 8));
    if (uint32_t(index) >= cells) return nullptr;
    // The stored offset counts from the start of the resource, hence m_pData and not the overlay
    // table.
    return m_pData + U32At(o + 16) + size_t(index) * kTileEntrySize;
}

const uint8_t* CResourceTileMap::GetTileEntryAt(int overlay, int x, int y) const {
    const uint8_t* o = GetOverlay(overlay);
    if (!o) return nullptr;
    const int width = o[0] | (o[1] << 8), height = o[2] | (o[3] << 8);
    // x needs its own test: in an overlay 80 wide, x 80 in row 0 would otherwise land on the first
    // tile of row 1. A valid x 3, y 2 becomes entry 163.
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return GetTileEntry(overlay, x + y * width);
}

const uint8_t* CResourceTileMap::GetDoor(int index) const {
    if (!m_bParsed || index < 0 || uint32_t(index) >= m_nDoors) return nullptr;
    return m_pDoors + size_t(index) * kDoorSize;
}

// Checks only that a table starts inside the data, since its length is not known here. The caller
// learns from bytesLeft how far it may read: offset 900 in 1,000 bytes leaves 100. On failure
// bytesLeft is 0 and the result null.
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
    return TableAt(m_bParsed ? U32At(m_pData + TileMapLayout::kDoorTileCellsField) : uint32_t(-1), bytesLeft);
}

const uint8_t* CResourceTileMap::GetSecondaryIndexTable(int* bytesLeft) const {
    return TableAt(m_bParsed ? U32At(m_pSecondary + TileMapLayout::kPolygonIndexTableField) : uint32_t(-1), bytesLeft);
}

const uint8_t* CResourceTileMap::GetSecondaryTable(int which, int* bytesLeft) const {
    static constexpr size_t kOffsets[3] = {TileMapLayout::kWallGroupTableField, TileMapLayout::kPolygonTableField,
                                           TileMapLayout::kVertexTableField};
    // A number outside 0 to 2 falls back to the wall group table.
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
    // Only the starts of the two tables are tested, and an offset equal to the size passes, so
    // code reading through these pointers has to bound its own reads.
    if (!r.Failed() && (controls > uint32_t(m_nSize) || windows > uint32_t(m_nSize)))
        r.Fail("table offset outside the data");
    if (r.Failed()) return Refuse(*this, r);
    m_pControls = data + controls;
    m_pWindows = data + windows;
    return true;
}
