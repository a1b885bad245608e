/*
 * Reads a mosaic in stages: unwrap the bytes, read the layout, then, for version 1, build all
 * pixels and upload them as one texture. ReleaseParsed undoes all of it.
 */
#include "media/image/resource_mosaic.h"

#include <SDL_log.h>

#include <string>

#include "media/image/image_base.h"
#include "media/video/render.h"
#include "resources/catalog/inflate_bounded.h"

CResourceMosaic::~CResourceMosaic() {
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
}

bool CResourceMosaic::Parse(const uint8_t* data) {
    // Frees the texture and buffer of an earlier parse before their members are overwritten.
    ReleaseParsed();
    if (!data) return false;
    std::span<const uint8_t> bytes(data, size_t(m_nSize > 0 ? m_nSize : 0));
    std::string error;
    const std::string label = GetFileName();
    if (!compressed_image::Unwrap(bytes, m_inflated, label)) return false;
    if (!m_layout.Read(bytes, label, error)) {
        SDL_Log("%s", error.c_str());
        m_inflated.clear();
        return false;
    }
    if (m_layout.Version() == 1 && m_layout.Width() > 0 && m_layout.Height() > 0) {
        const int w = m_layout.Width(), h = m_layout.Height();
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        const CImageDisplay& d = g_imageDisplay;
        // The display's channel shifts are baked into the pixels here, so a later change of them
        // shows only after another parse.
        m_layout.BuildPixels(pixels.data(), d.m_nRedShift, d.m_nGreenShift, d.m_nBlueShift);
        m_nTexture = RenderCreateTexture(kRenderLinear, false, kRenderClamp, false);
        if (m_nTexture) {
            RenderBindTexture(m_nTexture);
            RenderTextureImage(w, h, pixels.data(), false);
        }
    }
    return true;
}

void CResourceMosaic::ReleaseParsed() {
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
    m_nTexture = 0;
    m_layout.Clear();
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    m_inflated = std::vector<uint8_t>();
}
