/*
 * Reads the save file of an earlier game and turns its records into creatures, variables, gold and
 * reputation of the running game. Loading only parses and checks bytes, and the results stay in
 * the object as plain records. The import methods work from those records and build new creatures
 * on each call, so importing twice creates them twice. Party and non-party records share one
 * builder, which returns an object id that the bulk imports use to find the creature.
 */
#include "game/saves/previous_game_import.h"

#include <cstring>
#include <string>

#include "core/files/disk_file.h"
#include "core/types/byte_reader.h"
#include "core/types/text_string.h"
#include "core/types/text_string_list.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/text_table.h"

namespace {

constexpr const char* kGameFileName = "/Vastel.gam";
constexpr size_t kSignatureAndVersion = 8;

bool IsGameSignature(const char* signature) {
    static constexpr char kSignature[] = "GAME";
    // Clearing bit 0x20 folds lower case to upper, so "game" passes too: 'g' is 0x67 and becomes
    // 0x47, 'G'.
    for (int i = 0; i < 4; ++i)
        if ((signature[i] & ~0x20) != kSignature[i]) return false;
    return true;
}

// The code packs one version digit into each hex digit: "V1.1" gives 0x11 and "V2.0" gives 0x20.
bool IsAcceptedVersion(uint8_t code) { return code == 0x10 || code == 0x11 || code == 0x20 || code == 0x21; }

}  // namespace

CPreviousGameImport::CPreviousGameImport() = default;
CPreviousGameImport::~CPreviousGameImport() = default;

bool CPreviousGameImport::Load(const char* folder) {
    const std::string path = std::string(folder != nullptr ? folder : "") + kGameFileName;
    CDiskFile file;
    if (!file.Open(dimmResolvePath(path.c_str()), CDiskFile::kModeRead)) return false;
    const int32_t length = file.GetLength();
    std::vector<uint8_t> data(length > 0 ? size_t(length) : 0);
    const uint32_t read = data.empty() ? 0 : file.Read(data.data(), uint32_t(data.size()));
    file.Close();
    // A short read cuts the buffer to the bytes that arrived, so the later bounds checks measure
    // file data and not the zero fill.
    data.resize(read);
    return LoadFromData(data, path);
}

bool CPreviousGameImport::LoadFromData(std::span<const uint8_t> data, std::string_view name) {
    if (data.size() < kSignatureAndVersion) return false;
    char signature[4];
    std::memcpy(signature, data.data(), 4);
    if (!IsGameSignature(signature)) return false;
    m_nVersionCode = uint8_t((data[5] - '0') * 16 + (data[7] - '0'));
    if (!IsAcceptedVersion(m_nVersionCode)) return false;

    CByteReader r(data, name);
    gamefile::SHeader header;
    if (!header.Read(r) || header.m_nPartyCount == 0) return false;

    // Everything is read and checked before anything that the last load kept changes.
    std::vector<gamefile::SCharacter> party, nonParty;
    std::vector<CVariableRecord> variables;
    // The table's offset and count are passed as arguments; the seek puts the reader on the header
    // field that holds the offset: 0x20 for the party, 0x30 for the non-party records, 0x38 for
    // the variables.
    r.Seek(0x20);
    bool ok = gamefile::ReadCharacterTable(r, header.m_nPartyOffset, header.m_nPartyCount, "party record", party,
                                           false);
    if (ok) r.Seek(0x30);
    ok = ok && gamefile::ReadCharacterTable(r, header.m_nNonPartyOffset, header.m_nNonPartyCount, "non-party record",
                                            nonParty, false);
    if (ok && header.m_nVariableCount != 0) {
        r.Seek(0x38);
        ok = r.CheckTable(header.m_nVariablesOffset, header.m_nVariableCount, CVariableRecord::kSize,
                          "global variables") &&
             r.Seek(header.m_nVariablesOffset);
        // CheckTable has held the count against the data by now, so a corrupt count cannot ask for
        // a huge allocation.
        if (ok) variables.resize(header.m_nVariableCount);
        for (CVariableRecord& v : variables) ok = ok && v.Read(r);
    }
    if (!ok) {
        EngineLog("previous game refused: %s", r.Error().c_str());
        return false;
    }

    // Nothing from here on can refuse the file. Gold is kept as the unsigned bits of a signed
    // amount, and ImportParty casts it back.
    m_nPartyGold = uint32_t(header.m_nPartyGold);
    m_nReputation = uint32_t(header.m_nReputation);
    m_aPartyCharacters = std::move(party);
    m_aNonPartyCharacters = std::move(nonParty);
    // A file without variables leaves those of the file before.
    if (!variables.empty()) m_aVariables = std::move(variables);
    return true;
}

std::unique_ptr<CTextStringList> CPreviousGameImport::GetPreviousGameCharacters(bool includeAll) const {
    auto names = std::make_unique<CTextStringList>(10);
    const size_t count = m_aPartyCharacters.size() % 256;
    for (size_t i = 0; i < count; ++i) {
        const gamefile::SCharacterRecord& record = m_aPartyCharacters[i].m_record;
        std::string name(record.GetName());
        if (name.empty()) {
            if (!includeAll) continue;
            name = record.GetCreatureResRef();
        }
        if (!includeAll && (record.m_wFlags & kHiddenFromList) != 0) continue;
        const CTextString text(name.c_str());
        // Insertion into a list that is already sorted: the walk passes every name that is less or
        // equal, which keeps equal names in record order. With Ann and Cid listed, Bea stops at
        // Cid and goes in before it. The order is by byte value, so capitals come before lower
        // case.
        CTextStringList::Position p = names->GetHeadPosition();
        while (p != nullptr && std::strcmp(names->GetAt(p).c_str(), text.c_str()) <= 0) names->GetNext(p);
        if (p != nullptr) names->InsertBefore(p, text);
        else names->AddTail(text);
    }
    if (names->GetCount() == 0) return nullptr;
    return names;
}

int32_t CPreviousGameImport::ImportCharacterByName(const CTextString& name) {
    for (size_t i = 0; i < m_aPartyCharacters.size(); ++i)
        if (m_aPartyCharacters[i].m_record.GetName() == std::string_view(name.c_str()))
            return ImportPreviousGameCharacter(int(i));
    return -1;
}

int32_t CPreviousGameImport::ImportPreviousGameCharacter(int n) {
    if (n < 0 || size_t(n) >= m_aPartyCharacters.size()) return -1;
    return ImportCharacter(m_aPartyCharacters[size_t(n)]);
}

int32_t CPreviousGameImport::ImportNonPartyCharacter(int n) {
    if (n < 0 || size_t(n) >= m_aNonPartyCharacters.size()) return -1;
    return ImportCharacter(m_aNonPartyCharacters[size_t(n)]);
}

// Creates the creature from the record's embedded image, then lays over it what the record holds
// outside that image: resource name, display name and quick buttons. An empty display name leaves
// the creature's own.
int32_t CPreviousGameImport::ImportCharacter(const gamefile::SCharacter& character) {
    const gamefile::SCharacterRecord& record = character.m_record;
    const CResourceName resRef(record.GetCreatureResRef());
    CGameSprite* creature =
        CGameSprite::Create(character.m_creatureData, 0, uint32_t(-1), 0, 0, 0x7FFFFFFF, -1, -1, 0, 1, resRef.View());
    if (creature == nullptr) return -1;
    creature->SetResRef(resRef);
    creature->RemoveBags();
    if (!record.GetName().empty()) creature->m_name = CTextString(std::string(record.GetName()).c_str());
    // The stored words are slots and abilities; 0xFFFF is an empty button.
    const auto index = [](uint16_t word) { return int(int16_t(word)); };
    CQuickButtons& buttons = creature->m_quickButtons;
    // The signed conversion in index matters here: a stored 0xFFFF arrives as -1 and not as 65535,
    // while slot 3 stays 3.
    for (int k = 0; k < 4; ++k)
        creature->FillItemButton(index(record.m_aQuickWeaponSlots[k]), index(record.m_aQuickWeaponAbilities[k]),
                                 buttons.m_weapons[k]);
    for (int k = 0; k < 3; ++k) creature->FillSpellButton(record.m_aQuickSpells[k], buttons.m_spells[k]);
    for (int k = 0; k < 3; ++k)
        creature->FillItemButton(index(record.m_aQuickItemSlots[k]), index(record.m_aQuickItemAbilities[k]),
                                 buttons.m_items[k]);
    creature->m_timedEffects.Dispel(creature, nullptr, false, false, 0, 0);
    return creature->m_id;
}

void CPreviousGameImport::ImportPreviousGameVariables(CVelGame& game, bool nonParty) {
    CTextTable table;
    table.Load("VARIMPRT");
    const int rows = table.GetRowCount();
    int matches = 0;
    for (const CVariableRecord& stored : m_aVariables) {
        // A stored variable counts at most once, so the row count bounds the matches: with 3 rows
        // the scan ends after the third match, and with none it ends at once.
        if (matches == rows) break;
        for (int row = 0; row < rows; ++row) {
            if (stored.GetName() != std::string_view(table.GetAtIndex(0, row).c_str())) continue;
            ++matches;
            // Only the name and value are carried over; the other fields of the record keep their
            // defaults.
            CVariableRecord fresh;
            std::memcpy(fresh.m_name, stored.m_name, sizeof fresh.m_name);
            fresh.m_nValue = stored.m_nValue;
            if (game.m_globalVariables) game.m_globalVariables->Add(fresh);
            break;
        }
    }
    if (!nonParty) return;
    for (size_t i = 0; i < m_aNonPartyCharacters.size(); ++i) {
        // The flag that decides who stays is in the creature's stats and not in the saved record,
        // so each character has to be built before it can be judged.
        const int32_t id = ImportNonPartyCharacter(int(i));
        CGameSprite* creature = id != -1 ? FindCreatureById(id) : nullptr;
        if (creature == nullptr) continue;
        if ((creature->m_storedStats.m_nFlags & kKeptNonParty) != 0) {
            creature->RegisterScriptName(1);
        } else {
            // The id leaves the table before the object is destroyed, so no lookup can return a
            // dangling pointer.
            GetObjectIdTable().Remove(id);
            delete creature;
        }
    }
}

void CPreviousGameImport::ImportParty(CVelGame& game, const std::function<void(CGameSprite&)>& joined) {
    for (int n = 0; n < int(m_aPartyCharacters.size()); ++n) {
        CGameSprite* creature = FindCreatureById(ImportPreviousGameCharacter(n));
        if (creature == nullptr) continue;
        creature->m_bPlayerCharacter = 1;
        game.AddCharacterToParty(creature->m_id, -1);
        if (game.m_namedCreatures != nullptr) {
            CVariableRecord record;
            record.SetName(std::string_view(creature->GetName().c_str()).substr(0, CVariableRecord::kNameSize));
            record.m_nValue = creature->m_id;
            game.m_namedCreatures->Add(record);
        }
        // Runs once the member is in the party and the name table. The callback may be empty, and
        // calling an empty std::function would throw.
        if (joined) joined(*creature);
    }
    game.AddPartyGold(int32_t(m_nPartyGold));
    // The stored value is tenfold and the integer division drops the remainder: 115 becomes 11.
    game.SetReputation(int32_t(m_nReputation / 10), true);
    if (game.m_bCampaignSet != 0 && !game.m_sCampaign.IsEmpty() && game.m_globalVariables != nullptr) {
        const std::string marker = std::string(game.m_sCampaign.c_str()) + "_fromimport";
        CVariableRecord record;
        // The suffix has 11 characters, so a campaign name of up to 21 fits whole into the 32 that
        // a variable name holds.
        record.SetName(std::string_view(marker).substr(0, CVariableRecord::kNameSize));
        record.m_nValue = 1;
        game.m_globalVariables->Add(record);
    }
}
