/*
 * Builds the tooltip's text and draws it through the menu system. SetText fills m_sText, which
 * Render later draws with the box fields; FormatTooltipPrefix is separate and only composes a
 * hotkey label from the game's bindings.
 */
#include "ui/cursor/vel_tool_tip.h"

#include <SDL_keyboard.h>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "resources/text/string_table.h"
#include "ui/menu_system.h"

namespace {

constexpr int32_t kCtrlPrefixString = 0xF003A3;

}  // namespace

CVelToolTip::CVelToolTip() { m_sound.SetResource(CResourceName("PAPER")); }

CVelToolTip::~CVelToolTip() = default;

bool CVelToolTip::Render(int x, int y, const CRectangle&, CPolygon*, int, uint32_t, int) {
    const CTextString text = m_sText;
    // The box fields are always passed, but the mode is 2 only with m_bBox set.
    UIDrawTooltip(x, y, text.c_str(), m_bBox != 0 ? 2 : 0, m_nBoxX, m_nBoxY, m_nBoxWidth, m_nBoxHeight, 0, 0,
                  g_nLogicalWidth, g_nLogicalHeight, 255);
    return true;
}

void CVelToolTip::SetText(int32_t reference, const CTextString& text) {
    // Emptied first, so a failed fetch with empty text leaves no old tooltip behind.
    m_sText.Empty();
    CStringFetchResult fetched;
    if (reference != -1 && g_pVastelHollin != nullptr && g_pVastelHollin->GetStringTable().Fetch(reference, fetched))
        m_sText = fetched.m_text;
    if (text.IsEmpty()) return;
    if (!m_sText.IsEmpty()) {
        m_sText += "\n";
        m_sText += text;
    } else {
        m_sText = text;
    }
}

CTextString CVelToolTip::FormatTooltipPrefix(const CTextString& text, int firstKey, int secondKey) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_options.m_bHotkeysOnToolTips == 0) return CTextString();
    CTextString result = text;
    // Replaces result with the key's name and reports success; on failure result stays as it was.
    // Space counts as no key.
    auto useKey = [&](int index) {
        if (index < 0 || index >= CVelGame::kKeyBindingCount) return false;
        const int32_t key = game->m_keyBindingCodes[index];
        if (key == 0 || key == SDLK_SPACE) return false;
        result = SDL_GetKeyName(SDL_Keycode(key));
        if (game->m_keyBindingCtrl[index] != 0) {
            // A string without text is as good as none.
            CStringFetchResult ctrl;
            const bool translated =
                g_pVastelHollin->GetStringTable().Fetch(kCtrlPrefixString, ctrl) && !ctrl.m_text.IsEmpty();
            result = CTextString::ConcatStrings(translated ? ctrl.m_text : CTextString("CTRL-"), result);
        }
        return true;
    };
    // The second binding is tried only if the first gives no key. T with Ctrl, untranslated, ends
    // as "CTRL-T : "; without any key, "Rest" ends as "Rest : ".
    if (!useKey(firstKey)) useKey(secondKey);
    if (!result.IsEmpty()) result += " : ";
    return result;
}
