#pragma once

#include <cstdint>
#include <span>

// The appearance colours a character may be given: lists of colour indexes (rows of the game's
// colour-gradient bitmap), one set for the whole program. Kinds 1 (minor) and 2 (major clothing)
// share the 126-entry list, kind 3 (skin) has 52 entries and kind 6 (hair) 32; a picker index
// chooses an entry of its kind's list.

// 126 for kinds 1 and 2, 52 for 3, 32 for 6, -1 for any other kind.
int GetColorPaletteSize(int kind);
// The kind's list; empty for a kind without one.
std::span<const int32_t> GetColorRangeTable(int kind);
// The same lists for reordering (the game sorts them by hue once loaded).
std::span<int32_t> GetColorChoiceList(int kind);
// The hue in degrees (0 to 360) of a colour 0x00BBGGRR; 0 for a grey.
double ColorHue(uint32_t bgr);
// The list ascending by the hue of each index's colour as colorOf gives it.
void SortColorChoicesByHue(std::span<int32_t> list, uint32_t (*colorOf)(int32_t index, const void* context),
                           const void* context);
