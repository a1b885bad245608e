#pragma once

#include "screens/base/vastel_engine.h"

class CPreviousGameImport;

// Party creation for a new game.
class CScreenCreateParty : public CKeyedEngine<kBasicKeyBindings> {
public:
    static constexpr int kPartySlots = 6;

    CScreenCreateParty();
    ~CScreenCreateParty() override;

    // Back to character generation on slot 0's character, or a new one; the alternative game
    // mode ends the game instead.
    void OnBackButtonClick();
    // The operations whose rules have not been built: each logs once that it is waiting, and a
    // slot outside 0 to 5 is refused first.
    void OnDoneButtonClick();
    void OnCreateDeleteButtonClick(int slot);
    void OnPortraitButtonClick(int slot);
    // The start screen's party button: every empty slot filled with the rule tables' preset
    // member. Waits with the others.
    void PrepareSlots(int slot);

    // The previous game's party built into the party, with its gold and reputation.
    void ImportPreviousParty(CPreviousGameImport& gameFile);
};
