#pragma once

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

// A piece of a texture page that second-version cells and mosaics are drawn from (28 bytes): the
// page number, the source rectangle on the page and the target position in the picture.
struct STexturePiece {
    static constexpr size_t kSize = 28;

    int32_t m_nPage = 0;
    int32_t m_nSourceX = 0;
    int32_t m_nSourceY = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nTargetX = 0;
    int32_t m_nTargetY = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};
