/*
 * Loads numbered bitmaps in pairs and owns them until the next Load, Clear or destruction. Load
 * probes each number by its full name and stores both images at the number minus 12; GetImage
 * finds them by the same subtraction.
 */
#include "game/party/palette_bitmap_set.h"

#include <cstdio>

#include "media/image/bitmap_image.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"

namespace {
constexpr int kBitmapType = 1;
constexpr int kPaletteBits = 24;
}  // namespace

CPaletteBitmapSet::CPaletteBitmapSet(const char* base) { Load(base); }

CPaletteBitmapSet::~CPaletteBitmapSet() = default;

int CPaletteBitmapSet::Load(const char* base) {
    Clear();
    m_base = base != nullptr ? base : "";
    for (int n = kFirst; n <= kLast; ++n) {
        char name[CResourceName::kLength + 8];
        std::snprintf(name, sizeof name, "%s%u", m_base.c_str(), unsigned(n));
        if (!dimmResourceExists(name, kBitmapType)) continue;
        // One byte more than name, for the added "c".
        char partner[sizeof name + 1];
        std::snprintf(partner, sizeof partner, "%sc", name);
        m_images[n - kFirst][0] = std::make_unique<CBitmapImage>(CResourceName(name), kPaletteBits);
        m_images[n - kFirst][1] = std::make_unique<CBitmapImage>(CResourceName(partner), kPaletteBits);
        ++m_nCount;
    }
    return m_nCount;
}

// The set keeps ownership, so a returned pointer is dead after the next Load or Clear.
CBitmapImage* CPaletteBitmapSet::GetImage(int n, int variant) const {
    if (n < kFirst || n > kLast) return nullptr;
    return m_images[n - kFirst][variant == 1 ? 1 : 0].get();
}

void CPaletteBitmapSet::Clear() {
    for (auto& pair : m_images) {
        pair[0].reset();
        pair[1].reset();
    }
    m_nCount = 0;
}
