/*
 * Collects a creature's header values and tables through chained setters, then lays them out as
 * one byte image. The setters append to plain vectors and record indexes into them, so the order
 * of calls decides which spell or item an index means. Offsets and counts are worked out only when
 * the image is written, on copies, so the same description can be changed and written again.
 */
#include "writers/creature_writer.h"

#include "core/types/byte_writer.h"

SCreatureFile::SCreatureFile() { Abilities(10, 10, 10, 10, 10, 10); }

// Shares the constitution field with Level, so whichever is called last decides it.
SCreatureFile& SCreatureFile::Abilities(uint8_t strength, uint8_t dexterity, uint8_t constitution,
                                        uint8_t intelligence, uint8_t wisdom, uint8_t charisma) {
    CCreatureBaseStats& s = m_header.m_storedStats;
    s.m_nSTR = strength;
    s.m_nDEX = dexterity;
    s.m_nCON = constitution;
    s.m_nINT = intelligence;
    s.m_nWIS = wisdom;
    s.m_nCHR = charisma;
    return *this;
}

SCreatureFile& SCreatureFile::HitPoints(int16_t current, int16_t maximum) {
    m_header.m_storedStats.m_nHitPoints = current;
    m_header.m_storedStats.m_nMaxHitPoints = maximum;
    return *this;
}

SCreatureFile& SCreatureFile::Animation(uint32_t animationId) {
    m_header.m_storedStats.m_nAnimationId = animationId;
    return *this;
}

SCreatureFile& SCreatureFile::Name(uint32_t strref) {
    // The short name is what the pointer's tooltip shows; a named creature has both.
    m_header.m_storedStats.m_nNameStrRef = strref;
    m_header.m_storedStats.m_nTooltipStrRef = strref;
    return *this;
}

SCreatureFile& SCreatureFile::StateFlags(uint32_t flags) {
    m_header.m_storedStats.m_nStateFlags = flags;
    return *this;
}

// The pointers go to CResourceName as they are; only Scripts replaces a null with an empty name.
SCreatureFile& SCreatureFile::Portraits(const char* small, const char* large) {
    m_header.m_storedStats.m_resSmallPortrait = CResourceName(small);
    m_header.m_storedStats.m_resLargePortrait = CResourceName(large);
    return *this;
}

SCreatureFile& SCreatureFile::Identity(uint8_t ea, uint8_t general, uint8_t race, uint8_t classId, uint8_t specific,
                                       uint8_t gender, uint8_t alignment) {
    m_header.m_EA = ea;
    m_header.m_general = general;
    m_header.m_race = race;
    m_header.m_class = classId;
    m_header.m_specific = specific;
    m_header.m_gender = gender;
    m_header.m_alignment = alignment;
    return *this;
}

// Replaces the constitution set by the constructor or an earlier Abilities call; the other five
// scores stay.
SCreatureFile& SCreatureFile::Level(uint8_t level, uint8_t constitution) {
    m_header.m_storedStats.m_nLevel1 = level;
    m_header.m_storedStats.m_nCON = constitution;
    return *this;
}

SCreatureFile& SCreatureFile::Scripts(const char* override_, const char* classScript, const char* race,
                                      const char* general, const char* defaultScript) {
    CCreatureBaseStats& s = m_header.m_storedStats;
    // Both arrays list the scripts in the same order, since the loop pairs them by index.
    CResourceName* fields[] = {&s.m_resOverrideScript, &s.m_resClassScript, &s.m_resRaceScript, &s.m_resGeneralScript,
                               &s.m_resDefaultScript};
    const char* names[] = {override_, classScript, race, general, defaultScript};
    for (int i = 0; i < 5; ++i) *fields[i] = CResourceName(names[i] ? names[i] : "");
    return *this;
}

SCreatureFile& SCreatureFile::KnownSpell(const char* name, uint16_t level, uint16_t kind) {
    CCreatureSpell& spell = m_knownSpells.emplace_back();
    spell.m_resRef = CResourceName(name);
    spell.m_level = level;
    spell.m_kind = kind;
    return *this;
}

// The slots available are set equal to the maximum, and the number of copies is not compared with
// either. All copies of one call lie together in the memorized table, which lets a record describe
// them by first index and count.
SCreatureFile& SCreatureFile::Memorization(uint16_t kind, uint16_t level, uint16_t maxSlots,
                                           std::vector<const char*> copies) {
    CCreatureSpellSlots& record = m_memorization.emplace_back();
    record.m_kind = kind;
    record.m_level = level;
    record.m_maxSlots = maxSlots;
    record.m_slots = maxSlots;
    // Has to be read before the copies are appended. With two copies in the first call and one in
    // the second, the records start at 0 and 2, with counts 2 and 1.
    record.m_firstMemorized = uint32_t(m_memorized.size());
    record.m_memorizedCount = uint32_t(copies.size());
    for (const char* copy : copies) {
        CCreatureMemorizedSpell& spell = m_memorized.emplace_back();
        spell.m_resRef = CResourceName(copy);
        spell.m_flags = CCreatureMemorizedSpell::kReady;
    }
    return *this;
}

// Sizes the slot table on the first call and keeps that size afterwards, so a header slot count
// other than the default must be set before it. A position outside the table still adds the item,
// but no slot refers to it.
SCreatureFile& SCreatureFile::Item(int filePosition, const char* name, uint16_t usage0, uint32_t flags) {
    const uint8_t n = m_header.m_storedStats.m_nItemSlotCount;
    // The table has one entry fewer than the slot count: the default of 39 gives 38 entries,
    // positions 0 to 37.
    const size_t entries = size_t(n == 0 ? CCreatureFileHeader::kDefaultItemSlotCount : n) - 1;
    if (m_slots.m_entries.empty()) m_slots.m_entries.assign(entries, CCreatureItemSlotTable::kEmpty);
    // The entry stores the index the item is about to get, so this must run before the item is
    // appended. A second item at the same position takes over the entry, and the first stays in
    // the list without a slot.
    if (filePosition >= 0 && size_t(filePosition) < m_slots.m_entries.size())
        m_slots.m_entries[size_t(filePosition)] = uint16_t(m_items.size());
    CStoredItemRecord& item = m_items.emplace_back();
    item.m_name = CResourceName(name);
    item.m_nUsage[0] = usage0;
    item.m_dwFlags = flags;
    return *this;
}

// Can be called before or after Item. If there is no Item call, the entries stay empty here and
// are filled in at writing, with this selection kept.
SCreatureFile& SCreatureFile::SelectedWeapon(uint16_t weapon, uint16_t ability) {
    m_slots.m_selectedWeapon = weapon;
    m_slots.m_selectedAbility = ability;
    return *this;
}

// Changes only its copies of the header and slot table, so filling in defaults and offsets never
// reaches the caller's creature.
std::vector<uint8_t> WriteCreatureFileImage(const SCreatureFile& creature) {
    CCreatureFileHeader header = creature.m_header;
    CCreatureItemSlotTable slots = creature.m_slots;
    const uint8_t n = header.m_storedStats.m_nItemSlotCount;
    if (slots.m_entries.empty())
        slots.m_entries.assign(size_t(n == 0 ? CCreatureFileHeader::kDefaultItemSlotCount : n) - 1,
                               CCreatureItemSlotTable::kEmpty);
    // Applies even when the table fields are kept; without effects the caller's version stands.
    if (!creature.m_effects.empty()) header.m_storedStats.m_nEffectVersion = 1;
    if (!creature.m_bKeepTableFields) {
        // Running file position, starting just behind the header; each table placed moves it on by
        // its size in bytes.
        uint32_t at = uint32_t(CCreatureFileHeader::kSize);
        // An empty table gets offset 0 and takes no space. Two records of size S at position P get
        // offset P and count 2, and the next table starts at P + 2S. The parameter n hides the
        // slot count of the same name outside.
        auto place = [&](uint32_t& offset, uint32_t& count, size_t n, size_t size) {
            offset = n != 0 ? at : 0;
            count = uint32_t(n);
            at += uint32_t(n * size);
        };
        place(header.m_knownSpellsOffset, header.m_knownSpellsCount, creature.m_knownSpells.size(),
              CCreatureSpell::kSize);
        place(header.m_memorizationOffset, header.m_memorizationCount, creature.m_memorization.size(),
              CCreatureSpellSlots::kSize);
        place(header.m_memorizedOffset, header.m_memorizedCount, creature.m_memorized.size(),
              CCreatureMemorizedSpell::kSize);
        // Set even for a creature without items, because the slot table is written in every case.
        header.m_itemSlotsOffset = at;
        at += uint32_t(CCreatureItemSlotTable::Size(slots.m_entries.size()));
        place(header.m_itemsOffset, header.m_itemsCount, creature.m_items.size(), CStoredItemRecord::kSize);
        place(header.m_effectsOffset, header.m_effectsCount, creature.m_effects.size(), CEffectBody::kSize);
    }
    CByteWriter writer;
    // The order of these writes must match the order of placement above, or the offsets would
    // point into the wrong table. Keeping the caller's table fields changes only the header; the
    // tables are still written in this order.
    header.Write(writer);
    for (const CCreatureSpell& spell : creature.m_knownSpells) spell.Write(writer);
    for (const CCreatureSpellSlots& record : creature.m_memorization) record.Write(writer);
    for (const CCreatureMemorizedSpell& spell : creature.m_memorized) spell.Write(writer);
    slots.Write(writer);
    for (const CStoredItemRecord& item : creature.m_items) item.Write(writer);
    for (const CEffectBody& body : creature.m_effects) body.Write(writer);
    return writer.Take();
}
