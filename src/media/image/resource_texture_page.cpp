/*
 * Limits how many texture pages hold a texture at once and finds mosaic pages by number.
 * DemandTexture moves a page to the newest end of g_recent, and when the list is full the oldest
 * page loses its texture but stays a valid object. g_mosaicPages remembers the pages GetMosaicPage
 * has found. Both lists hold plain pointers, so the destructor must take the page out of each.
 */
#include "media/image/resource_texture_page.h"

#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/texture_page_layout.h"

namespace {

// Slot kRecentPages - 1 is the newest; the list is kept packed against it.
CResourceTexturePage* g_recent[CResourceTexturePage::kRecentPages] = {};

// Page numbers of four digits are remembered; larger ones (only from damaged data) are looked up
// each time rather than growing the table.
constexpr int kMaxRememberedPages = 10000;
// Indexed by page number; null means not found so far, and such a page is looked up again at the
// next request.
std::vector<CResourceTexturePage*> g_mosaicPages;

int FindRecent(const CResourceTexturePage* page) {
    for (int i = 0; i < CResourceTexturePage::kRecentPages; ++i)
        if (g_recent[i] == page) return i;
    return -1;
}

// Takes the entry at slot out; the older entries move up by one.
void RemoveRecent(int slot) {
    // Free slots gather at the low end: taking slot 2 out of A, B, C, D leaves null, A, B, D. Slot
    // 0 is therefore set only when the list is full, which DemandTexture relies on to evict.
    for (int i = slot; i > 0; --i) g_recent[i] = g_recent[i - 1];
    g_recent[0] = nullptr;
}

}  // namespace

CResourceTexturePage::~CResourceTexturePage() {
    if (const int slot = FindRecent(this); slot >= 0) RemoveRecent(slot);
    std::replace(g_mosaicPages.begin(), g_mosaicPages.end(), this, static_cast<CResourceTexturePage*>(nullptr));
    DeleteTexture();
}

void CResourceTexturePage::DeleteTexture() {
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
    m_nTexture = 0;
}

// Unlike the destructor, this leaves the page in g_mosaicPages, because the object lives on and
// can be demanded again.
void CResourceTexturePage::ReleaseParsed() {
    if (const int slot = FindRecent(this); slot >= 0) RemoveRecent(slot);
    DeleteTexture();
}

const uint8_t* CResourceTexturePage::DemandTexture() {
    const int slot = FindRecent(this);
    if (m_nTexture && slot >= 0) {
        // The newer entries move down and this page goes last: demanding B in A, B, C, D gives A,
        // C, D, B.
        for (int i = slot; i < kRecentPages - 1; ++i) g_recent[i] = g_recent[i + 1];
        g_recent[kRecentPages - 1] = this;
        return Demand();
    }
    if (slot >= 0) {
        // Listed without a texture (it could not be made): it moves to the newest slot, not twice.
        for (int i = slot; i < kRecentPages - 1; ++i) g_recent[i] = g_recent[i + 1];
    } else {
        // Slot 0 is the page demanded longest ago. Its texture must go before the shift drops the
        // pointer, or this list could no longer reach it.
        if (g_recent[0]) g_recent[0]->DeleteTexture();
        for (int i = 0; i < kRecentPages - 1; ++i) g_recent[i] = g_recent[i + 1];
    }
    g_recent[kRecentPages - 1] = this;

    const uint8_t* data = Demand();
    if (!data) return nullptr;
    DeleteTexture();
    CTexturePageLayout page;
    std::string error;
    const std::string label = GetFileName();
    // An unreadable page still returns its data, so a non-null result does not promise a texture;
    // callers check m_nTexture as well.
    if (!page.Read({data, size_t(m_nSize > 0 ? m_nSize : 0)}, label, error)) {
        SDL_Log("%s", error.c_str());
        return data;
    }
    m_nTexture = RenderCreateTexture(m_nFilter, false, kRenderClamp, false);
    if (!m_nTexture) return data;
    RenderBindTexture(m_nTexture);
    m_nPixelFormat = int(page.m_header.m_nPixelFormat);
    m_nWidth = int(page.m_header.m_nWidth);
    m_nHeight = int(page.m_header.m_nHeight);
    RenderSetTextureImage(m_nWidth, m_nHeight, m_nPixelFormat, int(page.m_image.size()), page.m_image.data());
    return data;
}

// Only textures and list entries go; each page uploads again at its next DemandTexture.
void ReleaseAllTexturePages() {
    for (CResourceTexturePage*& page : g_recent) {
        if (page) page->DeleteTexture();
        page = nullptr;
    }
}

int CountRecentTexturePages() {
    return int(std::count_if(std::begin(g_recent), std::end(g_recent), [](const auto* p) { return p != nullptr; }));
}

CResourceTexturePage* GetRecentTexturePage(int slot) {
    return slot >= 0 && slot < CResourceTexturePage::kRecentPages ? g_recent[slot] : nullptr;
}

CResourceTexturePage* GetMosaicPage(int n) {
    if (n < 0) return nullptr;
    if (n < int(g_mosaicPages.size()) && g_mosaicPages[size_t(n)]) return g_mosaicPages[size_t(n)];
    char name[16];
    // Numbers are padded to four digits: 7 gives "mos0007" and 12345 gives "mos12345". The longest
    // int takes 13 characters and the terminator, which fits the buffer.
    std::snprintf(name, sizeof name, "mos%.4d", n);
    auto* page = dynamic_cast<CResourceTexturePage*>(dimmFindResource(CResourceName(name), CResourceTexturePage::kType, false));
    if (n >= kMaxRememberedPages) return page;
    // Grows to twice the number asked for, at least 64: page 10 gives 64 entries, page 100 gives
    // 200.
    if (n >= int(g_mosaicPages.size())) g_mosaicPages.resize(size_t(std::max(64, 2 * n)), nullptr);
    g_mosaicPages[size_t(n)] = page;
    return page;
}
