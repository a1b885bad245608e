// Kept apart from the list reader, which then stands without the catalog (the fuzz targets link it
// alone).
#include "resources/text/random_string_list.h"

#include <string>

int CRandomStringList::Load(const char* name) {
    Clear();
    m_resource.SetName(CResourceName(name ? name : ""));
    const uint8_t* data = m_resource.DemandData();
    if (!data) return 0;
    const std::string label = std::string(m_resource.GetName().View()) + ".src";
    return ParseData({data, size_t(m_resource.DemandSize())}, label);
}
