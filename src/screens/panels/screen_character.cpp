/*
 * Runs the character record screen and the panels opened from it. The button handlers push menus,
 * and OnDoneButtonClick and OnCancelButtonClick look at the script global currentPanelID to see
 * which panel they commit or undo. The customise panel works against a snapshot taken when it
 * opens, and a chosen AI script waits in m_sPendingScript until that panel is confirmed. Questions
 * go out through AskTwoButtons, with m_nErrorState remembering what the answer 0 sets off.
 * Level-up, dual-class and appearance hand the member to the generation screen with m_bReturning
 * set, so that the pause made here survives the trip.
 */
#include "screens/panels/screen_character.h"

#include <SDL.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "media/video/display_mode.h"
#include "ui/cursor/vel_cursor.h"
#include "core/types/text_string_list.h"
#include "animation/creature_animation.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "effects/effect_list.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_creature_stop.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "media/text/font.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/objects/resource_types.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/base/menu_screen_render.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"

namespace {

constexpr int kSoundType = 4;
// The kStep values are handed to StartEditCharacter, one for each way this screen passes a member
// on.
constexpr int kStepPortraits = 1;
constexpr int kStepDualClass = 24;
constexpr int kStepLevelUp = 28;
constexpr int kStepSpellPicks = 11;
// The one script slot that this screen shows, replaces and restores.
constexpr int kAiScriptSlot = 4;
// An effect with this opcode, timed or from equipment, bars both levelling up and dual-classing.
constexpr int kOpcodeLevelDrain = 216;
constexpr int kPermissionReform = 6;
constexpr int kPermissionModify = 3;
// The area flags under which the party cannot be formed anew.
constexpr uint32_t kAreaNoReform = 0x3;
// Text of the script panel for a character that has no script of its own.
constexpr int32_t kNoScriptText = 0xF00486;

// One setting: the character variable and the value that makes it true. A variable of the
// disabling kind is 0 when its setting is on and 1 when off; a mode variable takes its value.
struct SAiOption {
    const char* m_szVariable;
    int32_t m_nValue;
    bool m_bDisabling;
};
// Entry 0 is a placeholder, because options are numbered from 1. Several options can share one
// variable: 2 and 3 are two values of the attack mode, 8 to 11 four values of the skill mode, so
// at most one of each group matches at a time.
constexpr SAiOption kAiOptionTable[CScreenCharacter::kAiOptions + 1] = {
    {nullptr, 0, false},
    {"QFAI_DISABLE_ATTACK", 0, true},    {"QFAI_ATTACK_MODE", 1, false},       {"QFAI_ATTACK_MODE", 2, false},
    {"QFAI_DISABLE_ITEMS", 0, true},     {"QFAI_DISABLE_SPECIAL", 0, true},    {"QFAI_DISABLE_OFFENSIVE", 0, true},
    {"QFAI_DISABLE_DEFENSIVE", 0, true}, {"QFAI_SKILL_MODE", 1, false},        {"QFAI_SKILL_MODE", 2, false},
    {"QFAI_SKILL_MODE", 3, false},       {"QFAI_SKILL_MODE", 4, false},
};

// The character's script variables, made as a new creature has them when it has none yet.
CVariableHash& Locals(CGameSprite& member) {
    constexpr int kLocalSlots = 16;
    if (member.m_localVariables == nullptr) member.m_localVariables = std::make_unique<CVariableHash>(kLocalSlots);
    return *member.m_localVariables;
}

CVelGame* RecordGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

CScreenCreateChar* CreateCharScreen() {
    return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCreateChar() : nullptr;
}

bool SessionActive() { return g_pVastelHollin != nullptr && g_pVastelHollin->GetNetwork().IsSessionActive(); }

bool HasOpcode(const CGameSprite& member, int opcode) {
    // Both lists are searched, because an effect may come from a worn item as well as from a timed
    // one.
    return member.m_timedEffects.ContainsOpcode(opcode) || member.m_equippedEffects.ContainsOpcode(opcode);
}

// The list's entries as the scripts' 1-based table, the first entry `first` when given.
void PublishList(const char* global, const CTextStringList* list, const char* first) {
    std::vector<CTextString> texts;
    // With `first` given, the list's entries move one place on in the script table; without it,
    // list position 0 is script entry 1.
    if (first != nullptr) texts.emplace_back(first);
    if (list != nullptr)
        for (CTextStringList::Position p = list->GetHeadPosition(); p != nullptr;) texts.push_back(list->GetNext(p));
    UISetScriptTextList(global, texts);
}

// Gives null for no list, a negative index or one past the end. The pointer leads into the list
// itself and must not be used after the list is reset.
const CTextString* ListEntry(const CTextStringList* list, int32_t index) {
    if (list == nullptr || index < 0) return nullptr;
    CTextStringList::Position p = list->FindIndex(index);
    return p != nullptr ? &list->GetAt(p) : nullptr;
}

// The sound of that resource name played once on the interface channel, let go as it plays.
void PlayOnce(const CResourceName& name) {
    auto* sample = new CSoundSample();
    sample->SetResource(name);
    sample->SetChannel(0, nullptr);
    // A looping sample would never end by itself, so it is not started. The object is deleted on
    // both ways out, because a fire-and-forget sound goes on without it.
    if (sample->IsLooping() || !sample->SetFireAndForget(true)) {
        delete sample;
        return;
    }
    sample->Play(false);
    delete sample;
}

void StopSounds() {
    if (CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr) mixer->StopAllSounds();
}

void DimMusic(bool on) {
    if (CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr) mixer->DimMusic(on);
}

// The saved colours back on the member, and on its animation where its statistics do not
// override the range.
void RestoreColors(CGameSprite& member, const uint8_t (&colors)[7]) {
    // The colours are held twice, in the live member and in its stored statistics; both have to
    // take the snapshot or they would disagree.
    std::memcpy(member.m_colors, colors, sizeof colors);
    std::memcpy(member.m_storedStats.m_colors, colors, sizeof colors);
    CCreatureAnimation* animation = member.m_animation.m_pAnimation.get();
    if (animation == nullptr) return;
    // 255 is the answer for a range without an override. Overridden ranges keep the colour they
    // show now.
    for (uint8_t kind = 0; kind < 7; ++kind)
        if (member.GetActiveStats().FindColorOverride(kind) == 255) animation->SetColorRange(kind, colors[kind]);
}

char NextSoundLetter(char letter) {
    // Taken as an offset from the first letter, advanced by one and wrapped, so the last letter is
    // followed by the first again.
    return char((letter - CScreenCharacter::kFirstSoundLetter + 1) % CScreenCharacter::kSoundLetters +
                CScreenCharacter::kFirstSoundLetter);
}

}  // namespace

CScreenCharacter::CScreenCharacter() { InitDefaultKeyBindings(m_keyTable.m_keys); }
CScreenCharacter::~CScreenCharacter() = default;

// ---- lifecycle ----

void CScreenCharacter::EngineActivated() {
    // The game data's title font is "STONEBIG", as the generation screen and the store have it.
    static constexpr const char* kFonts[kFontCount] = {"STONEBIG", "STONESML", "TOOLFONT"};
    for (int i = 0; i < kFontCount; ++i) {
        // The font objects are made once and kept, while their faces are loaded anew at each
        // activation.
        if (m_fonts[i] == nullptr) m_fonts[i] = std::make_unique<CFont>();
        m_fonts[i]->Load(g_nEngineMode == 3 ? "BOOKMANI" : kFonts[i]);
    }
    UpdateModifiable();
    CScreenWorld* world = EngineWorld();
    // Notes whether the world already stood still and pauses it only if not. On the way back from
    // the generation screen this is skipped: the world is still paused by this screen, and reading
    // that as a pause found on entry would keep it from ever being lifted. Sessions are not
    // paused.
    if (!SessionActive() && m_bReturning == 0 && world != nullptr) {
        m_bPausedOnEntry = world->CheckIfPaused() ? 1 : 0;
        if (m_bPausedOnEntry == 0) world->TogglePauseGame(1, true, 0, true, 0);
    }
    m_bReturning = 0;
    UpdateCursor(0);
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(0, false, -1);
    UIPushMenu("CHARACTER");
    const CGameSprite* member = GetSelectedMember();
    // Spells left to choose bring the question up each time the screen opens; the answer 0
    // continues them.
    if (member == nullptr || !HasPendingSpellPicks(*member)) return;
    m_nErrorState = kErrorSpellPicks;
    AskTwoButtons(kSpellPicksQuestion, "'YES_BUTTON'", "'NO_BUTTON'");
}

void CScreenCharacter::EngineDeactivated() {
    UIResetInputState();
    CScreenWorld* world = EngineWorld();
    // Only a pause this screen made is lifted, and none while the member is away levelling up.
    if (!SessionActive() && m_bPausedOnEntry == 0 && m_bReturning == 0 && world != nullptr && world->CheckIfPaused())
        world->TogglePauseGame(1, true, 0, true, 0);
    UIPopMenu("CHARACTER");
}

void CScreenCharacter::OnGameEnded() {
    m_pScriptList.reset();
    m_pExportList.reset();
    m_pSoundList.reset();
}

void CScreenCharacter::OnFrameUpdate() {
    UpdateCursor(0);
    if (g_pVastelHollin == nullptr) return;
    if (g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->Update();
    const CVelGame* game = RecordGame();
    if (game == nullptr) return;
    // The world stands still here: only the portraits whose turn it is are drawn anew.
    const uint32_t frame = uint32_t(g_pVastelHollin->m_nFrameCounter);
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        CGameSprite* member = FindCreatureById(game->GetCharacterListId(place));
        if (member != nullptr && member->IsUpdateDue(true, frame)) member->UpdatePortraitAnimation();
    }
}

void CScreenCharacter::OnFrameRender() { RenderSideScreen(); }

void CScreenCharacter::OnKeyDown(int count) {
    const int* keys = GetVirtualKeyBuffer();
    // The count is held to the size of the key buffer, so the loop cannot read past its end.
    const int n = std::min(count, int(GetNumVirtualKeys()));
    constexpr int kOwnKey = 2;
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        if (m_nCtrl != 0 && key == '8' && GetSelectedMember() != nullptr) {
            // Flips all bits, so the flag goes between 0 and 255. The continue keeps the key from
            // also being looked up as a binding.
            if (g_pVastelHollin != nullptr) g_pVastelHollin->m_bDebugFlag = uint8_t(~g_pVastelHollin->m_bDebugFlag);
            continue;
        }
        if (key == SDLK_PRINTSCREEN) {
            if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
                display->m_bScreenshotPending = true;
            continue;
        }
        // Escape leaves for the world and is then looked up like any other key.
        if (key == SDLK_ESCAPE)
            if (CScreenWorld* world = EngineWorld()) SelectEngine(world);
        OnSideScreenKeyId(FindBoundKeyId(key, m_nCtrl), kOwnKey);
    }
}

void CScreenCharacter::OnRestButtonClick() {
    CVelGame* game = RecordGame();
    if (game == nullptr) return;
    int32_t reason = -1;
    if (!game->CanRest(reason, false)) {
        // The reason filled in by CanRest goes straight into the popup call, so the player is told
        // why resting is refused.
        char text[48];
        std::snprintf(text, sizeof text, "popupInfo(%d)", int(reason));
        UIRunScriptText(text, true);
        return;
    }
    // The question is asked only when this option is on. OnErrorButtonClick repeats the RestParty
    // call with the same arguments, so a change to one has to be made in the other.
    if (GetOptionInt("Game Options", "Over Confirm Everything", 0) == 0) {
        game->RestParty(255, g_nEngineMode == 3 ? 10 : 1, 0, 1, 0);
        return;
    }
    m_nErrorState = kErrorRest;
    AskTwoButtons(kRestQuestion, "'REST_BUTTON'", "'CANCEL_BUTTON'");
}

void CScreenCharacter::OnCharacterChanged(int32_t objectId) {
    CVastelEngine::OnCharacterChanged(objectId);
    const CGameSprite* member = GetSelectedMember();
    // The table of the record belongs to the selected member alone, so changes to others need no
    // refresh.
    if (member != nullptr && member->m_id == objectId) RefreshAttributes(0);
}

// The labels are script expressions, which is why callers pass them with quotes inside.
// m_nErrorState has to be set by the caller, as the answer carries only 0 or 1. The whole call
// must stay under 256 characters, or snprintf cuts it and the script no longer parses.
void CScreenCharacter::AskTwoButtons(int32_t question, const char* yes, const char* no) {
    char text[256];
    std::snprintf(text, sizeof text, "popup2Button(%d,%s,%s,%s,%s)", int(question), yes,
                  "function() characterScreen:OnErrorButtonClick(0) end", no,
                  "function() characterScreen:OnErrorButtonClick(1) end");
    UIRunScriptText(text);
}

void CScreenCharacter::OnGameStarted() {
    m_pScriptList.reset();
    m_pExportList.reset();
    m_pSoundList.reset();
    // The choices are positions in the lists dropped above, so they go back to "nothing chosen"
    // together with them.
    m_nScriptChoice = m_nExportChoice = m_nSoundChoice = -1;
    m_nErrorState = kErrorNone;
    m_nSelectedCharacter = 0;
}

void CScreenCharacter::OnPortraitLClick(int index) {
    const CVelGame* game = RecordGame();
    // An index outside the party, or no game at all, falls back to the first member.
    SetSelectedCharacter(game != nullptr && index >= 0 && index < game->GetPartyCount() ? index : 0);
    // The record shows another player's member as that player has it now.
    // The refresh builds the member anew under its id: only the id is kept across it.
    if (const CGameSprite* member = GetSelectedMember(); member != nullptr && SessionActive()) {
        const int32_t id = member->m_id;
        // `game` cannot be null here, since GetSelectedMember finds no member without one. The
        // request needs the member's slot in m_aPartyIds, which is searched by id and not taken
        // from the clicked position.
        for (int slot = 0; slot < 6; ++slot)
            if (game->m_aPartyIds[slot] == id)
                g_pVastelHollin->GetMultiplayerMessages().RequestPartyCharacters(false, slot, false, false);
    }
    UpdateModifiable();
    UpdateCursor(0);
    RefreshAttributes(1);
}

CGameSprite* CScreenCharacter::GetSelectedMember() const {
    const CVelGame* game = RecordGame();
    // m_nSelectedCharacter is a place in the party, turned into an id and then into a creature at
    // each call. Callers therefore get the member as it is now, or null, and should not hold the
    // pointer across anything that may rebuild it.
    return game != nullptr ? FindCreatureById(game->GetCharacterListId(m_nSelectedCharacter)) : nullptr;
}

void CScreenCharacter::UpdateModifiable() {
    // Both flags start at 0, so without a member or a game nothing may be changed.
    m_bCanModify = m_bCanTakeOrders = 0;
    CGameSprite* member = GetSelectedMember();
    const CVelGame* game = RecordGame();
    if (member == nullptr || game == nullptr) return;
    m_bCanTakeOrders = member->CanReceiveOrders(false) ? 1 : 0;
    m_bCanModify = 1;
    // Outside a session, and for the player's own member, the right to modify stands. Only another
    // player's member goes on to the permission test.
    if (!SessionActive() || member->IsOwnedLocally()) return;
    const CMultiplayerNetwork& network = g_pVastelHollin->GetNetwork();
    const CMultiplayerSettings& settings = game->m_multiplayerSettings;
    // The host or a player holding either permission may modify, but no one may modify another
    // player's member in arena mode.
    m_bCanModify = (network.IsHost() || settings.GetPermission(network.m_nOwnSlot, kPermissionReform) ||
                    settings.GetPermission(network.m_nOwnSlot, kPermissionModify)) &&
                           game->m_bArenaMode == 0
                       ? 1
                       : 0;
}

// ---- tests ----

bool CScreenCharacter::IsInGame() const {
    // Judged by the menu stack alone: any of these three menus being open means that the game
    // proper is not what the player is in.
    return !UIIsMenuOnStack("IMPORTPARTY") && !UIIsMenuOnStack("CHARGEN") && !UIIsMenuOnStack("MULTIPLAYER");
}

bool CScreenCharacter::HasPendingSpellPicks(const CGameSprite& member) {
    for (const uint8_t count : member.m_aPendingSpellPicks)
        if (count != 0) return true;
    return false;
}

bool CScreenCharacter::CanLevelUp(const CGameSprite& member) const {
    // Spells still to choose are a level-up of their own, whoever the member is.
    if (HasPendingSpellPicks(member)) return true;
    const CVelGame* game = RecordGame();
    if (game == nullptr || m_bCanModify == 0 || (SessionActive() && !member.IsOwnedLocally())) return false;
    const CCreatureStats& stats = member.GetActiveStats();
    // SetLevelsFromExperience writes into the statistics it is given, so it works on a copy and
    // the member stays as it is. A member at level 3 whose experience is enough for 4 gets 4 in
    // the copy, and that difference is what makes a level-up due.
    CCreatureStats levels;
    levels.Assign(stats);
    game->GetRuleBook().SetLevelsFromExperience(member.m_objectSpecifier, levels);
    if (levels.m_nLevel1 == stats.m_nLevel1 && levels.m_nLevel2 == stats.m_nLevel2 && levels.m_nLevel3 == stats.m_nLevel3)
        return false;
    // A level that is due is still refused to a dead member or one under level drain.
    if ((stats.m_dwStateFlags & CGameSprite::kStateDead) != 0 || HasOpcode(member, kOpcodeLevelDrain)) return false;
    // In this mode one level at 127 is enough to stop all further level-ups, even when the other
    // classes are lower.
    if (g_nEngineMode == 3 && (stats.m_nLevel1 >= 127 || stats.m_nLevel2 >= 127 || stats.m_nLevel3 >= 127)) return false;
    return true;
}

void CScreenCharacter::ContinueSpellPicks() {
    CGameSprite* member = GetSelectedMember();
    CScreenCreateChar* create = CreateCharScreen();
    if (member == nullptr || create == nullptr) return;
    // Handles one spell level per call, the lowest that has picks left. With counts 0, 2, 1 the
    // first call passes on 2 and the next visit 1.
    int level = 0;
    while (level < 10 && member->m_aPendingSpellPicks[level] == 0) ++level;
    if (level == 10) {
        std::fill(std::begin(member->m_aPendingSpellPicks), std::end(member->m_aPendingSpellPicks), uint8_t(0));
        return;
    }
    create->m_nSpellsToChoose = member->m_aPendingSpellPicks[level];
    // Cleared before the member is handed over, so the next visit finds the following level and
    // not this one again.
    member->m_aPendingSpellPicks[level] = 0;
    m_bReturning = 1;
    // The member's actions are cleared before the generation screen takes it over, as for a normal
    // level-up.
    SendToRouter(new CMessageClearActions(member->m_id, member->m_id, member));
    create->StartEditCharacter(member->m_id, kStepSpellPicks);
}

bool CScreenCharacter::IsLevelUpButtonClickable() const {
    const CGameSprite* member = GetSelectedMember();
    return member != nullptr && CanLevelUp(*member);
}

// The tests go from cheap to costly: rights, race, level and class first, then two scans over the
// possible target classes. A single failed test disables the button.
bool CScreenCharacter::IsDualClassButtonClickable() const {
    const CGameSprite* member = GetSelectedMember();
    const CVelGame* game = RecordGame();
    if (member == nullptr || game == nullptr || m_bCanModify == 0 || (SessionActive() && !member->IsOwnedLocally()))
        return false;
    const CRuleBook& rules = game->GetRuleBook();
    const CCreatureStats& stats = member->GetActiveStats();
    const int classId = member->m_objectSpecifier.m_class;
    const int raceId = member->m_objectSpecifier.m_race;
    const CTextString raceCell =
        rules.m_tabCLSRCREQ.GetAt(CRuleBook::GetRaceRowName(raceId), CTextString("DUALCLASS"));
    if (raceCell == "0" || stats.m_nLevel1 <= 1 || !rules.IsDualClassAllowed(classId, 0, member->m_nKit[1])) return false;
    if (HasOpcode(*member, kOpcodeLevelDrain)) return false;
    // The stored base scores are compared, not the active ones, so what effects add to an ability
    // does not count towards the minimums.
    const CCreatureBaseStats& base = member->m_storedStats;
    const uint8_t abilities[6] = {base.m_nSTR, base.m_nDEX, base.m_nCON, base.m_nINT, base.m_nWIS, base.m_nCHR};
    // Each score has to be at least its minimum; being equal is enough, so 15 against 15 passes.
    const auto reaches = [&](const uint8_t minimums[6]) {
        for (int k = 0; k < 6; ++k)
            if (abilities[k] < minimums[k]) return false;
        return true;
    };
    // The six base classes by their ids, in the order the scans take them.
    int targets[6] = {};
    int n = 0;
    // The ids are read from the rule table and not fixed here. A cell that holds no number reads
    // as 0.
    for (const char* name : {"FIGHTER", "CLERIC", "MAGE", "THIEF", "DRUID", "RANGER"})
        targets[n++] = int(std::strtol(rules.m_tabCLASTEXT.GetAt(CTextString("CLASSID"), CTextString(name)).c_str(), nullptr, 10));
    // A target is open when the class change is allowed, the alignment fits and the abilities
    // reach that target's minimums. Race is left to the caller.
    const auto open = [&](int target) {
        uint8_t minimums[6] = {};
        rules.GetDualClassTargetMinimums(target, CRuleBook::kNoKit, minimums);
        return rules.IsDualClassAllowed(classId, target, member->m_nKit[1]) &&
               rules.GetAlignmentAllowed(target, member->m_objectSpecifier.m_alignment, CRuleBook::kNoKit) != 0 &&
               reaches(minimums);
    };
    // Two things must hold before the second scan: some target passes together with the race test,
    // and the abilities reach the minimums for leaving the present class. Once a target is found,
    // the short circuit spares the remaining ones their tests.
    bool any = false;
    for (const int target : targets) any = any || (open(target) && rules.IsClassAllowedForRace(target, raceId));
    uint8_t source[6] = {};
    rules.GetDualClassSourceMinimums(classId, member->m_nKit[1], source);
    if (!any || !reaches(source)) return false;
    // The second scan leaves the race out.
    for (const int target : targets)
        if (target != classId && open(target)) return true;
    return false;
}

bool CScreenCharacter::IsAppearanceButtonClickable() const {
    const CGameSprite* member = GetSelectedMember();
    return member != nullptr && (member->GetStoredFlags() & kExportableFlag) != 0;
}

bool CScreenCharacter::IsReformPartyButtonClickable() const {
    const CVelGame* game = RecordGame();
    if (game == nullptr) return false;
    if (const CGameArea* area = game->GetVisibleArea(); area != nullptr && (area->m_nAreaFlags & kAreaNoReform) != 0)
        return false;
    // m_bCanModify is used as UpdateModifiable last left it. A party of one has nothing to form
    // anew.
    if (m_bCanModify == 0 || game->GetPartyCount() <= 1) return false;
    if (!SessionActive()) return true;
    const CMultiplayerNetwork& network = g_pVastelHollin->GetNetwork();
    // In a session the right to modify is not enough: it takes the host or the reform permission
    // itself.
    return network.IsHost() || game->m_multiplayerSettings.GetPermission(network.m_nOwnSlot, kPermissionReform);
}

bool CScreenCharacter::IsDoneButtonClickable(int32_t id) const {
    // OnDoneButtonClick runs this same test before it acts, so a change here alters what can be
    // confirmed and not only how the button looks.
    if (FindCreatureById(id) == nullptr) return false;
    switch (UIGetScriptGlobalInt("currentPanelID", -1)) {
    case kPanelNone:
    case kPanelPlain:
    case kPanelCustomize:
    case kPanelPortraits:
    case kPanelBiography:
    case kPanelPlainToo: return true;
    case kPanelScript: return m_nScriptChoice >= 0;
    case kPanelExport: {
        // The edit box is read through the script and trimmed at both ends, so a name made only of
        // blanks does not enable the button.
        CTextString name = UIEvalScriptText("characterExportCharacterEdit");
        name.TrimLeft();
        name.TrimRight();
        return !name.IsEmpty();
    }
    case kPanelVoice: return m_nSoundChoice >= 0;
    default: return false;
    }
}

void CScreenCharacter::SetTempSmartScriptLocal(int32_t index, bool value) {
    // Changes only the working copy; the member's variables are written when the customise panel
    // is confirmed. Index 0 and anything out of range are ignored.
    if (index >= 1 && index <= kAiOptions) m_abAiOptions[index] = value ? 1 : 0;
}

bool CScreenCharacter::GetTempSmartScriptLocal(int32_t index) const {
    return index >= 1 && index <= kAiOptions && m_abAiOptions[index] != 0;
}

// ---- the panels ----

void CScreenCharacter::OnCustomizeButtonClick() {
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr) return;
    // This snapshot is what OnCancelButtonClick puts back, so it has to be taken before any of the
    // sub-panels can change the member.
    m_savedLargePortrait = member->m_storedStats.m_resLargePortrait;
    m_savedSmallPortrait = member->m_storedStats.m_resSmallPortrait;
    m_savedSoundSet = member->m_savedFields.m_soundSet;
    std::memcpy(m_aSavedColors, member->m_colors, sizeof m_aSavedColors);
    // "NONE" stands for a member without a named script and tells Cancel that there is nothing to
    // read back.
    const CCompiledScript* script = member->GetScript(kAiScriptSlot);
    m_sSavedScript = script != nullptr && script->m_resourceName.IsSet() ? CTextString(script->m_resourceName.GetText().c_str())
                                                                          : CTextString("NONE");
    // A script picked in an earlier visit must not be applied when this one is confirmed.
    m_sPendingScript = CTextString();
    CVariableHash& locals = Locals(*member);
    // A variable that was never set reads as 0, so the disabling kind, whose value is 0, comes up
    // as on. With QFAI_ATTACK_MODE at 2, option 2 comes up off and option 3 on.
    for (int k = 1; k <= kAiOptions; ++k)
        m_abAiOptions[k] = locals.GetInt(kAiOptionTable[k].m_szVariable, 0) == kAiOptionTable[k].m_nValue ? 1 : 0;
    UIPushMenu("CHARACTER_CUSTOMIZE");
}

void CScreenCharacter::OnExportButtonClick() {
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = RecordGame();
    if (member == nullptr || game == nullptr) return;
    m_pExportList = game->GetCharacterResourceList();
    m_nExportChoice = -1;
    // Script and list share the same order, so the index that comes back to SetExportCharacter
    // finds the name shown.
    PublishList("list_GUIREC_13_0", m_pExportList.get(), nullptr);
    UISetScriptText("characterExportCharacterEdit", "");
    // The list and the edit box are renewed in any case, but the panel opens only outside arena
    // mode, for a member that can take orders and carries the exportable flag.
    if (game->m_bArenaMode == 0 && m_bCanTakeOrders != 0 && (member->GetStoredFlags() & kExportableFlag) != 0)
        UIPushMenu("CHARACTER_EXPORT");
}

void CScreenCharacter::OnReformPartyButtonClick() {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // Tested again here, so the handler does not rely on the button having been disabled.
    if (world == nullptr || !IsReformPartyButtonClickable()) return;
    if (SessionActive()) {
        // A client asks the host, which opens the panel for every player.
        if (!g_pVastelHollin->GetNetwork().IsHost()) {
            if (!g_pVastelHollin->GetMultiplayerMessages().SendReformPartyRequest())
                SDL_Log("The request to re-form the party could not reach the host");
            return;
        }
        const CVelGame* game = RecordGame();
        const int32_t state = game != nullptr ? game->m_nInterfaceState : 0;
        // While the panel is already open, or the interface is in one of these two states, the
        // request is left pending with the world instead of being started now.
        if (world->m_bPickPartyOpen == 0 && state != 386 && state != 1282) {
            world->StartPickPartySynchronised();
            return;
        }
        world->SetPendingPickParty();
        return;
    }
    // The world is given the pause state found on entry before the switch, because this screen's
    // own deactivation may lift the pause.
    world->m_bSavedPause = m_bPausedOnEntry;
    SelectEngine(world);
    world->StartPickParty();
}

void CScreenCharacter::OnDualClassButtonClick() {
    CGameSprite* member = GetSelectedMember();
    CScreenCreateChar* create = CreateCharScreen();
    if (member == nullptr || create == nullptr || !IsDualClassButtonClickable()) return;
    // Set before the member is handed over: EngineDeactivated reads it to keep the world paused,
    // and the next activation to know that the pause is its own.
    m_bReturning = 1;
    create->StartEditCharacter(member->m_id, kStepDualClass);
}

void CScreenCharacter::OnLevelUpButtonClick() {
    CGameSprite* member = GetSelectedMember();
    CScreenCreateChar* create = CreateCharScreen();
    if (member == nullptr || create == nullptr || !CanLevelUp(*member)) return;
    m_bReturning = 1;
    // Spells still to choose come first; a new level is started only when none are left.
    if (HasPendingSpellPicks(*member)) {
        ContinueSpellPicks();
        return;
    }
    SendToRouter(new CMessageClearActions(member->m_id, member->m_id, member));
    create->StartEditCharacter(member->m_id, kStepLevelUp);
}

void CScreenCharacter::OnAppearanceButtonClick() {
    CGameSprite* member = GetSelectedMember();
    CScreenCreateChar* create = CreateCharScreen();
    if (member == nullptr || create == nullptr) return;
    m_bReturning = 1;
    create->StartEditCharacter(member->m_id, kStepPortraits);
    UIPopMenu("CHARACTER_CUSTOMIZE");
}

void CScreenCharacter::OnSoundsButtonClick() {
    CVelGame* game = RecordGame();
    if (GetSelectedMember() == nullptr || game == nullptr) return;
    // The music stays dimmed while voices are tried out. Both Done and Cancel of the voice panel
    // turn this off again, and a new way out of the panel would have to do the same.
    DimMusic(true);
    m_pSoundList = std::make_unique<CTextStringList>();
    // The default voice is put at the head, so choice 0 means "no sound set" to the preview and to
    // Done.
    m_pSoundList->AddTailText(kDefaultVoice);
    if (std::unique_ptr<CTextStringList> sets = game->ListSoundSets()) m_pSoundList->AddTailList(*sets);
    PublishList("list_GUIREC_20_5", m_pSoundList.get(), nullptr);
    // The script counts from 1, so the default voice is highlighted, while m_nSoundChoice counts
    // from 0. It stays at -1 here, which keeps Done disabled until an entry is picked.
    UISetScriptInt("list_GUIREC_20_5_idx", 1);
    m_nSoundChoice = -1;
    m_nSoundLetter = kFirstSoundLetter;
    UIPushMenu("CHARACTER_SOUND");
}

void CScreenCharacter::OnSoundItemSelect(int32_t index) {
    // Picking the same voice again keeps the letter, so the preview goes on with the next line and
    // does not start over.
    if (index == m_nSoundChoice) return;
    m_nSoundChoice = index;
    m_nSoundLetter = kFirstSoundLetter;
}

void CScreenCharacter::OnHairSkinButtonClick() {
    if (GetSelectedMember() != nullptr) UIPushMenu("CHARACTER_COLOR");
}

void CScreenCharacter::OnScriptButtonClick() {
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr || RecordGame() == nullptr) return;
    // The list is rebuilt at each opening, and the choice is reset with it because it is a
    // position in that list.
    BuildScriptList();
    m_nScriptChoice = -1;
    const CCompiledScript* script = member->GetScript(kAiScriptSlot);
    CTextString current;
    if (script != nullptr && script->m_resourceName.IsSet()) {
        current = script->m_resourceName.GetText().c_str();
        current.MakeUpper();
    } else if (g_pVastelHollin != nullptr) {
        current = FetchString(kNoScriptText);
    }
    UISetScriptText("scriptName", current.c_str());
    UIPushMenu("CHARACTER_SCRIPT");
}

namespace {

CTextString Translated(const char* key) {
    // The key is put between single quotes, so it must not contain one itself, and the whole
    // expression has to fit into 95 characters.
    char expression[96];
    std::snprintf(expression, sizeof expression, "t('%s')", key);
    return UIEvalScriptText(expression);
}

CTextString CutTrailingBlanks(CTextString text) {
    text.TrimRight();
    return text;
}

}  // namespace

void CScreenCharacter::BuildScriptList() {
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = RecordGame();
    // Replaced even when there is no member or game, so the panel finds an empty list and not an
    // old one.
    m_pScriptList = std::make_unique<CTextStringList>();
    if (member == nullptr || game == nullptr) return;
    struct SEntry {
        CTextString m_sName;
        CTextString m_sTitle;
    };
    // Scripts with a description are sorted by name and come first; the others follow in the order
    // in which the game listed them.
    std::vector<SEntry> described, plain;
    bool offerFixed = false;
    if (std::unique_ptr<CTextStringList> scripts = game->ListCompiledScripts()) {
        for (CTextStringList::Position p = scripts->GetHeadPosition(); p != nullptr;) {
            CTextString name = scripts->GetNext(p);
            name.MakeUpper();
            // "NONE" is not shown under that name. Its presence is what brings in the three fixed
            // entries at the top.
            if (name == "NONE") {
                offerFixed = true;
                continue;
            }
            CTextString title, description;
            game->GetRuleBook().GetScriptDescription(name, title, description);
            SEntry entry{name, CutTrailingBlanks(title)};
            if (description.IsEmpty()) {
                plain.push_back(entry);
                continue;
            }
            // upper_bound places an equal name behind the ones already there, so duplicates keep
            // the order in which they came. The names are upper case by now, which makes the plain
            // strcmp sufficient.
            const auto at = std::upper_bound(described.begin(), described.end(), entry, [](const SEntry& a, const SEntry& b) {
                return std::strcmp(a.m_sName.c_str(), b.m_sName.c_str()) < 0;
            });
            described.insert(at, entry);
        }
    }
    std::vector<CTextString> shown;
    // Emptied first, because OnScriptItemSelect and Done take an empty text to mean that the fixed
    // entry is not on offer.
    m_sScriptNoneText = m_sSmartScriptText = m_sBlankScriptText = CTextString();
    if (offerFixed) {
        m_sScriptNoneText = Translated("CHARACTER_SCRIPT_NONE");
        m_sSmartScriptText = Translated("CHARACTER_SCRIPT_SMART_SCRIPT");
        m_sBlankScriptText = Translated("CHARACTER_SCRIPT_BLANK_SCRIPT");
        for (const CTextString* fixed : {&m_sScriptNoneText, &m_sSmartScriptText, &m_sBlankScriptText}) {
            m_pScriptList->AddTail(*fixed);
            shown.push_back(*fixed);
        }
    }
    for (const std::vector<SEntry>* group : {&described, &plain})
        for (const SEntry& entry : *group) {
            // Both lists grow in step: the member's list gets the resource name, the script's list
            // the title or, without one, the name. A position in one must mean the same script in
            // the other.
            m_pScriptList->AddTail(entry.m_sName);
            shown.push_back(entry.m_sTitle.IsEmpty() ? entry.m_sName : entry.m_sTitle);
        }
    UISetScriptTextList("scriptList", shown);
    // The entry of the member's script: the one chosen already, else its own, else the smart one.
    CTextString current = m_sPendingScript;
    if (current.IsEmpty())
        if (const CCompiledScript* script = member->GetScript(kAiScriptSlot); script != nullptr && script->m_resourceName.IsSet())
            current = script->m_resourceName.GetText().c_str();
    if (current.IsEmpty()) current = m_sSmartScriptText;
    // Positions count from 1 here, so 2 is the smart entry when the fixed ones are offered. The
    // first described script then stands at 4, and a match there turns the index into 4.
    int index = 2;
    int at = 1;
    for (CTextStringList::Position p = m_pScriptList->GetHeadPosition(); p != nullptr; ++at)
        if (strcasecmp(m_pScriptList->GetNext(p).c_str(), current.c_str()) == 0) {
            index = at;
            break;
        }
    UISetScriptInt("scriptList_idx", index);
}

void CScreenCharacter::OnScriptItemSelect(int32_t index) {
    if (index < 0) return;
    m_nScriptChoice = index;
    const CTextString* entry = ListEntry(m_pScriptList.get(), index);
    CTextString description;
    // The blank script and an unknown position both show an empty description. Each fixed text is
    // tested for being empty first, so that a text not on offer cannot match an entry.
    if (entry == nullptr || (!m_sBlankScriptText.IsEmpty() && *entry == m_sBlankScriptText)) {
    } else if (!m_sScriptNoneText.IsEmpty() && *entry == m_sScriptNoneText) {
        description = *entry;
    } else if (!m_sSmartScriptText.IsEmpty() && *entry == m_sSmartScriptText) {
        description = Translated("CHARACTER_SCRIPT_SMART_SCRIPT_DESCRIPTION");
    } else if (const CVelGame* game = RecordGame()) {
        CTextString title;
        game->GetRuleBook().GetScriptDescription(*entry, title, description);
        description = title + " " + description;
    }
    UISetScriptText("scriptDescription", description.c_str());
}

// Nothing on the member changes until the new script has been found, checked and parsed; on any
// failure it returns false and the present script stays.
bool CScreenCharacter::ReadAiScript(CGameSprite& member, const CTextString& name) {
    const CResourceName resource(name.c_str());
    // Only a catalog resource of the compiled-script type: the name never reaches a path.
    const char* extension = "BS";
    // The preferred type is tried first and the plain compiled type only when that finds nothing.
    // `extension` follows the choice for the log text alone.
    auto* text = dynamic_cast<CResourceText*>(dimmFindResource(resource, CCompiledScript::kPreferredType, false));
    if (text == nullptr) {
        extension = "BCS";
        text = dynamic_cast<CResourceText*>(dimmFindResource(resource, CCompiledScript::kType, false));
    }
    if (text == nullptr || !text->Demand()) {
        SDL_Log("%s.BS: no compiled script of that name at byte offset 0: the AI script stays", resource.GetText().c_str());
        return false;
    }
    // The length is tested before the first two characters are looked at, so an empty or
    // one-letter body is refused without reading past it.
    const CTextString body = text->GetText();
    // A compiled script opens with its "SC" section at byte 0.
    if (body.GetLength() < 2 || body[0] != 'S' || body[1] != 'C') {
        SDL_Log("%s.%s: not a compiled script at byte offset 0: the AI script stays", resource.GetText().c_str(), extension);
        return false;
    }
    auto script = std::make_unique<CCompiledScript>();
    script->m_resourceName = resource;
    // The view leads into `body`, which therefore has to outlive the parsing.
    script->ParseText(std::string_view(body.c_str(), size_t(body.GetLength())));
    // release() gives up the pointer here; this function no longer deletes the script after the
    // call.
    member.SetScript(kAiScriptSlot, script.release());
    return true;
}

void CScreenCharacter::OnCusomizeBiographyButtonClick() {
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr || g_pVastelHollin == nullptr) return;
    // The biography sits among the voice lines as one entry of the stored sound set and holds a
    // string reference. That is why confirming a voice leaves this entry out.
    const CTextString text = FetchString(int32_t(member->m_storedStats.m_soundSet[kBiographyEntry]));
    UISetScriptText("recBioEdit", text.c_str());
    UIPushMenu("CHARACTER_BIOGRAPHY");
}

// ---- the export ----

void CScreenCharacter::SetExportCharacter(int32_t index) {
    if (GetSelectedMember() == nullptr || index == m_nExportChoice) return;
    m_nExportChoice = index;
    // -1 takes the choice back but leaves the typed name in the edit box; any other index copies
    // the entry's name there.
    if (index == -1) return;
    if (const CTextString* entry = ListEntry(m_pExportList.get(), index))
        UISetScriptText("characterExportCharacterEdit", entry->c_str());
}


// Shared by Done and by the answer to the overwrite question. It closes the panel itself, so
// neither caller has to.
void CScreenCharacter::ExportUnder(CGameSprite& member, const CTextString& name) {
    if (CVelGame* game = RecordGame()) game->ExportCharacter(member.m_id, name, 1);
    m_pExportList.reset();
    m_nExportChoice = -1;
    UIPopMenu("CHARACTER_EXPORT");
    // With the panel gone, a following Done must no longer be taken for an export.
    UISetScriptInt("currentPanelID", kPanelNone);
}

// ---- Done, Cancel, the popup's answer ----

void CScreenCharacter::OnDoneButtonClick() {
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr || !IsDoneButtonClickable(member->m_id)) return;
    switch (UIGetScriptGlobalInt("currentPanelID", -1)) {
    case kPanelScript:
        if (const CTextString* entry = ListEntry(m_pScriptList.get(), m_nScriptChoice)) {
            // Only the name is kept for now; the script is read and set when the customise panel
            // is confirmed, so that cancelling there can still drop it.
            m_sPendingScript = *entry;
            // The smart entry is a text for the player and not a resource, so the rule book
            // supplies the script that suits this member.
            if (const CVelGame* game = RecordGame(); game != nullptr && !m_sSmartScriptText.IsEmpty() && *entry == m_sSmartScriptText)
                m_sPendingScript = game->GetRuleBook().GetPartyAiScript(*member);
        }
        // `entry` leads into this list, so the list goes only after the name has been copied.
        m_pScriptList.reset();
        break;
    case kPanelExport: {
        // The typed text is first turned into the file name that would be written, since that name
        // and not the typed one can clash. The comparison ignores case.
        const CTextString name = CScreenCreateChar::MakeExportFileName(UIEvalScriptText("characterExportCharacterEdit"));
        bool clash = false;
        if (m_pExportList != nullptr)
            for (CTextStringList::Position p = m_pExportList->GetHeadPosition(); p != nullptr && !clash;)
                clash = strcasecmp(m_pExportList->GetNext(p).c_str(), name.c_str()) == 0;
        if (!clash) {
            ExportUnder(*member, name);
            break;
        }
        // Kept for the answer, which may come much later. The panel and its list stay open until
        // then.
        m_sExportName = name;
        m_nErrorState = kErrorOverwrite;
        AskTwoButtons(kOverwriteQuestion, "'OVERWRITE_BUTTON'", "'CANCEL_BUTTON'");
        break;
    }
    case kPanelCustomize: {
        CVariableHash& locals = Locals(*member);
        for (int k = 1; k <= kAiOptions; ++k) {
            const SAiOption& option = kAiOptionTable[k];
            if (option.m_bDisabling) {
                // The disabling kind is stored the other way round: an option that is on writes 0,
                // one that is off writes 1.
                locals.SetInt(option.m_szVariable, m_abAiOptions[k] != 0 ? 0 : 1);
            } else if (m_abAiOptions[k] != 0) {
                // A shared variable needs care. An option that is off clears it only while it
                // still holds that option's own value. Going from mode 2 to mode 1, option 2
                // writes 1, and option 3, now off, finds 1 instead of 2 and leaves it alone.
                locals.SetInt(option.m_szVariable, option.m_nValue);
            } else if (locals.GetInt(option.m_szVariable, 0) == option.m_nValue) {
                locals.SetInt(option.m_szVariable, 0);
            }
        }
        if (!m_sPendingScript.IsEmpty()) {
            ReadAiScript(*member, m_sPendingScript);
            m_sPendingScript = CTextString();
        }
        RefreshAttributes(0);
        if (const CVelGame* game = RecordGame(); game != nullptr && g_pVastelHollin != nullptr) {
            // The changed member is sent by its party slot; a negative slot means it has none, and
            // nothing is sent.
            const int slot = game->GetCharacterSlotOfId(member->m_id);
            if (slot >= 0) g_pVastelHollin->GetMultiplayerMessages().SendPartyCharacters(false, slot, false);
        }
        break;
    }
    case kPanelPortraits: break;
    case kPanelVoice: {
        const CTextString* entry = ListEntry(m_pSoundList.get(), m_nSoundChoice);
        // Choice 0 is the default voice and is stored as an empty set name. `set` is a copy, so it
        // stays usable after the list is dropped below.
        const CTextString set = entry != nullptr && m_nSoundChoice != 0 ? *entry : CTextString();
        member->m_savedFields.m_soundSet = CResourceName(set.c_str());
        if (const CVelGame* game = RecordGame()) {
            const CTextString row = set.IsEmpty() ? CTextString(kDefaultVoice) : set;
            // Each of the 100 entries is looked up for the voice and the member's gender, except
            // the biography, which would otherwise be overwritten by the new voice.
            for (int entry = 0; entry < 100; ++entry)
                if (entry != kBiographyEntry)
                    member->m_storedStats.m_soundSet[entry] =
                        game->GetRuleBook().GetCharacterSoundValue(row, entry, member->m_objectSpecifier.m_gender);
        }
        m_pSoundList.reset();
        StopSounds();
        DimMusic(false);
        // Runs last, after the new set name and references are in place.
        member->LoadSoundSetTexts();
        break;
    }
    case kPanelBiography:
        if (CVelGame* game = RecordGame()) {
            const int slot = game->GetCharacterSlotOfId(member->m_id);
            // The biography is kept by party slot, so it is stored only for a member that has one.
            if (slot >= 0) game->SetCharacterBiography(uint8_t(slot), UIGetScriptText("recBioEdit"));
        }
        break;
    default: break;
    }
}

void CScreenCharacter::OnCancelButtonClick() {
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr) return;
    switch (UIGetScriptGlobalInt("currentPanelID", -1)) {
    case kPanelScript: m_pScriptList.reset(); break;
    case kPanelExport: m_pExportList.reset(); break;
    case kPanelCustomize: {
        // Puts back the snapshot from OnCustomizeButtonClick. The AI options need no undoing,
        // because until Done they exist only in m_abAiOptions.
        member->m_storedStats.m_resLargePortrait = m_savedLargePortrait;
        member->m_storedStats.m_resSmallPortrait = m_savedSmallPortrait;
        member->m_savedFields.m_soundSet = m_savedSoundSet;
        RestoreColors(*member, m_aSavedColors);
        m_sPendingScript = CTextString();
        // Reads the saved script again by its name. With "NONE" no named script was there when the
        // panel opened, so there is nothing to read.
        if (m_sSavedScript != "NONE") ReadAiScript(*member, m_sSavedScript);
        break;
    }
    case kPanelPortraits:
        // Undoes the portraits alone; the other changes belong to the customise panel, which can
        // still be confirmed or cancelled.
        member->m_storedStats.m_resLargePortrait = m_savedLargePortrait;
        member->m_storedStats.m_resSmallPortrait = m_savedSmallPortrait;
        break;
    case kPanelVoice:
        m_pSoundList.reset();
        // A preview may still be playing when the panel is cancelled, and the music has to come
        // back to its normal level.
        StopSounds();
        DimMusic(false);
        member->m_savedFields.m_soundSet = m_savedSoundSet;
        break;
    default: break;
    }
}

// Any answer but 0 only closes the popup (its own script does that): the question stays pending.
void CScreenCharacter::OnErrorButtonClick(int32_t button) {
    if (button != 0) return;
    // Looked up again, as the selected member may have changed or gone while the question was
    // open.
    CGameSprite* member = GetSelectedMember();
    switch (m_nErrorState) {
    case kErrorRest:
        if (CVelGame* game = RecordGame()) game->RestParty(255, g_nEngineMode == 3 ? 10 : 1, 0, 1, 0);
        break;
    case kErrorOverwrite:
        // Uses the name kept when the clash was found, not what the edit box holds by now.
        if (member != nullptr) ExportUnder(*member, m_sExportName);
        break;
    case kErrorSpellPicks: ContinueSpellPicks(); break;
    default: break;
    }
    m_nErrorState = kErrorNone;
}

// ---- the voice preview ----

void CScreenCharacter::OnPlayButtonClick() {
    // Silences the previous preview first, so that quick clicks do not play lines over each other.
    StopSounds();
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr || m_nSoundChoice < 0) return;
    PlayVoiceSample(*member);
}

void CScreenCharacter::PlayVoiceSample(CGameSprite& member) {
    const CTextString* voice = ListEntry(m_pSoundList.get(), m_nSoundChoice);
    if (voice == nullptr || g_pVastelHollin == nullptr) return;
    // Goes through the letters at most once. A letter without a sound is passed over within the
    // same click, and when none has one, nothing plays.
    for (int tries = 0; tries < kSoundLetters; ++tries) {
        const char letter = m_nSoundLetter;
        // Advanced before the sound is looked for, so the next click carries on behind this letter
        // whether it played or not.
        m_nSoundLetter = NextSoundLetter(letter);
        if (m_nSoundChoice == 0) {
            const int slot = letter - kFirstSoundLetter;
            // The default voice has preview lines for only the first kVoicePreviewSlots letters;
            // the rest are skipped like missing files.
            if (slot >= CVelGame::kVoicePreviewSlots) continue;
            const int index = CVelGame::kVoicePreviewEntries[slot];
            const CVelGame* game = RecordGame();
            if (game == nullptr) return;
            // The default voice's line of that kind, by the member's gender.
            const uint32_t reference =
                game->GetRuleBook().GetCharacterSoundValue(CTextString(kDefaultVoice), index, member.m_objectSpecifier.m_gender);
            CStringSoundRef sound;
            // The table gives a string reference, and the sound attached to that string is what
            // gets played, after SoundSetSoundName has settled the name.
            g_pVastelHollin->GetStringTable().FetchSound(int32_t(reference), sound);
            PlayOnce(member.SoundSetSoundName(index, sound.m_name));
            return;
        }
        CTextString name = *voice;
        // A sound set's lines are named by the set and one letter: set "ABC" with the letter d
        // looks for "ABCd".
        name += letter;
        if (!dimmResourceExists(name.c_str(), kSoundType)) continue;
        PlayOnce(CResourceName(name.c_str()));
        return;
    }
}

void CScreenCharacter::RefreshAttributes(int) {
    CGameSprite* member = GetSelectedMember();
    // -1 tells the scripts that no member is selected.
    UISetScriptInt("currentID", member != nullptr ? member->m_id : -1);
    if (member == nullptr) return;
    // The table has to be rebuilt before the script below runs, which would otherwise show the old
    // values.
    member->BuildCharacterTable();
    // The sample's scripts need not define it.
    UIRunScriptText("updateAttrTable()", true);
}

// ---- the item re-check ----

void CScreenCharacter::CheckAllItemSlots() {
    CGameSprite* member = GetSelectedMember();
    const CVelGame* game = RecordGame();
    if (member == nullptr || game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    // CheckItemSlot moves items as it goes, so each later slot is judged with the earlier removals
    // already made, and the order of the groups can matter.
    for (const int group : {14, 10, 5, 1, 6, 0, 2, 7, 8, 3, 4, 11, 18, 16, 20, 15, 19}) {
        // A copy: a slot's item may move while the group is walked.
        const std::vector<int32_t> slots = rules.m_itemSlotGroups[group].slots;
        for (const int32_t slot : slots) CheckItemSlot(*member, slot);
    }
}

// Takes an item off the member when its slot or the rules no longer allow it. It goes to the
// backpack, failing that to the ground, and failing that back to the member, so it is not lost.
void CScreenCharacter::CheckItemSlot(CGameSprite& member, int slot) {
    CVelGame* game = RecordGame();
    const CItemInstance* item = member.GetItemInSlot(slot);
    if (game == nullptr || item == nullptr) return;
    const int portrait = game->GetPortraitSlotOfId(member.m_id);
    const std::vector<int32_t>& weapons = game->GetRuleBook().m_itemSlotGroups[CCreatureInventory::kGroupWeapons].slots;
    const auto weapon = std::find(weapons.begin(), weapons.end(), slot);
    // A weapon slot is judged by its place in the group: with a slot count of 2, the slot at
    // position 2 is already beyond, and its item has to go even if the member could use it.
    const bool beyondWeapons = weapon != weapons.end() && int(weapon - weapons.begin()) >= member.GetWeaponSlotCount();
    int32_t refusal = -1;
    if (!beyondWeapons && game->CanCharacterUseItem(portrait, item, refusal)) return;
    // The buttons that fire from the slot go with the item.
    for (CUsableAbility& button : member.m_quickButtons.m_weapons)
        if (button.m_ref.m_slot == slot) button = CUsableAbility();
    CItemInstance* held = nullptr;
    int32_t error = -1;
    // `held` goes in empty and comes back with the item taken out. The portrait is raised to at
    // least 0 for the unsigned argument, and the member is passed along as well.
    const int taken = game->PlaceItemInSlot(uint16_t(std::max(portrait, 0)), uint16_t(slot), held, error, 0xFFFF, 0, &member);
    if (taken == 0 || held == nullptr) {
        // Nothing came out of the slot, so nothing has to be placed; in this mode the item is
        // equipped again where it is.
        if (held == nullptr && g_nEngineMode == 3) member.EquipItemInSlot(slot, 1);
        return;
    }
    int32_t text = kItemToBackpackText;
    if (game->PlaceItemInBackpack(uint16_t(std::max(portrait, 0)), held, 0x7FFF, error, 0xFFFF, 0, 1) == 0) {
        // The text follows the item's actual way, so it changes only once the backpack has
        // refused.
        text = kItemToGroundText;
        const int32_t pile = game->GetOrCreateGroundPile(member.m_id);
        // Without a pile, or when the pile does not take the item, it goes back to the member and
        // no text is shown.
        if (pile == -1 || game->SwapItemWithContainerSlot(pile, 0x7FFF, held, error, 0xFFFF, 0) == 0) {
            // Nowhere to put it: the member keeps carrying it rather than lose it.
            game->GiveItemToCharacter(held, member.m_id);
            held = nullptr;
            return;
        }
        // Whatever the swap handed back stays with the member.
        if (held != nullptr) game->GiveItemToCharacter(held, member.m_id);
        CItemInstance empty;
        SendToRouter(new CMessageSetContainerItem(empty, CMessageSetContainerItem::kAppend, 1, pile, pile));
    }
    // The text floats over the member, so it needs an area; without one the item has still been
    // moved.
    if (CGameArea* area = member.m_pArea; area != nullptr && g_pVastelHollin != nullptr) {
        auto* overhead = new COverheadText(FetchString(text), -1, -1, member.m_id, 0xBED7D7, 7, 0);
        overhead->SetExpiry(52);
        area->AddOverheadText(overhead, false, false);
    }
}
