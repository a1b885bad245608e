/*
 * Clears the owned arrays together with their counts, so no count outlives its array.
 */
#include "creature/records/sprite_transfer_record.h"

void CSpriteTransferRecord::Reset(int32_t fullUpdate) {
    m_pPath.reset();
    m_nPathLength = 0;
    m_nPathPosition = 0;
    m_pIcons.reset();
    m_nIconCount = 0;
    m_sAreaName = CTextString();
    m_bFullUpdate = fullUpdate;
}
