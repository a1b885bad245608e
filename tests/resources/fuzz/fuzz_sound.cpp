// Sound resources over any bytes: WAVC (ACM) streams, RIFF WAVE files and Ogg Vorbis. An accepted
// sound's coded data lies inside the bytes, its decoded size is not negative, and (when small
// enough to decode here) it decodes the same twice, leaving no decoder behind.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resources/media/acm_decoder.h"
#include "resources/media/sound_layout.h"

namespace {

constexpr int kDecodedLimit = 1 << 22;  // larger sounds are only read, so one input stays quick

// Every refusal is logged; the fuzzer's output stays readable without them.
void Quiet(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_LogSetOutputFunction(Quiet, nullptr);
    // One hold for the whole run: the decoders' shared table is then built once, not per input.
    AudioDecoderRetain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSoundLayout sound;
    if (!sound.Read({data, size}, "fuzz.wav")) {
        if (sound.m_pSoundData || sound.m_nDecodedSize || sound.m_bAcm || sound.m_bVorbis) std::abort();
        return 0;
    }
    const uint8_t* coded = sound.m_pSoundData;
    if (sound.m_nDecodedSize < 0 || sound.m_nCompressedSize < 0 || coded < data ||
        size_t(coded - data) + size_t(sound.m_nCompressedSize) > size)
        std::abort();
    if (!sound.m_bAcm && !sound.m_bVorbis && sound.m_nDecodedSize != sound.m_nCompressedSize) std::abort();
    if (sound.m_nDecodedSize > kDecodedLimit) return 0;
    std::vector<uint8_t> first(size_t(sound.m_nDecodedSize), 0xAA), second(first.size(), 0x55);
    const bool ok = sound.DecodeInto(first.data());
    if (sound.DecodeInto(second.data()) != ok || first != second || AudioDecoderLiveCount() != 1) std::abort();
    return 0;
}
