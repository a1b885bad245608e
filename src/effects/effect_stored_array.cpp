/*
 * Cuts a byte span into fixed-size items and appends them to the caller's vector; both readers
 * share one template and differ in item type and log label.
 */
#include "effects/effect_stored_array.h"


#include "core/types/byte_reader.h"
#include "platform/engine_log.h"

namespace {

template <class T>
bool ReadWhole(std::span<const uint8_t> data, std::vector<T>& out, const char* what) {
    CByteReader reader(data, what);
    const size_t whole = data.size() / T::kSize;
    for (size_t i = 0; i < whole; ++i) {
        T item;
        // Whole items cannot run past the end; a failure here would be the reader's own fault.
        if (!item.Read(reader)) return false;
        out.push_back(item);
    }
    // With 100 bytes and 48-byte records, two are kept and the 4 bytes at offset 96 are refused.
    const size_t rest = data.size() % T::kSize;
    if (rest == 0) return true;
    EngineLog("%s: %zu bytes at byte offset %zu are not a whole %zu-byte item and were refused", what, rest,
            whole * T::kSize, T::kSize);
    return false;
}

}  // namespace

bool ReadEffectBodies(std::span<const uint8_t> data, std::vector<CEffectBody>& out) {
    return ReadWhole(data, out, "effect bodies");
}

bool ReadEffectRecords(std::span<const uint8_t> data, std::vector<CEffectBlock>& out) {
    return ReadWhole(data, out, "effect records");
}
