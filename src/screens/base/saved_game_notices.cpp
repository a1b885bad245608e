/*
 * Builds the text that tells the player of a failed save or load and shows it in a popup. The
 * notice kind picks a label and a fallback sentence from one table, and any reason is appended to
 * the chosen wording. The finished text goes into a script variable before the popup is pushed, so
 * the menu opens with it.
 */
#include "screens/base/saved_game_notices.h"

#include <string>

#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_value.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

struct SNotice {
    const char* m_label;
    const char* m_text;
};

// The engine's own words where an installation has no label for them.
constexpr SNotice kNotices[] = {
    {"SAVE_FAILED", "The game was not saved; every saved game is as it was."},
    {"LOAD_REFUSED", "This saved game is damaged or incomplete and was not loaded."},
    {"LOAD_FAILED", "This saved game could not be loaded, and the game that ran has ended."},
};

}  // namespace

CTextString SavedGameNoticeText(ESavedGameNotice kind, const CTextString& reason, bool oneLine) {
    // The enum value is the row index, so the rows must keep the order of ESavedGameNotice.
    const SNotice& notice = kNotices[int(kind)];
    const CTextString translated = UITranslate(notice.m_label).m_szText;
    // A translation that merely echoes the label counts as missing.
    std::string text = translated.IsEmpty() || translated == notice.m_label ? notice.m_text : translated.c_str();
    if (!reason.IsEmpty()) {
        text += oneLine ? " (" : "\n";
        text += reason.c_str();
        if (oneLine) text += ")";
    }
    return CTextString(text.c_str());
}

void ShowSavedGameNotice(ESavedGameNotice kind, const CTextString& reason) {
    UISetScriptText("TEXT_popup_info", SavedGameNoticeText(kind, reason, false).c_str());
    // Already up (a notice a moment ago), the popup shows the newer text.
    if (!UIIsMenuOnStack("POPUP_INFO")) UIPushMenu("POPUP_INFO");
}
