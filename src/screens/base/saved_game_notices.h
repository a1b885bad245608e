#pragma once

#include "core/types/text_string.h"

// What the player is told of a save that failed or a load that did not happen: the installation's
// label for it (through the UI scripts' t), else the engine's own sentence, then the reason.
enum class ESavedGameNotice {
    kSaveFailed,   // label "SAVE_FAILED": nothing was written over any save
    kLoadRefused,  // label "LOAD_REFUSED": the save was refused, the running game is as it was
    kLoadFailed,   // label "LOAD_FAILED": the save failed after the game that ran was ended
};

// The label's text and the reason: on a line of its own, or in brackets after it on one line.
CTextString SavedGameNoticeText(ESavedGameNotice kind, const CTextString& reason, bool oneLine);
// The notice in the information popup "POPUP_INFO", over whatever screen is up.
void ShowSavedGameNotice(ESavedGameNotice kind, const CTextString& reason);
