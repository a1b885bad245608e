// The ACM decoder over any bytes: a header it accepts decodes in whole samples, never more than its
// sample count, and every decoder it makes is counted back out.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/media/acm_decoder.h"

namespace {

struct SInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int Reader(void* user, uint8_t* buffer, int size) {
    auto* in = static_cast<SInput*>(user);
    size_t n = in->size - in->position;
    if (n > size_t(size)) n = size_t(size);
    if (n) std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return int(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SInput in{data, size, 0};
    int channels = 0, rate = 0, samples = 0;
    SAcmDecoder* d = AcmDecoderCreate(Reader, &in, &channels, &rate, &samples);
    if (!d) {
        if (channels || rate || samples || AudioDecoderLiveCount() != 0) std::abort();
        return 0;
    }
    std::vector<uint8_t> out(4099);
    int64_t total = 0;
    // Bounded: a stream may claim a billion samples of silence.
    for (int i = 0; i < 64; ++i) {
        const int room = 4099 - i % 7;
        const int n = AcmDecoderRead(d, out.data(), room);
        if (n < 0 || n > room || n % 2) std::abort();
        total += n;
        if (total > int64_t(samples) * 2) std::abort();
    }
    AcmDecoderFree(d);
    if (AudioDecoderLiveCount() != 0) std::abort();
    return 0;
}
