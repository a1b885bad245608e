// The spell books' shared part and the wizard book: the book character, its access, the page the
// UI script draws, memorising, giving up and erasing spells, and the level tabs.
#include "screens/panels/screen_wiz_spell.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "creature/casting/creature_spells.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "screens/base/menu_screen_render.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_instances.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Turns a portrait slot and a spell level into a page drawn by the UI script. UpdateBookAccess
// looks up the creature behind the slot and stores whether its book may be changed; UpdateBook
// then writes script globals and asks the script to redraw. Edits go through the creature itself
// and end in another UpdateBook, so the page follows its lists. The slot and the level are the
// shared state, so they have to be set before the access and the page are worked out. Activation
// and deactivation mirror each other in pausing, sidebars and menu.
constexpr int kPermissionOtherCharacters = 6;
constexpr int kSparkles = 10;
constexpr int kStatControlled = 138;
constexpr uint32_t kFlagsNoPriest = 0x200 | 0x400;
constexpr uint32_t kKitNoPriest = 0x10;

// A missing network object counts as no session, so callers then take the single player path.
bool BookSessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

// Stops at the first class that matches; an empty list gives false.
bool HasAnyClass(const CGameSprite& creature, std::initializer_list<int> classes) {
    const CObjectSpecifier& who = creature.m_objectSpecifier;
    for (const int c : classes)
        if (who.HasClass(c)) return true;
    return false;
}

// Activation pushes and deactivation pops by this name, so both have to see the same engine mode
// for the pop to name the menu that was pushed.
const char* MageMenu() { return g_nEngineMode == 3 ? "SPELLS" : "MAGE"; }

}  // namespace

// ---- the shared part ----

CSpellBookEngine::CSpellBookEngine() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CSpellBookEngine::~CSpellBookEngine() = default;

// Each book's own key (mage 6, priest 7) closes it.
void CSpellBookEngine::OnKeyDown(int count) {
    // The handler is shared by both books, so the run-time type decides which key number is passed
    // on.
    OnSideScreenKeyDown(count, m_bCtrl, dynamic_cast<CScreenWizSpell*>(this) != nullptr ? 6 : 7);
}

CGameSprite* CSpellBookEngine::GetPortraitMember() const {
    const CVelGame* game = Game();
    // The slot is unsigned, so the upper bound is the one check needed; an empty party gives null
    // even for slot 0.
    if (game == nullptr || m_nPortraitSlot >= game->GetPartyCount()) return nullptr;
    return FindCreatureById(game->GetPartyId(m_nPortraitSlot));
}

bool CSpellBookEngine::IsOthersCharacter(const CGameSprite& creature) {
    // Without a session the ownership test is not reached, so in single player no creature counts
    // as another player's.
    return BookSessionActive() && !creature.IsOwnedLocally();
}

bool CSpellBookEngine::IsMageCaster(const CGameSprite& creature) { return HasAnyClass(creature, {1, 19, 5}); }

bool CSpellBookEngine::IsPriestCaster(const CGameSprite& creature) {
    // Tested before the classes, so either flag bit overrules a class that would otherwise
    // qualify.
    if ((creature.m_storedStats.m_nFlags & kFlagsNoPriest) != 0) return false;
    return HasAnyClass(creature, {3, 11, 21, 12}) ||
           (HasAnyClass(creature, {6}) && (creature.GetKitUsabilityMask() & kKitNoPriest) == 0);
}

// Gives two separate answers: m_bBookAccess says whether the book may be used, the return value
// whether the character is this player's own. For another player's character with permission 6
// granted, the flag is 1 while the result is false. A null creature returns false but leaves the
// flag at 1.
bool CSpellBookEngine::ComputeAccess(const CGameSprite* creature) {
    m_bBookAccess = 1;
    if (creature == nullptr) return false;
    if (!creature->CanReceiveOrders(true)) {
        m_bBookAccess = 0;
        return false;
    }
    if (IsOthersCharacter(*creature)) {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        const CVelGame* game = Game();
        // The network pointer needs no null test here, because IsOthersCharacter is true only with
        // an active session. The host passes without the permission being looked up.
        m_bBookAccess = network->IsHost() ||
                        (game != nullptr &&
                         game->m_multiplayerSettings.GetPermission(network->m_nOwnSlot, kPermissionOtherCharacters));
        return false;
    }
    return true;
}

void CSpellBookEngine::PauseOnActivation() {
    CScreenWorld* world = EngineWorld();
    if (BookSessionActive() || world == nullptr) return;
    // Remembers a pause that was already there, so closing the book does not lift it.
    m_bWasPaused = world->CheckIfPaused() ? 1 : 0;
    // The call toggles, so it is made only for a running world; on a paused one it would start
    // time again.
    if (!m_bWasPaused) world->TogglePauseGame(0, true, 0, false, 0);
}

void CSpellBookEngine::UnpauseOnDeactivation() {
    CScreenWorld* world = EngineWorld();
    // The current pause state is checked as well, since toggling a world that was resumed
    // meanwhile would pause it.
    if (BookSessionActive() || world == nullptr || m_bWasPaused || !world->CheckIfPaused()) return;
    world->TogglePauseGame(0, true, 0, false, 0);
}

// The clicked index only chooses the spell's name; the copy that goes may be another one of that
// name at the same level. Used copies go first, so the caster keeps the ready ones.
bool CSpellBookEngine::UnmemorizeCopy(CGameSprite& creature, bool priest, int level, int index, const char* scriptCall) {
    const auto at = [&](int n) {
        return priest ? creature.GetMemorizedPriestSpell(level, n) : creature.GetMemorizedWizardSpell(level, n);
    };
    const CCreatureMemorizedSpell* clicked = at(index);
    if (clicked == nullptr) return false;
    // Held by value, so the search and the button update below do not depend on the clicked
    // entry's pointer.
    const CResourceName name = clicked->m_resRef;
    UICallScriptFunction(scriptCall, {std::string(name.View()).c_str()});
    // With copies of the name at 0 (ready), 2 (used) and 3 (ready), the loop stops at 2 and that
    // copy goes. If all three are ready, lastReady ends at 3 and the last one goes.
    int firstUsed = -1, lastReady = -1;
    for (int n = 0; const CCreatureMemorizedSpell* copy = at(n); ++n) {
        if (copy->m_resRef != name) continue;
        if ((copy->m_flags & CCreatureMemorizedSpell::kReady) == 0) {
            firstUsed = n;
            break;
        }
        lastReady = n;
    }
    const int removed = firstUsed >= 0 ? firstUsed : lastReady;
    // Only a ready copy stands behind a quick button's use.
    if (firstUsed < 0) {
        creature.AdjustSpellButtons(name, -1);
        creature.RefreshActionBar(255);
    }
    return priest ? creature.RemoveMemorizedPriestSpell(level, removed)
                  : creature.RemoveMemorizedWizardSpell(level, removed);
}

void CSpellBookEngine::OnGameStarted() {
    m_nPortraitSlot = 0;
    SetSelectedCharacter(0);
    m_nSpellLevel = 0;
    UpdateBook();
}

void CSpellBookEngine::OnFrameUpdate() {
    // The world is still updated while the book covers it; whether time passes there depends on
    // the pause made at activation.
    if (CScreenWorld* world = EngineWorld()) world->UpdateGameWorld(false);
    UpdateCursor(0);
    for (int i = 1; i <= kSparkles; ++i)
        if (UICallScriptNumber("destroyMemorizationSparkle", {int32_t(i)}, 0) != 0)
            UIDestroyInstanceById(SparkleTemplate(), i);
}

void CSpellBookEngine::OnFrameRender() {
    if (g_nEngineMode != 3) {
        RenderDarkenedWorld();
    } else if (CVelGame* game = Game()) {
        game->OnFrameEnd();
    }
}

void CSpellBookEngine::OnCharacterChanged(int32_t objectId) {
    // The base class handles the change first; the page is redrawn only if the id belongs to the
    // member in the shown slot.
    CVastelEngine::OnCharacterChanged(objectId);
    const CVelGame* game = Game();
    if (game != nullptr && m_nPortraitSlot < game->GetPartyCount() && game->GetPartyId(m_nPortraitSlot) == objectId)
        UpdateBook();
}

void CSpellBookEngine::SetSpellLevel(int level) {
    // Levels count from 0, so the mage book with its nine levels accepts 0 to 8.
    if (level < 0 || level >= LevelCount()) return;
    m_nSpellLevel = level;
    UpdateBook();
}

void CSpellBookEngine::PushBookCharacter(CGameSprite& creature) {
    UISetScriptInt("id", creature.m_id);
    creature.BuildCharacterTable();
    if (CVelGame* game = Game()) {
        char text[16];
        // The token counts from 1 while the field counts from 0: level 0 is shown as "1".
        std::snprintf(text, sizeof text, "%d", m_nSpellLevel + 1);
        game->SetToken(CTextString("LEVEL"), CTextString(text));
    }
}

bool CSpellBookEngine::SelectPortrait(int index) {
    const CVelGame* game = Game();
    if (game == nullptr || index < 0 || index >= game->GetPartyCount()) return false;
    // The slot comes first because UpdateBookAccess finds the creature through it, and the access
    // comes before the page because UpdateBook reads the flag.
    m_nPortraitSlot = uint16_t(index);
    SetSelectedCharacter(index);
    UpdateBookAccess();
    UpdateCursor(0);
    UpdateBook();
    if (m_nSpellLevel >= 0 && m_nSpellLevel < LevelCount()) UpdateBook();
    return true;
}

bool CSpellBookEngine::IsOpenBook() const {
    return g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() == this;
}

// ---- the wizard book ----

CScreenWizSpell::CScreenWizSpell() = default;

CScreenWizSpell::~CScreenWizSpell() = default;

CGameSprite* CScreenWizSpell::GetBookCharacter() const {
    CGameSprite* member = GetPortraitMember();
    if (member == nullptr) return nullptr;
    // The statistic holds a creature id, with -1 for none. The cast to a signed type makes the
    // comparison with -1 work, and an id that finds no creature falls back to the member.
    const int32_t controlled = int32_t(member->GetActiveStats().GetStat(kStatControlled));
    if (controlled != -1)
        if (CGameSprite* other = FindCreatureById(controlled)) return other;
    return member;
}

void CScreenWizSpell::UpdateBookAccess() {
    m_bOwnCharacter = 0;
    // ComputeAccess also writes m_bBookAccess, so this one call settles both flags.
    m_bOwnCharacter = ComputeAccess(GetBookCharacter()) ? 1 : 0;
}

void CScreenWizSpell::UpdateBook() {
    CGameSprite* creature = GetBookCharacter();
    if (creature == nullptr) return;
    PushBookCharacter(*creature);
    // Modes other than kModeSequencer show the contingency panel, and only while m_bSequencerOpen
    // is set.
    UISetScriptBool("showContingency", m_bSequencerOpen != 0 && m_nSequencerMode != kModeSequencer);
    UISetScriptInt("bookMode", m_bSequencerOpen != 0 ? 1 : 0);
    UISetScriptInt("maxMagePage", m_bSequencerOpen != 0 ? m_nMaxSpellLevel : 9);
    UISetScriptInt("contingencyMaxSpells", m_nMaxSpellCount);
    UISetScriptText("contingencyResRef", std::string(m_sequencerResRef.View()).c_str());
    PushContingencyTables();
    // All globals are written before refreshMageBook, so the script redraws from one consistent
    // set. The book is enabled for a mage class with at least 1 stored hit point and access
    // granted.
    UISetScriptBool("mageBookEnabled",
                    IsMageCaster(*creature) && creature->GetStoredHitPoints() >= 1 && m_bBookAccess != 0);
    UICallScriptFunction("refreshMageBook", {});
}

bool CScreenWizSpell::MemorizeSpell(int level, int index) {
    // The book's own memorisation flag, set as it opens, refuses before anything is looked up.
    if (m_bBookAccess == 0) return false;
    CGameSprite* creature = GetBookCharacter();
    if (creature == nullptr || IsOthersCharacter(*creature) || creature->GetKnownWizardSpell(level, index) == nullptr)
        return false;
    const bool done = creature->MemorizeWizardSpell(level, index);
    // The page is refreshed whether or not the creature accepted the spell; the result tells the
    // caller which it was.
    UpdateBook();
    return done;
}

bool CScreenWizSpell::UnmemorizeSpell(int level, int index) {
    CGameSprite* creature = GetBookCharacter();
    if (creature == nullptr || IsOthersCharacter(*creature)) return false;
    if (creature->GetMemorizedWizardSpell(level, index) == nullptr) return false;
    const bool done = UnmemorizeCopy(*creature, false, level, index, "unmemorizingMageSpell");
    UpdateBook();
    return done;
}

// No level is passed in: both removals use the level on show, so the spell has to belong to that
// page. The quick buttons and the memorised copies are dealt with before the known spell goes.
void CScreenWizSpell::EraseKnownSpell(const CResourceName& spell) {
    CGameSprite* creature = GetBookCharacter();
    if (creature == nullptr || IsOthersCharacter(*creature)) return;
    CUsableAbilityRef button;
    button.m_kind = CUsableAbilityRef::kKindSpell;
    button.m_spellResRef = spell;
    creature->AdjustQuickButtonCount(button, 0, 1, 0);
    creature->RefreshActionBar(255);
    creature->RemoveMemorizedWizardCopies(m_nSpellLevel, spell);
    creature->RemoveKnownWizardSpell(spell, m_nSpellLevel);
    UpdateBook();
}

void CScreenWizSpell::OnPortraitLClick(int index) {
    if (!SelectPortrait(index)) return;
    const CGameSprite* creature = GetBookCharacter();
    // A creature that qualifies for both books stays here; only a priest without a mage class is
    // handed over.
    if (creature != nullptr && IsOpenBook() && !IsMageCaster(*creature) && IsPriestCaster(*creature))
        OnLeftPanelButtonClick(6);
}

void CScreenWizSpell::EngineActivated() {
    PauseOnActivation();
    // Access and page are settled before the menu is pushed, so the menu opens on this creature's
    // data.
    UpdateBookAccess();
    UpdateBook();
    UICallScriptFunction("pushSidebars", {});
    UIPushMenu(MageMenu());
}

void CScreenWizSpell::EngineDeactivated() {
    UnpauseOnDeactivation();
    UIResetInputState();
    UICallScriptFunction("popSidebars", {});
    // Ends the sequencer state with the screen; left set, the next opening would again send
    // bookMode 1 and the limited page count.
    m_bSequencerOpen = 0;
    UIPopMenu(MageMenu());
}
