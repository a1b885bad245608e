#pragma once

#include <cstdint>

#include "resources/objects/resource.h"

// Compressed texture pages (type 1028): the pieces second-version cells, mosaics and tile sets are
// drawn from. The texture is made on first use; at most kRecentPages pages hold one at a time, and
// the least recently used page loses its texture when another is needed.
class CResourceTexturePage : public CResource {
public:
    static constexpr int kType = 1028;

    CResourceTexturePage() { m_nType = kType; }
    static constexpr int kRecentPages = 128;
    static constexpr int kFilterNearest = 9728;
    static constexpr int kFilterLinear = 9729;

    ~CResourceTexturePage() override;
    bool Parse(const uint8_t* data) override { return data != nullptr; }
    // Leaves the recently-used list and deletes the texture.
    void ReleaseParsed() override;
    // The page's data with its texture made (when it can be); the page becomes the most recently used.
    const uint8_t* DemandTexture();

    int m_nTexture = 0;
    int m_nPixelFormat = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFilter = kFilterLinear;

private:
    void DeleteTexture();
    friend void ReleaseAllTexturePages();
};

// Empties the recently-used list and deletes every listed page's texture (low memory, device reset).
void ReleaseAllTexturePages();
// The number of pages in the recently-used list, and the page at a slot (0 the oldest, 127 the newest).
int CountRecentTexturePages();
CResourceTexturePage* GetRecentTexturePage(int slot);

// The texture page "mos%.4d" of n, looked up without creating it and remembered; null when absent
// (looked up again next time).
CResourceTexturePage* GetMosaicPage(int n);
