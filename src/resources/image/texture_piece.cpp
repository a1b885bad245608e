/*
 * Moves a texture piece's seven signed 32-bit fields to and from bytes in one shared order;
 * reading stops at the first that fails.
 */
#include "resources/image/texture_piece.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool STexturePiece::Read(CByteReader& r) {
    return r.I32(m_nPage) && r.I32(m_nSourceX) && r.I32(m_nSourceY) && r.I32(m_nWidth) && r.I32(m_nHeight) &&
           r.I32(m_nTargetX) && r.I32(m_nTargetY);
}

void STexturePiece::Write(CByteWriter& w) const {
    for (int32_t v : {m_nPage, m_nSourceX, m_nSourceY, m_nWidth, m_nHeight, m_nTargetX, m_nTargetY}) w.I32(v);
}
