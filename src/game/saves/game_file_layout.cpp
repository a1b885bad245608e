/*
 * Converts a saved game between its bytes and CGameFileLayout, whose header locates the other
 * sections by offset and count. Read takes the header first, since those offsets lead to
 * everything else, and checks each table before sizing a vector for it; a failure empties the
 * whole layout. Write goes the other way in two passes, first placing the sections and then
 * emitting them in the same order. The Read and Write of each record must list the same fields in
 * the same order, as nothing but that order ties a value to its place in the file.
 */
#include "game/saves/game_file_layout.h"

#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace gamefile {

namespace {

// Field widths in file order; the sums pin each record's size.
constexpr size_t kHeaderFields[] = {4, 4, 4, 2, 10, 4, 2, 2, 4, 4, 8, 4, 4, 4, 4, 8, 4, 4, 4, 4, 8, 4, 4, 4,
                                    4, 4, 4, 4, 4, 4, 8, 8, 8, 4, 20};
// These add up to 352 bytes. The portrait slot lies at 2 and the creature offset at 4, the
// positions ReadCharacterTable uses for its errors.
constexpr size_t kCharacterFields[] = {2, 2, 4, 4, 8, 4, 8, 2, 2, 2, 2, 2, 2, 88, 4, 4, 8, 8, 24, 6, 6, 32, 4,
                                       4, 4, 4, 4, 1, 2, 1, 4, 4, 4, 4, 32, 8, 32, 8, 8};
// The default names, the offset of the extra names at 72 (0x48), and the 32-bit counts, 400 bytes
// in all.
constexpr size_t kFamiliarFields[] = {72, 4, 324};
constexpr size_t Sum(std::span<const size_t> widths) {
    size_t total = 0;
    for (size_t w : widths) total += w;
    return total;
}
// The check covers the width tables only. Read and Write do not use them, so a changed field has
// to be changed in the table and in both methods.
static_assert(Sum(kHeaderFields) == kHeaderSize);
static_assert(Sum(kCharacterFields) == kCharacterRecordSize);
static_assert(Sum(kFamiliarFields) == kFamiliarBlockSize);
static_assert(4 + 4 + 4 == kJournalEntrySize && 8 + 2 + 2 == kLocationSize);
static_assert(CVariableRecord::kSize == 84);

// A text that fills its field has no terminator, so the length stops at the field size: eight
// letters in an eight-byte field come back as eight. The view points into the record and lasts no
// longer than it.
std::string_view FieldView(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }

// Zeroing first clears what a longer earlier text left behind. Text beyond the field is cut, and
// text that just fills it gets no terminator. The text must not be a view of the same field, which
// is zeroed before the copy.
void SetFieldText(char* field, size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Stops at the first name that fails; the names after it keep their old values.
bool ReadNames(CByteReader& reader, CResourceName* names, int count) {
    for (int i = 0; i < count; ++i)
        if (!ReadResourceName(reader, names[i])) return false;
    return true;
}

void WriteNames(CByteWriter& writer, const CResourceName* names, int count) {
    for (int i = 0; i < count; ++i) WriteResourceName(writer, names[i]);
}

// The element count comes from the array type, so the number of values read follows the member's
// declaration.
template <size_t N>
bool ReadU16s(CByteReader& reader, uint16_t (&values)[N]) {
    for (uint16_t& v : values)
        if (!reader.U16(v)) return false;
    return true;
}

template <size_t N>
void WriteU16s(CByteWriter& writer, const uint16_t (&values)[N]) {
    for (uint16_t v : values) writer.U16(v);
}

// Fails the reader at an offset of the caller's (where the bad value lies).
bool FailAt(CByteReader& reader, size_t offset, const std::string& message) {
    // The reader reports a failure at its current position, hence the seek before Fail.
    reader.Seek(offset);
    return reader.Fail(message);
}

}  // namespace

std::string_view SHeader::GetForcedEntrance() const { return FieldView(m_forcedEntrance, kEntranceSize); }
void SHeader::SetForcedEntrance(std::string_view text) { SetFieldText(m_forcedEntrance, kEntranceSize, text); }

bool SHeader::Read(CByteReader& r) {
    // The && chain runs from left to right, which makes it the file order, and stops at the first
    // failed read. The eight bytes skipped at 0x28 are not kept; Write puts zeros there.
    return r.Bytes(m_signature, 4) && r.Bytes(m_version, 4) && r.U32(m_nGameSeconds) && r.U16(m_nFormation) &&
           ReadU16s(r, m_aQuickFormations) && r.I32(m_nPartyGold) && r.U16(m_nVisibleMemberSlot) &&
           r.U16(m_nWeatherBits) && r.U32(m_nPartyOffset) && r.U32(m_nPartyCount) && r.Skip(8) &&
           r.U32(m_nNonPartyOffset) && r.U32(m_nNonPartyCount) && r.U32(m_nVariablesOffset) &&
           r.U32(m_nVariableCount) && ReadResourceName(r, m_worldMapArea) && r.I32(m_nWorldMapEntry) &&
           r.U32(m_nJournalCount) && r.U32(m_nJournalOffset) && r.I32(m_nReputation) &&
           ReadResourceName(r, m_visibleArea) && r.U32(m_nInterfaceFlags) && r.U32(m_nCampaignState) &&
           r.U32(m_nFamiliarOffset) && r.U32(m_nStoredLocationsOffset) && r.U32(m_nStoredLocationCount) &&
           r.U32(m_nRealTime) && r.U32(m_nPocketLocationsOffset) && r.U32(m_nPocketLocationCount) &&
           r.U32(m_nZoom) && ReadResourceName(r, m_forcedDestination) && ReadResourceName(r, m_worldMapName) &&
           ReadResourceName(r, m_campaign) && r.I32(m_nFamiliarOwner) && r.Bytes(m_forcedEntrance, kEntranceSize);
}

void SHeader::Write(CByteWriter& w) const {
    w.Bytes(m_signature, 4);
    w.Bytes(m_version, 4);
    w.U32(m_nGameSeconds);
    w.U16(m_nFormation);
    WriteU16s(w, m_aQuickFormations);
    w.I32(m_nPartyGold);
    w.U16(m_nVisibleMemberSlot);
    w.U16(m_nWeatherBits);
    w.U32(m_nPartyOffset);
    w.U32(m_nPartyCount);
    w.Zeros(8);
    w.U32(m_nNonPartyOffset);
    w.U32(m_nNonPartyCount);
    w.U32(m_nVariablesOffset);
    w.U32(m_nVariableCount);
    WriteResourceName(w, m_worldMapArea);
    w.I32(m_nWorldMapEntry);
    w.U32(m_nJournalCount);
    w.U32(m_nJournalOffset);
    w.I32(m_nReputation);
    WriteResourceName(w, m_visibleArea);
    w.U32(m_nInterfaceFlags);
    w.U32(m_nCampaignState);
    w.U32(m_nFamiliarOffset);
    w.U32(m_nStoredLocationsOffset);
    w.U32(m_nStoredLocationCount);
    w.U32(m_nRealTime);
    w.U32(m_nPocketLocationsOffset);
    w.U32(m_nPocketLocationCount);
    w.U32(m_nZoom);
    WriteResourceName(w, m_forcedDestination);
    WriteResourceName(w, m_worldMapName);
    WriteResourceName(w, m_campaign);
    w.I32(m_nFamiliarOwner);
    w.Bytes(m_forcedEntrance, kEntranceSize);
}

std::string_view SCharacterRecord::GetCreatureResRef() const { return FieldView(m_creatureResRef, CResourceName::kLength); }
void SCharacterRecord::SetCreatureResRef(std::string_view name) { SetFieldText(m_creatureResRef, CResourceName::kLength, name); }
std::string_view SCharacterRecord::GetName() const { return FieldView(m_name, kNameSize); }
void SCharacterRecord::SetName(std::string_view name) { SetFieldText(m_name, kNameSize, name); }

// Fills the record and its nested statistics in one run of the file. The members read before a
// failure keep their new values, so the caller must discard the record when this returns false.
bool SCharacterRecord::Read(CByteReader& r) {
    SPartyStatisticsRecord& s = m_statistics;
    bool ok = r.U16(m_wFlags) && r.U16(m_wPortraitSlot) && r.U32(m_nCreatureOffset) && r.U32(m_nCreatureSize) &&
              r.Bytes(m_creatureResRef, CResourceName::kLength) && r.U32(m_nFacing) && ReadResourceName(r, m_area) &&
              r.U16(m_nX) && r.U16(m_nY) && r.U16(m_nViewX) && r.U16(m_nViewY) && r.U16(m_nModalState) &&
              r.I16(m_nHappiness);
    // Once ok is false the short circuit keeps the reader from being called again, so the
    // remaining counters and the fields below are left alone.
    for (uint32_t& counter : m_aCounters) ok = ok && r.U32(counter);
    // Quick items occur twice: the arrays ending in 45 come before the weapons, the others after
    // the spells. They are separate fields and neither is derived from the other here.
    ok = ok && ReadU16s(r, m_aQuickItemSlots45) && ReadU16s(r, m_aQuickItemAbilities45) &&
         ReadU16s(r, m_aQuickWeaponSlots) && ReadU16s(r, m_aQuickWeaponAbilities) && ReadNames(r, m_aQuickSpells, 3) &&
         ReadU16s(r, m_aQuickItemSlots) && ReadU16s(r, m_aQuickItemAbilities) && r.Bytes(m_name, kNameSize) &&
         r.U32(m_nTalkCount) && r.I32(s.m_nStrongestFoe) && r.U32(s.m_nStrongestFoeXP) && r.U32(s.m_nTimeInParty) &&
         r.U32(s.m_nJoinTime) && r.U8(s.m_bInParty) && r.Skip(2) && r.U8(m_nResRefLetter) &&
         r.U32(s.m_nChapterKillsXP) && r.U32(s.m_nChapterKills) && r.U32(s.m_nGameKillsXP) && r.U32(s.m_nGameKills) &&
         ReadNames(r, s.m_aFavouriteSpells, 4) && ReadU16s(r, s.m_aFavouriteSpellCounts) &&
         ReadNames(r, s.m_aFavouriteWeapons, 4) && ReadU16s(r, s.m_aFavouriteWeaponCounts) &&
         ReadResourceName(r, m_soundSet);
    return ok;
}

void SCharacterRecord::Write(CByteWriter& w) const {
    const SPartyStatisticsRecord& s = m_statistics;
    w.U16(m_wFlags);
    w.U16(m_wPortraitSlot);
    w.U32(m_nCreatureOffset);
    w.U32(m_nCreatureSize);
    w.Bytes(m_creatureResRef, CResourceName::kLength);
    w.U32(m_nFacing);
    WriteResourceName(w, m_area);
    w.U16(m_nX);
    w.U16(m_nY);
    w.U16(m_nViewX);
    w.U16(m_nViewY);
    w.U16(m_nModalState);
    w.I16(m_nHappiness);
    for (uint32_t counter : m_aCounters) w.U32(counter);
    WriteU16s(w, m_aQuickItemSlots45);
    WriteU16s(w, m_aQuickItemAbilities45);
    WriteU16s(w, m_aQuickWeaponSlots);
    WriteU16s(w, m_aQuickWeaponAbilities);
    WriteNames(w, m_aQuickSpells, 3);
    WriteU16s(w, m_aQuickItemSlots);
    WriteU16s(w, m_aQuickItemAbilities);
    w.Bytes(m_name, kNameSize);
    w.U32(m_nTalkCount);
    w.I32(s.m_nStrongestFoe);
    w.U32(s.m_nStrongestFoeXP);
    w.U32(s.m_nTimeInParty);
    w.U32(s.m_nJoinTime);
    w.U8(s.m_bInParty);
    // Stands for the two bytes Read skips, keeping the letter after them in its place.
    w.Zeros(2);
    w.U8(m_nResRefLetter);
    w.U32(s.m_nChapterKillsXP);
    w.U32(s.m_nChapterKills);
    w.U32(s.m_nGameKillsXP);
    w.U32(s.m_nGameKills);
    WriteNames(w, s.m_aFavouriteSpells, 4);
    WriteU16s(w, s.m_aFavouriteSpellCounts);
    WriteNames(w, s.m_aFavouriteWeapons, 4);
    WriteU16s(w, s.m_aFavouriteWeaponCounts);
    WriteResourceName(w, m_soundSet);
}

// The chapter is byte 8 of the twelve, the position the layout's Read names when a chapter is out
// of range.
bool SJournalEntry::Read(CByteReader& r) {
    return r.U32(m_nText) && r.U32(m_nTime) && r.U8(m_nChapter) && r.U8(m_nMask) && r.U8(m_nKind) && r.U8(m_nState);
}

void SJournalEntry::Write(CByteWriter& w) const {
    w.U32(m_nText);
    w.U32(m_nTime);
    w.U8(m_nChapter);
    w.U8(m_nMask);
    w.U8(m_nKind);
    w.U8(m_nState);
}

// The sum is 64 bits wide because the counts are 32: two counts of 0x80000000 would otherwise add
// up to 0 and look like no extras.
uint64_t SFamiliarBlock::TotalExtras() const {
    return std::accumulate(std::begin(m_aCounts), std::end(m_aCounts), uint64_t(0));
}

bool SFamiliarBlock::Read(CByteReader& r) {
    bool ok = ReadNames(r, m_aDefaults, kAlignments) && r.U32(m_nExtrasOffset);
    for (uint32_t& count : m_aCounts) ok = ok && r.U32(count);
    return ok;
}

void SFamiliarBlock::Write(CByteWriter& w) const {
    WriteNames(w, m_aDefaults, kAlignments);
    w.U32(m_nExtrasOffset);
    for (uint32_t count : m_aCounts) w.U32(count);
}

bool SLocation::Read(CByteReader& r) { return ReadResourceName(r, m_area) && r.U16(m_nX) && r.U16(m_nY); }

void SLocation::Write(CByteWriter& w) const {
    WriteResourceName(w, m_area);
    w.U16(m_nX);
    w.U16(m_nY);
}

// Reads count records and, for those that have one, the creature image each points to. An empty
// table succeeds whatever its offset. The caller places the reader on the header field that a bad
// table should be reported at.
bool ReadCharacterTable(CByteReader& r, uint32_t offset, uint32_t count, const char* what,
                        std::vector<SCharacter>& out, bool checkPortraitSlots) {
    if (count == 0) return true;
    // Comes before the resize, so a count that is refused here never sizes the vector.
    if (!r.CheckTable(offset, count, kCharacterRecordSize, what)) return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Each record's position is computed afresh, because the previous pass may have left the
        // reader elsewhere. With a table at 180, record 2 starts at 180 + 2 * 352 = 884.
        const size_t at = size_t(offset) + size_t(i) * kCharacterRecordSize;
        SCharacter& c = out[i];
        if (!r.Seek(at) || !c.m_record.Read(r)) return false;
        const SCharacterRecord& record = c.m_record;
        // Accepts the slots below kPortraitSlots and the one value that means no slot.
        if (checkPortraitSlots && record.m_wPortraitSlot >= kPortraitSlots &&
            record.m_wPortraitSlot != kNoPortraitSlot) {
            char message[96];
            std::snprintf(message, sizeof message, "%s %u: portrait slot %u past the sixth", what, i,
                          unsigned(record.m_wPortraitSlot));
            return FailAt(r, at + 2, message);
        }
        // A record without an image is valid; its m_creatureData stays empty.
        if (record.m_nCreatureOffset == 0 || record.m_nCreatureSize == 0) continue;
        char table[96];
        std::snprintf(table, sizeof table, "creature data of %s %u", what, i);
        CByteReader data;
        // Moves to the record's own offset field, so that an image out of range is reported there.
        // The element size of 1 makes the count below a number of bytes.
        r.Seek(at + 4);
        if (!r.CheckTable(record.m_nCreatureOffset, record.m_nCreatureSize, 1, table)) return false;
        r.Sub(record.m_nCreatureOffset, record.m_nCreatureSize, data);
        // The image is copied, so the layout does not depend on the caller's buffer after Read.
        c.m_creatureData.assign(data.Data().begin(), data.Data().end());
    }
    return true;
}

// Replaces the whole layout. On success error is cleared; on failure it holds the reader's message
// and the layout is back to its default state, with no half-read sections.
bool CGameFileLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    *this = CGameFileLayout();
    CByteReader r(data, name);
    auto refuse = [&] {
        error = r.Error();
        *this = CGameFileLayout();
        return false;
    };
    // A file too short for the header ends here with the reader's own error, before the signature
    // is looked at.
    if (!m_header.Read(r)) return refuse();
    if (std::memcmp(m_header.m_signature, "GAME", 4) != 0) {
        FailAt(r, 0, "not a game file");
        return refuse();
    }
    const SHeader& h = m_header;
    // The clock counts ticks, fifteen to a second, in 32 bits: a clock past that (a negative one
    // among them) is no clock a game reached.
    if (h.m_nGameSeconds > kMaxGameSeconds) {
        FailAt(r, kGameSecondsOffset, "game clock of " + std::to_string(h.m_nGameSeconds) + " seconds out of range");
        return refuse();
    }

    // 0x20 is where the header keeps the party offset. Such seeks before a table check only choose
    // the position an error names; the table itself is reached by a later seek.
    r.Seek(0x20);
    if (!ReadCharacterTable(r, h.m_nPartyOffset, h.m_nPartyCount, "party record", m_party, true)) return refuse();
    r.Seek(0x30);
    if (!ReadCharacterTable(r, h.m_nNonPartyOffset, h.m_nNonPartyCount, "non-party record", m_nonParty, true))
        return refuse();

    if (h.m_nVariableCount != 0) {
        r.Seek(0x38);
        if (!r.CheckTable(h.m_nVariablesOffset, h.m_nVariableCount, CVariableRecord::kSize, "global variables"))
            return refuse();
        r.Seek(h.m_nVariablesOffset);
        m_variables.resize(h.m_nVariableCount);
        for (CVariableRecord& v : m_variables)
            if (!v.Read(r)) return refuse();
    }

    if (h.m_nJournalCount != 0) {
        // In the journal's pair the count comes first, at 0x4C, and the offset follows at 0x50.
        r.Seek(0x4C);
        if (!r.CheckTable(h.m_nJournalOffset, h.m_nJournalCount, kJournalEntrySize, "journal entries")) return refuse();
        r.Seek(h.m_nJournalOffset);
        m_journal.resize(h.m_nJournalCount);
        for (SJournalEntry& e : m_journal) {
            // Taken before the entry is read, since the chapter is judged afterwards. In a table
            // at 0x200 the third entry starts at 0x218 and a bad chapter is reported at 0x220.
            const size_t at = r.Offset();
            if (!e.Read(r)) return refuse();
            if (e.m_nChapter >= kJournalChapters) {
                char message[64];
                std::snprintf(message, sizeof message, "journal chapter %u past the last", unsigned(e.m_nChapter));
                FailAt(r, at + 8, message);
                return refuse();
            }
        }
    }

    // The block has no count in the header, so a nonzero offset alone says that it is present.
    m_bHasFamiliars = h.m_nFamiliarOffset != 0;
    if (m_bHasFamiliars) {
        r.Seek(0x68);
        if (!r.CheckTable(h.m_nFamiliarOffset, 1, kFamiliarBlockSize, "familiar block")) return refuse();
        r.Seek(h.m_nFamiliarOffset);
        if (!m_familiars.Read(r)) return refuse();
        const uint64_t extras = m_familiars.TotalExtras();
        if (extras != 0) {
            // 0x48 is the place of the extras offset within the block, after the default names.
            r.Seek(size_t(h.m_nFamiliarOffset) + 0x48);
            if (!r.CheckTable(m_familiars.m_nExtrasOffset, extras, kFamiliarNameSize, "familiar names")) return refuse();
            r.Seek(m_familiars.m_nExtrasOffset);
            // The extra names form one run, list after list, and only the counts divide it. The
            // check above covered their total, so no single list can ask for more than was
            // checked.
            for (int list = 0; list < kFamiliarLists; ++list) {
                m_aFamiliarExtras[list].resize(m_familiars.m_aCounts[list]);
                for (CResourceName& extra : m_aFamiliarExtras[list])
                    if (!ReadResourceName(r, extra)) return refuse();
            }
        }
    }

    auto readLocations = [&](size_t field, uint32_t offset, uint32_t count, const char* what, std::vector<SLocation>& out) {
        // Unlike the variables and the journal, a zero offset here means an empty table even when
        // the count is not zero.
        if (offset == 0 || count == 0) return true;
        r.Seek(field);
        if (!r.CheckTable(offset, count, kLocationSize, what)) return false;
        r.Seek(offset);
        out.resize(count);
        for (SLocation& l : out)
            if (!l.Read(r)) return false;
        return true;
    };
    if (!readLocations(0x6C, h.m_nStoredLocationsOffset, h.m_nStoredLocationCount, "stored locations", m_storedLocations) ||
        !readLocations(0x78, h.m_nPocketLocationsOffset, h.m_nPocketLocationCount, "pocket-plane locations",
                       m_pocketLocations))
        return refuse();
    error.clear();
    return true;
}

// Adds up the same sections that Write emits, so a section added to one belongs in the other. One
// party member with a 1000-byte image, two variables and one journal entry give 180 + 352 + 1000 +
// 168 + 12 = 1712.
size_t CGameFileLayout::ComputeSize() const {
    size_t size = kHeaderSize + kCharacterRecordSize * (m_party.size() + m_nonParty.size());
    for (const auto* list : {&m_party, &m_nonParty})
        for (const SCharacter& c : *list) size += c.m_creatureData.size();
    size += CVariableRecord::kSize * m_variables.size() + kJournalEntrySize * m_journal.size();
    if (m_bHasFamiliars) {
        size += kFamiliarBlockSize;
        for (const auto& list : m_aFamiliarExtras) size += kFamiliarNameSize * list.size();
    }
    size += kLocationSize * (m_storedLocations.size() + m_pocketLocations.size());
    return size;
}

std::vector<uint8_t> CGameFileLayout::Write() const {
    // Offsets and counts are worked out on copies, which leaves the layout unchanged. What
    // m_header says about them is replaced by the real sizes of the vectors; its other fields are
    // written as they are.
    SHeader h = m_header;
    // The running file position. Each section takes it as its offset and then moves it on by its
    // size, in the very order of the writes below; swapping two sections in one pass only would
    // make the offsets point at the wrong data.
    size_t at = kHeaderSize;
    // Each record block is followed by its creature images in record order.
    auto place = [&at](const std::vector<SCharacter>& list, uint32_t& offset, uint32_t& count,
                       std::vector<SCharacterRecord>& records) {
        offset = uint32_t(at);
        count = uint32_t(list.size());
        at += kCharacterRecordSize * list.size();
        for (const SCharacter& c : list) {
            // The copy receives the new offset and size, since the records must be written before
            // the images they point to. With one party member the record lies at 180 and its image
            // at 180 + 352 = 532.
            SCharacterRecord record = c.m_record;
            record.m_nCreatureSize = uint32_t(c.m_creatureData.size());
            record.m_nCreatureOffset = c.m_creatureData.empty() ? 0 : uint32_t(at);
            at += c.m_creatureData.size();
            records.push_back(record);
        }
    };
    std::vector<SCharacterRecord> party, nonParty;
    place(m_party, h.m_nPartyOffset, h.m_nPartyCount, party);
    place(m_nonParty, h.m_nNonPartyOffset, h.m_nNonPartyCount, nonParty);
    h.m_nVariableCount = uint32_t(m_variables.size());
    h.m_nVariablesOffset = m_variables.empty() ? 0 : uint32_t(at);
    at += CVariableRecord::kSize * m_variables.size();
    h.m_nJournalOffset = uint32_t(at);
    h.m_nJournalCount = uint32_t(m_journal.size());
    at += kJournalEntrySize * m_journal.size();
    SFamiliarBlock familiars = m_familiars;
    // Stays 0 without familiars, which is how Read recognizes their absence.
    h.m_nFamiliarOffset = 0;
    if (m_bHasFamiliars) {
        h.m_nFamiliarOffset = uint32_t(at);
        at += kFamiliarBlockSize;
        familiars.m_nExtrasOffset = uint32_t(at);
        for (int list = 0; list < kFamiliarLists; ++list) {
            // The counts follow the lists themselves, so names added to or taken from a list need
            // no update of m_familiars.
            familiars.m_aCounts[list] = uint32_t(m_aFamiliarExtras[list].size());
            at += kFamiliarNameSize * m_aFamiliarExtras[list].size();
        }
    }
    h.m_nStoredLocationsOffset = uint32_t(at);
    h.m_nStoredLocationCount = uint32_t(m_storedLocations.size());
    at += kLocationSize * m_storedLocations.size();
    h.m_nPocketLocationsOffset = uint32_t(at);
    h.m_nPocketLocationCount = uint32_t(m_pocketLocations.size());

    CByteWriter w;
    h.Write(w);
    auto writeCharacters = [&w](const std::vector<SCharacter>& list, const std::vector<SCharacterRecord>& records) {
        // All records go out before the first image, the arrangement place has assumed. Both
        // vectors run in the same order, so each image lands at the offset its record carries.
        for (const SCharacterRecord& record : records) record.Write(w);
        for (const SCharacter& c : list) w.Bytes(c.m_creatureData);
    };
    writeCharacters(m_party, party);
    writeCharacters(m_nonParty, nonParty);
    for (const CVariableRecord& v : m_variables) v.Write(w);
    for (const SJournalEntry& e : m_journal) e.Write(w);
    if (m_bHasFamiliars) {
        familiars.Write(w);
        for (const auto& list : m_aFamiliarExtras)
            for (const CResourceName& extra : list) WriteResourceName(w, extra);
    }
    for (const SLocation& l : m_storedLocations) l.Write(w);
    for (const SLocation& l : m_pocketLocations) l.Write(w);
    return w.Take();
}

}  // namespace gamefile
