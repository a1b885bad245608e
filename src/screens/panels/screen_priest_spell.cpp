// The priest book: the portrait member's priest spells by level.
#include "screens/panels/screen_priest_spell.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// EngineActivated pushes and EngineDeactivated pops the name given here, so the two match only
// while the engine mode stays the same in between.
const char* PriestMenu() { return g_nEngineMode == 3 ? "SPELLS" : "PRIEST"; }

}  // namespace

CScreenPriestSpell::CScreenPriestSpell() = default;

CScreenPriestSpell::~CScreenPriestSpell() = default;

int CScreenPriestSpell::LevelCount() const { return g_nEngineMode == 3 ? 6 : 7; }

void CScreenPriestSpell::UpdateBookAccess() { ComputeAccess(GetPortraitMember()); }

// Without a portrait member nothing is pushed and the script keeps what it had.
void CScreenPriestSpell::UpdateBook() {
    CGameSprite* creature = GetPortraitMember();
    if (creature == nullptr) return;
    PushBookCharacter(*creature);
    UISetScriptInt("maxPriestPage", 7);
    // Reads m_bBookAccess as the last UpdateBookAccess left it, so a change of access shows only
    // after that ran first.
    UISetScriptBool("priestBookEnabled",
                    IsPriestCaster(*creature) && creature->GetStoredHitPoints() >= 1 && m_bBookAccess != 0);
    UICallScriptFunction("refreshPriestBook", {});
}

bool CScreenPriestSpell::MemorizeSpell(int level, int index) {
    CGameSprite* creature = GetPortraitMember();
    if (creature == nullptr || IsOthersCharacter(*creature) || creature->GetKnownPriestSpell(level, index) == nullptr)
        return false;
    // The book is pushed again whether or not the creature took the spell; the result only tells
    // the caller.
    const bool done = creature->MemorizePriestSpell(level, index);
    UpdateBook();
    return done;
}

bool CScreenPriestSpell::UnmemorizeSpell(int level, int index) {
    CGameSprite* creature = GetPortraitMember();
    if (creature == nullptr || IsOthersCharacter(*creature)) return false;
    if (creature->GetMemorizedPriestSpell(level, index) == nullptr) return false;
    const bool done = UnmemorizeCopy(*creature, true, level, index, "unmemorizingPriestSpell");
    UpdateBook();
    return done;
}

// A portrait that can't be selected changes nothing. With the book open, a member who casts as a
// mage but not as a priest is sent on through button 5 of the left panel.
void CScreenPriestSpell::OnPortraitLClick(int index) {
    if (!SelectPortrait(index)) return;
    const CGameSprite* creature = GetPortraitMember();
    if (creature != nullptr && IsOpenBook() && !IsPriestCaster(*creature) && IsMageCaster(*creature))
        OnLeftPanelButtonClick(5);
}

void CScreenPriestSpell::EngineActivated() {
    PauseOnActivation();
    // Access comes before the book, which reads it, and the menu goes up last, over values already
    // set.
    UpdateBookAccess();
    UpdateBook();
    UIPushMenu(PriestMenu());
}

void CScreenPriestSpell::EngineDeactivated() {
    UnpauseOnDeactivation();
    UIResetInputState();
    UIPopMenu(PriestMenu());
}
