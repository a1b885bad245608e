// A compiled script read from its resource; the text reader (compiled_script_text.cpp) needs no
// catalog.
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "script/compiled_script.h"

std::unique_ptr<CCompiledScript> CCompiledScript::CCompiledScriptFromResource(const CResourceName& name) {
    auto script = std::make_unique<CCompiledScript>();
    script->m_resourceName = name;
    script->Read(name, false);
    return script;
}

void CCompiledScript::Read(const CResourceName& name, bool prefer1017) {
    ClearBlocks();
    CResource* found = prefer1017 ? dimmFindResource(name, kPreferredType, false) : nullptr;
    if (!found) found = dimmFindResource(name, kType, false);
    CResourceText* resource = dynamic_cast<CResourceText*>(found);
    if (!resource || !resource->Demand()) return;
    // A copy of the text: the parsed records own their texts and nothing refers to the resource.
    const CTextString text = resource->GetText();
    ParseText(std::string_view(text.c_str(), size_t(text.GetLength())));
}
