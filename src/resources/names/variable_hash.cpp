/*
 * Stores named variable records in an open-addressing table, converts them to and from bytes, and
 * supplies the name hash. Names pass through CleanName before they are hashed or compared, so the
 * stored form and the searched form agree. Add and FindSlot probe the slots in the same order, and
 * Add doubles a full table through Resize, which puts the records back with Add.
 */
#include "resources/names/variable_hash.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace {

std::string_view FieldText(const char* field, size_t size) {
    return std::string_view(field, strnlen(field, size));
}

void SetField(char* field, size_t size, std::string_view text) {
    // Clearing first pads the field with zeros, but also means that the text must not be a view of
    // this field.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

}  // namespace

std::string_view CVariableRecord::GetName() const { return FieldText(m_name, kNameSize); }
std::string_view CVariableRecord::GetText() const { return FieldText(m_text, kTextSize); }
void CVariableRecord::SetName(std::string_view name) { SetField(m_name, kNameSize, name); }
void CVariableRecord::SetText(std::string_view text) { SetField(m_text, kTextSize, text); }

bool CVariableRecord::Read(CByteReader& reader) {
    uint64_t bits = 0;
    // The order is the stored layout: 32 + 2 + 2 + 4 + 4 + 8 + 32 = 84 bytes, and Write must match
    // it. After a failure the earlier fields may already hold new values.
    if (!(reader.Bytes(m_name, kNameSize) && reader.U16(m_nType) && reader.U16(m_nField2) &&
          reader.I32(m_nInteger) && reader.I32(m_nValue) && reader.U64(bits) &&
          reader.Bytes(m_text, kTextSize)))
        return false;
    std::memcpy(&m_dValue, &bits, sizeof bits);
    return true;
}

void CVariableRecord::Write(CByteWriter& writer) const {
    uint64_t bits;
    // The double travels as its 64-bit pattern, which keeps its value exact.
    std::memcpy(&bits, &m_dValue, sizeof bits);
    writer.Bytes(m_name, kNameSize);
    writer.U16(m_nType);
    writer.U16(m_nField2);
    writer.I32(m_nInteger);
    writer.I32(m_nValue);
    writer.U64(bits);
    writer.Bytes(m_text, kTextSize);
}

uint32_t HashVariableName(std::string_view name, uint32_t slotCount, size_t maxLength) {
    uint32_t sum = 0;
    uint32_t product = 1;
    // The limit of 32 keeps the index inside the multiplier table, whatever maxLength is.
    const size_t n = std::min({name.size(), maxLength, size_t(32)});
    for (size_t i = 0; i < n; ++i) {
        // The byte sign-extended, then taken as unsigned: bytes above 127 hash as huge values.
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(name[i])));
        // "AB" with 100 slots: 65 % 47 * 2 = 36 and 66 % 47 * 3 = 57, so the product is 2052, the
        // sum 93 and the slot 2145 % 100 = 45. The slot count must not be 0. Larger products wrap
        // at 32 bits, and that is part of the result.
        const uint32_t term = (c % 47u) * kVariableHashMultipliers[i];
        product *= term % slotCount;
        sum += term;
    }
    return (product + sum) % slotCount;
}

CVariableHash::CVariableHash(int slotCount)
    : m_records(new CVariableRecord[std::max(slotCount, 1)]), m_nSlots(std::max(slotCount, 1)) {}

CVariableHash::~CVariableHash() = default;

size_t CVariableHash::CleanName(std::string_view name, char out[CVariableRecord::kNameSize]) {
    std::memset(out, 0, CVariableRecord::kNameSize);
    size_t n = 0;
    for (char c : name) {
        if (c == '\0') break;
        // Blanks are skipped before the length is tested, so they use up none of the 32 bytes. "my
        // var" becomes MYVAR with length 5; tabs stay.
        if (c == ' ') continue;
        if (n == CVariableRecord::kNameSize) break;
        out[n++] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return n;
}

int CVariableHash::Hash(std::string_view name) const {
    return static_cast<int>(HashVariableName(name, static_cast<uint32_t>(m_nSlots), 32));
}

int CVariableHash::FindSlot(const char* name, size_t length) const {
    const int start = Hash(std::string_view(name, length));
    int slot = start;
    do {
        const CVariableRecord& record = m_records[slot];
        if (record.IsFree()) return -1;
        // The whole field is compared, so name must point to a 32-byte buffer padded with zeros,
        // as CleanName leaves it.
        if (std::memcmp(record.m_name, name, CVariableRecord::kNameSize) == 0) return slot;
        slot = (slot + 1) % m_nSlots;
    } while (slot != start);
    return -1;
}

bool CVariableHash::Add(CVariableRecord& record) {
    // A separate buffer is needed because CleanName clears its output first, and the source is a
    // view of the record's own name.
    char name[CVariableRecord::kNameSize];
    const size_t length = CleanName(record.GetName(), name);
    std::memcpy(record.m_name, name, sizeof name);
    // The caller's record has been given the cleaned name by now, even when nothing is stored.
    if (length == 0) return false;
    for (;;) {
        const int start = Hash(std::string_view(name, length));
        int slot = start;
        do {
            CVariableRecord& target = m_records[slot];
            if (target.IsFree() || std::memcmp(target.m_name, name, sizeof name) == 0) {
                target = record;
                return true;
            }
            slot = (slot + 1) % m_nSlots;
        } while (slot != start);
        // No free slot and no equal name: after doubling, the slot is worked out anew. This moves
        // the records, so pointers from Find do not outlive it.
        Resize(m_nSlots * 2);
    }
}

CVariableRecord* CVariableHash::Find(std::string_view name) {
    char clean[CVariableRecord::kNameSize];
    const size_t length = CleanName(name, clean);
    if (length == 0) return nullptr;
    const int slot = FindSlot(clean, length);
    // The caller may change the values through this pointer but not the name, which decides the
    // slot.
    return slot < 0 ? nullptr : &m_records[slot];
}

int32_t CVariableHash::GetInt(std::string_view name, int32_t defaultValue) {
    if (const CVariableRecord* record = Find(name)) return record->m_nValue;
    CVariableRecord added;
    CleanName(name, added.m_name);
    added.m_nValue = defaultValue;
    // With a name that is empty or all blanks Add stores nothing, and the default is still
    // returned.
    Add(added);
    return defaultValue;
}

void CVariableHash::SetInt(std::string_view name, int32_t value) {
    if (CVariableRecord* record = Find(name)) {
        record->m_nValue = value;
        return;
    }
    CVariableRecord added;
    CleanName(name, added.m_name);
    added.m_nValue = value;
    Add(added);
}

void CVariableHash::ClearAll() {
    // The slots stay allocated, so the table keeps its grown size.
    for (int i = 0; i < m_nSlots; ++i)
        if (!m_records[i].IsFree()) m_records[i] = CVariableRecord();
}

void CVariableHash::Resize(int slotCount) {
    std::unique_ptr<CVariableRecord[]> old = std::move(m_records);
    const int oldSlots = m_nSlots;
    m_nSlots = std::max(slotCount, 1);
    m_records.reset(new CVariableRecord[m_nSlots]);
    // The records must be hashed again, because their slots depend on the slot count. If the new
    // count is too small, Add doubles it until they fit.
    for (int i = 0; i < oldSlots; ++i)
        if (!old[i].IsFree()) Add(old[i]);
}

int16_t CVariableHash::ExportRecords(std::unique_ptr<CVariableRecord[]>& out, int16_t& count) const {
    int used = 0;
    for (int i = 0; i < m_nSlots; ++i) used += m_records[i].IsFree() ? 0 : 1;
    // At least one element is allocated, so out is not null even for an empty table.
    out.reset(new CVariableRecord[std::max(used, 1)]);
    int n = 0;
    for (int i = 0; i < m_nSlots; ++i)
        if (!m_records[i].IsFree()) out[n++] = m_records[i];
    count = static_cast<int16_t>(used);
    return count;
}
