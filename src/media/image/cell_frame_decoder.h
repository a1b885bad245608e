#pragma once

#include <cstdint>
#include <span>

#include "core/types/rectangle.h"

class CCellAnimation;
struct SCellFrame;

// One first-version frame as the decoders read it: its palette indexes, plain or run-length coded
// (the compressed colour followed by a count n stands for n + 1 pixels of that colour; runs go on
// across rows). The compressed colour is also the transparent index.
struct SCellFrameSource {
    std::span<const uint8_t> m_data;  // from the frame's first byte to the end of the resource's data
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bRunLength = false;
    uint8_t m_nTransparent = 0;

    // The frame of a parsed animation; false for frames that are not first-version ones.
    bool From(const CCellAnimation& animation, const SCellFrame& frame);
};

// Where a frame lands: 32-bit pixels in the display's layout, rows pitch bytes apart, the frame's
// top-left corner at (x, y) and only the pixels inside the clip rectangle (right and bottom
// exclusive) written. The source offset is the frame position placed at (x, y).
struct SCellBlitTarget {
    uint8_t* m_pPixels = nullptr;
    int m_nPitch = 0;
    int m_nX = 0;
    int m_nY = 0;
    CRectangle m_clip;
    CPosition m_sourceOffset;
};

// The part of a width x height frame that a target shows, in frame coordinates; false when empty.
bool CellVisibleRect(int width, int height, const SCellBlitTarget& target, CRectangle& visible);

// Decodes the frame through a resolved palette: a pixel gets its colour unless it is transparent or
// resolves to the key (0x0000FF00) or 0; those become 0 with flag 0x100 and are left alone without.
// Fully visible run-length frames outside mask mode are decoded in one pass over the stream, runs
// of the transparent index skipped (or cleared) whole.
// In mask mode transparent pixels keep their colour bytes with alpha x index >> 8 and the others
// are left alone. Flag 0x4000 moves the frame by (1, 1) and copies a one-pixel border around it
// from its edges: the target must hold the extra two rows and columns. False when nothing could
// be read or nothing is visible.
bool DecodeCellFrame(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags, bool maskMode,
                     const uint32_t* palette);

// The luminance variants. Alpha drawing: every visible pixel that is not transparent becomes its
// resolved colour's three colour bytes with alpha min(255, 256 - table[index]); with skipKeyLow16,
// pixels whose resolved colour's low 16 bits are the key's (0xFF00) are skipped. Blending: each
// colour byte becomes (destination x t + resolved x (256 - t)) >> 8 with t = table[index]; the byte
// variant keeps the destination alpha, the shared one sets it to min(255, 256 - t) and skips
// pixels that resolve to the key. Flag 0x4000 acts as in DecodeCellFrame.
bool DecodeLuminanceAlpha(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags,
                          const uint32_t* palette, const uint8_t* table, bool skipKeyLow16);
bool DecodeLuminanceAlpha(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags,
                          const uint32_t* palette, const uint32_t* table, bool skipKeyLow16);
bool BlendLuminance(const SCellFrameSource& frame, const SCellBlitTarget& target, const uint32_t* palette,
                    const uint8_t* table);
bool BlendLuminanceShared(const SCellFrameSource& frame, const SCellBlitTarget& target, const uint32_t* palette,
                          const uint32_t* table);

// The frame's indexes, rows from the top (width x height bytes); transparent where the data ends early.
void ExpandCellFrame(const SCellFrameSource& frame, uint8_t* out);
