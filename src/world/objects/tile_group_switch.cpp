/*
 * Switches the tiles and wall polygons of one door record between two states. Init and Rebind find
 * the record by name, keep its index and leave the applied state opposite to the requested one;
 * ApplyState acts on that difference, rewriting tile entries, swapping their textures and flipping
 * the two polygon lists. The writes land in the tile map's own data, through GetWritableBytes. The
 * index belongs to one tile map, so a new map has to come in through Rebind.
 */
#include "world/objects/tile_group_switch.h"

#include <cstring>

#include "resources/objects/resource_types.h"
#include "world/view/velmora.h"

namespace {

constexpr size_t kEntryStateOffset = 8;
constexpr size_t kPolygonFlagOffset = 8;
constexpr uint8_t kPolygonDisabled = 0x02;

}  // namespace

void CTileGroupSwitch::Lookup() {
    m_nGroupIndex = -1;
    if (m_pTileMap == nullptr) return;
    const int count = m_pTileMap->GetDoorCount();
    for (int i = 0; i < count; ++i) {
        const uint8_t* record = m_pTileMap->GetDoor(i);
        // The comparison covers all kLength bytes at the start of the record, so letter case and
        // padding have to match too.
        if (record != nullptr && std::memcmp(record, m_name.Bytes(), CResourceName::kLength) == 0) {
            m_nGroupIndex = i;
            return;
        }
    }
}

void CTileGroupSwitch::Init(CResourceTileMap* tileMap, const CResourceName& name, CPointerList::Position listNode,
                            int16_t state) {
    m_pTileMap = tileMap;
    m_name = name;
    m_posListNode = listNode;
    m_nRequestedState = state;
    m_nAppliedState = state == kStateOpen ? kStateClosed : kStateOpen;
    Lookup();
    STileMapDoor record;
    // The index test also covers a null tile map, because Lookup leaves -1 in that case.
    if (m_nGroupIndex == -1 || !m_pTileMap->GetDoorRecord(m_nGroupIndex, record)) return;
    SetOpenPolygonsEnabled(record, true);
    SetClosedPolygonsEnabled(record, false);
}

void CTileGroupSwitch::Rebind(CResourceTileMap* tileMap) {
    m_pTileMap = tileMap;
    Lookup();
    m_nAppliedState = m_nRequestedState == kStateOpen ? kStateClosed : kStateOpen;
    STileMapDoor record;
    if (m_nGroupIndex == -1 || !m_pTileMap->GetDoorRecord(m_nGroupIndex, record)) return;
    SetOpenPolygonsEnabled(record, m_nAppliedState == kStateOpen);
    SetClosedPolygonsEnabled(record, m_nAppliedState != kStateOpen);
}

void CTileGroupSwitch::SetPolygons(uint32_t offset, uint16_t count, bool on) {
    if (count == 0 || count == 0xFFFF || m_pTileMap == nullptr) return;
    // The list is refused whole when any of it lies outside the data.
    uint8_t* polygons = m_pTileMap->GetWritableBytes(offset, uint64_t(count) * SWallPolygon::kSize);
    if (polygons == nullptr) return;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t& flags = polygons[size_t(i) * SWallPolygon::kSize + kPolygonFlagOffset];
        flags = on ? uint8_t(flags & ~kPolygonDisabled) : uint8_t(flags | kPolygonDisabled);
    }
}

void CTileGroupSwitch::SetOpenPolygonsEnabled(const STileMapDoor& record, bool on) {
    SetPolygons(record.m_nFirstPolygonOffset, record.m_nFirstPolygonCount, on);
}

void CTileGroupSwitch::SetClosedPolygonsEnabled(const STileMapDoor& record, bool on) {
    SetPolygons(record.m_nSecondPolygonOffset, record.m_nSecondPolygonCount, on);
}

void CTileGroupSwitch::ApplyState(CVelmora& viewport) {
    if (m_nRequestedState == m_nAppliedState || m_nGroupIndex == -1 || m_pTileMap == nullptr) return;
    STileMapDoor record;
    if (!m_pTileMap->GetDoorRecord(m_nGroupIndex, record)) return;
    // Set only once the record has been read: a failed read is tried again on the next call, while
    // cells skipped below are not.
    m_nAppliedState = m_nRequestedState;
    const bool open = m_nAppliedState == kStateOpen;

    int tableBytes = 0;
    const uint8_t* cells = m_pTileMap->GetDoorTileCells(&tableBytes);
    // A cell number takes two bytes, so a table of 10 bytes has 5 entries and slot 5 ends the
    // loop. Without a table only the polygons change.
    const uint64_t tableEntries = cells != nullptr ? uint64_t(tableBytes) / 2 : 0;
    for (uint32_t i = 0; i < record.m_nCellCount; ++i) {
        // The sum is made in 64 bits so that a large first cell cannot wrap round to a small slot
        // that passes the check.
        const uint64_t slot = uint64_t(record.m_nFirstCell) + i;
        if (slot >= tableEntries) break;
        // Low byte first: 0x34, 0x12 is cell 0x1234.
        const int cell = cells[slot * 2] | (cells[slot * 2 + 1] << 8);
        const uint8_t* entry = m_pTileMap->GetTileEntry(0, cell);
        if (entry == nullptr) continue;
        STileMapEntry tile;
        if (!m_pTileMap->GetTileEntryRecord(0, cell, tile)) continue;
        uint8_t* bytes = m_pTileMap->GetWritableBytes(uint64_t(entry - m_pTileMap->m_pData), STileMapEntry::kSize);
        if (bytes == nullptr) continue;
        bytes[kEntryStateOffset] = uint8_t(m_nAppliedState);
        bytes[kEntryStateOffset + 1] = 0;
        uint16_t first = 0;
        // The state bytes are already written by now, so a failed lookup costs this cell its
        // texture swap only.
        if (!m_pTileMap->GetLookup(0, tile.m_nFirstLookup, first)) continue;
        if (open)
            viewport.SwapTileTexture(tile.m_nAlternate, first);
        else
            viewport.SwapTileTexture(first, tile.m_nAlternate);
    }
    SetOpenPolygonsEnabled(record, open);
    SetClosedPolygonsEnabled(record, !open);
}
