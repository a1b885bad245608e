/*
 * Moves the fixed-size creature header between a byte stream and its fields, and gives access to
 * resource names inside the raw stat block. Read and Write handle the fields one after another
 * with no tags or offsets between them, so both must keep the same order and widths. The stat
 * block passes through as uninterpreted bytes; CreatureStored picks names out of it by byte
 * offset.
 */
#include "creature/creature_file_header.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CCreatureFileHeader::Read(CByteReader& reader) {
    const size_t start = reader.Offset();
    if (reader.Remaining() < kSize) {
        // Short data leaves the reader at its end, whereas a wrong signature or version below
        // returns it to the start. In that second case the two members have already been
        // overwritten.
        reader.Seek(start + reader.Remaining());
        return reader.Fail("creature data shorter than the 724-byte header");
    }
    reader.Bytes(m_signature, 4);
    reader.Bytes(m_version, 4);
    if (std::memcmp(m_signature, "CRE ", 4) != 0 || std::memcmp(m_version, "V1.0", 4) != 0) {
        reader.Seek(start);
        return reader.Fail("not a creature file (\"CRE \" \"V1.0\")");
    }
    reader.Bytes(m_storedStats, kStoredStatsSize);
    reader.U8(m_EA);
    reader.U8(m_general);
    reader.U8(m_race);
    reader.U8(m_class);
    reader.U8(m_specific);
    reader.U8(m_gender);
    reader.Bytes(m_functions, kFunctionCount);
    reader.U8(m_alignment);
    reader.I32(m_instanceID);
    reader.Bytes(m_scriptName, kScriptNameSize);
    for (uint32_t* field : {&m_knownSpellsOffset, &m_knownSpellsCount, &m_memorizationOffset, &m_memorizationCount,
                            &m_memorizedOffset, &m_memorizedCount, &m_itemSlotsOffset, &m_itemsOffset, &m_itemsCount,
                            &m_effectsOffset, &m_effectsCount})
        reader.U32(*field);
    char dialogue[CResourceName::kLength + 1];
    reader.Text(dialogue, CResourceName::kLength);
    m_dialogue = CResourceName(dialogue);
    return !reader.Failed();
}

void CCreatureFileHeader::Write(CByteWriter& writer) const {
    writer.Bytes(m_signature, 4);
    writer.Bytes(m_version, 4);
    writer.Bytes(m_storedStats, kStoredStatsSize);
    for (uint8_t b : {m_EA, m_general, m_race, m_class, m_specific, m_gender}) writer.U8(b);
    writer.Bytes(m_functions, kFunctionCount);
    writer.U8(m_alignment);
    writer.I32(m_instanceID);
    writer.Bytes(m_scriptName, kScriptNameSize);
    for (uint32_t field : {m_knownSpellsOffset, m_knownSpellsCount, m_memorizationOffset, m_memorizationCount,
                           m_memorizedOffset, m_memorizedCount, m_itemSlotsOffset, m_itemsOffset, m_itemsCount,
                           m_effectsOffset, m_effectsCount})
        writer.U32(field);
    writer.Bytes(m_dialogue.Bytes(), CResourceName::kLength);
}

// The view always spans kLength bytes, since a full-length name has no terminator; the caller must
// keep offset + kLength within the block.
CResourceName CreatureStored::GetResRef(const uint8_t* stored, size_t offset) {
    return CResourceName(std::string_view(reinterpret_cast<const char*>(stored + offset), CResourceName::kLength));
}

void CreatureStored::SetResRef(uint8_t* stored, size_t offset, const CResourceName& name) {
    std::memcpy(stored + offset, name.Bytes(), CResourceName::kLength);
}

void CCreatureFileHeader::SetScriptName(const char* name) {
    std::memset(m_scriptName, 0, kScriptNameSize);
    // A name of kScriptNameSize characters or more fills the field without a terminating zero, so
    // readers must bound their access by the size.
    std::strncpy(m_scriptName, name, kScriptNameSize);
}
