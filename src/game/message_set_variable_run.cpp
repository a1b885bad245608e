// What a set-variable message does where it arrives: the global, local or area variable changes.
#include "messages/world/message_set_variable.h"
#include "platform/engine_log.h"

#include <string>
#include <string_view>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "ui/script_calls/game_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

namespace {

// Sets or adds to the variable of the table; a missing one is made with the value as it stands
// (the add flag does not apply to a new variable). Answers the value now held and whether it
// existed.
int32_t Apply(CVariableHash& table, const CTextString& name, int32_t value, bool add, bool& existed) {
    const std::string_view text(name.c_str(), size_t(name.GetLength()));
    if (CVariableRecord* record = table.Find(text)) {
        existed = true;
        record->m_nValue = add ? int32_t(uint32_t(record->m_nValue) + uint32_t(value)) : value;
        return record->m_nValue;
    }
    existed = false;
    CVariableRecord fresh;
    fresh.SetName(text.substr(0, CVariableRecord::kNameSize));
    fresh.m_nValue = value;
    table.Add(fresh);
    return value;
}

}  // namespace

void CMessageSetVariable::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CGameEntity* target = FindObjectById(m_targetId);
    const bool add = m_bAdd == 1;
    bool existed = false;
    if (m_sScope == "GLOBAL") {
        if (game->m_globalVariables == nullptr) return;
        const bool known = game->m_globalVariables->Find(std::string_view(m_sName.c_str(), size_t(m_sName.GetLength()))) != nullptr;
        if (known) {
            const CTextString achievement = game->GetRuleBook().GetAchievementCell(m_sName);
            EngineLog("sAchieveID=%s,m_sGlobalName=%s,m_nValue=%d", achievement.c_str(), m_sName.c_str(), int(m_nValue));
        }
        const int32_t now = Apply(*game->m_globalVariables, m_sName, m_nValue, add, existed);
        // The script hears of every global change; a failing handler is only logged.
        UICallScriptFunction("onSetGlobal", {m_sName.c_str(), now});
        if (g_nEngineMode == 3) CDuskmantle::OnFactionVariableSet(m_sName);
        return;
    }
    if (m_sScope == "LOCALS") {
        auto* creature = dynamic_cast<CGameSprite*>(target);
        if (creature != nullptr && creature->m_localVariables != nullptr)
            Apply(*creature->m_localVariables, m_sName, m_nValue, add, existed);
        return;
    }
    CTextString areaName = m_sScope;
    if (m_sScope == "MYAREA") {
        if (target == nullptr || target->m_pArea == nullptr) return;
        areaName = target->m_pArea->m_resName.GetText();
    }
    if (CGameArea* area = game->GetAreaByResRef(areaName)) Apply(area->m_cVariables, m_sName, m_nValue, add, existed);
}
