// New characters, party start, campaign tables and statistic names.
#include <algorithm>
#include <iterator>
#include <cctype>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"

namespace {
// Null until SetActiveRuleBook stores a rule book. Only the pointer is kept and nothing here
// deletes it, so whoever installs a rule book must replace or clear it before destroying that
// object.
CRuleBook* g_pActiveRuleBook = nullptr;
// The store platform's name, the column of the achievement table.
constexpr const char* kPlatformName = "STEAM";
}  // namespace

CRuleBook* GetActiveRuleBook() { return g_pActiveRuleBook; }
void SetActiveRuleBook(CRuleBook* rules) { g_pActiveRuleBook = rules; }

// The modifier is added to each die, not once to the total, and the multiplier applies last. With
// SIDES 4, ROLLS 2, MODIFIER 1, MULTIPLIER 10 and remainders 0 and 3, the sum is (0+1+1) + (3+1+1)
// = 7 and the result is 70. Zero rolls give 0.
int32_t CRuleBook::RollStartingGold(const CGameSprite& creature) const {
    // The kit is left out on purpose of the key: every kit rolls on its base class's row.
    const CTextString row = GetClassRowName(creature.m_objectSpecifier.GetClass(), kNoKit);
    const int32_t sides = TextToInt(m_tabStrtGold.GetAt("SIDES", row));
    const int32_t rolls = TextToInt(m_tabStrtGold.GetAt("ROLLS", row));
    const int32_t modifier = TextToInt(m_tabStrtGold.GetAt("MODIFIER", row));
    const int32_t multiplier = TextToInt(m_tabStrtGold.GetAt("MULTIPLIER", row));
    int32_t sum = 0;
    // A row without sides has no defined roll: its dice count as the modifier plus one.
    for (int32_t i = 0; i < rolls; ++i) sum += (sides > 0 ? EngineRand() % sides : 0) + modifier + 1;
    return multiplier * sum;
}

// The cell is narrowed to a byte, so table values must stay within 0 to 255. An alignment without
// a known code is looked up under an empty column name.
uint8_t CRuleBook::GetStartingReputation(int alignment) const {
    return uint8_t(TextToInt(m_tabrepstart.GetAt("VALUE", GetAlignmentColumnName(alignment))));
}

CResourceName CRuleBook::GetStartingWeapon(int classId) const {
    return CResourceName(m_tabSTWEAPON.GetAt("WEAPON", GetClassRowName(classId, kNoKit)));
}

void CRuleBook::GetDefaultColors(CGameSprite& creature) const {
    // Unlike the gold roll, this key includes the kit, so a kit with its own row name reads its
    // own colours.
    const CTextString classRow = GetClassRowName(creature.m_objectSpecifier.GetClass(), creature.GetKit());
    const CTextString raceRow = GetRaceRowName(creature.m_objectSpecifier.m_race);
    // Pairs a class table column with the colour entry it fills. Entries 3 and 6 are absent
    // because they come from the race table below.
    static constexpr struct {
        const char* m_pszRow;
        int m_nEntry;
    } kClassRows[] = {{"METAL", 0}, {"MINOR_CLOTH", 1}, {"MAIN_CLOTH", 2}, {"LEATHER", 4}, {"ARMOR", 5}};
    for (const auto& r : kClassRows)
        creature.m_colors[r.m_nEntry] = uint8_t(TextToInt(m_tabCLASCOLR.GetAt(classRow, r.m_pszRow)));
    creature.m_colors[3] = uint8_t(TextToInt(m_tabRACECOLR.GetAt(raceRow, "SKIN")));
    creature.m_colors[6] = uint8_t(TextToInt(m_tabRACECOLR.GetAt(raceRow, "HAIR")));
    // The record keeps them too: a saved game rebuilds the look from the record, and a colour the
    // player never changes on the colour step must not come back from it as 0.
    std::copy(std::begin(creature.m_colors), std::end(creature.m_colors), std::begin(creature.m_storedStats.m_colors));
}

CResourceName CRuleBook::GetFamiliar(int alignment) const {
    return CResourceName(m_tabFAMILIAR.GetAt("FAMILIAR", GetAlignmentColumnName(alignment)));
}

void CRuleBook::ReadStartArea(const char* suffix, CResourceName& area, int32_t& x, int32_t& y) const {
    // The suffix is glued to each row name, so "_MP" reads START_AREA_MP, START_XPOS_MP and
    // START_YPOS_MP, while an empty suffix reads the plain rows.
    area = CResourceName(m_tabSTARTARE.GetAt("VALUE", CTextString("START_AREA") + suffix));
    x = TextToInt(m_tabSTARTARE.GetAt("VALUE", CTextString("START_XPOS") + suffix));
    y = TextToInt(m_tabSTARTARE.GetAt("VALUE", CTextString("START_YPOS") + suffix));
}

void CRuleBook::GetStartArea(CResourceName& area, int32_t& x, int32_t& y) const { ReadStartArea("", area, x, y); }
void CRuleBook::GetMultiplayerStartArea(CResourceName& area, int32_t& x, int32_t& y) const { ReadStartArea("_MP", area, x, y); }
void CRuleBook::GetTutorialStartArea(CResourceName& area, int32_t& x, int32_t& y) const {
    ReadStartArea("_TUTORIAL", area, x, y);
}

void CRuleBook::ReadStartPosition(const char* suffix, int slot, int32_t& x, int32_t& y) const {
    // Slots count from 0 but the columns are labelled from 1: slot 0 reads column "1" and slot 5
    // reads column "6".
    const CTextString column = DecimalText(slot + 1);
    x = TextToInt(m_tabSTARTPOS.GetAt(column, CTextString("START_XPOS") + suffix));
    y = TextToInt(m_tabSTARTPOS.GetAt(column, CTextString("START_YPOS") + suffix));
}

void CRuleBook::GetStartPosition(int slot, int32_t& x, int32_t& y) const { ReadStartPosition("", slot, x, y); }
void CRuleBook::GetMultiplayerStartPosition(int slot, int32_t& x, int32_t& y) const { ReadStartPosition("_MP", slot, x, y); }
void CRuleBook::GetTutorialStartPosition(int slot, int32_t& x, int32_t& y) const {
    ReadStartPosition("_TUTORIAL", slot, x, y);
}

CResourceName CRuleBook::GetPresetPartyMember(int slot) const {
    // The slot is used as the row label unchanged, without the plus one that the start positions
    // need.
    return CResourceName(m_tabKXJPARTY.GetAt("CHAR", DecimalText(slot)));
}

CTextString CRuleBook::GetPartyAiScript(const CGameSprite& creature) const {
    // The key is upper-cased in a local string, since the creature is const and its script name
    // must stay as it is.
    CTextString row = creature.m_scriptName;
    row.MakeUpper();
    return m_tabPARTYAI.GetAt("AI_SCRIPT", row);
}

namespace {
// A null game counts as no expansion, so the dialogue lookups below work without a game and then
// use the columns without the "25" prefix.
bool Expansion(const CRuleBookGame* game) { return game && game->m_bExpansionActive; }
}  // namespace

CTextString CRuleBook::GetInteractionDialogFile(const CTextString& row) const {
    return m_tabINTERDIA.GetAt(Expansion(m_pGame) ? "25FILE" : "FILE", row);
}

CTextString CRuleBook::GetDreamScriptFile(const CTextString& row) const {
    return m_tabPDIALOG.GetAt(Expansion(m_pGame) ? "25DREAM_SCRIPT_FILE" : "DREAM_SCRIPT_FILE", row);
}

CTextString CRuleBook::GetJoinDialogFile(const CTextString& row) const {
    return m_tabPDIALOG.GetAt(Expansion(m_pGame) ? "25JOIN_DIALOG_FILE" : "JOIN_DIALOG_FILE", row);
}

CTextString CRuleBook::GetPostDialogFile(const CTextString& row) const {
    return m_tabPDIALOG.GetAt(Expansion(m_pGame) ? "25POST_DIALOG_FILE" : "POST_DIALOG_FILE", row);
}

CTextString CRuleBook::GetAchievementCell(const CTextString& row) const { return m_tabACHIEVEM.GetAt(kPlatformName, row); }

CTextString CRuleBook::GetStatName(int id) const {
    // An id missing from the table yields a null entry, which becomes an empty name instead of
    // being dereferenced.
    const CIdTableEntry* entry = m_idsSTATS.FindById(id);
    return entry ? entry->m_symbol : CTextString();
}

double CRuleBook::GetStatValue(const CTextString& row) const { return TextToDouble(m_tabSTATVAL.GetAt("VALUE", row)); }

#include "resources/catalog/resource_catalog.h"
#include "rules/item_instance.h"

namespace {

// "25StWeap" rows with a slot: the item-slot group and entry.
bool StartingSlot(int row, int& group, int& entry) {
    // Rows 3, 17 and 18 have no entry, so their items go straight to GiveItemInstance. Rows 14 to
    // 16 share group 11, entry 0: an item that finds that slot occupied is also handed over that
    // way.
    static constexpr struct {
        int m_nRow, m_nGroup, m_nEntry;
    } kSlots[] = {{0, 1, 0},   {1, 8, 0},   {2, 6, 0},   {4, 7, 0},   {5, 7, 1},   {6, 4, 0},
                  {7, 3, 0},   {8, 0, 0},   {9, 5, 0},   {10, 2, 0},  {11, 10, 0}, {12, 10, 1},
                  {13, 10, 2}, {14, 11, 0}, {15, 11, 0}, {16, 11, 0}, {19, 14, 0}};
    for (const auto& s : kSlots)
        if (s.m_nRow == row) {
            group = s.m_nGroup;
            entry = s.m_nEntry;
            return true;
        }
    return false;
}

}  // namespace

// Walks one column of the table. Each filled cell becomes an identified item that is tried in the
// slot tied to its row and, failing that, given to the creature generally.
void CRuleBook::GiveStartingEquipment(CGameSprite& creature, bool useColumn53) const {
    int first = creature.m_objectSpecifier.GetClass(), second = first;
    creature.m_objectSpecifier.GetClassComponents(first, second);
    // Only the first component class chooses the column, together with the kit. The numbering is
    // the one GetKitProficiencyColumn returns, so changing those numbers also changes starting
    // equipment.
    const int column = useColumn53 ? 53 : GetKitProficiencyColumn(first, creature.GetKit());
    const CTextTable& table = m_tab25StWeap;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const CTextString cell = table.GetAtIndex(column, row);
        // A cell equal to the table's default means this row gives nothing to the column.
        if (cell == table.GetDefault()) continue;
        // A cell is a name with an optional count. "ABCD01,20" has its comma at 6, so the name is
        // "ABCD01" and Mid(7, 2) reads "20". No comma, or nothing after it, means a count of 1.
        const int comma = cell.FindChar(',');
        const CResourceName name(comma < 0 ? cell : cell.Left(comma));
        const CTextString countText = comma < 0 ? CTextString() : cell.Mid(comma + 1, cell.GetLength() - comma - 1);
        const int32_t count = countText.IsEmpty() ? 1 : TextToInt(countText);
        // Checked before the item is allocated, so skipping an absent resource leaves nothing to
        // free.
        if (!dimmResourceExists(name.GetText().c_str(), 1005)) continue;
        auto* item = new CItemInstance();
        item->ConstructFromRecord(name, uint16_t(count), 0, 0, 0, 0);
        item->m_dwFlags |= CItemInstance::kIdentified;
        int group = 0, entry = 0;
        if (StartingSlot(row, group, entry)) {
            const int32_t slot = GetItemSlot(group, entry);
            CTextString error;
            // The order matters. CheckItemForSlot comes last because it takes the pointer by
            // reference and may take the item over, so the slot must already be known to be valid,
            // empty and permitted.
            if (slot >= 0 && !creature.GetItemInSlot(slot) && m_pGame &&
                m_pGame->CheckItemUse(creature, slot, *item, error) &&
                m_pGame->CheckItemForSlot(creature, slot, item, error)) {
                // Only row 19 maps to this group and entry, so only its item triggers a weapon
                // selection.
                if (group == 14 && entry == 0) creature.SelectWeaponSlot(slot, 0, 0, 0);
                delete item;  // null once the slot took it
                continue;
            }
        }
        // Reached when the row has no slot, the slot is occupied, a check refuses or there is no
        // game. The item is not deleted after this call.
        creature.GiveItemInstance(item);
    }
}
