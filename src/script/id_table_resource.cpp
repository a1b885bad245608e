// The identifier list read from its resource; the text reader (id_table.cpp) needs no catalog.
#include "resources/objects/resource_types.h"
#include "script/id_table.h"

std::unique_ptr<CIdTable> CIdTable::CIdTableFromResource(const char* name) {
    auto table = std::make_unique<CIdTable>();
    table->Load(name, false);
    return table;
}

void CIdTable::Load(const char* name, bool buildIndex) {
    Clear();
    m_resource.SetName(CResourceName(name ? name : ""));
    CResourceText* resource = dynamic_cast<CResourceText*>(m_resource.GetResource());
    if (!resource || !resource->Demand()) return;
    const CTextString text = resource->GetText();
    ParseText(std::string_view(text.c_str(), size_t(text.GetLength())), buildIndex);
}
