/*
 * Maps a feedback id to the option bit that gates it, the way it shows, its string and its sound.
 * The table is fixed at compile time and kept in id order, because FindEntry searches it by
 * halves. For example, id 2 is gated by bit 0x2 and shows message 22 with sound 37. Rows with
 * kOwnRule may carry string 0, as their text does not come from the table alone.
 */
#include "creature/drawing/feedback_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace feedback {
namespace {

using enum EWay;
// Rows with it stay visible whatever the option bits are, such as 68 for fatigue.
constexpr uint8_t kNoGate = 0;

// In id order.
constexpr SEntry kEntries[] = {
    {1, kGateCombat, kOwnRule, 0, -1},
    {2, kGateCombat, kMessage, 22, 37},
    {3, kGateCombat, kMessage, 23, 38},
    {4, kGateToHit, kOwnRule, 0, -1},
    {5, kGateActions, kOwnRule, 0xF0006A, -1},
    {6, kGateActions, kOwnRule, 0xF00055, -1},
    {7, kGateActions, kOwnRule, 0, -1},
    {8, kGateStatus, kLine, 32, -1},
    {9, kGateStatus, kLine, 33, -1},
    {10, kGateStatus, kLine, 34, -1},
    {11, kGateStatus, kLine, 36, -1},
    {12, kGateStatus, kOwnRule, 15, -1},
    {13, kGateStatus, kLine, 37, -1},
    {14, kGateStatus, kMessage, 40, -1},
    {15, kGateStatus, kMessage, 41, -1},
    {16, kNoGate, kOwnRule, 0, -1},
    {17, kGateStatus, kLine, 38, 42},
    {18, kGateStatus, kMessage, 42, -1},
    {19, kGateStatus, kMessage, 43, -1},
    {20, kGateStatus, kMessage, 44, -1},
    {21, kNoGate, kMessage, 39, -1},
    {22, kNoGate, kMessage, 0xF000B5, -1},
    {23, kGateStatus, kLine, 45, -1},
    {24, kGateStatus, kLine, 46, -1},
    {25, kGateStatus, kLine, 47, -1},
    {26, kGateStatus, kOwnRule, 46, -1},
    {27, kGateStatus, kOwnRule, 47, -1},
    {28, kGateCombat, kMessage, 0xF00060, -1},
    {30, kGateStatus, kLine, 0xF0009F, -1},
    {31, kGateStatus, kLine, 49, -1},
    {32, kGateStatus, kLine, 50, -1},
    {33, kGateStatus, kLine, 51, -1},
    {34, kGateStatus, kLine, 52, -1},
    {35, kGateStatus, kLine, 66, 41},
    {36, kNoGate, kOwnRule, 0, -1},
    {37, kGateCombat, kMessage, 55, 39},
    {38, kNoGate, kMessage, 0xF000B9, -1},
    {39, kGateStatus, kLine, 35, -1},
    {40, kGateCombat, kMessage, 0xF0006E, -1},
    {41, kGateStatus, kLine, 0xF00056, -1},
    {48, kGateStatus, kLine, 54, 40},
    {49, kGateStatus, kOwnRule, 0xF0008F, -1},
    {50, kGateStatus, kOwnRule, 0xF0009E, -1},
    {51, kNoGate, kLine, 0xF000BA, -1},
    {52, kGateStatus, kLine, 0xF000BD, -1},
    {53, kGateStatus, kLine, 0xF000BF, -1},
    {54, kGateStatus, kLine, 0xF000C3, -1},
    {55, kGateStatus, kLine, 0xF000C4, -1},
    {56, kGateStatus, kLine, 0xF000C6, -1},
    {57, kGateStatus, kOwnRule, 0xF00065, -1},
    {58, kGateStatus, kOwnRule, 0xF00066, -1},
    {60, kGateStatus, kLine, 0xF000AB, -1},
    {61, kGateStatus, kLine, 0xF000AA, -1},
    {62, kGateStatus, kLine, 0xF000AD, 44},
    {63, kNoGate, kMessage, 0xF000B2, 43},
    {64, kGateCombat, kMessage, 0xF0005F, -1},
    {65, kGateStatus, kMessage, 0xF00085, -1},
    {66, kNoGate, kMessage, 0xF000B1, -1},
    {67, kNoGate, kOwnRule, 0xF00067, -1},
    {68, kNoGate, kMessage, 0xF00075, -1},
    {69, kNoGate, kMessage, 0xF000CB, -1},
    {70, kGateActions, kOwnRule, 0xF00069, -1},
    {71, kGateActions, kOwnRule, 0xF00052, -1},
    {72, kNoGate, kMessage, 0xF000B4, -1},
    {73, kNoGate, kMessage, 0xF0009B, -1},
    {74, kGateStatus, kLine, 0xF000C2, -1},
    {75, kNoGate, kMessage, 0xF000B3, 43},
    {76, kNoGate, kMessage, 0xF000B6, -1},
    {77, kGateStatus, kLine, 0xF000AC, -1},
    {78, kNoGate, kMessage, 0xF000B7, -1},
    {79, kNoGate, kOwnRule, 0, -1},
    {80, kNoGate, kMessage, 0xF000C7, -1},
    {81, kGateCombat, kMessage, 0xF000B0, -1},
    {82, kGateCombat, kOwnRule, 0xF000AE, -1},
    {83, kGateCombat, kMessage, 0xF000AF, -1},
    {84, kGateStatus, kOwnRule, 0, -1},
    {85, kGateCombat, kMessage, 26, -1},
    {86, kGateCombat, kMessage, 25, -1},
    {0xF000CA, kGateStatus, kOwnRule, 0xF000CA, -1},
};

// Stops the build when a new row is out of order, for the search could then miss ids that are
// present. Equal neighbours still pass, so a duplicate id is not reported here and the search
// finds only the first of the two.
static_assert(std::is_sorted(std::begin(kEntries), std::end(kEntries),
                             [](const SEntry& a, const SEntry& b) { return a.id < b.id; }));

}  // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed.
const SEntry* FindEntry(int32_t id) {
    // Finds the first row whose id is not less than the one asked for, in about seven steps.
    const auto* at = std::lower_bound(std::begin(kEntries), std::end(kEntries), id,
                                      [](const SEntry& e, int32_t value) { return e.id < value; });
    // The ids have gaps, so the row found must match: 29 lands on the row of 30 and gives null. An
    // id above 0xF000CA lands on the end, which has to be tested before the row is read.
    return at != std::end(kEntries) && at->id == id ? at : nullptr;
}

}  // namespace feedback
