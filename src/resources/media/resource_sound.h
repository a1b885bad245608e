#pragma once

#include <cstdint>

#include "resources/media/sound_layout.h"
#include "resources/objects/resource.h"

// A sound (type 4): one of the containers CSoundLayout reads, with the PCM it decodes to.
class CResourceSound : public CResource, public CSoundLayout {
public:
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    // Null when not parsed.
    const SWaveFormat* GetFormat() const { return m_bParsed ? &m_format : nullptr; }
    // Bytes of PCM the sound decodes to; 0 when not parsed.
    int GetDataSize() const { return m_bParsed ? m_nDecodedSize : 0; }
    // Fills destination (GetDataSize bytes) with the whole decoded PCM. False when not parsed or
    // the data breaks off with a decoding error; bytes the data does not supply are left silent.
    bool Decode(uint8_t* destination) const;
};
