/*
 * Finds a named entrance of an area by reading that area's file, without building the area itself.
 * The resource's bytes are demanded, parsed into a temporary CAreaFile and searched in file order,
 * so the first matching record wins. The point and facing are written only on a match; a caller
 * must test the result before using them.
 */
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <string_view>

#include "core/types/text_string.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "world/area/game_area.h"
#include "world/area_file/area_file.h"

namespace {

// Ignores case and compares at most kNameSize characters, so longer names that differ only past
// that length count as equal.
bool SameEntranceName(std::string_view a, std::string_view b) {
    constexpr size_t kNameLength = CAreaEntranceRecord::kNameSize;
    a = a.substr(0, std::min(a.size(), kNameLength));
    b = b.substr(0, std::min(b.size(), kNameLength));
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool CGameArea::GetEntryPointFromResource(const CResourceName& area, const CTextString& entrance, CPosition& point,
                                          int16_t& facing) {
    CResource* resource = dimmFindResource(area, CAreaFileRef::kType, false);
    if (resource == nullptr) return false;
    // Bytes some other holder already had stay loaded for it.
    const bool loadedBefore = resource->m_pData != nullptr;
    const uint8_t* bytes = DemandResource(resource);
    bool found = false;
    if (bytes != nullptr && resource->m_nSize > 0) {
        // The whole image is checked: its header's counts and offsets come from the file, and a
        // refusal is logged with the resource's name and the byte offset.
        CAreaFile file;
        const std::string name = resource->GetFileName();
        if (ReadAreaFile(std::span<const uint8_t>(bytes, size_t(resource->m_nSize)), name, file)) {
            const std::string_view wanted(entrance.c_str());
            for (const CAreaEntranceRecord& record : file.m_entrances) {
                if (!SameEntranceName(record.GetName(), wanted)) continue;
                point = CPosition{record.m_nX, record.m_nY};
                facing = int16_t(record.m_nFacing);
                found = true;
                break;
            }
        }
    }
    // Releases only what this call loaded; the point and facing were copied out already.
    if (!loadedBefore) dimmReleaseData(resource);
    return found;
}
