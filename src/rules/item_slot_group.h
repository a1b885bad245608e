#pragma once

#include <cstdint>
#include <vector>

// One of the rule book's 23 item-slot groups: a run of inventory slots (weapons, quivers, rings ...)
// with an alternative index and a key per entry, kept in ascending order of the runs' first slots.
// The screens that use the groups decide what the alternative indexes and keys stand for.
struct ItemSlotGroup {
    std::vector<int32_t> altIndexes;
    std::vector<int32_t> slots;
    std::vector<int32_t> keys;
    // Rank among the groups ordered by their first key; -1 when the group takes no rank.
    int32_t order = -1;
    int32_t count = 0;

    void Reset();
    // Entries slot + t, altIndex + t, key + t for t = 0 .. length - 1 (a first value of -1 gives -1
    // for the whole run in that array), inserted before the first entry whose slot is greater than
    // slot, or appended. Nothing for a length below 1.
    void InsertRun(int32_t slot, int32_t length, int32_t altIndex, int32_t key);
};
