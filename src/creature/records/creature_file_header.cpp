/*
 * Parses and rebuilds the fixed header and the tables of a creature file. The header is read field
 * by field in file order and Write mirrors that order, so a change to one needs the same change in
 * the other. The table reader takes offsets and counts from the header just read, places a fresh
 * reader on each table and checks the fit before it sizes a vector. A table that does not fit is
 * counted and skipped while the rest still load; only a refused header fails the whole read.
 */
#include "creature/records/creature_file_header.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "platform/engine_log.h"

bool CCreatureFileHeader::Read(CByteReader& reader) {
    const size_t start = reader.Offset();
    if (reader.Remaining() < kSize) {
        // Moves to the end of the data first, so the offset in the error is where the bytes ran
        // out: 700 bytes read from 0 report 700.
        reader.Seek(start + reader.Remaining());
        return reader.Fail("creature data shorter than the 724-byte header");
    }
    reader.Bytes(m_signature, 4);
    reader.Bytes(m_version, 4);
    if (std::memcmp(m_signature, "CRE ", 4) != 0 || std::memcmp(m_version, "V1.0", 4) != 0) {
        // Eight bytes are already consumed here; going back makes the error point at the start of
        // the file.
        reader.Seek(start);
        return reader.Fail("not a creature file (\"CRE \" \"V1.0\")");
    }
    m_storedStats.Read(reader);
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
    // The list order is the file order of these eleven 32-bit fields, and Write repeats it.
    for (uint32_t* field : {&m_knownSpellsOffset, &m_knownSpellsCount, &m_memorizationOffset, &m_memorizationCount,
                            &m_memorizedOffset, &m_memorizedCount, &m_itemSlotsOffset, &m_itemsOffset, &m_itemsCount,
                            &m_effectsOffset, &m_effectsCount})
        reader.U32(*field);
    // One byte more than the name, so a name that fills its whole field can still be terminated.
    char dialogue[CResourceName::kLength + 1];
    reader.Text(dialogue, CResourceName::kLength);
    m_dialogue = CResourceName(dialogue);
    // The field reads above are not tested one by one; the reader's failed state answers for them.
    return !reader.Failed();
}

// Offsets and counts go out as they stand. Nothing is computed here, so the caller must set them
// to match the tables it writes.
void CCreatureFileHeader::Write(CByteWriter& writer) const {
    writer.Bytes(m_signature, 4);
    writer.Bytes(m_version, 4);
    m_storedStats.Write(writer);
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

void CCreatureFileHeader::SetScriptName(const char* name) {
    std::memset(m_scriptName, 0, kScriptNameSize);
    // A name of 32 characters or more fills the field without a terminator, so whoever reads it
    // must stop at kScriptNameSize.
    std::strncpy(m_scriptName, name, kScriptNameSize);
}

bool CCreatureItemSlotTable::Read(CByteReader& reader, size_t entries) {
    // Checked before the entries are replaced, so a short table leaves them as they were. For 38
    // entries the need is 2 * 38 + 4 = 80 bytes.
    if (reader.Remaining() < Size(entries)) return reader.Fail("item-slot table cut short");
    m_entries.assign(entries, kEmpty);
    for (uint16_t& entry : m_entries) reader.U16(entry);
    reader.U16(m_selectedWeapon);
    return reader.U16(m_selectedAbility);
}

// No entry count is written; a reader derives it from the slot count in the header's statistics,
// which must be one more than the entries here.
void CCreatureItemSlotTable::Write(CByteWriter& writer) const {
    for (uint16_t entry : m_entries) writer.U16(entry);
    writer.U16(m_selectedWeapon);
    writer.U16(m_selectedAbility);
}

namespace {

// A reader placed at the table, or false after the log line when it does not fit.
bool PlaceTable(std::span<const uint8_t> data, const std::string& name, uint32_t offset, uint64_t count,
                size_t recordSize, const char* what, CByteReader& out, int& dropped) {
    out = CByteReader(data, name);
    // An empty table is not counted as dropped, and its offset is not looked at.
    if (count == 0) return false;
    if (!out.CheckTable(offset, count, recordSize, what)) {
        EngineLog("%s; the table is dropped", out.Error().c_str());
        ++dropped;
        return false;
    }
    return out.Seek(offset);
}

template <class T>
void ReadRecords(CByteReader& reader, uint32_t count, std::vector<T>& out) {
    // Relies on PlaceTable having checked the count against the data; a corrupt count would
    // otherwise size the vector.
    out.resize(count);
    for (T& record : out) record.Read(reader);
}

}  // namespace

bool CCreatureFileTables::Read(std::span<const uint8_t> data, const std::string& name, std::string& error) {
    CByteReader reader(data, name);
    if (!m_header.Read(reader)) {
        error = reader.Error();
        return false;
    }
    const CCreatureFileHeader& h = m_header;
    CByteReader table;
    if (PlaceTable(data, name, h.m_knownSpellsOffset, h.m_knownSpellsCount, CCreatureSpell::kSize, "known-spell table",
                   table, m_nDroppedTables))
        ReadRecords(table, h.m_knownSpellsCount, m_knownSpells);
    if (PlaceTable(data, name, h.m_memorizationOffset, h.m_memorizationCount, CCreatureSpellSlots::kSize,
                   "memorization table", table, m_nDroppedTables))
        ReadRecords(table, h.m_memorizationCount, m_memorization);
    if (PlaceTable(data, name, h.m_memorizedOffset, h.m_memorizedCount, CCreatureMemorizedSpell::kSize,
                   "memorized-spell table", table, m_nDroppedTables))
        ReadRecords(table, h.m_memorizedCount, m_memorized);

    const uint8_t n = h.m_storedStats.m_nItemSlotCount;
    // The stored count is one more than the entries. A stored 0 means 39, which gives 38 entries;
    // a stored 1 gives none, leaving just the two selection words.
    const size_t entries = size_t(n == 0 ? CCreatureFileHeader::kDefaultItemSlotCount : n) - 1;
    // Filled before the table is placed, so a dropped table still leaves the right number of empty
    // slots.
    m_slots.m_entries.assign(entries, CCreatureItemSlotTable::kEmpty);
    // The whole table counts as one record, so the check covers the entries and the selection
    // words together.
    if (PlaceTable(data, name, h.m_itemSlotsOffset, 1, CCreatureItemSlotTable::Size(entries), "item-slot table", table,
                   m_nDroppedTables))
        m_slots.Read(table, entries);
    if (PlaceTable(data, name, h.m_itemsOffset, h.m_itemsCount, CStoredItemRecord::kSize, "item table", table,
                   m_nDroppedTables))
        ReadRecords(table, h.m_itemsCount, m_items);

    m_bEffectBodies = h.m_storedStats.m_nEffectVersion != 0;
    const size_t effectSize = m_bEffectBodies ? kEffectBodySize : kEffectRecordSize;
    // m_effects is a span and owns nothing, so the bytes it refers to must outlive it.
    if (PlaceTable(data, name, h.m_effectsOffset, h.m_effectsCount, effectSize, "effect table", table,
                   m_nDroppedTables))
        table.View(size_t(h.m_effectsCount) * effectSize, m_effects);
    return true;
}
