/*
 * Keeps a parsed bitmap layout beside a texture slot and answers queries from the layout only
 * while m_bParsed is set. Parse replaces the layout but leaves the texture alone; ReleaseParsed
 * drops both.
 */
#include "media/image/resource_bitmap.h"

#include <SDL_log.h>

#include <string>

#include "media/video/render.h"

CResourceBitmap::~CResourceBitmap() {
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
}

bool CResourceBitmap::Parse(const uint8_t* data) {
    m_layout.Clear();
    if (!data) return false;
    std::string error;
    const std::string label = GetFileName();
    // A negative size is taken as 0, since converting it to size_t would give a huge length.
    if (!m_layout.Read({data, size_t(m_nSize > 0 ? m_nSize : 0)}, label, error)) {
        SDL_Log("%s", error.c_str());
        return false;
    }
    return true;
}

void CResourceBitmap::ReleaseParsed() {
    m_layout.Clear();
    if (m_nTexture) RenderDeleteTexture(m_nTexture);
    // Zeroing the slot keeps the destructor from deleting the same texture again.
    m_nTexture = 0;
}

void CResourceBitmap::Clear() {
    // The expanded pixels stay with the layout until the next parse or release.
    m_bParsed = false;
}

void CResourceBitmap::GetSize(int& width, int& height) const {
    width = m_bParsed ? m_layout.Width() : 0;
    height = m_bParsed ? m_layout.Height() : 0;
}

int CResourceBitmap::GetBitsPerPixel() const { return m_bParsed ? m_layout.BitsPerPixel() : -1; }

int CResourceBitmap::GetColorCount() const { return m_bParsed ? m_layout.ColorCount() : -1; }

uint8_t* CResourceBitmap::GetPalette() const {
    return m_bParsed ? const_cast<uint8_t*>(m_layout.Palette()) : nullptr;
}

const uint8_t* CResourceBitmap::GetPixels() const { return m_bParsed ? m_layout.Pixels() : nullptr; }
