#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class CByteReader;
class CByteWriter;

// The standard 18-byte PCM wave format record, as it lies in a RIFF "fmt " chunk.
struct SWaveFormat {
    static constexpr size_t kSize = 18;
    // The chunk may end after the bits per sample (16 bytes): the extra size is then 0.
    static constexpr size_t kMinimumSize = 16;

    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;

    // Reads a record of size bytes (at least kMinimumSize).
    bool Read(CByteReader& r, size_t size);
    void Write(CByteWriter& w) const;
    // 16-bit-style PCM of the given shape: tag 1, block align and bytes per second derived.
    static SWaveFormat Pcm(int channels, int rate, int bits);
};

// The containers of a sound: an ACM stream in a "WAVC" container, a RIFF WAVE file or Ogg Vorbis,
// recognised by the first four bytes, with the PCM it decodes to. Read apart from the catalog, so
// the fuzz targets link it alone.
struct CSoundLayout {
    // Refusals are logged under name. The coded data is not copied and must outlive the layout.
    bool Read(std::span<const uint8_t> bytes, const std::string& name);
    void Clear();
    // Fills destination (m_nDecodedSize bytes) with the whole decoded PCM. False when the data
    // breaks off with a decoding error; bytes the data does not supply are left silent.
    bool DecodeInto(uint8_t* destination) const;

    bool m_bAcm = false;
    bool m_bVorbis = false;
    // The object's own copy for every container: the file's bytes are never cast to records.
    SWaveFormat m_format;
    const uint8_t* m_pSoundData = nullptr;
    int m_nDecodedSize = 0;
    int m_nCompressedSize = 0;

private:
    bool ReadWavc(std::span<const uint8_t> bytes, const std::string& name);
    bool ReadRiff(std::span<const uint8_t> bytes, const std::string& name);
    bool ReadOgg(std::span<const uint8_t> bytes, const std::string& name);
};
