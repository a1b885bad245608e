#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "creature/records/saved_character_fields.h"
#include "resources/names/resource_name.h"
#include "resources/names/variable_hash.h"

class CByteReader;
class CByteWriter;

// The game file (type 1013): the game object's own state, the party and the other characters the
// game keeps with their creature images, the global variables, the journal, the familiars and the
// two location lists. Every section is found through the header; the writer puts them in one
// order with no gaps.
namespace gamefile {

constexpr size_t kHeaderSize = 180;
constexpr size_t kCharacterRecordSize = 352;
constexpr size_t kJournalEntrySize = 12;
constexpr size_t kFamiliarBlockSize = 400;
constexpr size_t kFamiliarNameSize = 8;
constexpr size_t kLocationSize = 12;
constexpr int kAlignments = 9;
constexpr int kFamiliarLists = 81;
constexpr int kJournalChapters = 30;
constexpr int kPortraitSlots = 6;
constexpr uint16_t kNoPortraitSlot = 0xFFFF;
constexpr size_t kEntranceSize = 20;
// Header fields whose values the reader checks, by their byte offsets.
constexpr size_t kGameSecondsOffset = 0x08;
constexpr size_t kPartyGoldOffset = 0x18;
constexpr size_t kZoomOffset = 0x80;
// The latest clock whose ticks (fifteen a second) stay a positive 32-bit count.
constexpr uint32_t kMaxGameSeconds = 0x7FFFFFFFu / 15;

// Interface flags (header 0x60).
constexpr uint32_t kInterfaceAiOff = 0x01;
constexpr uint32_t kInterfaceHidden = 0x10;
constexpr uint32_t kInterfaceLeftSidebarHidden = 0x20;
constexpr uint32_t kInterfaceRightSidebarHidden = 0x40;
constexpr uint32_t kInterfaceMapNotesHidden = 0x80;

// Character record flags (0x000).
constexpr uint16_t kCharacterSelected = 0x0001;
constexpr uint16_t kCharacterInNoArea = 0x8000;

struct SHeader {
    char m_signature[4] = {'G', 'A', 'M', 'E'};
    char m_version[4] = {'V', '2', '.', '0'};
    uint32_t m_nGameSeconds = 0;
    uint16_t m_nFormation = 0;
    uint16_t m_aQuickFormations[5] = {};
    int32_t m_nPartyGold = 0;
    uint16_t m_nVisibleMemberSlot = 0;
    uint16_t m_nWeatherBits = 0;
    uint32_t m_nPartyOffset = 0;
    uint32_t m_nPartyCount = 0;
    uint32_t m_nNonPartyOffset = 0;
    uint32_t m_nNonPartyCount = 0;
    uint32_t m_nVariablesOffset = 0;
    uint32_t m_nVariableCount = 0;
    CResourceName m_worldMapArea;
    int32_t m_nWorldMapEntry = -1;
    uint32_t m_nJournalCount = 0;
    uint32_t m_nJournalOffset = 0;
    int32_t m_nReputation = 0;
    CResourceName m_visibleArea;
    uint32_t m_nInterfaceFlags = 0;
    uint32_t m_nCampaignState = 0;
    uint32_t m_nFamiliarOffset = 0;
    uint32_t m_nStoredLocationsOffset = 0;
    uint32_t m_nStoredLocationCount = 0;
    uint32_t m_nRealTime = 0;
    uint32_t m_nPocketLocationsOffset = 0;
    uint32_t m_nPocketLocationCount = 0;
    uint32_t m_nZoom = 0;
    CResourceName m_forcedDestination;
    CResourceName m_worldMapName;
    CResourceName m_campaign;
    int32_t m_nFamiliarOwner = 0;
    char m_forcedEntrance[kEntranceSize] = {};

    // The entrance up to its first NUL.
    std::string_view GetForcedEntrance() const;
    void SetForcedEntrance(std::string_view text);
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

// A party member's statistics are kept in its record as the creature holds them.
using SPartyStatisticsRecord = CPartyMemberStatistics;

struct SCharacterRecord {
    static constexpr int kCounters = 22;
    static constexpr size_t kNameSize = 32;

    uint16_t m_wFlags = 0;
    uint16_t m_wPortraitSlot = kNoPortraitSlot;
    uint32_t m_nCreatureOffset = 0;
    uint32_t m_nCreatureSize = 0;
    // The creature's resource name; '*' in front when the image is embedded.
    char m_creatureResRef[CResourceName::kLength] = {};
    uint32_t m_nFacing = 0;
    CResourceName m_area;
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
    uint16_t m_nViewX = 0;
    uint16_t m_nViewY = 0;
    uint16_t m_nModalState = 0;
    int16_t m_nHappiness = 0;
    uint32_t m_aCounters[kCounters] = {};
    uint16_t m_aQuickItemSlots45[2] = {};
    uint16_t m_aQuickItemAbilities45[2] = {};
    uint16_t m_aQuickWeaponSlots[4] = {};
    uint16_t m_aQuickWeaponAbilities[4] = {};
    CResourceName m_aQuickSpells[3];
    uint16_t m_aQuickItemSlots[3] = {};
    uint16_t m_aQuickItemAbilities[3] = {};
    char m_name[kNameSize] = {};
    uint32_t m_nTalkCount = 0;
    SPartyStatisticsRecord m_statistics;
    // The real first character of the creature's resource name.
    uint8_t m_nResRefLetter = 0;
    CResourceName m_soundSet;

    std::string_view GetCreatureResRef() const;
    void SetCreatureResRef(std::string_view name);
    std::string_view GetName() const;
    void SetName(std::string_view name);
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct SJournalEntry {
    uint32_t m_nText = 0;
    uint32_t m_nTime = 0;
    uint8_t m_nChapter = 0;
    uint8_t m_nMask = 0;
    uint8_t m_nKind = 0;
    uint8_t m_nState = 1;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

// The familiar block: one default per alignment and the counts of the 81 extra lists, alignment
// major, level minor.
struct SFamiliarBlock {
    CResourceName m_aDefaults[kAlignments];
    uint32_t m_nExtrasOffset = 0;
    uint32_t m_aCounts[kFamiliarLists] = {};

    uint64_t TotalExtras() const;
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct SLocation {
    CResourceName m_area;
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct SCharacter {
    SCharacterRecord m_record;
    // The creature's file image; empty when the record carries none.
    std::vector<uint8_t> m_creatureData;
};

// The table of count records from offset, each with its creature data, all checked against the
// data first; false with the reader failed at the bad value. checkPortraitSlots refuses a portrait
// slot past the sixth.
bool ReadCharacterTable(CByteReader& reader, uint32_t offset, uint32_t count, const char* what,
                        std::vector<SCharacter>& out, bool checkPortraitSlots);

// The whole file as its parts. Read checks every section against the data before it keeps
// anything, so a caller that gets true may apply the parts without further checks.
class CGameFileLayout {
public:
    SHeader m_header;
    std::vector<SCharacter> m_party;
    std::vector<SCharacter> m_nonParty;
    std::vector<CVariableRecord> m_variables;
    std::vector<SJournalEntry> m_journal;
    bool m_bHasFamiliars = true;
    SFamiliarBlock m_familiars;
    // The extra names of each list, in block order; the writer takes the block's counts from them.
    std::vector<CResourceName> m_aFamiliarExtras[kFamiliarLists];
    std::vector<SLocation> m_storedLocations;
    std::vector<SLocation> m_pocketLocations;

    // False with the reason, naming the data and the byte offset, when a section leaves the data,
    // a count overflows, a journal chapter is past the last, a portrait slot past the sixth or the
    // clock past kMaxGameSeconds.
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);
    // The exact size of the image Write makes.
    size_t ComputeSize() const;
    // The image: sections in file order, offsets and counts of the header and the records set
    // from where each part lands (the header fields that say where things are are ignored).
    std::vector<uint8_t> Write() const;

};

}  // namespace gamefile
