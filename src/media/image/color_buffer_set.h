#pragma once

#include <cstdint>
#include <memory>

#include "media/image/color_palette.h"

// One colour buffer per colour range: the gradient colours a creature animation cycles or pulses
// through. A buffer that is not set is null.
class CColorBufferSet {
public:
    // Frees the buffers that are set and clears all seven.
    void Release() {
        for (std::unique_ptr<uint32_t[]>& buffer : m_buffers) buffer.reset();
    }

    std::unique_ptr<uint32_t[]> m_buffers[kRangeCount];
};
