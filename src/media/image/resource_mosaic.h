#pragma once

#include <cstdint>
#include <vector>

#include "resources/image/mosaic_layout.h"
#include "resources/objects/resource.h"

// Mosaics (type 1004): large backgrounds. The first version is turned into one texture when
// parsed; the second is drawn from pieces of texture pages. A compressed file ("MOSC") is inflated
// into a buffer of the object's own first.
class CResourceMosaic : public CResource {
public:
    static constexpr int kType = 1004;

    CResourceMosaic() { m_nType = kType; }

    ~CResourceMosaic() override;
    bool Parse(const uint8_t* data) override;
    // Deletes the texture and frees the inflated bytes.
    void ReleaseParsed() override;

    int GetWidth() const { return m_bParsed ? m_layout.Width() : 0; }
    int GetHeight() const { return m_bParsed ? m_layout.Height() : 0; }
    const CMosaicLayout& Layout() const { return m_layout; }

    // The first version's texture slot (0 none).
    int m_nTexture = 0;

private:
    CMosaicLayout m_layout;
    std::vector<uint8_t> m_inflated;
};
