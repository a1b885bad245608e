#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteReader;
class CByteWriter;

// A compressed texture page: the uncompressed size in bytes 0-3, then a zlib stream holding a PVR
// version 3 texture of DXT1, DXT3 or DXT5 blocks. Read checks that the image data covers the
// blocks its size needs.
class CTexturePageLayout {
public:
    static constexpr size_t kPvrHeaderSize = 52;
    static constexpr uint32_t kPvrVersion = 0x03525650;  // "PVR" 3
    static constexpr uint32_t kMaxInflatedSize = 64u << 20;
    static constexpr uint32_t kMaxEdge = 16384;

    struct SPvrHeader {
        uint32_t m_nVersion = kPvrVersion;
        uint32_t m_nFlags = 0;
        uint32_t m_nPixelFormat = 0;  // 7 DXT1, 9 DXT3, 11 DXT5; the high word of the 64-bit format is 0
        uint32_t m_nPixelFormatHigh = 0;
        uint32_t m_nColorSpace = 0;
        uint32_t m_nChannelType = 0;
        uint32_t m_nHeight = 0;
        uint32_t m_nWidth = 0;
        uint32_t m_nDepth = 1;
        uint32_t m_nSurfaces = 1;
        uint32_t m_nFaces = 1;
        uint32_t m_nMipCount = 1;
        uint32_t m_nMetadataSize = 0;
        bool Read(CByteReader& r);
        void Write(CByteWriter& w) const;
    };

    // Inflates and checks a page; false with the reason.
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);

    SPvrHeader m_header;
    // The image data: from 52 plus the metadata size to the end of the inflated bytes.
    std::span<const uint8_t> m_image;
    std::vector<uint8_t> m_inflated;
};
