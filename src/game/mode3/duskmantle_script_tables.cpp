// The mode-3 rules' tables for the UI scripts: the factions panel and the spell description,
// built from pushed values so that no game text ever becomes script source.
extern "C" {
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The target table must be on top of the stack. Pushing the value moves the table to -2, and
// lua_setfield pops the value, so the table is on top again for the next field.
void SetIntField(lua_State* L, const char* field, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, field);
}

void SetTextField(lua_State* L, const char* field, const CTextString& text) {
    // Lua makes its own copy of the string, so the text may be a temporary.
    lua_pushstring(L, text.c_str());
    lua_setfield(L, -2, field);
}

}  // namespace

// Adds a "factions" field to the table on top of the caller's stack and leaves the stack at the
// height it had.
void CDuskmantle::PushFactionsTable(lua_State* L, const CGameSprite& creature) const {
    if (L == nullptr || !lua_istable(L, -1)) return;
    const std::vector<int> kinds = GetFactionKinds(creature, Game() != nullptr ? Game()->m_pGlobals : nullptr);
    lua_newtable(L);  // the factions entry
    lua_newtable(L);  // its list
    for (size_t i = 0; i < kinds.size(); ++i) {
        int32_t frame = 0, description = -1;
        GetFactionInfo(kinds[i], frame, description);
        // Entry, list and factions table now lie at -1, -2 and -3.
        lua_newtable(L);
        SetIntField(L, "frame", frame);
        SetIntField(L, "description", description);
        // Lua lists start at 1, so kinds[0] becomes entry 1. The call pops the entry and uncovers
        // the list.
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_setfield(L, -2, "joinedFactions");
    SetIntField(L, "current", 1);
    lua_setfield(L, -2, "factions");
}

void CDuskmantle::ShowSpellDescription(int button) const {
    lua_State* L = g_pScriptState;
    if (L == nullptr || button < 0 || button >= kActionButtons) return;
    const SButton& record = m_actionButtons[button];
    lua_newtable(L);
    SetTextField(L, "icon", record.m_icon.GetText());
    // A reference that is not valid still shows the menu, with description -1 and level 0.
    const CSpellFileRef spell(record.m_ref.m_spellResRef);
    SetIntField(L, "name", int32_t(record.m_nameRef));
    SetIntField(L, "description", spell.IsValid() ? spell.GetDescriptionStrref() : -1);
    SetIntField(L, "memorizedCount", record.m_count);
    SetIntField(L, "castableCount", record.m_count);
    SetIntField(L, "level", spell.IsValid() ? spell.GetSpellLevel() : 0);
    SetIntField(L, "index", button);
    SetIntField(L, "memorizedIndex", button);
    SetTextField(L, "resref", record.m_ref.m_spellResRef.GetText());
    // Pops the finished table into the global, which has to be in place before the menu script
    // below runs.
    lua_setglobal(L, "currentSpell");
    UIRunScriptText("Velmora_PushMenu('SPELL_DESCRIPTION')", true);
}

void CDuskmantle::LeaveMapScreen() {
    if (g_pVastelHollin == nullptr) return;
    CWarp* active = g_pVastelHollin->GetActiveEngine();
    CScreenMap* map = g_pVastelHollin->GetEngineMap();
    // With another screen active the call changes nothing.
    if (active == nullptr || map == nullptr || active != map) return;
    active->SelectEngine(g_pVastelHollin->GetEngineWorld());
}
