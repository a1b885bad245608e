/*
 * Recognises a sound container by its first four bytes, checks it and records where its coded data
 * lies, then decodes that data to PCM on request. Read clears the layout, hands the bytes to one
 * container reader and clears again on refusal, so a failed read leaves no half-filled fields.
 * DecodeInto relies on what Read stored: the two flags choose the decoder, and the pointer and
 * sizes bound its input and output. The pointer leads into the caller's bytes, which must stay
 * alive until decoding is over.
 */
#include "resources/media/sound_layout.h"

#include <SDL_log.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <string>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "resources/media/acm_decoder.h"
#include "resources/media/vorbis_decoder.h"

// The calls follow the record's byte order, since the reader advances with each one. A size of 16
// or 17 leaves cbSize at 0, and bytes past the eighteenth stay unread.
bool SWaveFormat::Read(CByteReader& r, size_t size) {
    if (size < kMinimumSize) return r.Fail("format record shorter than 16 bytes");
    r.U16(wFormatTag);
    r.U16(nChannels);
    r.U32(nSamplesPerSec);
    r.U32(nAvgBytesPerSec);
    r.U16(nBlockAlign);
    r.U16(wBitsPerSample);
    cbSize = 0;
    if (size >= kSize) r.U16(cbSize);
    return !r.Failed();
}

void SWaveFormat::Write(CByteWriter& w) const {
    w.U16(wFormatTag);
    w.U16(nChannels);
    w.U32(nSamplesPerSec);
    w.U32(nAvgBytesPerSec);
    w.U16(nBlockAlign);
    w.U16(wBitsPerSample);
    w.U16(cbSize);
}

// Derives the two dependent fields from the shape: 2 channels of 16 bits at 22050 Hz give a block
// align of 2 * 16 / 8 = 4 and 22050 * 4 = 88200 bytes per second.
SWaveFormat SWaveFormat::Pcm(int channels, int rate, int bits) {
    SWaveFormat f;
    f.wFormatTag = 1;
    f.nChannels = uint16_t(channels);
    f.nSamplesPerSec = uint32_t(rate);
    f.wBitsPerSample = uint16_t(bits);
    // In 32 unsigned bits: a WAVC header may hold any 16-bit channel and bit counts.
    f.nBlockAlign = uint16_t(uint32_t(uint16_t(channels)) * uint16_t(bits) / 8);
    // Uses the block align just stored, so it has to come after it.
    f.nAvgBytesPerSec = uint32_t(rate) * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

namespace {

// Answers false so that a reader can log and leave in one return statement.
bool Refuse(const std::string& name, const std::string& why) {
    SDL_Log("%s: %s", name.c_str(), why.c_str());
    return false;
}

// Compares exactly four bytes without the text's terminator; the caller must have four bytes to
// read.
bool Is(const uint8_t* bytes, const char* text) { return std::memcmp(bytes, text, 4) == 0; }

// A read cursor over the ACM bytes. position must not pass size, or the unsigned subtraction in
// the reader would wrap to a huge remainder.
struct SAcmMemory {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Gives a short count near the end and 0 once the bytes are used up, which is how the decoder
// learns that the stream is over.
int AcmMemoryReader(void* user, uint8_t* buffer, int size) {
    auto* m = static_cast<SAcmMemory*>(user);
    const size_t n = std::min(size_t(size), m->size - m->position);
    if (n) std::memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return int(n);
}

}  // namespace

void CSoundLayout::Clear() {
    m_bAcm = false;
    m_bVorbis = false;
    m_format = SWaveFormat();
    m_pSoundData = nullptr;
    m_nDecodedSize = 0;
    m_nCompressedSize = 0;
}

bool CSoundLayout::Read(std::span<const uint8_t> bytes, const std::string& name) {
    Clear();
    if (bytes.size() < 4) return Refuse(name, "shorter than its signature");
    bool ok = false;
    if (Is(bytes.data(), "WAVC")) ok = ReadWavc(bytes, name);
    else if (Is(bytes.data(), "RIFF")) ok = ReadRiff(bytes, name);
    else if (Is(bytes.data(), "OggS")) ok = ReadOgg(bytes, name);
    else return Refuse(name, "unknown sound container");
    // The container readers set their flag, and perhaps the format or data pointer, before their
    // last check, so a refusal has to wipe them.
    if (!ok) Clear();
    return ok;
}

bool CSoundLayout::ReadWavc(std::span<const uint8_t> bytes, const std::string& name) {
    m_bAcm = true;
    CByteReader r(bytes, name);
    uint8_t signature[4], version[4];
    uint32_t uncompressed = 0, compressed = 0, offset = 0;
    uint16_t channels = 0, bits = 0, rate = 0;
    r.Bytes(signature, 4);
    r.Bytes(version, 4);
    r.U32(uncompressed);
    r.U32(compressed);
    r.U32(offset);
    r.U16(channels);
    r.U16(bits);
    r.U16(rate);
    if (r.Failed()) return Refuse(name, r.Error());
    if (!Is(version, "V1.0")) return Refuse(name, "WAVC version is not V1.0 (offset 4)");
    // The ACM data must lie inside the file, and its stream must hold the decoded size it claims:
    // that size is what a player allocates.
    if (offset > bytes.size() || compressed > bytes.size() - offset)
        return Refuse(name, "ACM data at offset " + std::to_string(offset) + " of " + std::to_string(compressed) +
                                 " bytes passes the end of the file");
    // The span is cut to the compressed size, so a header that runs past the ACM data is refused
    // even when more file bytes follow.
    SAcmHeader acm;
    if (!AcmParseHeader(bytes.subspan(offset, compressed), acm))
        return Refuse(name, "no valid ACM header at offset " + std::to_string(offset));
    // Two bytes per 16-bit sample: a stream of 1000 samples allows at most 2000 bytes. A smaller
    // claim is accepted, and decoding then stops at that size.
    if (uint64_t(uncompressed) > uint64_t(acm.samples) * 2)
        return Refuse(name, "uncompressed size (offset 8) exceeds the ACM stream's samples");
    if (AcmMinimumBits(acm) > uint64_t(compressed) * 8)
        return Refuse(name, "ACM stream at offset " + std::to_string(offset) + " too short for its sample count");

    // Channels, rate and bits come from the WAVC header; the ones in the ACM header are not
    // compared with them.
    m_format = SWaveFormat::Pcm(channels, rate, bits);
    m_pSoundData = bytes.data() + offset;
    // Fits an int: the ACM header check caps samples at 0x3FFFFFFF, so the size is at most
    // 0x7FFFFFFE.
    m_nDecodedSize = int(uncompressed);
    m_nCompressedSize = int(compressed);
    return true;
}

bool CSoundLayout::ReadRiff(std::span<const uint8_t> bytes, const std::string& name) {
    CByteReader r(bytes, name);
    uint8_t riff[4], wave[4];
    uint32_t riffSize = 0;
    r.Bytes(riff, 4);
    r.U32(riffSize);
    r.Bytes(wave, 4);
    if (r.Failed()) return Refuse(name, r.Error());
    if (!Is(wave, "WAVE")) return Refuse(name, "no WAVE at offset 8");
    // Chunks are walked while they lie inside the RIFF size and inside the file.
    const uint64_t end = std::min<uint64_t>(uint64_t(riffSize) + 8, bytes.size());
    bool haveFormat = false, haveData = false;
    // The first chunk follows "RIFF", the size and "WAVE", 4 bytes each.
    uint64_t at = 12;
    while (at + 8 <= end && !(haveFormat && haveData)) {
        // Seeking from at on each pass makes the walk independent of how much of the previous
        // chunk was read.
        r.Seek(size_t(at));
        uint8_t id[4];
        uint32_t size = 0;
        r.Bytes(id, 4);
        r.U32(size);
        // A chunk that overruns the end stops the walk instead of refusing at once; the check
        // after the loop then refuses for the chunk still not found.
        if (size > end - (at + 8)) break;
        if (!haveFormat && Is(id, "fmt ")) {
            if (size < SWaveFormat::kMinimumSize)
                return Refuse(name, "fmt chunk of " + std::to_string(size) + " bytes at offset " + std::to_string(at));
            if (!m_format.Read(r, size)) return Refuse(name, r.Error());
            haveFormat = true;
        } else if (!haveData && Is(id, "data")) {
            m_pSoundData = bytes.data() + at + 8;
            m_nDecodedSize = int(size);
            m_nCompressedSize = int(size);
            haveData = true;
        }
        // Chunks are padded to an even length and the pad byte is not in their size: a chunk of 5
        // bytes at 12 puts the next at 12 + 8 + 5 + 1 = 26.
        at += 8 + uint64_t(size) + (size & 1);
    }
    if (!haveFormat || !haveData) return Refuse(name, haveFormat ? "no data chunk" : "no fmt chunk");
    return true;
}

// Opens a decoder just to check the stream and learn its shape and length, then frees it.
// DecodeInto opens a new one over the same bytes.
bool CSoundLayout::ReadOgg(std::span<const uint8_t> bytes, const std::string& name) {
    m_bVorbis = true;
    SAudioMemoryBlock block{bytes.data(), 0, int(bytes.size())};
    int channels = 0, rate = 0;
    int64_t pcmBytes = 0;
    SVorbisDecoder* d = VorbisDecoderCreate(&block, AudioMemoryIo(), &channels, &rate, &pcmBytes);
    if (!d) return Refuse(name, "Ogg Vorbis stream does not open");
    VorbisDecoderFree(d);
    // The decoded size is kept in an int, so a longer stream must be refused before the cast
    // below.
    if (pcmBytes > INT_MAX) return Refuse(name, "decoded size passes 2 GiB");
    m_format = SWaveFormat::Pcm(channels, rate, 16);
    m_pSoundData = bytes.data();
    m_nDecodedSize = int(pcmBytes);
    m_nCompressedSize = int(bytes.size());
    return true;
}

// Builds a new decoder for each call, so every call starts at the first sample and leaves the
// layout unchanged.
bool CSoundLayout::DecodeInto(uint8_t* destination) const {
    if (!destination) return false;
    const int size = m_nDecodedSize;
    int written = 0;
    bool ok = true;
    if (m_bAcm) {
        SAcmMemory memory{m_pSoundData, size_t(m_nCompressedSize), 0};
        SAcmDecoder* d = AcmDecoderCreate(AcmMemoryReader, &memory, nullptr, nullptr, nullptr);
        while (d && written < size) {
            const int n = AcmDecoderRead(d, destination + written, size - written);
            // An answer of 0 must end the loop too, since written would no longer grow.
            if (n <= 0) break;
            written += n;
        }
        AcmDecoderFree(d);
        // An ACM stream that ends short counts as a failure, whereas a Vorbis stream that ends
        // early without an error still answers true.
        ok = written == size;
    } else if (m_bVorbis) {
        SAudioMemoryBlock block{m_pSoundData, 0, m_nCompressedSize};
        SVorbisDecoder* d = VorbisDecoderCreate(&block, AudioMemoryIo(), nullptr, nullptr, nullptr);
        ok = d != nullptr;
        while (d && written < size) {
            const int n = VorbisDecoderRead(d, destination + written, size - written);
            if (n < 0) ok = false;
            if (n <= 0) break;
            written += n;
        }
        VorbisDecoderFree(d);
    } else {
        // RIFF data is copied as it lies, whatever format tag the fmt chunk holds.
        std::memcpy(destination, m_pSoundData, size_t(size));
        written = size;
    }
    // Zero is silence for the 16-bit samples both decoders write.
    if (written < size) std::memset(destination + written, 0, size_t(size - written));
    return ok;
}
