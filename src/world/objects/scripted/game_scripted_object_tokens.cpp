// The text tokens scripts set in the string table's token map: from a string, a creature's name,
// a variable's value, and the whole set that speaks of a creature.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/objects/scripted/creature_tokens.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The tokens that name a creature by its gender: the engine string for any gender but 2, then
// for gender 2.
struct SCreatureGenderToken {
    const char* token;
    int32_t other, second;
};
constexpr SCreatureGenderToken kCreatureGenderTokens[] = {
    {"SIRMAAM", 0xF002FD, 0xF002AA},    {"GIRLBOY", 0xF00214, 0xF00261},
    {"BROTHERSISTER", 0xF00215, 0xF002FE}, {"LADYLORD", 0xF002A9, 0xF0029D},
    {"MALEFEMALE", 0xF002AF, 0xF00252}, {"HESHE", 0xF0026A, 0xF002FB},
    {"HISHER", 0xF0026D, 0xF0026B},     {"HIMHER", 0xF0026C, 0xF0026B},
    {"MANWOMAN", 0xF002B0, 0xF00321},   {"SONDAUGHTER", 0xF00302, 0xF0022F},
};
constexpr uint8_t kSecondGender = 2;

// The scope's first six characters, then the name, as the variable's text holds them.
constexpr int kTokenScopeLength = 6;

// The token map's entry for the name, made when absent; null without the application.
CTextString* TokenEntry(const CTextString& name) {
    if (g_pVastelHollin == nullptr) return nullptr;
    return &g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(name);
}

void SetScriptToken(const CTextString& name, const CTextString& text) {
    if (CTextString* entry = TokenEntry(name)) *entry = text;
}

CRuleBook* TokenRuleBook() {
    if (CRuleBook* rules = GetActiveRuleBook()) return rules;
    CVelGame* game = Game();
    return game != nullptr && game->m_ruleTables != nullptr ? game->m_ruleTables.get() : nullptr;
}

// The rows of "TOKENTXT" whose first value column reads 0: a statistic of the creature against a
// value (equal when the mode reads 0, above it otherwise) picks the row's first or second text.
void SetStatisticTokens(const CRuleBook& rules, CGameSprite& creature) {
    const CTextTable& table = rules.m_tabTOKENTXT;
    const CCreatureStats& stats = creature.GetActiveStats();
    for (int row = 0; row < table.GetRowCount(); ++row) {
        if (std::atoi(table.GetAtIndex(1, row).c_str()) != 0) continue;
        const int32_t stat = stats.GetStat(std::atoi(table.GetAtIndex(2, row).c_str()));
        // The value column counts as a 16-bit number.
        const int32_t value = int16_t(std::atoi(table.GetAtIndex(3, row).c_str()));
        const int32_t mode = std::atoi(table.GetAtIndex(4, row).c_str());
        const bool holds = mode == 0 ? stat == value : value < stat;
        SetScriptToken(table.GetAtIndex(0, row), table.GetAtIndex(holds ? 5 : 6, row));
    }
}

}  // namespace

int16_t CGameScriptedObject::RunSetToken() {
    const CScriptAction& action = m_currentAction;
    switch (action.m_actionID) {
    case kActionTokenFromString: SetScriptToken(action.m_text1, FetchString(action.m_parameter1)); break;
    case kActionTokenFromName: {
        CGameSprite* creature = AsCreature(ResolveCurrentActionTarget());
        if (creature == nullptr) return MissingTargetResult();
        SetScriptToken(action.m_text1, creature->GetName());
        break;
    }
    case kActionTokenFromVariable: {
        // The text as it stands: the variable table itself ignores the name's case.
        const std::string text(action.m_text1.c_str(), size_t(action.m_text1.GetLength()));
        const std::string scope = text.substr(0, kTokenScopeLength);
        const std::string name = text.size() > size_t(kTokenScopeLength) ? text.substr(kTokenScopeLength) : "";
        const CVariableRecord* record = GetVariable(scope, name);
        CTextString number;
        number.Format("%d", record != nullptr ? int(record->m_nValue) : 0);
        SetScriptToken(action.m_text2, number);
        break;
    }
    default: break;
    }
    return -1;
}

int16_t CGameScriptedObject::RunCreatureTokens() {
    CGameSprite* creature = AsCreature(ResolveCurrentActionTarget());
    if (creature == nullptr) return MissingTargetResult();
    SetCreatureTokens(*creature, true);
    return -1;
}

void SetCreatureTokens(CGameSprite& creature, bool withClass) {
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    SetScriptToken("GABBER", creature.GetName());
    CRuleBook* rules = TokenRuleBook();
    if (rules != nullptr) {
        SetScriptToken("RACE", FetchString(rules->GetRaceTextStrref(specifier.m_race)));
        if (withClass) {
            CTextString classTitle;
            rules->GetClassTitleLower(specifier.GetClass(), creature.GetKit(), 0, classTitle, &creature);
            SetScriptToken("CLASS", classTitle);
        }
    }
    const bool second = specifier.m_gender == kSecondGender;
    for (const SCreatureGenderToken& t : kCreatureGenderTokens)
        SetScriptToken(t.token, FetchString(second ? t.second : t.other));
    if (rules != nullptr) SetStatisticTokens(*rules, creature);
}
