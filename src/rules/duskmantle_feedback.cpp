// The per-companion wording of feedback notices in engine mode 3: one engine string for every
// feedback kind and companion.
#include "rules/duskmantle.h"

#include <array>

namespace {

constexpr int kFeedbackKinds = 67;
constexpr int32_t kFirstFeedbackString = 0xF0053E;
constexpr int32_t kLastFeedbackString = 0xF006CE;

// Each companion's block of remarks starts with its kind-0 line; the kinds it words itself follow
// in kind order.
constexpr int32_t kCompanionBlock[CDuskmantle::kCompanions] = {0xF00546, 0xF005AB, 0xF00666, 0xF0060E,
                                                               0xF0063A, 0xF00692, 0xF0057F, 0xF005E2};

// The kinds that every companion words alike, and their one line each.
constexpr struct {
    int m_nKind;
    int32_t m_nString;
} kSharedKinds[] = {
    {27, 0xF005C5}, {28, 0xF0053F}, {29, 0xF00540}, {30, 0xF00541}, {31, 0xF00542}, {48, 0xF00543},
    {49, 0xF00544}, {50, 0xF00545}, {51, 0xF0057B}, {52, 0xF0057C}, {53, 0xF0057D}, {56, 0xF0057E},
    {57, 0xF006BF}, {58, 0xF0053E}, {59, 0xF006C0}, {60, 0xF006C1}, {61, 0xF006C2}, {62, 0xF006C3},
    {63, 0xF006C4}, {64, 0xF006C5}, {65, 0xF006C6}, {66, 0xF006C7},
};

constexpr int32_t SharedString(int kind) {
    for (const auto& shared : kSharedKinds)
        if (shared.m_nKind == kind) return shared.m_nString;
    return -1;
}

using FeedbackTable = std::array<std::array<int32_t, CDuskmantle::kCompanions>, kFeedbackKinds>;

// A companion's n-th own line. Blocks that end where the next companion's begins hold one line
// fewer than there are own kinds: their last line lies in the free run after the first block.
// The second block steps over the line every companion shares.
constexpr int kOwnKinds = 45;
constexpr int32_t OwnString(int c, int n) {
    if (c == 1) return kCompanionBlock[c] + n + (kCompanionBlock[c] + n >= 0xF005C5 ? 1 : 0);
    if (n == kOwnKinds - 1) {
        constexpr int32_t kSpill[CDuskmantle::kCompanions] = {-1, -1, 0xF00577, 0xF00575, 0xF00576, -1, 0xF00573,
                                                              0xF00574};
        if (kSpill[c] != -1) return kSpill[c];
    }
    return kCompanionBlock[c] + n;
}

constexpr FeedbackTable BuildFeedbackTable() {
    FeedbackTable table{};
    int ownKinds = 0;
    for (int kind = 0; kind < kFeedbackKinds; ++kind) {
        const int32_t shared = SharedString(kind);
        for (int c = 0; c < CDuskmantle::kCompanions; ++c)
            table[kind][c] = shared != -1 ? shared : OwnString(c, ownKinds);
        if (shared == -1) ++ownKinds;
    }
    return table;
}

constexpr FeedbackTable kFeedbackTable = BuildFeedbackTable();

constexpr bool AllWithinEngineStrings() {
    for (const auto& row : kFeedbackTable)
        for (int32_t s : row)
            if (s < kFirstFeedbackString || s > kLastFeedbackString) return false;
    return true;
}
static_assert(AllWithinEngineStrings());
static_assert(kFeedbackTable[0][1] == 0xF005AB && kFeedbackTable[27][5] == 0xF005C5 &&
              kFeedbackTable[58][7] == 0xF0053E);

}  // namespace

int32_t CDuskmantle::GetCompanionFeedbackStrref(const char* scriptName, int kind) {
    // The kind comes from saved creatures and scripts: anything outside the table answers -1.
    const int index = GetCompanionIndex(scriptName);
    if (index < 0 || index >= kCompanions || kind < 0 || kind >= kFeedbackKinds) return -1;
    return kFeedbackTable[kind][index];
}
