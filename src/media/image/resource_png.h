#pragma once

#include <cstdint>

#include "resources/objects/resource.h"

// PNG pictures (type 1035): decoded when parsed and uploaded whole into a texture of their own
// with nearest filtering.
class CResourcePng : public CResource {
public:
    static constexpr int kType = 1035;

    CResourcePng() { m_nType = kType; }

    ~CResourcePng() override;
    bool Parse(const uint8_t* data) override;
    // Deletes the texture.
    void ReleaseParsed() override;

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nTexture = 0;
};
