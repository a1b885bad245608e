#include "creature/state/color_choices.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

// Inclusive runs of colour indexes in their order.
template <size_t N>
constexpr std::array<int32_t, N> FromRuns(std::initializer_list<std::pair<int, int>> runs) {
    std::array<int32_t, N> out{};
    size_t n = 0;
    for (const auto& [first, last] : runs)
        for (int value = first; value <= last && n < N; ++value) out[n++] = value;
    return out;
}

constexpr std::array<int32_t, 126> g_clothingColors = FromRuns<126>(
    {{21, 40},   {42, 61},   {63, 66},   {91, 104},  {116, 134}, {63, 63},   {66, 66},   {137, 146}, {150, 151},
     {175, 176}, {183, 188}, {190, 192}, {195, 199}, {107, 107}, {8, 8},     {41, 41},   {86, 86},   {136, 136},
     {87, 87},   {80, 80},   {19, 19},   {112, 112}, {67, 67},   {169, 169}, {182, 182}, {70, 70},   {79, 79},
     {83, 83},   {172, 172}, {153, 153}, {105, 105}, {174, 174}});
constexpr std::array<int32_t, 52> g_skinColors =
    FromRuns<52>({{8, 20},     {83, 90},   {105, 109}, {112, 114}, {152, 156}, {89, 89},   {11, 11}, {159, 159},
                  {161, 170}, {172, 174}, {189, 189}, {157, 157}});
constexpr std::array<int32_t, 32> g_hairColors =
    FromRuns<32>({{0, 7},     {79, 82},   {110, 111}, {147, 151}, {160, 160}, {171, 171}, {177, 182},
                  {193, 194}, {98, 99},   {107, 107}});

}  // namespace

int GetColorPaletteSize(int kind) {
    const std::span<const int32_t> table = GetColorRangeTable(kind);
    return table.empty() ? -1 : int(table.size());
}

std::span<const int32_t> GetColorRangeTable(int kind) {
    switch (kind) {
    case 1:
    case 2: return g_clothingColors;
    case 3: return g_skinColors;
    case 6: return g_hairColors;
    default: return {};
    }
}
