// Character files: a party member written beside any saved game, with its biography.
#include <cstring>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"

namespace {

constexpr const char* kCharacterFolder = "home:/characters";
constexpr int kCharacterType = 1018;
constexpr int kBiographyType = 1022;
// The last header field is the third item ability, a 16-bit value at 0x5E + 4 = 0x62, so it ends
// at 0x64 = 100, exactly where the creature image begins.
constexpr size_t kCharacterHeaderSize = 100;
constexpr size_t kCharacterNameSize = 32;
constexpr int kBiographyEntry = 74;

// Stores the low byte first whatever the host's byte order: -2 becomes FE FF. The caller must size
// the buffer first, since nothing here checks the index or grows the vector.
void Put16(std::vector<uint8_t>& b, size_t at, int16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(uint16_t(v) >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// Builds the whole file in memory before touching the folder, so an unknown id returns with any
// earlier export left in place.
void CVelGame::ExportCharacter(int32_t id, const CTextString& name, int share) {
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return;
    std::vector<uint8_t> image;
    int16_t facing = 0;
    creature->WriteCreatureFile(image, facing, 0);

    // A character past the campaign's cap, or of the expansion, needs the newer reader.
    int first = 0, second = 0;
    creature->m_objectSpecifier.GetClassComponents(first, second);
    uint32_t experience = creature->m_storedStats.m_nXP;
    // Differing components mean a second class, whose experience is added to the stored total
    // before the cap test.
    if (first != second)
        experience += creature->GetActiveStats().GetClassExperience(creature->m_objectSpecifier.m_class, second, first, second);
    // The comparison is strict: a total exactly at the cap still gets V2.0.
    const bool newer = m_nExpansionFlags != 0 || experience > uint32_t(m_nStartMPXPCap);

    // Zero filling pads short names and spell references, which are copied below without a
    // terminator.
    std::vector<uint8_t> file(kCharacterHeaderSize + image.size(), 0);
    std::memcpy(file.data(), "CHR ", 4);
    std::memcpy(file.data() + 4, newer ? "V2.1" : "V2.0", 4);
    const CTextString& shown = creature->m_name;
    // A name of 32 bytes or more fills 0x08 to 0x27 with no terminating zero, stopping just before
    // the offset field at 0x28.
    std::memcpy(file.data() + 8, shown.c_str(), std::min(size_t(shown.GetLength()), kCharacterNameSize));
    Put32(file, 0x28, uint32_t(kCharacterHeaderSize));
    Put32(file, 0x2C, uint32_t(image.size()));
    const CQuickButtons& buttons = creature->m_quickButtons;
    for (int k = 0; k < 4; ++k) {
        Put16(file, 0x30 + size_t(2 * k), buttons.m_weapons[k].m_ref.m_slot);
        Put16(file, 0x38 + size_t(2 * k), buttons.m_weapons[k].m_ref.m_abilityIndex);
    }
    // Spell references take eight bytes each, so the three cover 0x40 to 0x57 and the item slots
    // follow at 0x58.
    for (int k = 0; k < 3; ++k) {
        const CTextString spell = buttons.m_spells[k].m_ref.m_spellResRef.GetText();
        std::memcpy(file.data() + 0x40 + 8 * k, spell.c_str(), std::min(size_t(spell.GetLength()), size_t(8)));
        Put16(file, 0x58 + size_t(2 * k), buttons.m_items[k].m_ref.m_slot);
        Put16(file, 0x5E + size_t(2 * k), buttons.m_items[k].m_ref.m_abilityIndex);
    }
    std::memcpy(file.data() + kCharacterHeaderSize, image.data(), image.size());

    const char* fileName = name.c_str();
    dimmDeleteResourceFile(kCharacterFolder, fileName, kCharacterType);
    // The biography is rewritten only when there is text, so without this delete an older one
    // under the same name would stay beside the new character.
    dimmDeleteResourceFile(kCharacterFolder, fileName, kBiographyType);
    dimmWriteResourceFile(kCharacterFolder, fileName, kCharacterType, file.data(), int(file.size()));

    CStringFetchResult biography;
    if (g_pVastelHollin != nullptr &&
        g_pVastelHollin->GetStringTable().Fetch(int32_t(creature->m_storedStats.m_soundSet[kBiographyEntry]), biography) &&
        !biography.m_text.IsEmpty())
        dimmWriteResourceFile(kCharacterFolder, fileName, kBiographyType, biography.m_text.c_str(),
                              biography.m_text.GetLength());
    // Sharing the file is a touch interface's; this platform has none.
    (void)share;
}
