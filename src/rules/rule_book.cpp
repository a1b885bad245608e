/*
 * Fills the rule book from the resource catalog and derives from its tables what later queries
 * want ready: script and kit tables, speech pairs, sines and cosines, ranked item-slot groups. The
 * constructor does this in one pass, and a table that fails to load leaves a fault text instead of
 * stopping it. Switching the campaign later reloads some of the same table members in place and
 * hands the game object the name its start values come from.
 */
#include "rules/rule_book.h"

#include <SDL_log.h>

#include <cmath>
#include <string>

#include "core/app/engine_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "resources/text/string_table.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"

CResourceName g_goldItemName("MISC07");
int32_t g_nSaveNameCount = 0;
int32_t g_nRestTickCount = 36000;
int32_t g_nWorldMapTickCount = 18000;

namespace {

// The macro list that declares the table members also makes these entries, so the two cannot drift
// apart. Each entry sets one of the two member pointers and leaves the other null, which is how
// the constructor tells a text table from an identifier list.
constexpr CRuleBook::STableEntry kTableList[] = {
#define RULE_BOOK_TABLE_ENTRY(member, name) {name, &CRuleBook::m_tab##member, nullptr, false},
#define RULE_BOOK_IDS_ENTRY(member, name, indexed) {name, nullptr, &CRuleBook::m_ids##member, indexed},
    RULE_BOOK_TABLES(RULE_BOOK_TABLE_ENTRY, RULE_BOOK_IDS_ENTRY)
#undef RULE_BOOK_TABLE_ENTRY
#undef RULE_BOOK_IDS_ENTRY
};

// Columns of "CAMPAIGN" and the member each names a table for, in load order.
struct SCampaignTable {
    const char* m_pszColumn;
    CTextTable CRuleBook::*m_pTable;
};
// A column name doubles as the resource name to load when the campaign gives no table of its own,
// so each one must also be a valid table name.
constexpr SCampaignTable kCampaignTables[] = {
    {"INTERDIA", &CRuleBook::m_tabINTERDIA},   {"LOADHINT", &CRuleBook::m_tabLOADHINT},
    {"MASTAREA", &CRuleBook::m_tabMastArea},   {"NPCLEVEL", &CRuleBook::m_tabNPCLevel},
    {"KXJPARTY", &CRuleBook::m_tabKXJPARTY},   {"PDIALOG", &CRuleBook::m_tabPDIALOG},
    {"STARTARE", &CRuleBook::m_tabSTARTARE},   {"STRTGOLD", &CRuleBook::m_tabStrtGold},
    {"STARTPOS", &CRuleBook::m_tabSTARTPOS},   {"STWEAPON", &CRuleBook::m_tabSTWEAPON},
    {"XPCAP", &CRuleBook::m_tabxpcap},         {"XPLIST", &CRuleBook::m_tabXPLIST},
    {"25STWEAP", &CRuleBook::m_tab25StWeap},   {"INTERACT", &CRuleBook::m_tabINTERACT},
    {"YEARS", &CRuleBook::m_tabYEARS},         {"REPUTATION", &CRuleBook::m_tabReputati},
    {"CLASTEXT", &CRuleBook::m_tabCLASTEXT},   {"RACETEXT", &CRuleBook::m_tabRACETEXT},
};

// A group grows by runs that a table gives; beyond this many entries a run is refused, so that no
// table can make the rule book allocate by its numbers.
constexpr int32_t kMaxItemSlotEntries = 32767;

// Used only to find the file extension for a fault text; the loads themselves are not given these
// numbers.
constexpr int kTextTableType = 1012;
constexpr int kIdListType = 1008;

// 3.1415926535 / 180, the value the angle tables have always been built with.
constexpr double kDegree = 0.017453292519444445;

}  // namespace

std::span<const CRuleBook::STableEntry> CRuleBook::GetTableList() { return kTableList; }

CRuleBook::CRuleBook(CRuleBookGame* game) : m_pGame(game) {
    if (g_nEngineMode == 3) g_goldItemName = CResourceName("COPPER");

    // This loop has to come first: the script tables, kit tables and item-slot groups below are
    // built from rows of tables loaded here.
    for (const STableEntry& entry : kTableList) {
        if (entry.m_pTable) {
            NoteTableLoad((this->*entry.m_pTable).Load(entry.m_pszName), entry.m_pszName, kTextTableType);
            if (entry.m_pTable == &CRuleBook::m_tabSAVENAME) g_nSaveNameCount = m_tabSAVENAME.GetRowCount();
        } else {
            NoteTableLoad((this->*entry.m_pIds).Load(entry.m_pszName, entry.m_bIndexed), entry.m_pszName, kIdListType);
        }
    }

    // Only the values read from this table are kept; the table itself is local and ends with the
    // constructor.
    CTextTable partyBehaviour;
    NoteTableLoad(partyBehaviour.Load("PPBEHAVE"), "PPBEHAVE", kTextTableType);
    for (int row = 0; row < 3; ++row)
        m_nPartyBehaviour[row] = uint8_t(TextToInt(partyBehaviour.GetAtIndex(0, row)));
    CTextTable concentration;
    NoteTableLoad(concentration.Load("CONCENTR"), "CONCENTR", kTextTableType);
    m_nConcentration = TextToInt(concentration.GetAtIndex(0, 0));

    m_nScriptTableCount = m_tabSMTABLES.GetRowCount();
    if (m_nScriptTableCount > 0) {
        m_pScriptTables = std::make_unique<CTextTable[]>(size_t(m_nScriptTableCount));
        for (int i = 0; i < m_nScriptTableCount; ++i) {
            const CTextString name = m_tabSMTABLES.GetAtIndex(0, i);
            NoteTableLoad(m_pScriptTables[size_t(i)].Load(name), name.c_str(), kTextTableType);
        }
    }

    // Row 0 is passed over, so row 1 fills slot 0 and row 256 fills the last slot, 255. Later rows
    // get no table, and slots without a row stay null.
    for (int row = 1; row < m_tabKitList.GetRowCount() && row <= kKitTableSlots; ++row) {
        m_kitTables[row - 1] = std::make_unique<CTextTable>();
        const CTextString name = m_tabKitList.GetAtIndex(4, row);
        NoteTableLoad(m_kitTables[row - 1]->Load(name), name.c_str(), kTextTableType);
    }

    CTextTable damageTypes;
    NoteTableLoad(damageTypes.Load("DMGTYPES"), "DMGTYPES", kTextTableType);
    for (int row = 0; row < kDamageTypeCount && row < damageTypes.GetRowCount(); ++row) {
        // The second and third resources sit in the crossed columns 2 and 1.
        m_damageTypeFirst[row] = CResourceName(damageTypes.GetAtIndex(0, row));
        m_damageTypeSecond[row] = CResourceName(damageTypes.GetAtIndex(2, row));
        m_damageTypeThird[row] = CResourceName(damageTypes.GetAtIndex(1, row));
        m_nDamageTypeValue[row] = TextToInt(damageTypes.GetAtIndex(3, row));
    }

    CTextTable speech;
    NoteTableLoad(speech.Load("SPEECH"), "SPEECH", kTextTableType);
    for (int row = 0; row < kSpeechPairCount && row < speech.GetRowCount(); ++row) {
        const int32_t first = TextToInt(speech.GetAtIndex(0, row));
        const int32_t second = TextToInt(speech.GetAtIndex(1, row));
        // The sum is taken in 64 bits because two large table values could overflow 32. Outside
        // engine mode 3, a pair of 40 and 34 is kept, while 40 and 35 make 75 and both are stored
        // as 0. A negative value clears the pair in every mode.
        const bool tooMany = g_nEngineMode != 3 && int64_t(first) + second > 74;
        m_nSpeechFirst[row] = (first < 0 || second < 0 || tooMany) ? 0 : first;
        m_nSpeechSecond[row] = (first < 0 || second < 0 || tooMany) ? 0 : second;
    }

    const double scale = 3.0 * 0.25;
    for (int i = 0; i < kAngleCount; ++i) {
        const double x = i * kDegree;
        m_sine[i] = std::sin(x);
        m_sineScaled[i] = scale * std::sin(x);
        m_cosine[i] = std::cos(x);
        m_cosineScaled[i] = scale * std::cos(x);
    }

    // LoadItemSlotGroups only adds runs, so the groups must be empty before it starts; a second
    // call without this reset would enter the runs twice.
    for (ItemSlotGroup& group : m_itemSlotGroups) group.Reset();
    LoadItemSlotGroups();
}

CRuleBook::~CRuleBook() = default;

void CRuleBook::NoteTableLoad(ETableLoad load, const char* name, int type) {
    // Other load results, such as a table that is simply not there, leave no trace.
    if (load != ETableLoad::Unreadable && load != ETableLoad::Empty) return;
    std::string fault = std::string(CResourceName(name).View()) + "." + dimmTypeToExtension(type);
    if (load == ETableLoad::Empty) {
        fault += " is empty";
    } else {
        const char* why = dimmGetLoadError();
        fault += " cannot be read";
        if (why[0] != '\0') fault += std::string(": ") + why;
    }
    // The text goes in as an argument, not as the format, so a percent sign in it does no harm.
    // Logging comes before the move, which gives the string away.
    SDL_Log("%s", fault.c_str());
    m_tableFaults.push_back(std::move(fault));
}

void CRuleBook::LoadItemSlotGroups() {
    for (int row = 0; row < m_tabITMSLOTS.GetRowCount(); ++row) {
        // Columns of a row: group, first slot, length, first alternative index, first key. A row
        // with an unusable group or length is skipped and the rest still load.
        const int32_t group = TextToInt(m_tabITMSLOTS.GetAtIndex(0, row));
        if (group < 0 || group >= kItemSlotGroupCount) continue;
        const int32_t length = TextToInt(m_tabITMSLOTS.GetAtIndex(2, row));
        ItemSlotGroup& g = m_itemSlotGroups[group];
        // Subtracting from the limit avoids the overflow that adding a huge length to the count
        // could cause. With 100 entries present, a run of up to 32667 is accepted.
        if (length < 1 || length > kMaxItemSlotEntries - g.count) continue;
        g.InsertRun(TextToInt(m_tabITMSLOTS.GetAtIndex(1, row)), length,
                    TextToInt(m_tabITMSLOTS.GetAtIndex(3, row)),
                    TextToInt(m_tabITMSLOTS.GetAtIndex(4, row)));
    }
    m_nItemSlotTotal = 0;
    for (const ItemSlotGroup& g : m_itemSlotGroups) m_nItemSlotTotal += g.count;
    SortItemSlotGroups();
}

void CRuleBook::SortItemSlotGroups() {
    std::vector<int> ranked;
    for (int g = 0; g < kItemSlotGroupCount; ++g) {
        ItemSlotGroup& group = m_itemSlotGroups[g];
        // Cleared first so that ranking again leaves no old rank on a group that no longer
        // qualifies. The count is tested before the key because an empty group has no first key to
        // read.
        group.order = -1;
        if (group.count == 0 || group.keys[0] < 0) continue;
        // Passing over equal keys keeps such groups in order of their number. First keys 5, 2, 5
        // for groups 0, 1, 2 give ranks 1, 0, 2.
        auto at = ranked.begin();
        while (at != ranked.end() && m_itemSlotGroups[*at].keys[0] <= group.keys[0]) ++at;
        ranked.insert(at, g);
    }
    for (size_t i = 0; i < ranked.size(); ++i) m_itemSlotGroups[ranked[i]].order = int32_t(i);
}

bool CRuleBook::LoadCampaignTables(const CTextString& campaign) {
    // An absent cell reads as the table's default text, so comparing with that text is the test
    // for absence; a cell that really holds it counts as absent too.
    const CTextString& missing = m_tabCAMPAIGN.GetDefault();
    if (m_tabCAMPAIGN.GetAt("DESCRIPTION", campaign) == missing) return false;
    // Each table is loaded again even when the campaign does not name it, so nothing of an earlier
    // campaign stays behind. The results of these loads are not added to the table faults.
    for (const SCampaignTable& entry : kCampaignTables) {
        const CTextString name = m_tabCAMPAIGN.GetAt(entry.m_pszColumn, campaign);
        (this->*entry.m_pTable).Load(name == missing ? entry.m_pszColumn : name.c_str());
    }
    // The game object gets the name that the loop used for the STARTARE table, with the same
    // fallback.
    const CTextString start = m_tabCAMPAIGN.GetAt("STARTARE", campaign);
    if (m_pGame) m_pGame->LoadCampaignStartValues(start == missing ? CTextString("STARTARE") : start);
    return true;
}

void CRuleBook::ResetCampaignTables() {
    for (const SCampaignTable& entry : kCampaignTables) (this->*entry.m_pTable).Load(entry.m_pszColumn);
    // The alternative start changes only the name given to the game object; the loop above loads
    // the STARTARE table from its own name either way.
    if (m_pGame)
        m_pGame->LoadCampaignStartValues(m_pGame->m_nAlternativeStart == 1 ? "STARTXJ" : "STARTARE");
}

CTextString CRuleBook::FetchText(int32_t reference) const {
    if (!m_pGame || !m_pGame->m_pStringTable) return CTextString();
    CStringFetchResult result;
    m_pGame->m_pStringTable->Fetch(reference, result);
    return result.m_text;
}
