#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "game/saves/game_file_layout.h"
#include "resources/names/variable_hash.h"

class CGameSprite;
class CTextString;
class CTextStringList;
class CVelGame;

// The party, the other characters and the variables of a game saved by the previous game of the
// series, read once from its game file and built into this game on demand.
class CPreviousGameImport {
public:
    static constexpr uint16_t kHiddenFromList = 0x800;
    static constexpr uint32_t kKeptNonParty = 0x8000;

    CPreviousGameImport();
    ~CPreviousGameImport();

    // The game file "Vastel.gam" of the save folder. The version code is kept as soon as it is
    // read; a file that is refused in any other way leaves what the last good load kept.
    bool Load(const char* folder);
    // The same over a game file's bytes; name is what the log lines call it.
    bool LoadFromData(std::span<const uint8_t> data, std::string_view name);
    // The party's names sorted (equal names in record order): records with an empty name or bit
    // 0x800 are left out, unless includeAll lists them (an empty name as its creature's resource
    // name). Null when no name was taken.
    std::unique_ptr<CTextStringList> GetPreviousGameCharacters(bool includeAll) const;
    // The first party record of exactly that name built; -1 when none matches.
    int32_t ImportCharacterByName(const CTextString& name);
    // Party record (non-party record) n as a creature without bags or timed effects, with its
    // name and quick buttons; its id, or -1 for an index outside the records or no creature.
    int32_t ImportPreviousGameCharacter(int n);
    int32_t ImportNonPartyCharacter(int n);
    // The stored variables that the "VARIMPRT" table names become the game's; with nonParty the
    // non-party characters that carry creature flag 0x8000 join the game under their script
    // names, the others are deleted again.
    void ImportPreviousGameVariables(CVelGame& game, bool nonParty);
    // The party joins the game: each member that builds is marked as generated, joins the party
    // (joined sees it there) and is named in the game's character-name table by its name cut to
    // 32 characters; then the stored gold, the reputation / 10 (clamped) and, with a campaign, the
    // global "<campaign>_fromimport" = 1. The party creation and lobby screens share it.
    void ImportParty(CVelGame& game, const std::function<void(CGameSprite&)>& joined);

    std::vector<gamefile::SCharacter> m_aPartyCharacters;
    std::vector<gamefile::SCharacter> m_aNonPartyCharacters;
    // ((c1 - '0') x 16 + (c3 - '0')) of the version "Vc1.c3".
    uint8_t m_nVersionCode = 0;
    std::vector<CVariableRecord> m_aVariables;
    uint32_t m_nPartyGold = 0;
    // Ten times the reputation.
    uint32_t m_nReputation = 0;

private:
    int32_t ImportCharacter(const gamefile::SCharacter& character);
};
