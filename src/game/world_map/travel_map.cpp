/*
 * Connects the travel map to the resource system and to the screen. Read fetches the named
 * resource and passes its bytes to ReadImage, and Write stores what WriteImage builds under the
 * name that Read left in m_resName, so a map without a name cannot be written. The look-up of an
 * area and its position depend on the engine mode: in mode 3 a rule table supplies the index and
 * positions are scaled to the background picture, otherwise the loaded records answer directly.
 */
#include "game/world_map/travel_map.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world_map.h"

namespace {

// A "MAP_AREA" cell of "WMAPLAY": the index, -1 when the cell is no number.
int WorldMapLayoutIndex(const CTextTable& table, const CTextString& row) {
    const CTextString cell = table.GetAt(CTextString("MAP_AREA"), row);
    const char* text = cell.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would spoil
    // a good cell.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The whole cell must be a number: "12a" is refused because end stops at the letter. The range
    // test matters where long is wider than int.
    if (end == text || *end != 0 || errno != 0 || value < INT32_MIN || value > INT32_MAX) return -1;
    return int(value);
}

}  // namespace

bool CTravelMap::Read(const CResourceName& name) {
    Clear();
    m_resName = name;
    CResource* resource = dimmFindResource(name, CWorldMapFileRef::kType, false);
    const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
    if (data == nullptr) return false;
    const std::string resourceName = std::string(name.GetText().c_str()) + ".WMP";
    std::string error;
    if (ReadImage(std::span<const uint8_t>(data, resource->m_nSize), resourceName, error)) return true;
    EngineLog("%s", error.c_str());
    return false;
}

bool CTravelMap::Write() const {
    if (!m_resName.IsSet()) return false;
    CResource* resource = dimmFindResource(m_resName, CWorldMapFileRef::kType, true);
    if (resource == nullptr) return false;
    std::vector<uint8_t> image = WriteImage();
    dimmSetResourceData(resource, image.data(), int(image.size()), true, true);
    return true;
}

bool CTravelMap::FindArea(int map, const CResourceName& area, int& index) const {
    index = -1;
    if (g_nEngineMode != 3) {
        if (map < 0 || size_t(map) >= m_maps.size() || !area.IsSet()) return false;
        const std::vector<SArea>& areas = m_maps[size_t(map)].m_areas;
        // The loop stops at the first match, as index is then no longer negative.
        for (size_t i = 0; i < areas.size() && index < 0; ++i)
            if (areas[i].GetName() == area || areas[i].GetSecondName() == area) index = int(i);
        return index >= 0;
    }
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return false;
    const CTextTable& layout = game->GetRuleBook().m_tabWMAPLAY;
    const std::string_view name = area.View();
    // In mode 3 the map number plays no part, and the index comes from the table without being
    // compared with the loaded areas.
    index = WorldMapLayoutIndex(layout, CTextString(std::string(name).c_str()));
    // A second try with a shared row: "AR1234" is looked up as "AR12*". Names of four characters
    // or fewer get no second try.
    if (index == -1 && name.size() > 4) index = WorldMapLayoutIndex(layout, CTextString((std::string(name.substr(0, 4)) + "*").c_str()));
    return index != -1;
}

void CTravelMap::GetAreaPosition(const SArea& area, int32_t& x, int32_t& y) const {
    x = area.X();
    y = area.Y();
    if (g_nEngineMode != 3 || m_maps.empty() || g_pVastelHollin == nullptr) return;
    const CScreenWorldMap* screen = g_pVastelHollin->GetEngineWorldMap();
    const uint32_t mapWidth = m_maps[0].m_entry.Width(), mapHeight = m_maps[0].m_entry.Height();
    // A size of zero would mean dividing by zero or folding every area onto one edge, so the
    // unscaled position stands.
    if (screen == nullptr || screen->m_nBackgroundWidth <= 0 || screen->m_nBackgroundHeight <= 0 || mapWidth == 0 ||
        mapHeight == 0)
        return;
    // Positions come from the file: a scaled one that leaves the int range stays at its edge.
    const auto scaled = [](int32_t value, int32_t picture, uint32_t size) {
        // With a background 1600 wide and a map width of 800, x 400 becomes 800. The product is
        // formed in double, where it cannot overflow as an int would.
        const double result = double(value) * double(picture) / double(size);
        return int32_t(std::clamp(result, double(INT32_MIN), double(INT32_MAX)));
    };
    x = scaled(x, screen->m_nBackgroundWidth, mapWidth);
    y = scaled(y, screen->m_nBackgroundHeight, mapHeight);
}
