// The wizard book's contingencies and spell sequencers: opening the book for them, picking and
// giving back memorised copies, the condition and target tables, the confirmation's effects and
// the dispelling of stored contingencies.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/drawing/character_table_entries.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/contingency_list.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_wiz_spell.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Lets the player fill a contingency or sequencer from memorised spells and turns the picks into
// effects. OpenForCaster selects the caster's portrait and StartSequencer stores the limits,
// empties the pick table and brings up the book. The picks live in the Lua global sequencerSpells,
// which the UI script shares: SequenceSpell spends a copy and appends an entry,
// CancelSequencingSpells gives the copies back, and DoneSequencingSpells sends the effects and
// clears the table. A copy is thus spent when picked, not when confirmed, so a pick that is
// dropped has to be restored.
constexpr const char* kPicks = "sequencerSpells";
constexpr uint8_t kTargetSelf = 4;
constexpr int kMaxPicks = 3;

// The picks' "resref" fields in table order; an entry without a text gives an empty name.
std::vector<CResourceName> PickNames(lua_State* L) {
    std::vector<CResourceName> names;
    UIPushScriptGlobal(L, kPicks);
    if (lua_istable(L, -1)) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            CResourceName name;
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "resref");
                // The type test keeps numbers from being converted to text. The name is built
                // before the pop because Lua vouches for the string only while its value is on the
                // stack.
                if (lua_type(L, -1) == LUA_TSTRING) name = CResourceName(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            names.push_back(name);
        }
    }
    lua_pop(L, 1);
    return names;
}

int PickCount(lua_State* L) {
    UIPushScriptGlobal(L, kPicks);
    // A global that is not a table, such as the nil left after a confirmation, counts as no picks.
    const int count = lua_istable(L, -1) ? int(lua_rawlen(L, -1)) : 0;
    lua_pop(L, 1);
    return count;
}

int32_t GlobalTruncated(lua_State* L, const char* name) {
    UIPushScriptGlobal(L, name);
    // The cast drops the fraction, so 2.9 gives 2. Anything but a real number gives 0, even text
    // that looks like one.
    const int32_t value = lua_type(L, -1) == LUA_TNUMBER ? int32_t(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return value;
}

// {"strref", "desc"} for every row (the first alone when only the first is offered).
void PushPairs(lua_State* L, const char* global, const CTextTable& table, bool firstOnly) {
    lua_newtable(L);
    // The minimum keeps an empty table at zero rows when only the first is wanted.
    const int rows = firstOnly ? std::min<int>(table.GetRowCount(), 1) : table.GetRowCount();
    for (int row = 0; row < rows; ++row) {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, std::atoi(table.GetAtIndex(0, row).c_str()));
        lua_setfield(L, -2, "strref");
        lua_pushinteger(L, std::atoi(table.GetAtIndex(1, row).c_str()));
        lua_setfield(L, -2, "desc");
        // Rows count from 0 but Lua entries from 1, so row 0 becomes entry 1. DoneSequencingSpells
        // subtracts 1 again when it reads the player's choice.
        lua_rawseti(L, -2, row + 1);
    }
    UISetScriptGlobal(L, global);
}

// Judged by the first ability record alone; a spell without one counts as not aimed at the caster.
bool TargetsSelf(const CResourceName& name) {
    CSpellAbility first;
    const CSpellFileRef spell(name);
    return spell.GetAbilityRecord(0, first) && first.m_nTargetType == kTargetSelf;
}

// Sender and target alike: the creature the effect is for.
void SendToRecipient(CActiveEffect* effect, int32_t recipient) {
    SendToRouter(new CMessageAddEffect(effect, recipient, recipient));
}

}  // namespace

void CScreenWizSpell::PushContingencyTables() const {
    lua_State* L = g_pScriptState;
    const CVelGame* game = Game();
    if (L == nullptr || game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    PushPairs(L, "contingencyConditions", rules.m_tabContCond, false);
    // Mode 1 offers the first target row alone; other modes get the whole table.
    PushPairs(L, "contingencyTargets", rules.m_tabContTarg, m_nSequencerMode == 1);
}

bool CScreenWizSpell::OpenForCaster(CGameSprite& caster, int level, int count, int mode, const CResourceName& name) {
    CVelGame* game = Game();
    // True tells the calling effect it is finished, so without a game or application it does not
    // wait for a book that cannot open.
    if (game == nullptr || g_pVastelHollin == nullptr) return true;
    const uint32_t state = game->GetInterfaceState();
    if (state == 0x1016E || state == 0x3016E) return true;
    if (g_pVastelHollin->GetActiveEngine() == this) {
        // The book is already up, so the running selection is left untouched. The caller keeps its
        // effect, and the mark has the caster's effects looked at again.
        caster.m_bEffectsChanged = 1;
        return false;
    }
    int slot = game->GetPortraitSlotOfId(caster.m_id);
    // A caster outside the party is looked up through the creature id in its statistic 138. If
    // that is no party member either, the selected slot stays as it was.
    if (slot == -1) slot = game->GetPortraitSlotOfId(int32_t(caster.GetActiveStats().GetStat(138)));
    if (slot != -1) {
        m_nPortraitSlot = uint16_t(slot);
        SetSelectedCharacter(slot);
    }
    StartSequencer(level, count, mode, name);
    return true;
}

void CScreenWizSpell::StartSequencer(int level, int count, int mode, const CResourceName& name) {
    // Both limits are capped: a level of 12 becomes 9 and a count of 5 becomes 3, which matches
    // the three resource fields filled at confirmation.
    m_nMaxSpellLevel = std::min<uint8_t>(uint8_t(level), 9);
    m_nMaxSpellCount = std::min<uint8_t>(uint8_t(count), 3);
    m_nSequencerMode = uint16_t(mode);
    m_sequencerResRef = name;
    // Set before the book is shown or updated, because UpdateBook derives bookMode and the page
    // limit from it.
    m_bSequencerOpen = 1;
    if (lua_State* L = g_pScriptState) {
        // A fresh table drops picks from an earlier run, which would otherwise count against the
        // new limit.
        lua_newtable(L);
        UISetScriptGlobal(L, kPicks);
    }
    // Selecting the engine draws the page as part of its activation; a book that is already active
    // has to be updated directly.
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() != this) SelectEngine(this);
    else UpdateBook();
}

void CScreenWizSpell::SpendOrRestoreSpell(const CResourceName& name, bool restore) {
    CGameSprite* creature = GetBookCharacter();
    if (creature == nullptr) return;
    creature->SpendOrRestoreMemorizedSpell(CSpellFileRef(name), restore);
    // The script reads the creature's tables, so they are rebuilt after the change for the next
    // refresh to show the right copies.
    creature->BuildCharacterTable();
}

bool CScreenWizSpell::SequenceSpell(const CResourceName& name) {
    lua_State* L = g_pScriptState;
    if (GetBookCharacter() == nullptr || L == nullptr) return false;
    // A full sequencer takes no further pick: nothing would give its copy back.
    if (PickCount(L) >= m_nMaxSpellCount) return false;
    // The copy is spent before the entry is listed, so whatever stands in the table has a copy to
    // give back.
    SpendOrRestoreSpell(name, false);
    UIPushScriptGlobal(L, kPicks);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // Setting the global uses up the value on the stack, so a second reference is pushed to
        // keep the new table there for the append below.
        lua_pushvalue(L, -1);
        UISetScriptGlobal(L, kPicks);
    }
    const CSpellFileRef spell(name);
    CResourceName icon;
    spell.GetIconResRef(icon);
    lua_createtable(L, 0, 5);
    PushSpellEntryTable(L, std::string(icon.View()), spell.GetNameStrref(), spell.GetDescriptionStrref(), 1, 1, 0, 0, 0,
                        std::string(name.View()));
    // Appends at length plus one: with two picks listed, the new entry becomes number 3. The new
    // entry lies on top of the stack, which puts the pick table at -2.
    lua_rawseti(L, -2, int(lua_rawlen(L, -2)) + 1);
    lua_pop(L, 1);
    UICallScriptFunction("refreshMageBook", {});
    return true;
}

bool CScreenWizSpell::UnSequenceSpell(const CResourceName& name) {
    if (GetBookCharacter() == nullptr) return false;
    // Gives back the copy but does not touch sequencerSpells. The caller has to take the entry
    // out, or a later cancel would restore the same copy twice.
    SpendOrRestoreSpell(name, true);
    UICallScriptFunction("refreshMageBook", {});
    return true;
}

void CScreenWizSpell::CancelSequencingSpells() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    // Every pick, not only three: each spent a copy.
    for (const CResourceName& name : PickNames(L))
        if (name.IsSet()) SpendOrRestoreSpell(name, true);
}

void CScreenWizSpell::DoneSequencingSpells() {
    lua_State* L = g_pScriptState;
    CGameSprite* member = GetPortraitMember();
    if (GetBookCharacter() == nullptr || member == nullptr || L == nullptr) return;
    std::vector<CResourceName> spells = PickNames(L);
    // Brings the list to exactly three names, padding with empty ones, so the fixed indexes below
    // are valid even with no picks.
    spells.resize(kMaxPicks);
    const int32_t target = GlobalTruncated(L, "currentContingencyTarget");
    const int32_t condition = GlobalTruncated(L, "currentContingencyCondition");
    int32_t recipient = member->m_id;
    const int32_t controlled = int32_t(member->GetActiveStats().GetStat(138));
    // The effects go to the controlled creature when the statistic names one, otherwise to the
    // portrait member.
    if (controlled != -1) recipient = controlled;
    const bool sequencer = m_nSequencerMode == kModeSequencer;

    CEffectBlock record;
    InitEffectRecord(record, sequencer ? kOpcodeSequencer : kOpcodeContingency);
    // The script's choices count from 1 and the effect's from 0, so target 1 is stored as 0 and
    // condition 3 as 2.
    record.m_nParam1 = target - 1;
    record.m_nParam2 = condition - 1;
    record.m_nTiming = 1;
    CActiveEffect* effect = CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
    if (effect != nullptr) {
        CEffectBody& body = effect->m_body;
        body.m_nParam3 = 1;
        // The picks travel in the three resource fields in the order they were made, and the
        // source resource names the spell that opened the book.
        body.m_resource = spells[0];
        body.m_resource2 = spells[1];
        body.m_resource3 = spells[2];
        body.m_nSourceType = 1;
        body.m_sourceResource = m_sequencerResRef;
        SendToRecipient(effect, recipient);
    }
    if (sequencer) {
        // The first pick must target the caster and so must the others that are set; empty places
        // are skipped. Two self spells and a gap give 'P', while one self spell and one aimed
        // elsewhere give 'D'.
        bool allSelf = TargetsSelf(spells[0]);
        for (int i = 1; i < kMaxPicks && allSelf; ++i)
            if (spells[i].IsSet()) allSelf = TargetsSelf(spells[i]);
        std::string innate(m_sequencerResRef.View());
        innate += allSelf ? 'P' : 'D';
        // Resource names hold eight characters, so the added letter survives only when the base
        // name has at most seven.
        if (innate.size() > 8) innate.resize(8);
        CEffectBlock give;
        InitEffectRecord(give, kOpcodeInnate);
        give.m_nTiming = 1;
        give.m_resource = CResourceName(innate.c_str());
        // A sequencer thus sends two effects, the stored spells and then the innate ability named
        // above, while a contingency sends just the first.
        if (CActiveEffect* second = CActiveEffect::Create(give, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1))
            SendToRecipient(second, recipient);
    }
    // The copies now belong to the stored effect. With the global cleared, a later cancel finds no
    // picks and restores nothing.
    lua_pushnil(L);
    UISetScriptGlobal(L, kPicks);
    UIPopMenu("MAGE");
}

// The column lists the forbidden spells, so a match means false. Without a game or a name nothing
// is forbidden.
bool CScreenWizSpell::SpellAllowedForContingency(int column, const char* name) const {
    const CVelGame* game = Game();
    if (game == nullptr || name == nullptr) return true;
    std::string wanted(name);
    // Both sides are compared in upper case. The cast to unsigned char is needed because toupper
    // is undefined for negative values.
    for (char& c : wanted) c = char(std::toupper(static_cast<unsigned char>(c)));
    const CTextTable& table = game->GetRuleBook().m_tabCONTINGX;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        std::string cell(table.GetAtIndex(column, row).c_str());
        // This mark ends the column's list, so the rows below it are not searched.
        if (cell == "****") return true;
        for (char& c : cell) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (cell == wanted) return false;
    }
    return true;
}

void CScreenWizSpell::OnDispellButtonClick(int n) {
    CGameSprite* creature = GetBookCharacter();
    if (creature == nullptr || n < 1) return;
    CContingencyList& list = creature->m_derivedStats->m_contingencies;
    // Buttons count from 1 and the list from 0: button 1 removes entry 0. A number past the end
    // gives no position and changes nothing.
    const CPointerList::Position at = list.FindIndex(n - 1);
    if (at == nullptr) return;
    auto* entry = static_cast<CContingency*>(list.GetAt(at));
    if (entry->m_pEffect != nullptr) {
        // The stored effect serves as the pattern for finding its equals in both effect lists, so
        // this has to happen while the entry still exists.
        creature->m_timedEffects.RemoveEquivalent(*entry->m_pEffect, creature, false);
        creature->m_equippedEffects.RemoveEquivalent(*entry->m_pEffect, creature, false);
    }
    creature->m_bEffectsChanged = 1;
    list.RemoveAt(at);
    // RemoveAt takes the position, not the object, so the entry fetched earlier is deleted
    // separately once the list has let go of it.
    delete entry;
    UpdateBook();
    UICallScriptFunction("refreshMageContingency", {});
}
