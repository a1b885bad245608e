// Stored effect arrays over any bytes, through the effect factory: every whole item becomes an
// effect of its opcode's class, which is copied and turned back into its record; the list written
// back reads again into a list that writes the same bytes.
//
// Input: a form byte (bit 0: 264-byte bodies, else 48-byte records), then the array.
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool bodies = (data[0] & 1) != 0;
    CEffectList list;
    list.UnmarshalBodies(std::span<const uint8_t>(data + 1, size - 1), nullptr, bodies);
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const auto* effect = static_cast<const CActiveEffect*>(list.GetNext(p));
        std::unique_ptr<CActiveEffect> copy(effect->Copy());
        (void)effect->MakeEffectRecord();
        if (copy != nullptr) (void)copy->MakeEffectRecord();
    }
    const std::vector<uint8_t> once = list.WriteBodies(false, false);
    CEffectList again;
    if (!again.UnmarshalBodies(once, nullptr, true) || again.GetCount() != list.GetCount()) std::abort();
    if (again.WriteBodies(false, false) != once) std::abort();
    return 0;
}
