// The two imports of characters over any bytes, with a game of their own. Input: a selector byte,
// then the data. Bit 0 clear: the data is a character file that the game imports into a slot (bits
// 1-3); what it accepts is exactly the header and a creature, and the creature it builds is gone
// again once deleted. Bit 0 set: the data is a previous game's file; what its load keeps lies inside
// the data, a refused file leaves the last good load as it was, and the kept characters and
// variables are built into the game.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "creature/game_sprite.h"
#include "game/party/character_file.h"
#include "game/object_id_table.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/fuzz/fuzz_game.h"
#include "writers/game_file_writer.h"

namespace {

CVastelHollin* g_pApp = nullptr;
CPreviousGameImport* g_pImport = nullptr;

void ImportCharacterFile(std::span<const uint8_t> file, uint8_t slot) {
    CResource* resource = dimmFindResource(CResourceName("FUZZCHR"), CCharacterFile::kType, true);
    if (resource == nullptr) std::abort();
    void* copy = std::malloc(file.empty() ? 1 : file.size());
    if (!file.empty()) std::memcpy(copy, file.data(), file.size());
    dimmSetResourceData(resource, copy, int(file.size()), false, false);
    uint8_t version = 0;
    const int32_t id = g_pApp->GetGame()->ImportCharacter(CTextString("FUZZCHR"), version, slot);
    if (id == 0) return;
    uint32_t offset = 0, length = 0;
    std::memcpy(&offset, file.data() + 0x28, 4);
    std::memcpy(&length, file.data() + 0x2C, 4);
    if (offset != CCharacterFile::kHeaderSize || file.size() != CCharacterFile::kHeaderSize + length) std::abort();
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) std::abort();
    creature->RemoveAndDelete();
    if (FindCreatureById(id) != nullptr) std::abort();
}

void LoadPreviousGame(std::span<const uint8_t> file) {
    CPreviousGameImport& import = *g_pImport;
    const size_t party = import.m_aPartyCharacters.size(), variables = import.m_aVariables.size();
    const uint32_t gold = import.m_nPartyGold;
    if (!import.LoadFromData(file, "fuzz.gam")) {
        if (import.m_aPartyCharacters.size() != party || import.m_aVariables.size() != variables ||
            import.m_nPartyGold != gold)
            std::abort();
        return;
    }
    if (import.m_aPartyCharacters.empty()) std::abort();
    for (const auto* list : {&import.m_aPartyCharacters, &import.m_aNonPartyCharacters})
        for (const gamefile::SCharacter& c : *list)
            if (!c.m_creatureData.empty() &&
                (uint64_t(c.m_record.m_nCreatureOffset) + c.m_record.m_nCreatureSize > file.size() ||
                 std::memcmp(c.m_creatureData.data(), file.data() + c.m_record.m_nCreatureOffset,
                             c.m_creatureData.size()) != 0))
                std::abort();
    import.GetPreviousGameCharacters(true);
    // A few of the characters are built and deleted again; the variables and marked others join.
    for (int i = 0; i < 2; ++i)
        if (CGameSprite* creature = FindCreatureById(import.ImportPreviousGameCharacter(i))) creature->RemoveAndDelete();
    import.ImportPreviousGameVariables(*g_pApp->GetGame(), true);
    GetObjectIdTable().DeleteAllObjects();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakeRunFolder("fuzz_character_import");
    g_pApp = fuzz::MakeApplication();
    g_pImport = new CPreviousGameImport();
    // A good load first, so that every refusal has something to keep.
    if (!g_pImport->LoadFromData(WriteGameFile(MakeFixtureGameFile(3, 2, 1)), "first.gam")) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    if ((selector & 1) == 0) ImportCharacterFile(file, uint8_t((selector >> 1) & 7));
    else LoadPreviousGame(file);
    return 0;
}
