// The game file's checking reader over any bytes. What it accepts lies inside the data: every
// creature image is a copy of the bytes its record names, the familiar lists hold what the block
// counts, and the parts write an image that reads back to the same parts, byte for byte.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/saves/game_file_layout.h"

using namespace gamefile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGameFileLayout layout;
    std::string error;
    const std::span<const uint8_t> bytes(data, size);
    if (!layout.Read(bytes, "fuzz.gam", error)) {
        if (error.rfind("fuzz.gam: ", 0) != 0 || error.find(" at byte offset ") == std::string::npos) std::abort();
        if (!layout.m_party.empty() || !layout.m_variables.empty()) std::abort();
        return 0;
    }
    for (const auto* list : {&layout.m_party, &layout.m_nonParty})
        for (const SCharacter& c : *list) {
            const SCharacterRecord& r = c.m_record;
            if (r.m_wPortraitSlot >= kPortraitSlots && r.m_wPortraitSlot != kNoPortraitSlot) std::abort();
            if (c.m_creatureData.empty()) continue;
            if (uint64_t(r.m_nCreatureOffset) + r.m_nCreatureSize > size ||
                std::memcmp(c.m_creatureData.data(), data + r.m_nCreatureOffset, r.m_nCreatureSize) != 0)
                std::abort();
        }
    for (const SJournalEntry& e : layout.m_journal)
        if (e.m_nChapter >= kJournalChapters) std::abort();
    if (layout.m_bHasFamiliars)
        for (int i = 0; i < kFamiliarLists; ++i)
            if (layout.m_aFamiliarExtras[i].size() != layout.m_familiars.m_aCounts[i]) std::abort();

    const std::vector<uint8_t> image = layout.Write();
    if (image.size() != layout.ComputeSize()) std::abort();
    CGameFileLayout again;
    if (!again.Read(image, "again.gam", error) || again.Write() != image) std::abort();
    return 0;
}
