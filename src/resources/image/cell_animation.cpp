#include "resources/image/cell_animation.h"

#include <SDL_log.h>

#include <atomic>

#include <string>

#include "resources/catalog/inflate_bounded.h"


bool CCellAnimation::Parse(const uint8_t* data) {
    ReleaseParsed();
    static std::atomic<uint32_t> s_nextSerial{0};
    m_nParseSerial = ++s_nextSerial;
    if (!data) return false;
    std::span<const uint8_t> bytes(data, size_t(m_nSize > 0 ? m_nSize : 0));
    std::string error;
    const std::string label = GetFileName();
    if (!compressed_image::Unwrap(bytes, m_inflated, label)) return false;
    if (!m_layout.Read(bytes, label, error)) {
        SDL_Log("%s", error.c_str());
        m_inflated.clear();
        return false;
    }
    return true;
}

void CCellAnimation::ReleaseParsed() {
    m_layout.Clear();
    m_inflated = std::vector<uint8_t>();
}

const uint8_t* CCellAnimation::GetFrameData(const SCellFrame* frame) const {
    // Every frame's offset was checked against the data when it was read.
    if (!m_bParsed || !frame || m_layout.Version() != 1) return nullptr;
    return m_layout.Data().data() + frame->DataOffset();
}

uint8_t* CCellAnimation::GetPalette() const {
    // Palettes borrow the table in place; the bytes are the resource's own (heap or a private mapping).
    return const_cast<uint8_t*>(m_layout.GetPalette());
}
