/*
 * Builds a slot group from runs: each run is first expanded into full value lists, which then go
 * into three parallel arrays at one position found from the slots alone, so that an index names
 * the same entry in all three.
 */
#include "rules/item_slot_group.h"

#include <algorithm>
#include <cstddef>

namespace {

// The run's values; sums wrap in 32 bits rather than overflow.
std::vector<int32_t> Run(int32_t first, int32_t length) {
    std::vector<int32_t> run(size_t(length), -1);
    // A first value of -1 marks the whole run: length 3 gives -1, -1, -1, where counting on would
    // give -1, 0, 1.
    if (first != -1)
        for (int32_t t = 0; t < length; ++t) run[size_t(t)] = int32_t(uint32_t(first) + uint32_t(t));
    return run;
}

}  // namespace

void ItemSlotGroup::Reset() {
    altIndexes.clear();
    slots.clear();
    keys.clear();
    order = -1;
    count = 0;
}

void ItemSlotGroup::InsertRun(int32_t slot, int32_t length, int32_t altIndex, int32_t key) {
    if (length < 1) return;
    const std::vector<int32_t> runSlots = Run(slot, length);
    const std::vector<int32_t> runAlt = Run(altIndex, length);
    const std::vector<int32_t> runKeys = Run(key, length);
    // Slots 1, 2, 10 with a run of two from 5 give position 2 and become 1, 2, 5, 6, 10.
    const size_t at = size_t(std::find_if(slots.begin(), slots.end(),
                                          [slot](int32_t s) { return s > slot; }) -
                             slots.begin());
    slots.insert(slots.begin() + std::ptrdiff_t(at), runSlots.begin(), runSlots.end());
    altIndexes.insert(altIndexes.begin() + std::ptrdiff_t(at), runAlt.begin(), runAlt.end());
    keys.insert(keys.begin() + std::ptrdiff_t(at), runKeys.begin(), runKeys.end());
    count = int32_t(slots.size());
}
