/*
 * Converts a character file between its fields and its bytes: a fixed header, then the creature
 * data, which passes through unparsed. Write sets the offset and length fields from the creature
 * it is given. Read takes the fields in the same order, then checks those two against the real
 * size before it hands out a view of the creature. The field order in Write, in Read and in the
 * width table has to change together.
 */
#include "game/party/character_file.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace {

// Field widths in file order; the sum pins the header's size.
constexpr size_t kCharacterHeaderFields[] = {4, 4, 32, 4, 4, 8, 8, 24, 6, 6};
constexpr size_t CharacterHeaderSum() {
    size_t total = 0;
    for (size_t w : kCharacterHeaderFields) total += w;
    return total;
}
static_assert(CharacterHeaderSum() == CCharacterFile::kHeaderSize);

template <size_t N>
bool ReadI16s(CByteReader& r, int16_t (&values)[N]) {
    for (int16_t& v : values)
        if (!r.I16(v)) return false;
    return true;
}

template <size_t N>
void WriteI16s(CByteWriter& w, const int16_t (&values)[N]) {
    for (int16_t v : values) w.I16(v);
}

}  // namespace

std::string_view CCharacterFile::GetName() const { return std::string_view(m_name, strnlen(m_name, kNameSize)); }

void CCharacterFile::SetName(std::string_view name) {
    std::memset(m_name, 0, kNameSize);
    // A longer name is cut at 32 bytes; the zero fill above pads a shorter one.
    std::memcpy(m_name, name.data(), std::min(name.size(), kNameSize));
}

uint8_t CCharacterFile::GetVersionByte() const {
    return uint8_t((uint8_t(m_version[1]) - '0') * 16 + (uint8_t(m_version[3]) - '0'));
}

std::vector<uint8_t> CCharacterFile::Write(std::span<const uint8_t> creature) {
    m_nCreatureOffset = uint32_t(kHeaderSize);
    m_nCreatureLength = uint32_t(creature.size());
    CByteWriter w;
    w.Bytes("CHR ", 4);
    w.Bytes(m_version, 4);
    w.Bytes(m_name, kNameSize);
    w.U32(m_nCreatureOffset);
    w.U32(m_nCreatureLength);
    WriteI16s(w, m_aWeaponSlots);
    WriteI16s(w, m_aWeaponAbilities);
    for (const CResourceName& spell : m_aSpells) WriteResourceName(w, spell);
    WriteI16s(w, m_aItemSlots);
    WriteI16s(w, m_aItemAbilities);
    w.Bytes(creature);
    return w.Data();
}

bool CCharacterFile::Read(std::span<const uint8_t> data, std::string_view name, std::string& error,
                          bool& headerRead, std::span<const uint8_t>& creature) {
    CByteReader r(data, name);
    headerRead = false;
    auto refuse = [&](size_t at, const char* message) {
        r.Seek(std::min(at, data.size()));
        r.Fail(message);
        error = r.Error();
        return false;
    };
    if (data.size() < kHeaderSize + 10) return refuse(data.size(), "shorter than a character file");
    r.Skip(4);
    bool ok = r.Bytes(m_version, 4) && r.Bytes(m_name, kNameSize) && r.U32(m_nCreatureOffset) &&
              r.U32(m_nCreatureLength) && ReadI16s(r, m_aWeaponSlots) && ReadI16s(r, m_aWeaponAbilities);
    // Once a read has failed, ok stays false and the remaining fields are not read.
    for (CResourceName& spell : m_aSpells) ok = ok && ReadResourceName(r, spell);
    ok = ok && ReadI16s(r, m_aItemSlots) && ReadI16s(r, m_aItemAbilities);
    if (!ok) {
        error = r.Error();
        return false;
    }
    headerRead = true;
    // 0x28 is 4 + 4 + 32, the place of the offset field; the length field follows at 0x2C. From
    // here on a refusal leaves headerRead true.
    if (m_nCreatureOffset < kHeaderSize) return refuse(0x28, "creature data inside the header");
    // Summed in 64 bits: in 32 bits, offset 100 with length 0xFFFFFFFF would wrap to 99 and pass.
    if (uint64_t(m_nCreatureOffset) + m_nCreatureLength > data.size())
        return refuse(0x28, "creature data past the end");
    // With the two checks above, this leaves 100 as the one offset that passes.
    if (data.size() - kHeaderSize != m_nCreatureLength)
        return refuse(0x2C, "file not exactly the header and the creature data");
    // A view and not a copy, so data must outlive it.
    creature = data.subspan(m_nCreatureOffset, m_nCreatureLength);
    return true;
}
