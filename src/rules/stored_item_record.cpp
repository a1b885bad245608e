/*
 * Reads and writes the 20-byte item record field by field, in the same order both ways.
 */
#include "rules/stored_item_record.h"

#include <cstring>
#include <string_view>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CStoredItemRecord::Read(CByteReader& r) {
    char name[CResourceName::kLength];
    if (!(r.Bytes(name, sizeof name) && r.U16(m_nExpiry) && r.U16(m_nUsage[0]) && r.U16(m_nUsage[1]) &&
          r.U16(m_nUsage[2]) && r.U32(m_dwFlags)))
        return false;
    // A name may fill its whole field without a terminator, hence strnlen. A failed read leaves
    // the old name in place.
    m_name.AssignView(std::string_view(name, strnlen(name, sizeof name)));
    return true;
}

void CStoredItemRecord::Write(CByteWriter& w) const {
    w.Bytes(m_name.Bytes(), CResourceName::kLength);
    w.U16(m_nExpiry);
    for (uint16_t u : m_nUsage) w.U16(u);
    w.U32(m_dwFlags);
}
