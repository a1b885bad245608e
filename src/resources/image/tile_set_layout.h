#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CByteReader;
class CByteWriter;

// Tile-set bytes. A loose file starts with a 24-byte header ("TIS " "V1  ", tile count, tile size,
// header size, tile edge); an archive's tile set is the tiles alone. Tiles of 5,120 bytes are a
// 256-colour palette and 64 x 64 pixels; smaller ones are 12-byte page references {page, x, y}.
class CTileSetLayout {
public:
    static constexpr size_t kHeaderSize = 24;
    static constexpr uint32_t kPaletteTileSize = 5120;
    static constexpr int kTileEdge = 64;
    static constexpr uint32_t kPageEntrySize = 12;

    struct SHeader {
        uint32_t m_nCount = 0;
        uint32_t m_nTileSize = 0;
        uint32_t m_nHeaderSize = kHeaderSize;
        uint32_t m_nTileEdge = kTileEdge;
        bool Read(CByteReader& r);         // after the signature
        void Write(CByteWriter& w) const;  // with the signature
    };

    // A loose file: checks the header and that the tiles lie inside the data; the tiles follow the header.
    bool ReadLoose(std::span<const uint8_t> data, std::string_view name, std::string& error);
    // An archive's tiles: count tiles of tileSize bytes (what the catalog mapped).
    void SetTiles(std::span<const uint8_t> tiles, uint32_t count, uint32_t tileSize);

    // A palette tile's 5,120 bytes; null for page tiles or outside the set.
    const uint8_t* GetTileData(int index) const;
    // A page tile's reference at index x 12; false outside the set's bytes.
    bool GetPageEntry(int index, int32_t& page, int32_t& x, int32_t& y) const;

    uint32_t m_nCount = 0;
    uint32_t m_nTileSize = 0;
    std::span<const uint8_t> m_tiles;
};
