#pragma once

#include <array>
#include <cstdint>

// The colour a creature's name takes in the message area, by its main cloth colour index.
// Colours are 0x00BBGGRR. A few rows are fixed (the grey of index 0, the pure colours of 76 to 78,
// the white of 74); the rows between them blend from one fixed row to the next, so that
// neighbouring indexes read as neighbouring colours.
namespace name_colours {

struct SFixedRow {
    int index;
    uint32_t colour;
};

inline constexpr SFixedRow kFixedRows[] = {
    {0, 0x7B7174},  {1, 0x4F7DA2},  {2, 0x6ABCED},  {25, 0x00FCFF},  {74, 0xFFFFFF},
    {76, 0x0000FF}, {77, 0x00FF00}, {78, 0xFA0000}, {255, 0x626261},
};

constexpr uint32_t BlendChannel(uint32_t from, uint32_t to, int shift, int n, int d) {
    const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
    return uint32_t(a + (b - a) * n / d) << shift;
}

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (size_t row = 0; row + 1 < std::size(kFixedRows); ++row) {
        const SFixedRow from = kFixedRows[row], to = kFixedRows[row + 1];
        const int span = to.index - from.index;
        for (int i = from.index; i <= to.index; ++i) {
            const int n = i - from.index;
            table[size_t(i)] = BlendChannel(from.colour, to.colour, 0, n, span) |
                               BlendChannel(from.colour, to.colour, 8, n, span) |
                               BlendChannel(from.colour, to.colour, 16, n, span);
        }
    }
    return table;
}

}  // namespace name_colours

inline constexpr std::array<uint32_t, 256> kNameColourTable = name_colours::MakeTable();

// Text colours of the script-driven lines: a creature speaker's, and any other object's (also the
// texts floated at a point).
inline constexpr uint32_t kCreatureSpeakerTextColour = 0xD7C8A0;
inline constexpr uint32_t kOtherSpeakerTextColour = 0xFFB4B4;

static_assert(kNameColourTable[0] == 0x7B7174 && kNameColourTable[25] == 0x00FCFF &&
              kNameColourTable[78] == 0xFA0000 && kNameColourTable[255] == 0x626261);
