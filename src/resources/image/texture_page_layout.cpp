/*
 * Unpacks a compressed texture page and checks it before its pixels are used. Read inflates what
 * follows the 4-byte size into m_inflated, parses the PVR header there and leaves m_image as a
 * view into that same buffer, so the view is good only until m_inflated changes. On failure it
 * returns false and m_image stays empty, but m_header may hold values from the failed or an
 * earlier page.
 */
#include "resources/image/texture_page_layout.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "resources/image/dxt_decode.h"
#include "resources/catalog/inflate_bounded.h"

bool CTexturePageLayout::SPvrHeader::Read(CByteReader& r) {
    // The list is the stored order: height comes before width, and the pixel format's low word
    // before its high word.
    for (uint32_t* v : {&m_nVersion, &m_nFlags, &m_nPixelFormat, &m_nPixelFormatHigh, &m_nColorSpace, &m_nChannelType,
                        &m_nHeight, &m_nWidth, &m_nDepth, &m_nSurfaces, &m_nFaces, &m_nMipCount, &m_nMetadataSize})
        if (!r.U32(*v)) return false;
    return true;
}

void CTexturePageLayout::SPvrHeader::Write(CByteWriter& w) const {
    for (uint32_t v : {m_nVersion, m_nFlags, m_nPixelFormat, m_nPixelFormatHigh, m_nColorSpace, m_nChannelType, m_nHeight,
                       m_nWidth, m_nDepth, m_nSurfaces, m_nFaces, m_nMipCount, m_nMetadataSize})
        w.U32(v);
}

bool CTexturePageLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    m_image = {};
    m_inflated.clear();
    CByteReader head(data, name);
    uint32_t size = 0;
    if (!head.U32(size)) {
        error = head.Error();
        return false;
    }
    // Tested before inflating, so a stated size over 64 MiB never reaches InflateBounded.
    if (size > kMaxInflatedSize) {
        head.Seek(0);
        head.Fail("uncompressed size " + std::to_string(size) + " is over the limit");
        error = head.Error();
        return false;
    }
    std::string why;
    if (!InflateBounded(data.subspan(4), size, m_inflated, why)) {
        head.Seek(4);
        head.Fail(why);
        error = head.Error();
        return false;
    }
    CByteReader r(m_inflated, std::string(name) + " (inflated)");
    // An empty message keeps the error the reader already holds; otherwise the failure is placed
    // at the given offset.
    auto fail = [&](size_t at, std::string_view message) {
        if (!message.empty()) {
            r.Seek(at);
            r.Fail(message);
        }
        error = r.Error();
        m_inflated.clear();
        return false;
    };
    if (!m_header.Read(r)) return fail(0, {});
    const SPvrHeader& h = m_header;
    if (h.m_nPixelFormatHigh != 0 || (h.m_nPixelFormat != 7 && h.m_nPixelFormat != 9 && h.m_nPixelFormat != 11))
        return fail(8, "pixel format " + std::to_string(h.m_nPixelFormat) + " is not DXT1, DXT3 or DXT5");
    if (h.m_nWidth == 0 || h.m_nHeight == 0 || h.m_nWidth > kMaxEdge || h.m_nHeight > kMaxEdge)
        return fail(24, "size " + std::to_string(h.m_nWidth) + " x " + std::to_string(h.m_nHeight) + " is not used");
    if (!r.CheckTable(kPvrHeaderSize, 1, h.m_nMetadataSize, "metadata")) return fail(0, {});
    const size_t start = kPvrHeaderSize + h.m_nMetadataSize;
    const size_t need = DxtImageSize(int(h.m_nPixelFormat), int(h.m_nWidth), int(h.m_nHeight));
    // The metadata check above has to come first, since this subtraction would wrap if start lay
    // past the end. A 256 x 256 DXT1 picture, for example, is 64 x 64 blocks of 8 bytes and needs
    // 32,768.
    if (m_inflated.size() - start < need)
        return fail(start, "image data of " + std::to_string(m_inflated.size() - start) + " bytes is short of " +
                               std::to_string(need));
    m_image = std::span<const uint8_t>(m_inflated).subspan(start);
    return true;
}
