// The mode-3 rules' factions panel data and the inventory's empty-slot pictures.
#include <algorithm>

#include "creature/game_sprite.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"

namespace {

// Supplies the faction kinds of a creature, the picture and description of a kind, and the picture
// names of empty inventory slots. GetFactionKinds turns global variables or a stored faction into
// kind numbers, and GetFactionInfo looks such a number up in this table. The slot pictures are
// separate and depend on the rule book's slot groups and the companion index.
constexpr struct {
    int m_nKind;
    int32_t m_nFrame;
    int32_t m_nDescription;
} kFactionInfo[] = {
    {0, 0, 0xF00536}, {2, 3, 0xF00539}, {3, 7, 0xF00537}, {4, 2, 0xF00538},
    {5, 4, 0xF0053A}, {8, 5, 0xF0053B}, {9, 6, 0xF00534}, {12, 1, 0xF00535},
};

// A null table and an absent variable both read as 0, a value that none of the membership tests
// below accepts.
int32_t GlobalValue(CVariableHash* globals, const char* name) {
    if (globals == nullptr) return 0;
    const CVariableRecord* v = globals->Find(name);
    return v != nullptr ? v->m_nValue : 0;
}

}  // namespace

void CDuskmantle::GetFactionInfo(int kind, int32_t& frame, int32_t& description) {
    for (const auto& info : kFactionInfo)
        if (info.m_nKind == kind) {
            frame = info.m_nFrame;
            description = info.m_nDescription;
            return;
        }
}

std::vector<int> CDuskmantle::GetFactionKinds(const CGameSprite& creature, CVariableHash* globals) {
    if (!creature.HasProtagonistFlags()) return {int(creature.GetStoredFaction())};
    std::vector<int> kinds;
    // The first variable needs 6, where the next three need 1. Kinds follow variable order, so 6
    // in the first and 3 in the fifth give {3, 8}.
    if (GlobalValue(globals, kFactionVariables[0]) == 6) kinds.push_back(3);
    if (GlobalValue(globals, kFactionVariables[1]) == 1) kinds.push_back(4);
    if (GlobalValue(globals, kFactionVariables[2]) == 1) kinds.push_back(2);
    if (GlobalValue(globals, kFactionVariables[3]) == 1) kinds.push_back(5);
    const int32_t fifth = GlobalValue(globals, kFactionVariables[4]);
    if (fifth == 1 || fifth == 3) kinds.push_back(8);
    // Keeps the list from being empty; kind 0 has its own row in the table.
    if (kinds.empty()) kinds.push_back(0);
    return kinds;
}

const char* CDuskmantle::GetInventorySlotIcon(const CGameSprite& creature, int slot) const {
    if (m_pRules == nullptr) return "IVSLOT";
    auto inGroup = [&](int group) {
        const std::vector<int32_t>& alt = m_pRules->m_itemSlotGroups[group].altIndexes;
        return std::find(alt.begin(), alt.end(), slot) != alt.end();
    };
    const int index = GetCompanionIndex(creature.m_scriptName.c_str());
    // Groups are tested in this order, so a slot listed in two takes the earlier one's picture. A
    // creature that is no companion has index -1 and gets the last choice of each conditional.
    if (inGroup(14)) return index == 4 ? "IVPIBOW" : index == 6 ? "IVPITETH" : "IVISWRD";
    if (inGroup(10)) return "IVIARW";
    if (inGroup(7)) return "IVPIRING";
    if (inGroup(11)) return "IVQIITM";
    if (inGroup(18)) return "IVPITATT";
    if (inGroup(20)) return index == 4 ? "IVPILENS" : index == 5 ? "IVSLOT" : "IVPIEARL";
    if (inGroup(16)) return index == 0 ? "IVPIEYER" : "IVPIEARR";
    if (inGroup(15)) return "IVPIHNDR";
    if (inGroup(21)) return "IVPICHST";
    if (inGroup(19)) return "IVPIWRST";
    return "IVSLOT";
}
