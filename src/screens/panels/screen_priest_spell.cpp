// The priest book: the portrait member's priest spells by level.
#include "screens/panels/screen_priest_spell.h"

#include <cstdio>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

const char* PriestMenu() { return g_nEngineMode == 3 ? "SPELLS" : "PRIEST"; }

}  // namespace

CScreenPriestSpell::CScreenPriestSpell() = default;

CScreenPriestSpell::~CScreenPriestSpell() = default;

int CScreenPriestSpell::LevelCount() { return g_nEngineMode == 3 ? 6 : 7; }

void CScreenPriestSpell::UpdateBookAccess() { ComputeAccess(GetPortraitMember()); }

void CScreenPriestSpell::UpdateBook() {
    CGameSprite* creature = GetPortraitMember();
    if (creature == nullptr) return;
    UISetScriptInt("id", creature->m_id);
    creature->BuildCharacterTable();
    if (CVelGame* game = Game()) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_nSpellLevel + 1);
        game->SetToken(CTextString("LEVEL"), CTextString(text));
    }
    UISetScriptInt("maxPriestPage", 7);
    UISetScriptBool("priestBookEnabled",
                    IsPriestCaster(*creature) && creature->GetStoredHitPoints() >= 1 && m_bBookAccess != 0);
    UICallScriptFunction("refreshPriestBook", {});
}

bool CScreenPriestSpell::MemorizeSpell(int level, int index) {
    CGameSprite* creature = GetPortraitMember();
    if (creature == nullptr || IsOthersCharacter(*creature) || creature->GetKnownPriestSpell(level, index) == nullptr)
        return false;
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

void CScreenPriestSpell::SetSpellLevel(int level) {
    if (level < 0 || level >= LevelCount()) return;
    m_nSpellLevel = level;
    UpdateBook();
}

void CScreenPriestSpell::OnPortraitLClick(int index) {
    const CVelGame* game = Game();
    if (game == nullptr || index < 0 || index >= game->GetPartyCount()) return;
    m_nPortraitSlot = uint16_t(index);
    SetSelectedCharacter(index);
    UpdateBookAccess();
    UpdateCursor(0);
    UpdateBook();
    if (m_nSpellLevel >= 0 && m_nSpellLevel < LevelCount()) UpdateBook();
    const CGameSprite* creature = GetPortraitMember();
    if (creature != nullptr && g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() == this &&
        !IsPriestCaster(*creature) && IsMageCaster(*creature))
        OnLeftPanelButtonClick(5);
}

void CScreenPriestSpell::EngineActivated() {
    PauseOnActivation();
    UpdateBookAccess();
    UpdateBook();
    UIPushMenu(PriestMenu());
}

void CScreenPriestSpell::EngineDeactivated() {
    UnpauseOnDeactivation();
    UIResetInputState();
    UIPopMenu(PriestMenu());
}

void CScreenPriestSpell::OnGameStarted() {
    m_nPortraitSlot = 0;
    SetSelectedCharacter(0);
    m_nSpellLevel = 0;
    UpdateBook();
}

void CScreenPriestSpell::OnFrameUpdate() {
    if (CScreenWorld* world = EngineWorld()) world->UpdateGameWorld(false);
    UpdateCursor(0);
    UpdateSparkles("TEMPLATE_priestMemorizationSparkle");
}

void CScreenPriestSpell::OnFrameRender() { RenderBehind(); }

void CScreenPriestSpell::OnCharacterChanged(int32_t objectId) {
    CVastelEngine::OnCharacterChanged(objectId);
    const CVelGame* game = Game();
    if (game != nullptr && m_nPortraitSlot < game->GetPartyCount() && game->GetPartyId(m_nPortraitSlot) == objectId)
        UpdateBook();
}
