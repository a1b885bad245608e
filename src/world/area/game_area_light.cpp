// The light colour at a point: the light map (and the night light map) read bilinearly between
// the four cells around it, in integers.
#include <algorithm>
#include <array>

#include "core/app/engine_mode.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kFullLight = 0xFFFFFF;
constexpr int32_t kFineWidth = 16;
constexpr int32_t kFineHeight = 12;

struct SRgb {
    int32_t r = 255, g = 255, b = 255;
};

// The bitmap's pixel as red, green and blue (bitmaps keep blue in the low byte).
SRgb ReadCell(CBitmapImage& map, int32_t x, int32_t y) {
    uint32_t c = 0;
    if (!map.GetPixelColor(c, x, y)) return SRgb{};
    return SRgb{int32_t((c >> 16) & 0xFF), int32_t((c >> 8) & 0xFF), int32_t(c & 0xFF)};
}

// The cell of the point and its right, lower and lower-right neighbours; a neighbour outside the
// map takes the cell's own value, and the cell itself is held inside the map.
std::array<SRgb, 4> ReadCorners(CBitmapImage& map, const CPosition& point, int32_t cellWidth, int32_t cellHeight) {
    int width = 0, height = 0;
    map.GetSize(width, height);
    const int32_t cx = std::clamp(point.x / std::max(cellWidth, 1), 0, std::max(width - 1, 0));
    const int32_t cy = std::clamp(point.y / std::max(cellHeight, 1), 0, std::max(height - 1, 0));
    const SRgb c00 = ReadCell(map, cx, cy);
    const auto at = [&](int32_t x, int32_t y) { return x < width && y < height ? ReadCell(map, x, y) : c00; };
    return {c00, at(cx + 1, cy), at(cx, cy + 1), at(cx + 1, cy + 1)};
}

int32_t Blend(int32_t c00, int32_t c10, int32_t c01, int32_t c11, int32_t fx, int32_t fy) {
    const int32_t top = (c00 * (kFineWidth - fx) + c10 * fx) / kFineWidth;
    const int32_t bottom = (c01 * (kFineWidth - fx) + c11 * fx) / kFineWidth;
    return (top * (kFineHeight - fy) + bottom * fy) / kFineHeight;
}

}  // namespace

uint32_t CGameArea::GetLightColor(const CPosition& point, uint8_t layer) const {
    if (layer == 2) return kFullLight;
    // Reading a map demands its bitmap.
    CGameArea& self = const_cast<CGameArea&>(*this);
    if (self.m_bmLightMap.GetBitmap() == nullptr) return m_nAmbientLight;
    bool day = true, night = false;
    if (g_nEngineMode != 3 && (m_cViewport.m_nAreaTypeFlags & CVelmora::kAreaExtendedNight) != 0) {
        day = (m_cViewport.m_nDayNightBits & 1) != 0;
        night = (m_cViewport.m_nDayNightBits & 2) != 0 && m_pbmNightLightMap != nullptr &&
                m_pbmNightLightMap->GetBitmap() != nullptr;
        if (!day && !night) day = true;
    }
    std::array<SRgb, 4> corners;
    if (day) corners = ReadCorners(self.m_bmLightMap, point, m_nLightMapCellWidth, m_nLightMapCellHeight);
    if (night) {
        const std::array<SRgb, 4> dark = ReadCorners(*m_pbmNightLightMap, point, kFineWidth, kFineHeight);
        if (!day) {
            corners = dark;
        } else {
            const int32_t l = m_cViewport.m_nLightLevel;
            for (size_t i = 0; i < corners.size(); ++i) {
                corners[i].r = (corners[i].r * (255 - l) + dark[i].r * l) / 256;
                corners[i].g = (corners[i].g * (255 - l) + dark[i].g * l) / 256;
                corners[i].b = (corners[i].b * (255 - l) + dark[i].b * l) / 256;
            }
        }
    }
    const int32_t fx = ((point.x % kFineWidth) + kFineWidth) % kFineWidth;
    const int32_t fy = ((point.y % kFineHeight) + kFineHeight) % kFineHeight;
    const int32_t r = Blend(corners[0].r, corners[1].r, corners[2].r, corners[3].r, fx, fy);
    const int32_t g = Blend(corners[0].g, corners[1].g, corners[2].g, corners[3].g, fx, fy);
    const int32_t b = Blend(corners[0].b, corners[1].b, corners[2].b, corners[3].b, fx, fy);
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
