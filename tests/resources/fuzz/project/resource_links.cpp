// What a resource object reaches of the catalog, for readers fuzzed without one: the bytes are
// the ones the target put into the object, and nothing is mapped, found or written.
#include "resources/catalog/mapped_file.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource.h"

const uint8_t* dimmLoadRaw(CResource* resource) { return resource != nullptr ? resource->m_pData : nullptr; }
void dimmUnmapView(CViewRecord&) {}
CResource* dimmFindResource(const CResourceName&, int, bool) { return nullptr; }
bool dimmWriteResourceFile(const char*, const char*, int, const void*, int) { return false; }
