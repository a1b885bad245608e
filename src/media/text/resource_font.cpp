/*
 * Keeps at most one face per resource: a new parse releases the old face first, so a failed parse
 * leaves the pointer null.
 */
#include "media/text/resource_font.h"

#include "media/text/font_face.h"

CResourceFont::~CResourceFont() { ReleaseParsed(); }

bool CResourceFont::Parse(const uint8_t* data) {
    ReleaseParsed();
    if (data == nullptr) return false;
    m_pFace = CFontFace::Create(m_pszName != nullptr ? m_pszName : "", data, m_nSize);
    return m_pFace != nullptr;
}

void CResourceFont::ReleaseParsed() {
    if (m_pFace != nullptr) m_pFace->Release();
    m_pFace = nullptr;
}
