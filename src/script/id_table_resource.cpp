// The identifier list read from its resource; the text reader (id_table.cpp) needs no catalog.
#include "resources/objects/resource_types.h"
#include "script/id_table.h"

std::unique_ptr<CIdTable> CIdTable::CIdTableFromResource(const char* name) {
    auto table = std::make_unique<CIdTable>();
    table->Load(name, false);
    return table;
}

ETableLoad CIdTable::Load(const char* name, bool buildIndex) {
    Clear();
    m_resource.SetName(CResourceName(name ? name : ""));
    CResourceText* resource = dynamic_cast<CResourceText*>(m_resource.GetResource());
    if (!resource) return ETableLoad::Missing;
    if (!resource->Demand()) return ETableLoad::Unreadable;
    const CTextString text = resource->GetText();
    const std::string_view view(text.c_str(), size_t(text.GetLength()));
    ParseText(view, buildIndex);
    // A list of no entries is a list (its header alone); a text without even the header is not.
    return IsBlankFrom(view, 0) ? ETableLoad::Empty : ETableLoad::Read;
}
