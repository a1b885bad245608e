// EFF resources and 48-byte effect records over any bytes. A file the reader takes writes back in
// a form that reads again to the same bytes, and the effect made from its body holds that body but
// for the two parts a body copy leaves out. A record's effect writes a record that makes an effect
// writing the very same record, and so does every copy of it.
//
// Input: a form byte (bit 0: an EFF resource, else 48-byte records back to back), then the data.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/rectangle.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_body.h"
#include "writers/effect_writer.h"

namespace {

std::vector<uint8_t> RecordBytes(const CEffectBlock& record) {
    CByteWriter writer;
    record.Write(writer);
    return writer.Take();
}

void CheckFile(std::span<const uint8_t> data) {
    CByteReader reader(data, "fuzz.eff");
    CEffectBody body;
    if (!ReadEffectFile(reader, body)) {
        if (data.size() >= kEffectFileSize && std::memcmp(data.data(), "EFF V2.0", 8) == 0) std::abort();
        return;
    }
    const std::vector<uint8_t> once = WriteEffectFile(body);
    if (once.size() != kEffectFileSize) std::abort();
    CByteReader again(once, "once.eff");
    CEffectBody reread;
    if (!ReadEffectFile(again, reread) || WriteEffectFile(reread) != once) std::abort();

    std::unique_ptr<CActiveEffect> effect(CActiveEffect::CreateFromBody(body));
    std::vector<uint8_t> expected = once;
    // The target role and the reserved tail are not copied with a body.
    std::memset(expected.data() + kEffectFileHeaderSize + 0x48, 0, 4);
    std::memset(expected.data() + kEffectFileHeaderSize + 0xCC, 0, CEffectBody::kReservedSize);
    if (WriteEffectFile(effect->m_body) != expected) std::abort();
    std::unique_ptr<CActiveEffect> copy(effect->Copy());
    (void)effect->MakeEffectRecord();
}

void CheckRecords(std::span<const uint8_t> data) {
    const CPosition none{-1, -1};
    for (size_t at = 0; at + CEffectBlock::kSize <= data.size(); at += CEffectBlock::kSize) {
        CEffectBlock record = CEffectBlock::FromBytes(data.data() + at);
        std::unique_ptr<CActiveEffect> effect(CActiveEffect::Create(record, none, -1, none, -1));
        CEffectBlock written = effect->MakeEffectRecord();
        const std::vector<uint8_t> once = RecordBytes(written);
        std::unique_ptr<CActiveEffect> remade(CActiveEffect::Create(written, none, -1, none, -1));
        if (RecordBytes(remade->MakeEffectRecord()) != once) std::abort();
        std::unique_ptr<CActiveEffect> copy(effect->Copy());
        if (copy != nullptr && RecordBytes(copy->MakeEffectRecord()) != once) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1)
        CheckFile(rest);
    else
        CheckRecords(rest);
    return 0;
}
