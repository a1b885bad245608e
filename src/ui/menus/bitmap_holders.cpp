#include "ui/menus/bitmap_holders.h"

#include <unordered_set>

namespace {

std::unordered_set<const void*>& Holders() {
    static std::unordered_set<const void*> holders;
    return holders;
}

}  // namespace

void UIRegisterBitmapHolder(CResourceBitmap* bitmap) {
    if (bitmap != nullptr) Holders().insert(bitmap);
}

void UIReleaseBitmapHolder(const CResourceBitmap* bitmap) { Holders().erase(bitmap); }

CResourceBitmap* UIFindBitmapHolder(const void* address) {
    // Only an address found here is ever turned back into a pointer.
    if (address == nullptr || Holders().count(address) == 0) return nullptr;
    return static_cast<CResourceBitmap*>(const_cast<void*>(address));
}
