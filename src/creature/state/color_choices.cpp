/*
 * Holds the colour index lists for clothing, skin and hair and sorts them by hue. The size and
 * read-only lookups both go through the writable one, so a single switch maps kinds to lists. The
 * lists are shared, so sorting one changes which colour a given position means for every later
 * lookup.
 */
#include "creature/state/color_choices.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

// Inclusive runs of colour indexes in their order.
template <size_t N>
constexpr std::array<int32_t, N> FromRuns(std::initializer_list<std::pair<int, int>> runs) {
    // The runs must add up to N: a shortfall would leave zeros, which are valid-looking indexes,
    // and any excess is cut off.
    std::array<int32_t, N> out{};
    size_t n = 0;
    for (const auto& [first, last] : runs)
        for (int value = first; value <= last && n < N; ++value) out[n++] = value;
    return out;
}

// Some indexes occur twice, such as 63 and 66, so an index alone does not identify a position in
// the list.
std::array<int32_t, 126> g_clothingColors = FromRuns<126>(
    {{21, 40},   {42, 61},   {63, 66},   {91, 104},  {116, 134}, {63, 63},   {66, 66},   {137, 146}, {150, 151},
     {175, 176}, {183, 188}, {190, 192}, {195, 199}, {107, 107}, {8, 8},     {41, 41},   {86, 86},   {136, 136},
     {87, 87},   {80, 80},   {19, 19},   {112, 112}, {67, 67},   {169, 169}, {182, 182}, {70, 70},   {79, 79},
     {83, 83},   {172, 172}, {153, 153}, {105, 105}, {174, 174}});
std::array<int32_t, 52> g_skinColors =
    FromRuns<52>({{8, 20},     {83, 90},   {105, 109}, {112, 114}, {152, 156}, {89, 89},   {11, 11}, {159, 159},
                  {161, 170}, {172, 174}, {189, 189}, {157, 157}});
std::array<int32_t, 32> g_hairColors =
    FromRuns<32>({{0, 7},     {79, 82},   {110, 111}, {147, 151}, {160, 160}, {171, 171}, {177, 182},
                  {193, 194}, {98, 99},   {107, 107}});

}  // namespace

int GetColorPaletteSize(int kind) {
    const std::span<const int32_t> table = GetColorRangeTable(kind);
    return table.empty() ? -1 : int(table.size());
}

std::span<const int32_t> GetColorRangeTable(int kind) { return GetColorChoiceList(kind); }

std::span<int32_t> GetColorChoiceList(int kind) {
    switch (kind) {
    case 1:
    // Both clothing kinds return the same array, so reordering one reorders the other.
    case 2: return g_clothingColors;
    case 3: return g_skinColors;
    case 6: return g_hairColors;
    default: return {};
    }
}

double ColorHue(uint32_t bgr) {
    const int r = int(bgr & 0xFF), g = int(bgr >> 8 & 0xFF), b = int(bgr >> 16 & 0xFF);
    const int high = std::max({r, g, b}), chroma = high - std::min({r, g, b});
    // A grey has no hue of its own: it goes with the reds rather than dividing by nothing.
    if (chroma == 0) return 0.0;
    // Each sixth of the circle counts as 1, starting from red. Pure blue, 0x00FF0000, gives 0 + 4
    // = 4 and so 240 degrees.
    double hue = high == r ? double(g - b) / chroma : high == g ? double(b - r) / chroma + 2.0 : double(r - g) / chroma + 4.0;
    hue *= 60.0;
    // Reds leaning to blue come out negative: 0x00FF00FF gives -1, then -60, then 300.
    return hue < 0.0 ? hue + 360.0 : hue;
}

void SortColorChoicesByHue(std::span<int32_t> list, uint32_t (*colorOf)(int32_t index, const void* context),
                           const void* context) {
    // Stable, so colours of equal hue keep their listed order. colorOf is called again for every
    // comparison and must give the same colour for an index throughout the sort.
    std::stable_sort(list.begin(), list.end(), [&](int32_t a, int32_t b) {
        return ColorHue(colorOf(a, context)) < ColorHue(colorOf(b, context));
    });
}
