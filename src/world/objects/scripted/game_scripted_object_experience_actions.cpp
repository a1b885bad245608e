// The variable, experience and character-export actions: experience from a variable or from the
// experience table by the party's average level, one global added to another, a resurrection
// point kept in a variable record, and the characters exported under a prefix.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "messages/world/message_game_state.h"
#include "messages/world/message_set_variable.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The export notice: an engine string, in yellow.
constexpr int32_t kExportNotice = 0xF0006B;
constexpr uint32_t kExportNoticeColour = 0x00FFFF;
constexpr uint32_t kExportedCharacterFlag = 0x800;
constexpr int kFeedbackTableExperience = 50;

std::string UpperCopy(const CTextString& text) {
    std::string s(text.c_str(), size_t(text.GetLength()));
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

// 165: the variable's value (0 when absent) as experience for the party.
int16_t CGameScriptedObject::RunGiveExperienceFromVariable() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const std::string name = UpperCopy(m_currentAction.m_text1);
    std::string scope = UpperCopy(m_currentAction.m_text2);
    const CVariableRecord* record = nullptr;
    if (scope != "MYAREA" || m_pArea != nullptr) record = GetVariable(scope, name);
    game->AddExperienceToParty(record != nullptr ? record->m_nValue : 0);
    return -1;
}

// 255: global text1 += global text2, made when absent; then set on every machine.
int16_t CGameScriptedObject::RunAddGlobalToGlobal() {
    CVelGame* game = Game();
    CVariableHash* globals = game != nullptr ? game->m_globalVariables.get() : nullptr;
    if (globals == nullptr) return -2;
    const std::string first(m_currentAction.m_text1.c_str(), size_t(m_currentAction.m_text1.GetLength()));
    const std::string second(m_currentAction.m_text2.c_str(), size_t(m_currentAction.m_text2.GetLength()));
    const CVariableRecord* source = globals->Find(second);
    if (source == nullptr) return -2;
    const int32_t add = source->m_nValue;
    int32_t value = add;
    if (CVariableRecord* target = globals->Find(first)) {
        value = int32_t(uint32_t(target->m_nValue) + uint32_t(add));
        target->m_nValue = value;
    } else {
        CVariableRecord fresh;
        fresh.SetName(std::string_view(first).substr(0, CVariableRecord::kNameSize));
        fresh.m_nValue = value;
        globals->Add(fresh);
    }
    SendActionMessage(new CMessageSetVariable(m_currentAction.m_text1, CTextString("GLOBAL"), value, 0, m_id, m_id));
    return -1;
}

// 327: the cell of row text1 at the average level's column (column 0 when that gives the
// default): "P_" and a number is party experience, any other number an experience effect and a
// feedback line for each character.
int16_t CGameScriptedObject::RunGiveExperienceFromTable() {
    CVelGame* game = Game();
    if (game == nullptr || game->m_ruleTables == nullptr) return -1;
    const CTextTable& table = game->GetRuleBook().m_tabXPLIST;
    const CTextString row(UpperCopy(m_currentAction.m_text1).c_str());
    const CTextString column(std::to_string(game->GetAverageCharacterLevel()).c_str());
    CTextString cell = table.GetAt(column, row);
    if (cell == table.GetDefault()) cell = table.GetAt(CTextString("0"), row);
    if (cell == table.GetDefault()) return -1;
    const std::string text(cell.c_str(), size_t(cell.GetLength()));
    if (text.size() >= 2 && (text[0] == 'P' || text[0] == 'p') && text[1] == '_') {
        game->AddExperienceToParty(std::atoi(text.c_str() + 2));
        return -1;
    }
    const int32_t amount = std::atoi(text.c_str());
    for (int i = 0; i < game->m_nCharacterCount && i < CVelGame::kPortraitPlaces; ++i) {
        CGameSprite* character = FindCreatureById(game->GetCharacterListId(i));
        if (character == nullptr) continue;
        SendExperienceEffect(*character, amount);
        character->ShowFeedback(kFeedbackTableExperience, amount, 0, 0, -1, 0, CTextString());
    }
    return -1;
}

// 303, 304, 305: "DEATHMATCH_RESURRECT<int1>" holds the point and text1, in the global, the
// area's or the creature's own variables, and travels whole.
int16_t CGameScriptedObject::RunStoreResurrectPoint() {
    const CScriptAction& a = m_currentAction;
    const char* scope = "GLOBAL";
    CVariableHash* table = nullptr;
    CTextString scopeText;
    if (a.m_actionID == kActionStoreResurrectPointGlobal) {
        table = GetVariableTable("GLOBAL");
        scopeText = "GLOBAL";
    } else if (a.m_actionID == kActionStoreResurrectPointArea) {
        if (m_pArea == nullptr) return -1;
        table = &m_pArea->m_cVariables;
        scopeText = m_pArea->m_resName.GetText();
    } else {
        scope = "LOCALS";
        if (AsCreature(this) == nullptr) return -1;
        table = GetVariableTable(scope);
        scopeText = scope;
    }
    if (table == nullptr) return -1;
    char name[48];
    std::snprintf(name, sizeof name, "DEATHMATCH_RESURRECT%d", int(a.m_parameter1));
    const std::string_view text(a.m_text1.c_str(), size_t(a.m_text1.GetLength()));
    CVariableRecord* record = table->Find(name);
    if (record == nullptr) {
        CVariableRecord fresh;
        fresh.SetName(name);
        table->Add(fresh);
        record = table->Find(name);
        if (record == nullptr) return -1;
    }
    record->m_nValue = a.m_point.x;
    record->m_nInteger = a.m_point.y;
    record->SetText(text.substr(0, CVariableRecord::kTextSize));
    SendActionMessage(new CMessageSetVariableRecord(scopeText, *record, m_id, m_id));
    return -1;
}

// 378: the notice, then each flagged character of the list as "<text1><n>", numbered without gaps.
int16_t CGameScriptedObject::RunExportCharactersWithPrefix() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    auto* notice = new CMessageDisplayStringRef(-1, kExportNotice, 0, kExportNoticeColour, -1, 0, 0);
    notice->m_bPlaySound = 1;
    SendToRouter(notice, false);
    const std::string prefix(m_currentAction.m_text1.c_str(), size_t(m_currentAction.m_text1.GetLength()));
    int number = 1;
    for (int i = 0; i < game->m_nCharacterCount && i < CVelGame::kPortraitPlaces; ++i) {
        const int32_t id = game->GetCharacterListId(i);
        const CGameSprite* character = FindCreatureById(id);
        if (character == nullptr || (character->GetStoredFlags() & kExportedCharacterFlag) == 0) continue;
        const std::string file = prefix + std::to_string(number++);
        game->ExportCharacter(id, CTextString(file.c_str()), 0);
    }
    return -1;
}
