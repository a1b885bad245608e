/*
 * Joins a catalog resource to the container reader: parsing logs refusals under the resource's
 * name plus ".wav", and decoding needs a parsed sound first.
 */
#include "resources/media/resource_sound.h"

#include <span>
#include <string>

bool CResourceSound::Parse(const uint8_t* data) {
    CSoundLayout::Clear();
    if (!data) return false;
    return Read(std::span<const uint8_t>(data, size_t(m_nSize)),
                std::string(m_pszName ? m_pszName : "sound") + ".wav");
}

void CResourceSound::ReleaseParsed() {
    if (m_bParsed) CSoundLayout::Clear();
}

bool CResourceSound::Decode(uint8_t* destination) const { return m_bParsed && DecodeInto(destination); }
