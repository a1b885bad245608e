/*
 * Holds the parts of an area that need little else: listing its objects, looking up light, owning
 * projectiles and setting the ambient loop levels. The two levels are kept as a pair that adds up
 * to kAmbientVolume, whether set outright or by a fade step.
 */
#include "world/game_area.h"

#include "projectiles/missile.h"

CGameArea::CGameArea() = default;
// Defined here because destroying m_missiles needs the full CMissile type, which the header only
// declares.
CGameArea::~CGameArea() = default;

void CGameArea::CollectObjectIds(std::vector<int32_t>& ids) const {
    for (int layer = 0; layer <= 2; ++layer)
        for (CPointerList::Position p = m_lLayer[layer].GetHeadPosition(); p;)
            ids.push_back(LayerId(m_lLayer[layer].GetNext(p)));
}

uint32_t CGameArea::GetLightColor(const CPosition& point, int32_t height) const {
    if (m_nLightMapWidth <= 0 || m_lightMap.empty()) return m_nAmbientLight;
    // Height lifts the point up the map: (40, 100) at height 20 reads column 2, row 5.
    const int32_t x = point.x / kLightCell, y = (point.y - height) / kLightCell;
    const int32_t rows = int32_t(m_lightMap.size()) / m_nLightMapWidth;
    if (x < 0 || y < 0 || x >= m_nLightMapWidth || y >= rows) return m_nAmbientLight;
    return m_lightMap[size_t(y) * size_t(m_nLightMapWidth) + size_t(x)] & 0xFFFFFF;
}

int32_t CGameArea::GetHeightOffset(const CPosition&, int) const { return 0; }

void CGameArea::AddMissile(CMissile* missile) {
    if (missile) m_missiles.emplace_back(missile);
}

namespace {

// The loops' volumes until the songs block is read.
constexpr int kAmbientVolume = 100;

}  // namespace

void CGameArea::StartDayAmbientLoop() {
    m_nNightAmbientLevel = 0;
    m_nDayAmbientLevel = kAmbientVolume;
}

void CGameArea::StartNightAmbientLoop() {
    m_nDayAmbientLevel = 0;
    m_nNightAmbientLevel = kAmbientVolume;
}

void CGameArea::SetDayAmbientFade(uint8_t level, bool) {
    // Level 128 gives 50 and 50; the highest, 255, gives 99 and 1.
    m_nDayAmbientLevel = int16_t(level * kAmbientVolume / 256);
    m_nNightAmbientLevel = int16_t(kAmbientVolume - kAmbientVolume * level / 256);
}

void CGameArea::SetNightAmbientFade(uint8_t level, bool flag) { SetDayAmbientFade(level, flag); }
