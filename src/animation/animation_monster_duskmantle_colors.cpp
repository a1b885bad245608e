// The game-specific animation type's colour ranges: each range of the shared palette holds a whole
// row of a gradient bitmap, chosen by the creature's colours and the description's keys; ranges
// may cycle through their row or pulse in brightness, frame by frame.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "animation/animation_monster_duskmantle.h"
#include "core/app/vastel_hollin.h"
#include "game/party/palette_bitmap_set.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_shared_palette.h"
#include "resources/image/cell_animation.h"

namespace {

using Record = CColorRangeRecord;

// More colours than any gradient row holds: a record asking for more gets no buffers.
constexpr uint32_t kMaxRangeBufferLength = 65536;

constexpr bool IsEnabled(uint8_t flags) { return (flags & Record::kRangeEnabled) != 0; }
constexpr bool IsAnimated(uint8_t flags) {
    return IsEnabled(flags) && (flags & (Record::kRangeCycling | Record::kRangePulsing)) != 0;
}

}  // namespace

// ---- set-up ----

CBitmapImage* CAnimationMonsterDuskmantle::GetGradientBitmap(uint8_t flags) const {
    CVelGame* game = Game();
    if (game == nullptr) return nullptr;
    if (flags & Record::kRangeCycling) return game->m_paletteSet.GetImage(m_colorRecord.m_nCyclingGradient, 1);
    if (m_colorRecord.m_nEntriesPerRange == 12) return game->m_masterPalette.get();
    return game->m_paletteSet.GetImage(m_colorRecord.m_nEntriesPerRange, 0);
}

void CAnimationMonsterDuskmantle::FillRangeBuffer(int range, int32_t row) {
    uint32_t* buffer = m_rangeBuffers.m_buffers[range].get();
    if (buffer == nullptr) return;
    std::fill_n(buffer, m_nRangeBufferLength, 0u);
    CBitmapImage* bitmap = GetGradientBitmap(m_colorRecord.m_rangeFlags[range]);
    int width = 0, height = 0;
    if (bitmap == nullptr || !bitmap->GetSize(width, height)) return;
    // A wider bitmap gives its first columns; a row outside it stays black.
    const int columns = std::min(width, m_nRangeBufferLength);
    for (int x = 0; x < columns; ++x) {
        uint32_t color = 0;
        if (bitmap->GetPixelColor(color, x, row)) buffer[x] = color & 0x00FFFFFF;
    }
}

void CAnimationMonsterDuskmantle::SetRangeFromColors(int range, const uint32_t* colors, int32_t count) {
    if (colors == nullptr) {
        m_rangePalette.SetRangeColors(range, nullptr);
        return;
    }
    const int32_t n = m_rangePalette.m_nEntriesPerRange;
    if (count >= n) {
        m_rangePalette.SetRangeColors(range, reinterpret_cast<const uint8_t*>(colors));
        return;
    }
    // The palette copies a whole range: a shorter run is padded with black.
    std::array<uint32_t, kPaletteSize> padded{};
    std::copy_n(colors, std::max(count, 0), padded.begin());
    m_rangePalette.SetRangeColors(range, reinterpret_cast<const uint8_t*>(padded.data()));
}

void CAnimationMonsterDuskmantle::ApplySharedPalette(uint16_t) {
    for (int i = 0; i < kSlotCount; ++i)
        for (CCellImage* image : {m_slotImages[i].get(), m_slotImagesEast[i].get()})
            if (auto* shared = dynamic_cast<CCellImageSharedPalette*>(image)) shared->SetSharedPalette(&m_rangePalette);
    CColorRangeDescription layout;
    layout.m_nEntriesPerRange = m_colorRecord.m_nEntriesPerRange;
    layout.m_nMixWidth = m_colorRecord.m_nMixWidth;
    std::copy_n(m_colorRecord.m_rangeFlags, Record::kRanges, layout.m_rangeFlags);
    m_rangePalette.Configure(layout);
    RefreshPaletteForSlot();
}

void CAnimationMonsterDuskmantle::SetUpColorRanges(uint16_t animationId) {
    ApplySharedPalette(animationId);
    const uint32_t length =
        std::max(uint32_t(m_colorRecord.m_nEntriesPerRange), uint32_t(m_colorRecord.m_nCyclingGradient));
    m_nRangeBufferLength = length <= kMaxRangeBufferLength ? int32_t(length) : 0;
    // Every buffer goes, so that each one left has the length of this set-up.
    m_rangeBuffers.Release();
    for (int i = 0; i < Record::kRanges; ++i) {
        m_rangePhase[i] = 0;
        if (!IsEnabled(m_colorRecord.m_rangeFlags[i]) || m_nRangeBufferLength == 0) continue;
        m_rangeBuffers.m_buffers[i] = std::make_unique<uint32_t[]>(size_t(m_nRangeBufferLength));
        FillRangeBuffer(i, m_colorRecord.m_rangeRows[i]);
    }
    m_nAnimatedRanges = 0;
    for (int i = 0; i < Record::kRanges; ++i) {
        SetRangeFromColors(i, m_rangeBuffers.m_buffers[i].get(), m_nRangeBufferLength);
        if (IsAnimated(m_colorRecord.m_rangeFlags[i])) ++m_nAnimatedRanges;
    }
}

void CAnimationMonsterDuskmantle::RefreshPaletteForSlot() {
    // Also with no range laid out: the images draw through this palette all the same, and would
    // otherwise show it black.
    if (m_nCurrentSlot == m_nPaletteSlot || m_pCurrentImage == nullptr) return;
    const CCellAnimation* animation = m_pCurrentImage->GetAnimation();
    const uint8_t* colors = animation != nullptr ? animation->GetPalette() : nullptr;
    if (colors == nullptr || m_rangePalette.m_pColors == nullptr) return;
    m_nPaletteSlot = m_nCurrentSlot;
    const int below = kPaletteSize - m_rangePalette.m_nTotal;
    std::memcpy(m_rangePalette.m_pColors, colors, size_t(below) * kPaletteEntrySize);
}

// ---- the frame step ----

uint32_t CAnimationMonsterDuskmantle::ScaleColorPercent(uint32_t color, int32_t percent) {
    const uint32_t p = uint32_t(std::clamp(percent, 1, 100));
    uint32_t out = color & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) out |= (((color >> shift) & 0xFF) * p / 100) << shift;
    return out;
}

void CAnimationMonsterDuskmantle::ResetPaletteAnimation() {
    if (!m_bRecountRanges) return;
    m_bRecountRanges = 0;
    m_nAnimatedRanges = 0;
    for (const uint8_t flags : m_colorRecord.m_rangeFlags)
        if (IsAnimated(flags)) ++m_nAnimatedRanges;
}

void CAnimationMonsterDuskmantle::AnimateColorRanges() {
    ResetPaletteAnimation();
    if (m_nAnimatedRanges == 0) return;
    // The layout never holds more than the palette, so one range fits here.
    const int32_t n = std::clamp(m_rangePalette.m_nEntriesPerRange, 0, kPaletteSize);
    const int32_t length = m_nRangeBufferLength;
    std::array<uint32_t, kPaletteSize> work{};
    for (int i = 0; i < Record::kRanges; ++i) {
        const uint8_t flags = m_colorRecord.m_rangeFlags[i];
        const uint32_t* buffer = m_rangeBuffers.m_buffers[i].get();
        if (!IsEnabled(flags) || buffer == nullptr) continue;
        int32_t p;
        if (flags & Record::kRangeCycling) {
            // An empty buffer has nothing to rotate.
            if (length <= 0) continue;
            p = m_rangePhase[i] + 1;
            if (p >= length) p = 0;
            // From entry p on, wrapping to entry 0: rotated one entry a frame.
            for (int32_t k = 0; k < n; ++k) work[size_t(k)] = buffer[(p + k) % length];
        } else if (flags & Record::kRangePulsing) {
            p = m_rangePhase[i] + 4;
            if (p >= 100) p = -100;
            int32_t brightness = std::abs(p);
            if (brightness < 50) p = brightness = 50;
            for (int32_t k = 0; k < n; ++k)
                work[size_t(k)] = k < length ? ScaleColorPercent(buffer[k], brightness) : 0;
        } else {
            continue;
        }
        m_rangePhase[i] = p;
        SetRangeFromColors(i, work.data(), n);
    }
}

// ---- rows set from outside ----

void CAnimationMonsterDuskmantle::SetRangeGradientRow(int32_t range, int32_t row) {
    if (!m_bColorRanges && m_nWeaponRange == -1) return;
    const int r = range & 15;
    if (r >= Record::kRanges || !IsEnabled(m_colorRecord.m_rangeFlags[r]) || m_rangePalette.m_rangeStarts[r] == -1)
        return;
    if (m_rangeBuffers.m_buffers[r] == nullptr) return;
    FillRangeBuffer(r, int16_t(row));
    SetRangeFromColors(r, m_rangeBuffers.m_buffers[r].get(), m_nRangeBufferLength);
}

void CAnimationMonsterDuskmantle::SetWeaponRangeRow(int32_t, int32_t row) {
    // m_nWeaponRange is the colour index the weapon range takes its row from; the range itself is
    // the one the "weapon" key describes.
    if (m_nWeaponRange >= 0 && m_nWeaponRange < Record::kRanges) SetRangeGradientRow(kWeaponRange, row);
}

void CAnimationMonsterDuskmantle::SetAllRangeRows(int32_t row) {
    if (!m_bColorRanges) return;
    for (int r = 0; r < Record::kRanges; ++r) SetRangeGradientRow(r, row);
}

void CAnimationMonsterDuskmantle::SetWeaponRangePulse(int32_t on) {
    m_bRecountRanges = 1;
    if (m_nWeaponRange < 0 || m_nWeaponRange >= Record::kRanges) return;
    uint8_t& flags = m_colorRecord.m_rangeFlags[kWeaponRange];
    flags = on ? uint8_t(flags | Record::kRangePulsing) : uint8_t(flags & ~Record::kRangePulsing);
}
