// A scripted object's variable writes: the table a scope names, the write here and the message
// that makes every machine, this one included, hold the same value.
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/world/message_set_variable.h"
#include "resources/variable_hash.h"
#include "world/area/game_area.h"
#include "world/objects/game_scripted_object.h"

namespace {

// The scope's first six characters, then the name.
constexpr size_t kScopeLength = 6;

CVariableHash* AreaTable(const std::string& name) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetAreaByResRef(CTextString(name.c_str())) : nullptr;
    return area != nullptr ? &area->m_cVariables : nullptr;
}

// The table the scope names for the object; null when there is none here.
CVariableHash* ScopeTable(CGameScriptedObject& object, const std::string& scope) {
    if (scope == "GLOBAL") {
        CVelGame* game = Game();
        return game != nullptr ? game->m_globalVariables.get() : nullptr;
    }
    if (scope == "LOCALS") {
        if (object.GetObjectType() != ObjectKind::kCreature) return nullptr;
        return static_cast<CGameSprite&>(object).m_localVariables.get();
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

}  // namespace

int16_t CGameScriptedObject::RunSetVariable() {
    const int16_t id = m_currentAction.m_actionID;
    const std::string text = Upper(m_currentAction.m_text1);
    std::string scope = "GLOBAL", name = text;
    if (id != kActionSetGlobalVariable) {
        scope = text.substr(0, kScopeLength);
        name = text.size() > kScopeLength ? text.substr(kScopeLength) : std::string();
    }
    CVariableHash* table = ScopeTable(*this, scope);
    if (table == nullptr || name.empty()) return -1;

    int32_t value = m_currentAction.m_parameter1;
    CVariableRecord* record = table->Find(name);
    if (id == kActionAddToVariable && record != nullptr) value = int32_t(uint32_t(record->m_nValue) + uint32_t(value));
    table->SetInt(name, value);
    SendActionMessage(
        new CMessageSetVariable(CTextString(name.c_str()), CTextString(scope.c_str()), value, 0, m_id, m_id));
    return -1;
}
