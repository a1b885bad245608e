// Kept apart from the text reader, which then stands without the catalog (the fuzz targets link it
// alone).
#include "resources/text/ini_reader.h"

int CIniReader::Load(const char* name) {
    Clear();
    m_resource.SetName(CResourceName(name ? name : ""));
    const uint8_t* data = m_resource.DemandData();
    const int count =
        data ? ParseText(std::string_view(reinterpret_cast<const char*>(data),
                                          size_t(m_resource.DemandSize())))
             : 0;
    m_resource.Release();
    return count;
}
