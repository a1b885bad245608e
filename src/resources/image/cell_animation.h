#pragma once

#include <cstdint>
#include <vector>

#include "resources/image/cell_animation_layout.h"
#include "resources/objects/resource.h"

// Animation cells (type 1000): cycles of frames with a shared 256-colour palette, run-length coded
// or plain pixels, or in the second version pieces of texture pages. A compressed file ("BAMC") is
// inflated into a buffer of the object's own and read as the plain one.
class CCellAnimation : public CResource {
public:
    static constexpr int kType = 1000;

    CCellAnimation() { m_nType = kType; }

    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    // The frame of a cycle, or null (see CCellAnimationLayout::GetFrame).
    const SCellFrame* GetFrame(int cycle, int index) const { return m_layout.GetFrame(cycle, index); }
    // True for a run-length coded first-version frame; false for null.
    bool IsFrameCompressed(const SCellFrame* frame) const { return frame && !frame->IsPlain(); }
    // The frame's pixels (first version), null when not parsed; GetFrameBytes bounds them.
    const uint8_t* GetFrameData(const SCellFrame* frame) const;
    std::span<const uint8_t> GetFrameBytes(const SCellFrame* frame) const { return m_layout.GetFrameBytes(frame); }
    // The palette (first version) as a table a palette can borrow; null otherwise.
    uint8_t* GetPalette() const;
    const CCellAnimationLayout& Layout() const { return m_layout; }
    // Changes with every parse, so that what was decoded from an earlier parse (which may have
    // lain at the same address) is told apart.
    uint32_t ParseSerial() const { return m_nParseSerial; }

private:
    CCellAnimationLayout m_layout;
    uint32_t m_nParseSerial = 0;
    std::vector<uint8_t> m_inflated;
};
