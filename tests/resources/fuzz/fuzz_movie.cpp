// The movie decoder over any bytes: whatever it demultiplexes, pictures come out in the texture's
// shape and sound in whole frames, and decoding always ends.
#include <cstdlib>
#include <span>

#include "media/movie/movie_decoder.h"

namespace {

struct SCheck : CMovieDecoder::ISink {
    const CMovieDecoder* decoder = nullptr;
    void OnAlphaImage(const SMovieImage& image) override {
        if (image.width != decoder->Width() || image.height != decoder->Height() || image.bytesPerPixel != 4)
            std::abort();
        volatile uint8_t last = image.pixels[size_t(image.width) * image.height * 4 - 1];
        (void)last;
    }
    void OnPicture(const SMovieImage& image) override {
        if (image.width != decoder->TextureWidth() || image.height != decoder->TextureHeight()) std::abort();
        volatile uint8_t last = image.pixels[size_t(image.width) * image.height * size_t(image.bytesPerPixel) - 1];
        (void)last;
    }
    void OnAudio(std::span<const int16_t> samples, int channels, int) override {
        if (channels < 1 || samples.size() % size_t(channels)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMovieDecoder d;
    CMovieDecoder::SConfig config;
    config.shaderPath = size & 1;
    if (!d.Open(std::span<const uint8_t>(data, size), config)) return 0;
    SCheck check;
    check.decoder = &d;
    // Every packet consumes bytes, so this ends; the fuzzer's time-out catches one that does not.
    for (;;) {
        const CMovieDecoder::EPacket p = d.Next(check);
        if (p == CMovieDecoder::EPacket::kEnd || p == CMovieDecoder::EPacket::kError) return 0;
    }
}
