/*
 * Stores values that arrive for a player slot, checking the slot number before it indexes the
 * array; a refused write returns false and changes nothing.
 */
#include "core/app/player_slot_states.h"

bool CPlayerSlotStates::SetFirst(int16_t slot, int32_t value) {
    if (!IsValidSlot(slot)) return false;
    m_slots[slot].m_nFirst = value;
    return true;
}

bool CPlayerSlotStates::SetSecond(int16_t slot, int32_t value) {
    if (!IsValidSlot(slot)) return false;
    m_slots[slot].m_nSecond = value;
    return true;
}

bool CPlayerSlotStates::SetFlag(int16_t slot, uint8_t value) {
    if (!IsValidSlot(slot)) return false;
    m_slots[slot].m_nFlag = value;
    return true;
}

bool CPlayerSlotStates::SetThird(int16_t slot, int32_t value) {
    // Slot 5 passes; -1 and 6 are refused.
    if (!IsValidSlot(slot)) return false;
    m_slots[slot].m_nThird = value;
    return true;
}
