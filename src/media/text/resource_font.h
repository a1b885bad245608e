#pragma once

#include <cstdint>

#include "resources/objects/resource.h"

class CFontFace;

// TrueType fonts (type 1034): parsing builds the face over the loaded bytes, releasing frees it.
class CResourceFont : public CResource {
public:
    static constexpr int kType = 1034;

    CResourceFont() { m_nType = kType; }
    ~CResourceFont() override;
    // False (logged) for bytes that are not a font the rasteriser can read safely.
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    CFontFace* m_pFace = nullptr;
};
