// The stored effect arrays, read both ways: every whole item is read and writes back to bytes that
// read again the same, and a trailing part is refused.
#include <cstdlib>
#include <vector>

#include "core/types/byte_writer.h"
#include "effects/effect_stored_array.h"

namespace {

template <class T, class TRead>
void Check(std::span<const uint8_t> bytes, TRead read) {
    std::vector<T> items;
    const bool whole = read(bytes, items);
    if (whole != (bytes.size() % T::kSize == 0)) std::abort();
    if (items.size() != bytes.size() / T::kSize) std::abort();
    CByteWriter once;
    for (const T& item : items) item.Write(once);
    if (once.Data().size() != items.size() * T::kSize) std::abort();
    std::vector<T> again;
    if (!read(once.Data(), again) || again.size() != items.size()) std::abort();
    CByteWriter twice;
    for (const T& item : again) item.Write(twice);
    if (twice.Data() != once.Data()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Check<CEffectBody>(bytes, ReadEffectBodies);
    Check<CEffectBlock>(bytes, ReadEffectRecords);
    return 0;
}
