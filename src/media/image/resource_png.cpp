/*
 * Decodes a PNG into four-byte pixels, swaps red and blue if the option asks for it, and uploads
 * them as one texture. The pixels live only during Parse; afterwards the texture and the size
 * remain.
 */
#include "media/image/resource_png.h"

#include <SDL_log.h>

#include <string>
#include <utility>
#include <vector>

#include "core/settings/options_store.h"
#include "media/video/render.h"
#include "resources/image/png_decode.h"

CResourcePng::~CResourcePng() {
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
}

bool CResourcePng::Parse(const uint8_t* data) {
    // Deletes the texture of an earlier parse, whose slot would otherwise be overwritten below.
    ReleaseParsed();
    if (!data) return false;
    std::vector<uint8_t> pixels;
    std::string error;
    if (!DecodePng({data, size_t(m_nSize > 0 ? m_nSize : 0)}, pixels, m_nWidth, m_nHeight, error)) {
        SDL_Log("%s: %s", GetFileName().c_str(), error.c_str());
        return false;
    }
    // Four-channel uploads take blue first while the back end uploads BGRA (its default).
    if (GetOptionInt("Graphics", "BGRA", 1) != 0)
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    m_nTexture = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
    // Failing to get a texture does not fail the parse, so users of the picture must check
    // m_nTexture.
    if (m_nTexture) {
        RenderBindTexture(m_nTexture);
        RenderTextureImage(m_nWidth, m_nHeight, pixels.data(), false);
    }
    return true;
}

void CResourcePng::ReleaseParsed() {
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
    m_nTexture = 0;
}
