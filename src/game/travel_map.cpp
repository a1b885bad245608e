/*
 * Loads a world-map resource by name and hands its bytes to ReadImage, which fills the map.
 */
#include "game/travel_map.h"


#include "core/types/text_string.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource.h"

bool CTravelMap::Read(const CResourceName& name) {
    Clear();
    m_resName = name;
    CResource* resource = dimmFindResource(name, CWorldMapFileRef::kType, false);
    // A resource not found and one without data both end in the silent return; only a failed
    // ReadImage is logged.
    const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
    if (data == nullptr) return false;
    const std::string resourceName = std::string(name.GetText().c_str()) + ".WMP";
    std::string error;
    if (ReadImage(std::span<const uint8_t>(data, resource->m_nSize), resourceName, error)) return true;
    EngineLog("%s", error.c_str());
    return false;
}

