/*
 * Serialises effects through their own Write methods; only the resource form puts a signature in
 * front.
 */
#include "writers/effect_writer.h"

#include "core/types/byte_writer.h"

std::vector<uint8_t> WriteEffectFile(const CEffectBody& body) {
    CByteWriter w;
    // The explicit length keeps the literal's closing zero out.
    w.Bytes("EFF V2.0", kEffectFileHeaderSize);
    body.Write(w);
    return w.Take();
}

// An empty list gives an empty image.
std::vector<uint8_t> WriteEffectBodies(std::span<const CEffectBody> bodies) {
    CByteWriter w;
    for (const CEffectBody& b : bodies) b.Write(w);
    return w.Take();
}

std::vector<uint8_t> WriteEffectRecords(std::span<const CEffectBlock> records) {
    CByteWriter w;
    for (const CEffectBlock& r : records) r.Write(w);
    return w.Take();
}
