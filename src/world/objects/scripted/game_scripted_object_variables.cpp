// A scripted object's variable writes: the table a scope names, the write here and the message
// that makes every machine, this one included, hold the same value; the time values and points
// stored in variables, the bit changes, the guarded counter and the wish choices.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/world/message_set_variable.h"
#include "resources/names/resource_helpers.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The scope's first six characters, then the name.
constexpr size_t kScopeLength = 6;
// The wish choices: the game variables they clear and set, how many they set, and the draws they
// make per row of the table before a column with fewer usable cells gives up.
constexpr int kWishPowerCount = 50;
constexpr int kWishesChosen = 5;
constexpr int kWishDrawsPerRow = 20;
// Statistic 39 holds the column of a creature's wish choices, counted from 1.
constexpr int32_t kWishColumnStat = 39;

CVariableHash* AreaTable(const std::string& name) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetAreaByResRef(CTextString(name.c_str())) : nullptr;
    return area != nullptr ? &area->m_cVariables : nullptr;
}

CVariableHash* GameVariableTable() {
    CVelGame* game = Game();
    return game != nullptr ? game->m_globalVariables.get() : nullptr;
}

// The table the scope names for the object; null when there is none here.
CVariableHash* ScopeTable(CGameScriptedObject& object, const std::string& scope) {
    if (scope == "GLOBAL") return GameVariableTable();
    if (scope == "LOCALS") {
        CGameSprite* creature = CGameScriptedObject::AsCreature(&object);
        return creature != nullptr ? creature->m_localVariables.get() : nullptr;
    }
    if (scope == "MYAREA")
        return object.m_pArea != nullptr ? AreaTable(object.m_pArea->m_resName.GetText().c_str()) : nullptr;
    return AreaTable(scope);
}

std::string Upper(const CTextString& text) {
    std::string out(text.c_str(), size_t(text.GetLength()));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// A variable's address: the scope's text and the name.
struct SVariableAddress {
    std::string scope;
    std::string name;
};

// The combined layout: the text upper-cased, six characters of scope, the rest the name.
SVariableAddress SplitVariableText(const CTextString& text) {
    const std::string whole = Upper(text);
    return {whole.substr(0, kScopeLength), whole.size() > kScopeLength ? whole.substr(kScopeLength) : std::string()};
}

// The game clock in ticks; 0 without a game.
uint32_t VariableWorldClock() {
    const CVelGame* game = Game();
    return game != nullptr ? game->m_worldTimer.m_gameTime : 0;
}

// The real-time counter: one more every second frame, also while game time stands.
uint32_t VariableRealTimeCounter() {
    const CVelGame* game = Game();
    return game != nullptr ? uint32_t(game->m_nRealTime) : 0;
}

// A count of seconds in ticks added to a clock value, in the variable's 32 bits.
int32_t ClockPlusSeconds(uint32_t clock, int64_t seconds) {
    return int32_t(clock + uint32_t(seconds) * 15u);
}

// Packs a point as the variables hold it: x in the high half.
int32_t PackedPoint(const CPosition& point) { return int32_t(uint32_t(point.x) * 65536u + uint32_t(point.y)); }

CRuleBook* WishRuleBook() {
    if (CRuleBook* rules = GetActiveRuleBook()) return rules;
    CVelGame* game = Game();
    return game != nullptr && game->m_ruleTables != nullptr ? game->m_ruleTables.get() : nullptr;
}

std::string WishPowerName(int32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "WISHPOWER%02d", int(n));
    return name;
}

// A cell read as "%d"; false for one that does not start with a number.
bool ReadWishCell(const CTextString& cell, int32_t& out) {
    int value = 0;
    if (std::sscanf(cell.c_str(), "%d", &value) != 1) return false;
    out = int32_t(value);
    return true;
}

}  // namespace

bool CGameScriptedObject::WriteScriptVariable(std::string_view scope, std::string_view name, int32_t value) {
    CVariableHash* table = ScopeTable(*this, std::string(scope));
    if (table == nullptr || name.empty()) return false;
    table->SetInt(name, value);
    SendScriptVariable(scope, name, value);
    return true;
}

void CGameScriptedObject::SendScriptVariable(std::string_view scope, std::string_view name, int32_t value) {
    const CTextString nameText(std::string(name).c_str()), scopeText(std::string(scope).c_str());
    SendActionMessage(new CMessageSetVariable(nameText, scopeText, value, 0, m_id, m_id));
}

int16_t CGameScriptedObject::RunSetVariable() {
    const CScriptAction& action = m_currentAction;
    SVariableAddress address = SplitVariableText(action.m_text1);
    if (action.m_actionID == kActionSetGlobalVariable) address = {"GLOBAL", Upper(action.m_text1)};
    CVariableHash* table = ScopeTable(*this, address.scope);
    if (table == nullptr || address.name.empty()) return -1;

    int32_t value = action.m_parameter1;
    switch (action.m_actionID) {
    case kActionAddToVariable:
        if (const CVariableRecord* record = table->Find(address.name))
            value = int32_t(uint32_t(record->m_nValue) + uint32_t(action.m_parameter1));
        break;
    case kActionSetVariableRolled: {
        uint32_t sum = uint32_t(action.m_parameter3);
        for (int32_t roll = 0; roll < action.m_parameter1; ++roll)
            sum += uint32_t(RandomBiasedIndex(action.m_parameter2, 0) + 1);
        value = int32_t(sum);
        break;
    }
    case kActionSetTimerVariable: {
        const uint32_t clock = g_nEngineMode == 3 ? VariableRealTimeCounter() : VariableWorldClock();
        value = ClockPlusSeconds(clock, action.m_parameter1);
        break;
    }
    case kActionSetRealTimerVariable: value = ClockPlusSeconds(VariableRealTimeCounter(), action.m_parameter1); break;
    case kActionSetRandomTimerVariable: {
        // The span in 64 bits: bounds far apart do not wrap it; a zero span adds nothing.
        const int64_t span = int64_t(action.m_parameter2) - int64_t(action.m_parameter1) + 1;
        const int64_t extra = span != 0 ? RandomBelowWide(span) : 0;
        value = ClockPlusSeconds(VariableWorldClock(), int64_t(action.m_parameter1) + extra);
        break;
    }
    default: break;
    }
    WriteScriptVariable(address.scope, address.name, value);
    return -1;
}

int16_t CGameScriptedObject::RunStorePoint() {
    const CScriptAction& action = m_currentAction;
    CPosition point = action.m_point;
    if (action.m_actionID == kActionStoreTargetPosition) {
        const CGameEntity* target = ResolveCurrentActionTarget();
        if (target == nullptr) return MissingTargetResult();
        point = target->m_pos;
    }
    WriteScriptVariable(Upper(action.m_text1), Upper(action.m_text2), PackedPoint(point));
    return -1;
}

int16_t CGameScriptedObject::RunVariableBits() {
    const CScriptAction& action = m_currentAction;
    const std::string name = Upper(action.m_text1), scope = Upper(action.m_text2);
    if (ScopeTable(*this, scope) == nullptr || name.empty()) return -1;
    const CVariableRecord* record = GetVariable(scope, name);
    const int32_t bits = action.m_parameter1;
    int32_t value = 0;
    if (action.m_actionID == kActionSetVariableBits)
        value = record != nullptr ? (record->m_nValue | bits) : bits;
    else
        value = record != nullptr ? (record->m_nValue & ~bits) : 0;
    // The message's run on this machine writes it too.
    SendScriptVariable(scope, name, value);
    return -1;
}

int16_t CGameScriptedObject::RunGuardedCounter() {
    const CScriptAction& action = m_currentAction;
    const SVariableAddress flag = SplitVariableText(action.m_text1);
    const SVariableAddress counter = SplitVariableText(action.m_text2);
    CVariableHash* game = GameVariableTable();
    // A missing variable is made in the game's table whatever its scope, then looked up again
    // in its own.
    const auto lookUpOrMake = [&](const SVariableAddress& address) {
        CVariableRecord* record = LookUpScriptVariable(*this, address.scope, address.name);
        if (record == nullptr && game != nullptr && !address.name.empty()) {
            game->SetInt(address.name, 0);
            record = LookUpScriptVariable(*this, address.scope, address.name);
        }
        return record;
    };
    CVariableRecord* flagRecord = lookUpOrMake(flag);
    if (flagRecord == nullptr || flagRecord->m_nValue != 0) return -1;
    CVariableRecord* counterRecord = lookUpOrMake(counter);
    if (counterRecord == nullptr) return -1;
    // Looking the counter up may have grown the game's table and moved the flag's record.
    flagRecord = LookUpScriptVariable(*this, flag.scope, flag.name);
    if (flagRecord == nullptr) return -1;
    flagRecord->m_nValue = 1;
    counterRecord = LookUpScriptVariable(*this, counter.scope, counter.name);
    if (counterRecord != nullptr)
        counterRecord->m_nValue = int32_t(uint32_t(counterRecord->m_nValue) + uint32_t(action.m_parameter1));
    return -1;
}

int16_t CGameScriptedObject::RunWishChoices() {
    int32_t column = m_currentAction.m_parameter1 - 1;
    if (m_currentAction.m_actionID == kActionChooseWishesByStat) {
        CGameSprite* target = AsCreature(ResolveCurrentActionTarget());
        if (target == nullptr) return MissingTargetResult();
        column = target->GetActiveStats().GetStat(kWishColumnStat) - 1;
    }
    CVariableHash* game = GameVariableTable();
    if (game == nullptr) return -1;
    for (int n = 0; n < kWishPowerCount; ++n) {
        const std::string name = WishPowerName(n);
        const CVariableRecord* record = game->Find(name);
        if (record == nullptr || record->m_nValue == 0) continue;
        WriteScriptVariable("GLOBAL", name, 0);
    }
    CRuleBook* rules = WishRuleBook();
    if (rules == nullptr) return -1;
    const CTextTable& table = rules->m_tabWish;
    const int rows = table.GetRowCount();
    // Five distinct usable cells may not exist in the column: the draws are bounded.
    const int draws = (rows > 0 ? rows : 1) * kWishDrawsPerRow;
    int chosen = 0;
    for (int draw = 0; draw < draws && chosen < kWishesChosen; ++draw) {
        const int row = RandomBelow(rows);
        const CTextString cell = table.GetAtIndex(column, row);
        int32_t power = 0;
        if (cell == table.GetDefault() || !ReadWishCell(cell, power)) continue;
        const std::string name = WishPowerName(power);
        const CVariableRecord* record = game->Find(name);
        if (record != nullptr && record->m_nValue != 0) continue;
        WriteScriptVariable("GLOBAL", name, 1);
        ++chosen;
    }
    return -1;
}
