/*
 * Reads a paper-doll picture and, on request, renders it in given range values into the data of a
 * bitmap resource. MakeBitmap demands this picture and the palette bitmap, builds the bytes in
 * memory and only then looks up the target.
 */
#include "media/image/resource_paperdoll.h"

#include <SDL_log.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/image/resource_bitmap.h"
#include "resources/catalog/resource_catalog.h"

bool CResourcePaperdoll::Parse(const uint8_t* data) {
    m_layout = CPaperdollLayout();
    if (!data) return false;
    const std::string label = GetFileName();
    std::string error;
    if (!m_layout.Read({data, size_t(m_nSize > 0 ? m_nSize : 0)}, label, error)) {
        SDL_Log("%s", error.c_str());
        return false;
    }
    return true;
}

bool CResourcePaperdoll::MakeBitmap(const CResourceName& bitmapName, bool keepOutOfSaveSet,
                                    const uint8_t (&values)[kRanges]) {
    if (!Demand()) return false;
    auto* palette = dynamic_cast<CResourceBitmap*>(dimmFindResource(CResourceName("mpal256"), CResourceBitmap::kType, false));
    // Every failure up to here and at the size check below leaves the target resource untouched.
    if (!palette || !palette->Demand()) return false;
    // Resource sizes are ints: a picture whose bitmap would not fit one is refused.
    if (m_layout.BitmapSize() > uint64_t(INT32_MAX)) return false;
    const std::vector<uint8_t> bitmap = m_layout.BuildBitmap(palette->Layout(), values);
    CResource* target = dimmFindResource(bitmapName, CResourceBitmap::kType, true);
    // The vector is gone on return, so the bytes are copied to a heap block, which this method
    // does not free after handing it over.
    void* bytes = target ? std::malloc(bitmap.size()) : nullptr;
    if (!bytes) return false;
    std::memcpy(bytes, bitmap.data(), bitmap.size());
    dimmSetResourceData(target, bytes, int(bitmap.size()), false, !keepOutOfSaveSet);
    return true;
}
