// Kept apart from the text reader, which then stands without the catalog (the fuzz targets link it
// alone).
#include "resources/text/text_table.h"
#include "resources/objects/resource_types.h"

bool CTextTable::DemandText(const char* name, CTextString& text) {
    Clear();
    m_resource.SetName(CResourceName(name ? name : ""));
    CResourceText* resource = dynamic_cast<CResourceText*>(m_resource.GetResource());
    if (!resource || !resource->Demand()) return false;
    text = resource->GetText();
    return true;
}

void CTextTable::Load(const char* name) {
    CTextString text;
    if (DemandText(name, text)) ParseText(std::string_view(text.c_str(), size_t(text.GetLength())));
}

void CTextTable::LoadVariant(const char* name) {
    CTextString text;
    if (DemandText(name, text))
        ParseTextVariant(std::string_view(text.c_str(), size_t(text.GetLength())));
}
