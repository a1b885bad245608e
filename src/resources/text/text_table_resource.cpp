// Kept apart from the text reader, which then stands without the catalog (the fuzz targets link it
// alone).
#include "resources/text/text_table.h"
#include "resources/objects/resource_types.h"

ETableLoad CTextTable::DemandText(const char* name, CTextString& text) {
    Clear();
    m_resource.SetName(CResourceName(name ? name : ""));
    CResourceText* resource = dynamic_cast<CResourceText*>(m_resource.GetResource());
    if (!resource) return ETableLoad::Missing;
    if (!resource->Demand()) return ETableLoad::Unreadable;
    text = resource->GetText();
    return ETableLoad::Read;
}

ETableLoad CTextTable::Load(const char* name) {
    CTextString text;
    const ETableLoad found = DemandText(name, text);
    if (found != ETableLoad::Read) return found;
    const std::string_view view(text.c_str(), size_t(text.GetLength()));
    ParseText(view);
    // A text table needs its default and labels after the signature line; without them it is
    // a file cut short.
    const size_t lf = view.find('\n');
    return IsBlankFrom(view, lf == std::string_view::npos ? view.size() : lf + 1) ? ETableLoad::Empty
                                                                                 : ETableLoad::Read;
}

void CTextTable::LoadVariant(const char* name) {
    CTextString text;
    if (DemandText(name, text) == ETableLoad::Read)
        ParseTextVariant(std::string_view(text.c_str(), size_t(text.GetLength())));
}
