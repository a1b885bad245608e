/*
 * Runs the screen on which a party is put together slot by slot before play starts. The party
 * itself lives in the game object; this code edits it and then copies it into the partyImport
 * table that the menu script shows. A change made here therefore ends with RebuildPartySlots
 * followed by UpdatePartyImportTable, in that order, because the table is read by slot. Making a
 * character is handed to the generation screen, and EngineActivated refreshes the table whenever
 * control comes back. The done button gives out gold and equipment, places the party and lets the
 * generation screen accept the leader.
 */
#include "screens/create_char/screen_create_party.h"

#include <SDL_log.h>

#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/movement/sprite_travel.h"
#include "creature/state/creature_inventory.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/text/font.h"
#include "messages/message_router.h"
#include "messages/world/message_add_party_gold.h"
#include "resources/objects/resource.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_start.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

CVelGame* PartyGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// Null counts as not player made, so callers can pass a FindCreatureById result straight in, and a
// true result also proves the pointer usable.
bool IsPlayerMade(const CGameSprite* creature) {
    return creature != nullptr && (creature->GetStoredFlags() & CScreenCreateParty::kPlayerMadeFlag) != 0;
}

// Items anywhere but the fists (a creature always holds those).
bool HoldsItemsBesidesFists(const CGameSprite& creature, const CRuleBook& rules) {
    for (int slot = 0; slot < CGameSprite::kInventorySlots; ++slot)
        if (creature.GetItemInSlot(slot) != nullptr && rules.GetItemSlotGroup(slot) != CCreatureInventory::kGroupFists)
            return true;
    return false;
}

// The preset-party table's creature for a slot: the start screen's table in engine mode 2, the
// rule book's KXJPARTY otherwise. A row the table lacks gives its default cell: no creature.
CResourceName PresetMember(CVelGame& game, int slot) {
    // Mode 2 falls back to the rule book's table when no start table is loaded.
    const CTextTable& table = g_nEngineMode == 2 && game.m_startPartyTable != nullptr ? *game.m_startPartyTable
                                                                                      : game.GetRuleBook().m_tabKXJPARTY;
    const CTextString cell = table.GetAt(CTextString("CHAR"), CTextString(std::to_string(slot).c_str()));
    // The lookup reports a gap only through the default text, so a cell that holds that same text
    // also counts as no creature.
    if (cell == table.GetDefault()) return CResourceName();
    return CResourceName(cell);
}

CTextString FetchText(int32_t reference) {
    CStringFetchResult result;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(reference, result);
    return result.m_text;
}

// A creature made from the resource, given its name; null when it does not load.
CGameSprite* BuildPresetCreature(const CResourceName& name) {
    // A gap in the table leaves here without a log line; the message below is for a named creature
    // whose data is missing or empty.
    if (!name.IsSet()) return nullptr;
    CCreatureFileRef resource;
    resource.SetName(name);
    const uint8_t* data = resource.GetData();
    const int size = resource.GetDataSize();
    CGameSprite* creature = nullptr;
    const std::string label = std::string(name.GetText().c_str()) + ".CRE";
    if (data != nullptr && size > 0)
        creature = CGameSprite::Create(std::span<const uint8_t>(data, size_t(size)), 0, CGameSprite::kNeverRemoved, 0, 0,
                                       0xFFFFFF, -1, -1, 0, 1, label);
    else
        SDL_Log("%s: the preset party member cannot be loaded, its slot stays empty", label.c_str());
    if (creature != nullptr) creature->SetResRef(name);
    // The span given to Create points into the resource's own data, so the release has to come
    // after the creature is built. It is reached on the failure path too.
    resource.Release();
    return creature;
}

}  // namespace

CScreenCreateParty::CScreenCreateParty() : m_font(std::make_unique<CFont>()) { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenCreateParty::~CScreenCreateParty() = default;

void CScreenCreateParty::EngineActivated() {
    m_font->Load(g_nEngineMode == 3 ? "BOOKMANI" : "STONESML");
    if (s_pSoundMixer != nullptr) s_pSoundMixer->DimMusic(false);
    if (CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr) {
        cursor->SetCursor(CVelCursor::kNormal, false);
        cursor->m_bEnabled = 1;
    }
    UIPushMenu("IMPORTPARTY");
    // The slots are brought up to date before the table is filled from them, which also picks up a
    // character just made on the generation screen.
    if (CVelGame* game = PartyGame()) game->RebuildPartySlots();
    UpdatePartyImportTable();
}

// Undoes the menu push of EngineActivated; the two must stay paired or IMPORTPARTY would be left
// on the menu stack.
void CScreenCreateParty::EngineDeactivated() {
    UIResetInputState();
    UIPopMenu("IMPORTPARTY");
}

void CScreenCreateParty::OnKeyDown(int count) { OnScreenshotKeyDown(count); }

void CScreenCreateParty::OnFrameUpdate() {
    UpdateCursor(CVelCursor::kNormal);
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->Update();
}

// The upper bound is the current character count, not kPartySlots: with a count of 2, slot 2 is
// vacant whatever id it holds. Within the count, an id of -1 still means vacant.
bool CScreenCreateParty::IsSlotOccupied(int slot) const {
    const CVelGame* game = PartyGame();
    return game != nullptr && slot >= 0 && slot < game->m_nCharacterCount && game->GetCharacterIdBySlot(slot) != -1;
}

void CScreenCreateParty::UpdatePartyImportTable() {
    CVelGame* game = PartyGame();
    if (game == nullptr) return;
    const CTextString create = FetchText(kCreateText);
    const CTextString remove = FetchText(kDeleteText);
    UIChargenList characters;
    bool anyone = false;
    for (int slot = 0; slot < kPartySlots; ++slot) {
        CGameSprite* creature = FindCreatureById(game->GetCharacterIdBySlot(slot));
        // The script's rows count from 1, so slot 0 becomes row 1.
        characters.Add(slot + 1);
        // A vacant slot still gets its row, with empty name and portrait and the create label on
        // its button.
        characters.Text("name", creature != nullptr ? creature->GetName().c_str() : "");
        characters.Text("portrait", creature != nullptr ? creature->m_storedStats.m_resSmallPortrait.GetText().c_str() : "");
        characters.Text("createdelete", creature != nullptr ? remove.c_str() : create.c_str());
        anyone = anyone || creature != nullptr;
    }
    UISetTableList("partyImport", "character", characters);
    // Play needs a leader with the player-made flag; a party of creatures without it leaves the
    // button off.
    UISetTableBoolean("partyImport", "playbuttonclickable", anyone && IsPlayerMade(FindCreatureById(game->GetLeaderId())));
}

void CScreenCreateParty::FillPresetParty(bool passOccupied) {
    CVelGame* game = PartyGame();
    CScreenCreateChar* chargen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCreateChar() : nullptr;
    if (game == nullptr) return;
    game->RebuildPartySlots();
    for (int slot = 0; slot < kPartySlots; ++slot) {
        if (IsSlotOccupied(slot)) {
            // With slot 0 taken, false ends the loop at once and adds nobody, while true goes on
            // to try slot 1 and the rest.
            if (!passOccupied) break;
            continue;
        }
        CGameSprite* creature = BuildPresetCreature(PresetMember(*game, slot));
        // A slot without a usable preset is passed over and the later ones are still tried.
        if (creature == nullptr) continue;
        creature->m_bPlayerCharacter = 1;
        // This is a reference into the creature's own stats, so the assignments below change the
        // creature; the value to restore needs its own copy.
        uint32_t& biography = creature->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
        const uint32_t kept = biography;
        if (chargen != nullptr) {
            // InitNewCharacter forgets the biography (and drops its override text): the preset's own
            // reference is put back before the finishing step.
            biography = uint32_t(-1);
            // Called while the field holds -1, so it does not find the preset's reference there.
            chargen->InitNewCharacter(*creature);
            biography = kept;
            chargen->FinalizeCharacter(*creature);
        }
        // Copied after the generation steps so that their changes are kept; only the allegiance
        // field is replaced, in all three specifiers.
        CObjectSpecifier second = creature->m_secondSpecifier;
        CObjectSpecifier stored = creature->m_storedSpecifier;
        CObjectSpecifier live = creature->m_objectSpecifier;
        live.m_EA = second.m_EA = stored.m_EA = CObjectSpecifier::kEAPlayerCharacter;
        creature->SetObjectSpecifier(live);
        // Written after SetObjectSpecifier, so these two copies prevail over anything that call
        // may store in the same fields.
        creature->m_secondSpecifier = second;
        creature->m_storedSpecifier = stored;
        game->AddCharacterToParty(creature->m_id, -1);
    }
    game->RebuildPartySlots();
    UpdatePartyImportTable();
}

// A file that fails to load leaves the party as it was, but the slots and the table are still
// refreshed.
void CScreenCreateParty::ImportPreviousParty(const CTextString& gameFile) {
    CPreviousGameImport previous;
    if (previous.Load(gameFile.c_str())) {
        ImportPreviousParty(previous);
    } else if (CVelGame* game = PartyGame()) {
        game->RebuildPartySlots();
        UpdatePartyImportTable();
    }
}

void CScreenCreateParty::ImportPreviousParty(CPreviousGameImport& previous) {
    CVelGame* game = PartyGame();
    if (game == nullptr) return;
    // Only tested for null: without a character list no party is imported, yet the variables still
    // are.
    std::unique_ptr<CTextStringList> list = previous.GetPreviousGameCharacters(true);
    previous.ImportPreviousGameVariables(*game, g_nEngineMode != 1);
    if (list != nullptr) {
        previous.ImportParty(*game, nullptr);
        game->RebuildPartySlots();
    }
    game->RebuildPartySlots();
    UpdatePartyImportTable();
}

// One button does both jobs: on a vacant slot it opens the generation screen for that slot, on an
// occupied one it deletes the character.
void CScreenCreateParty::OnCreateDeleteButtonClick(int slot) {
    if (slot < 0 || slot >= kPartySlots) return;
    CVelGame* game = PartyGame();
    if (game == nullptr) return;
    if (!IsSlotOccupied(slot)) {
        CScreenCreateChar* chargen = g_pVastelHollin->GetEngineCreateChar();
        if (chargen == nullptr) return;
        chargen->StartNewCharacter(slot, CScreenCreateChar::kStatePartySlot);
        SelectEngine(chargen);
        return;
    }
    // The id and the leader test are taken before the removal, which clears the slot and may
    // change the leader.
    const int32_t id = game->GetCharacterIdBySlot(slot);
    const bool wasLeader = id == game->GetLeaderId();
    int overflow = 0;
    game->RemoveCharacterFromParty(id, overflow);
    game->m_aPartyIds[slot] = -1;
    game->RebuildPartySlots();
    // Deleted only once the party no longer refers to it.
    if (CGameSprite* creature = FindCreatureById(id)) creature->RemoveAndDelete();
    if (wasLeader) {
        // The first player-made character in slot order takes over. If slot 0 holds one without
        // the flag and slot 1 one with it, slot 1 is chosen; if nobody qualifies, no protagonist
        // is set here.
        for (int other = 0; other < kPartySlots; ++other) {
            const int32_t otherId = game->GetCharacterIdBySlot(other);
            if (IsPlayerMade(FindCreatureById(otherId))) {
                game->SetProtagonistWithHistory(otherId);
                break;
            }
        }
    }
    game->RebuildPartySlots();
    UpdatePartyImportTable();
}

void CScreenCreateParty::OnPortraitButtonClick(int slot) {
    if (slot < 0 || slot >= kPartySlots) return;
    CVelGame* game = PartyGame();
    if (game == nullptr) return;
    const int32_t id = game->GetCharacterIdBySlot(slot);
    if (id == -1) return;
    if (CGameSprite* creature = FindCreatureById(id)) {
        m_nSelectedSlot = slot;
        // The id and the character table are set before the CHARACTER menu is pushed, so they are
        // ready when it opens.
        UISetScriptInt("currentID", id);
        creature->BuildCharacterTable();
    }
    UIPushMenu("CHARACTER");
}

void CScreenCreateParty::OnBackButtonClick() {
    CVelGame* game = PartyGame();
    if (game == nullptr) return;
    // Non-zero campaign flags mean going back drops the whole game and returns to the start
    // screen; otherwise the generation screen is reopened for slot 0.
    if (game->m_nCampaignFlags != 0) {
        game->DestroyGame(false, false);
        if (CScreenStart* start = g_pVastelHollin->GetEngineStart()) SelectEngine(start);
        return;
    }
    CScreenCreateChar* chargen = g_pVastelHollin->GetEngineCreateChar();
    if (chargen == nullptr) return;
    CGameSprite* leader = FindCreatureById(game->GetCharacterIdBySlot(0));
    if (IsPlayerMade(leader)) {
        // An existing player-made character is shown again at the completed step instead of being
        // started afresh.
        chargen->m_nCharacterId = leader->m_id;
        chargen->m_nCharacterSlot = 0;
        chargen->m_nEngineState = CScreenCreateChar::kStateNewGame;
        chargen->m_nCurrentStep = CScreenCreateChar::kStepComplete;
        chargen->UpdateInformation(*leader);
    } else {
        game->m_multiplayerSettings.SetCharacterStatus(0, 8, true, true);
        chargen->StartNewCharacter(0, CScreenCreateChar::kStateNewGame);
    }
    SelectEngine(chargen);
}

void CScreenCreateParty::OnDoneButtonClick() {
    CVelGame* game = PartyGame();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    // The move into the expansion campaign that follows this placement waits until the game
    // offers it (as the generation screen's acceptance does).
    if (game->m_bExpansionActive != 0) game->PlacePartyAtStart(true);
    // Slot 0 becomes the protagonist before the leader id is read further down, since that id
    // decides who is skipped when equipment is given.
    game->SetProtagonist(game->GetCharacterIdBySlot(0));
    game->RebuildPartySlots();
    if (g_nEngineMode == 2) {
        for (int slot = 0; slot < kPartySlots; ++slot) {
            CGameSprite* creature = FindCreatureById(game->GetCharacterIdBySlot(slot));
            if (creature == nullptr) continue;
            // Personal gold moves to the party: a member with 50 sends a message for 50 and is
            // then set to 0, so the sum is not held twice.
            const int32_t gold = int32_t(creature->m_storedStats.m_nGold);
            g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageAddPartyGold(gold, 1, 0, creature->m_id, creature->m_id),
                                                            false);
            creature->m_storedStats.m_nGold = 0;
            rules.GiveStartingEquipment(*creature, false);
        }
    }
    const int32_t leaderId = game->GetLeaderId();
    for (int slot = 0; slot < kPartySlots; ++slot) {
        CGameSprite* creature = FindCreatureById(game->GetCharacterIdBySlot(slot));
        // The flag test comes first because it also rejects null, which makes reading m_id valid.
        if (!IsPlayerMade(creature) || creature->m_id == leaderId) continue;
        // Members equipped by the mode 2 loop above already hold items, so they are not equipped a
        // second time.
        if (!HoldsItemsBesidesFists(*creature, rules)) rules.GiveStartingEquipment(*creature, false);
    }
    game->PlacePartyAtStart(false);
    if (CScreenCreateChar* chargen = g_pVastelHollin->GetEngineCreateChar()) {
        // An import state is kept; any other state is turned into a new game before
        // AcceptCharacter runs.
        if (chargen->m_nEngineState != CScreenCreateChar::kStateImport) chargen->m_nEngineState = CScreenCreateChar::kStateNewGame;
        chargen->m_nCharacterSlot = 0;
        chargen->m_nCharacterId = game->GetLeaderId();
        chargen->AcceptCharacter(-1);
    }
    // The leader is looked up again instead of reusing leaderId, so a change made while accepting
    // the character is followed.
    if (CGameSprite* leader = FindCreatureById(game->GetLeaderId())) sprite_travel::SwitchToCharacterArea(*game, *leader);
    game->UpdateActionBarForSelection();
}
