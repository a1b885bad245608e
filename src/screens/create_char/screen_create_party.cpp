#include "screens/create_char/screen_create_party.h"

#include <SDL_log.h>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_start.h"

namespace {

void LogWaiting(int index, const char* operation) {
    static bool logged[4] = {};
    if (logged[index]) return;
    logged[index] = true;
    SDL_Log("CScreenCreateParty::%s does nothing yet: the party-creation slots are not available", operation);
}

}  // namespace

CScreenCreateParty::CScreenCreateParty() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenCreateParty::~CScreenCreateParty() = default;

void CScreenCreateParty::OnBackButtonClick() {
    if (g_pVastelHollin == nullptr) return;
    CVelGame* game = g_pVastelHollin->GetGame();
    if (game == nullptr) return;
    if (game->m_nCampaignFlags != 0) {
        game->DestroyGame(true, false);
        if (CScreenStart* start = g_pVastelHollin->GetEngineStart()) SelectEngine(start);
        return;
    }
    CScreenCreateChar* chargen = g_pVastelHollin->GetEngineCreateChar();
    if (chargen == nullptr) return;
    const int32_t id = game->m_aPartyIds[0];
    if (FindCreatureById(id) != nullptr) {
        chargen->m_nCharacterId = id;
        chargen->m_nCharacterSlot = 0;
        chargen->m_nEngineState = CScreenCreateChar::kStateNewGame;
        chargen->m_nCurrentStep = CScreenCreateChar::kStepComplete;
    } else {
        chargen->StartNewCharacter(0, CScreenCreateChar::kStateNewGame);
    }
    SelectEngine(chargen);
}

void CScreenCreateParty::OnDoneButtonClick() { LogWaiting(0, "OnDoneButtonClick"); }

void CScreenCreateParty::OnCreateDeleteButtonClick(int slot) {
    if (slot < 0 || slot >= kPartySlots) return;
    LogWaiting(1, "OnCreateDeleteButtonClick");
}

void CScreenCreateParty::OnPortraitButtonClick(int slot) {
    if (slot < 0 || slot >= kPartySlots) return;
    LogWaiting(2, "OnPortraitButtonClick");
}

void CScreenCreateParty::PrepareSlots(int slot) { LogWaiting(3, "PrepareSlots"); }
