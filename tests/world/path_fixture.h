#pragma once

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "writers/image_writers.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace test {

// Search maps drawn as text, one character a cell, written as terrain bitmaps with the bitmap
// writer: '.' open ground (class 1), '#' wall (class 0), '~' class 8 (sight passes, walking not),
// 'x' class 10, 'w' class 13, 'h' class 1 with terrain weight 15 (8-bit maps), 'e' class 14 (travel), '2' to '7' those classes (cost 5
// under the standard table). Palette entry i holds the bytes (i, 0x20, 0x40, 0).
class PathMapTest : public GameTest {
protected:
    // Rows of open ground, width x height cells.
    static std::vector<std::string> Open(int width, int height) {
        return std::vector<std::string>(size_t(height), std::string(size_t(width), '.'));
    }
    static uint8_t PixelOf(char c, int bits) {
        const auto cls = [&](int terrain, int weight = 0) {
            return uint8_t(bits == 8 ? terrain << 4 | weight : terrain);
        };
        switch (c) {
        case '#': return cls(0);
        case '~': return cls(8);
        case 'x': return cls(10);
        case 'w': return cls(13);
        case 'e': return cls(14);
        case 'h': return cls(1, 15);
        default: return c >= '2' && c <= '7' ? cls(c - '0') : cls(1);
        }
    }
    static std::vector<uint8_t> Bitmap(const std::vector<std::string>& rows, int bits = 8) {
        CBitmapSource b;
        b.m_nBits = bits;
        b.m_nWidth = uint32_t(rows.empty() ? 0 : rows[0].size());
        b.m_nHeight = uint32_t(rows.size());
        const int colours = bits == 8 ? 256 : 16;
        for (int i = 0; i < colours; ++i) b.m_palette.insert(b.m_palette.end(), {uint8_t(i), 0x20, 0x40, 0});
        for (const std::string& row : rows)
            for (char c : row) b.m_pixels.push_back(PixelOf(c, bits));
        return WriteBitmap(b);
    }
    void InstallMap(const std::string& name, const std::vector<std::string>& rows, int bits = 8) {
        const std::vector<uint8_t> bytes = Bitmap(rows, bits);
        Install("override/" + name + ".bmp", std::string(bytes.begin(), bytes.end()));
    }
    // An area of the game in the slot with the installed map (the catalog must have started).
    CGameArea* MapArea(int slot, const std::string& name) {
        CGameArea* area = NewArea(slot, ("AR" + std::to_string(slot)).c_str());
        area->m_cSearchMap.Initialize(area, name.c_str());
        area->m_cViewport.m_nAreaWidth = area->m_cSearchMap.m_nGridWidth * 16;
        area->m_cViewport.m_nAreaHeight = area->m_cSearchMap.m_nGridHeight * 12;
        return area;
    }
    // The visibility map of the area sized for it, every cell explored or none.
    static void SizeSightMap(CGameArea& area, bool explored) {
        CSightMap& sight = area.m_cSightMap;
        sight.m_nWidth = int16_t(area.m_cSearchMap.m_nGridWidth * 16 / 32 + 1);
        sight.m_nHeight = int16_t(area.m_cSearchMap.m_nGridHeight * 12 / 32 + 1);
        sight.m_pCells = std::make_unique<uint16_t[]>(size_t(sight.m_nWidth) * size_t(sight.m_nHeight));
        for (int i = 0; i < sight.m_nWidth * sight.m_nHeight; ++i) sight.m_pCells[size_t(i)] = explored ? 0x8000 : 0;
    }
    // A creature standing at the centre of the cell with the personal space, its footprint kind
    // and allegiance; its footprint is marked.
    CGameSprite* Walker(CGameArea* area, int column, int row, uint8_t personalSpace, int kind = 0, uint8_t ea = 2,
                        bool footprint = true) {
        CGameSprite* creature = NewCreature();
        creature->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        creature->m_animation.m_nPersonalSpace = personalSpace;
        creature->m_objectSpecifier.m_EA = ea;
        creature->m_footprintSize = kind;
        EXPECT_TRUE(creature->AddToArea(area, CPosition{column * 16 + 8, row * 12 + 6}, 0, 0));
        if (footprint) creature->SetSearchMapFootprint(personalSpace);
        return creature;
    }
    static uint8_t Flags(CGameArea* area, int column, int row) {
        const uint8_t* f = area->m_cSearchMap.GetFlags(CPosition{column, row});
        return f ? *f : 0;
    }
};

}  // namespace test
