// The creature file's checking reader over any bytes: it never reads outside the data, it refuses
// only a header that is short or not "CRE " "V1.0", every table it keeps lies inside the data,
// and a header it accepts writes back to the same 724 bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/types/byte_writer.h"
#include "creature/records/creature_file_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCreatureFileTables file;
    std::string error;
    const bool ok = file.Read(std::span<const uint8_t>(data, size), "fuzz.cre", error);
    if (ok != (size >= CCreatureFileHeader::kSize && std::memcmp(data, "CRE V1.0", 8) == 0)) std::abort();
    if (!ok) {
        if (error.rfind("fuzz.cre: ", 0) != 0 || error.find(" at byte offset ") == std::string::npos) std::abort();
        return 0;
    }
    const CCreatureFileHeader& h = file.m_header;
    const auto inside = [&](uint32_t offset, size_t count, size_t recordSize) {
        return count == 0 || uint64_t(offset) + uint64_t(count) * recordSize <= size;
    };
    if (!inside(h.m_knownSpellsOffset, file.m_knownSpells.size(), CCreatureSpell::kSize) ||
        !inside(h.m_memorizationOffset, file.m_memorization.size(), CCreatureSpellSlots::kSize) ||
        !inside(h.m_memorizedOffset, file.m_memorized.size(), CCreatureMemorizedSpell::kSize) ||
        !inside(h.m_itemsOffset, file.m_items.size(), CStoredItemRecord::kSize))
        std::abort();
    if (!file.m_knownSpells.empty() && file.m_knownSpells.size() != h.m_knownSpellsCount) std::abort();
    if (!file.m_items.empty() && file.m_items.size() != h.m_itemsCount) std::abort();
    const uint8_t n = h.m_storedStats.m_nItemSlotCount;
    if (file.m_slots.m_entries.size() != size_t(n == 0 ? 39 : n) - 1) std::abort();
    if (!file.m_effects.empty() &&
        (file.m_effects.data() < data || file.m_effects.data() + file.m_effects.size() > data + size))
        std::abort();
    CByteWriter writer;
    h.Write(writer);
    if (writer.Size() != CCreatureFileHeader::kSize) std::abort();
    // Names are normalised on reading; every other header byte comes back as it was.
    const uint8_t* w = writer.Data().data();
    for (size_t i = 0; i < CCreatureFileHeader::kSize - 8; ++i) {
        const bool name = (i >= 0x34 && i < 0x44) || (i >= 0x248 && i < 0x270);
        if (!name && w[i] != data[i]) std::abort();
    }
    return 0;
}
