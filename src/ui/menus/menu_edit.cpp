/*
 * Turns key, text and mouse events into changes of a script string, and draws that string with its
 * caret and selection. UIBeginEdit makes an item the captured one and installs UIEditCapture,
 * which sends keys to HandleKey and typed text to UIEditInsert; both read the string from the
 * script state, build a changed copy and store it back. Caret, selection and scroll offset live on
 * the item, where input and drawing share them. UIDrawEditLayer also records the content height
 * that the scroll bar hit test reads.
 */
#include "ui/menus/menu_edit.h"

#include <SDL.h>

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/app/warp.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "media/text/font.h"
#include "media/video/render.h"
#include "ui/menus/item_layers.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_scroll.h"
#include "ui/menus/ui_menu.h"
#include "ui/menus/utf8_range.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

// Counted in bytes, without the terminator; the buffer below adds one byte for that.
constexpr size_t kInsertLimit = 8191;

// Each accepted insertion overwrites it, so UIEditInsert copies the result into a string at once.
char g_szInsertBuffer[kInsertLimit + 1];

// The variable's text; anything but a string reads as empty.
std::string EditText(const CUIMenuItem& item) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || item.m_szVar.IsEmpty()) return std::string();
    UIPushScriptGlobal(L, item.m_szVar.c_str());
    std::string text;
    // The type is checked first because lua_tolstring would turn a number into a string and return
    // it.
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        // Copied before the pop: Lua guarantees the pointer only while the value is on the stack.
        text.assign(s, length);
    }
    lua_pop(L, 1);
    return text;
}

void StoreText(const CUIMenuItem& item, const char* text) {
    if (!item.m_szVar.IsEmpty()) UISetScriptText(item.m_szVar.c_str(), text);
}

void RunActionAlt(const CUIMenuItem& item) {
    if (item.m_nActionAlt != 0) UIRunChunk(item.m_nActionAlt);
}

// The scroll bar is there to hit only while the content is taller than the item.
bool HitsScrollbar(const CUIMenuItem& item, const UIRect& menuRect, const CPosition& point) {
    if (item.m_szScrollbar.IsEmpty() || item.m_nContentHeight <= item.m_nHeight) return false;
    const UIScrollbarRects bar = UIGetScrollbarRects(item, UIGetItemScreenRect(item, menuRect));
    return UIPointInRect(point, bar.up) || UIPointInRect(point, bar.down) || UIPointInRect(point, bar.track);
}

const char* FontName(const CUIMenuItem& item) {
    if (!item.m_szFont.IsEmpty()) return item.m_szFont.c_str();
    return g_nEngineMode == 3 ? "BOOKMANI" : "NORMAL";
}

// The item's point size scaled by the zoom option in percent, 100 when there is no game. The
// division truncates: 11 points at zoom 150 give 1650 / 100 = 16.
int64_t ZoomedPointSize(const CUIMenuItem& item) {
    int64_t zoom = 100;
    if (item.m_nUseFontZoom == 1 && g_pVastelHollin != nullptr && g_pVastelHollin->GetGame() != nullptr)
        zoom = g_pVastelHollin->GetGame()->GetOptions().m_nZoom;
    return int64_t(item.m_nPoint) * zoom / 100;
}

// The box the text lays out in: the item on screen moved by the scroll offset, less the bar.
STextRect TextBox(const CUIMenuItem& item, const UIRect& itemRect) {
    // A negative offset moves the text up: an item at y 200 with offset -30 lays its text out from
    // 170.
    STextRect box{itemRect.x, int(int64_t(itemRect.y) + item.m_nScrollOffset), itemRect.width, itemRect.height};
    if (!item.m_szScrollbar.IsEmpty()) box.width -= kUIScrollbarWidth;
    return box;
}

// Code points of the text from first on, count of them, into a buffer as long as the text: a
// range never grows it, so nothing is cut whatever its length.
std::string Range(const std::string& text, int32_t first, int32_t count, bool keep) {
    std::vector<char> out(text.size() + 1);
    if (keep) UIUtf8Substring(out.data(), out.size(), text.c_str(), first, count);
    else UIUtf8DeleteRange(out.data(), out.size(), text.c_str(), first, count);
    return std::string(out.data());
}

// Works on a fresh copy of the script text and writes the rest back; moving the caret and
// selection is left to the caller.
void DeleteRange(CUIMenuItem& item, int32_t first, int32_t count) {
    const std::string text = EditText(item);
    StoreText(item, Range(text, first, count, false).c_str());
}

// The key hook's answer: 0 for none or a failing hook, as for a hook answering 0.
int32_t RunKeyHook(CUIMenuItem& item, const SDL_Event& event) {
    // The hook reads the event from one of two globals, a key code or the typed text. Both are
    // cleared after it ran, so no later chunk finds a stale key.
    if (event.type == SDL_KEYDOWN) UISetScriptInt("key_pressed", int32_t(event.key.keysym.sym));
    else UISetScriptText("letter_pressed", event.text.text);
    const int32_t result = UIEvalChunkInt(item.m_nAction);
    UIClearScriptGlobal("key_pressed");
    UIClearScriptGlobal("letter_pressed");
    const int32_t length = int32_t(std::min<size_t>(EditText(item).size(), INT32_MAX));
    if (item.m_nCaret > length) item.m_nCaret = length;
    return result;
}

// True means the key is used up. Escape, Up and Down answer false, so UIHandleInput goes on with
// them and Escape can still close the menu.
bool HandleKey(CUIMenuItem& item, const UIRect& menuRect, const SDL_Event& event) {
    const SDL_Keycode key = event.key.keysym.sym;
    switch (key) {
    case SDLK_BACKSPACE: {
        // Only a positive span deletes a selection. Between press and release the end is still 0,
        // so a press at character 5 gives 0 - 5 = -5 and Backspace takes the single character
        // before the caret.
        const int32_t selected = item.m_nSelectionEnd - item.m_nSelectionStart;
        if (selected >= 1) {
            DeleteRange(item, item.m_nSelectionStart, selected);
            item.m_nCaret = std::max(0, item.m_nCaret - selected);
        } else if (item.m_nCaret > 0) {
            DeleteRange(item, item.m_nCaret - 1, 1);
            --item.m_nCaret;
        } else {
            // Nothing lies before the caret, but the text is still stored, so a var that held no
            // string gets an empty one.
            StoreText(item, EditText(item).c_str());
        }
        item.m_nSelectionStart = item.m_nSelectionEnd = 0;
        RunActionAlt(item);
        return true;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // With one line allowed Return ends the edit; otherwise the line break passes through the
        // same limits as typed text.
        if (item.m_nMaxLines == 1) UIEndTextEdit();
        else UIEditInsert("\n", menuRect);
        return true;
    case SDLK_ESCAPE:
    case SDLK_UP:
    case SDLK_DOWN:
        return false;
    case SDLK_DELETE:
        // The character after the caret has the caret's own index, so the caret stays where it is.
        DeleteRange(item, item.m_nCaret, 1);
        RunActionAlt(item);
        return true;
    case SDLK_HOME:
        item.m_nCaret = 0;
        return true;
    case SDLK_END:
        item.m_nCaret = UIUtf8Length(EditText(item).c_str());
        return true;
    case SDLK_RIGHT:
        item.m_nCaret = std::min(item.m_nCaret + 1, UIUtf8Length(EditText(item).c_str()));
        return true;
    case SDLK_LEFT:
        item.m_nCaret = std::max(item.m_nCaret - 1, 0);
        return true;
    default:
        break;
    }
    // Keys without a case are used up too, which keeps the menu's hotkeys from firing during
    // typing; the characters themselves arrive as SDL_TEXTINPUT.
    if ((event.key.keysym.mod & KMOD_CTRL) == 0) return true;
    if (key == SDLK_c && item.m_nSelectionEnd != item.m_nSelectionStart) {
        // The pair may be in reverse order before the release sorts it: start 7 and end 3 copy 4
        // characters from 3 on.
        const int32_t first = std::min(item.m_nSelectionStart, item.m_nSelectionEnd);
        const int32_t count = std::abs(item.m_nSelectionEnd - item.m_nSelectionStart);
        SDL_SetClipboardText(Range(EditText(item), first, count, true).c_str());
    } else if (key == SDLK_v && SDL_HasClipboardText()) {
        // SDL hands this copy over to the caller, who must release it with SDL_free.
        char* text = SDL_GetClipboardText();
        if (text != nullptr) UIEditInsert(text, menuRect);
        SDL_free(text);
    }
    return true;
}

}  // namespace

void UIBeginEdit(CUIMenuItem& item, const UIRect* menuRect, const CPosition& point) {
    g_pUiCapturedItem = &item;
    g_ptUiPress = point;
    item.m_nSelectionStart = item.m_nSelectionEnd = 0;
    if (menuRect != nullptr) {
        // Returns before the edit handler and SDL's text input are set up, as this press belongs
        // to the scroll bar.
        if (UIPressScrollbar(item, *menuRect, point)) return;
        UIPlaceCaret(item, *menuRect, point);
        item.m_nSelectionStart = item.m_nCaret;
    } else {
        item.m_nCaret = UIUtf8Length(EditText(item).c_str());
    }
    g_pfnUiCapture = UIEditCapture;
    if (g_pHollin != nullptr) {
        g_pHollin->StartTextInput();
        if (CWarp* screen = g_pHollin->GetActiveEngine()) {
            screen->OnCtrl(0);
            screen->OnShift(0);
            screen->OnAlt(0);
        }
    }
    // SDL delivers SDL_TEXTINPUT only while text input is started; without this, keys would arrive
    // but no characters.
    SDL_StartTextInput();
}

bool UIEditCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    (void)menu;
    CUIMenuItem* item = g_pUiCapturedItem;
    if (item == nullptr) return false;
    if (item->m_nAction != 0 && (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT)) {
        const int32_t answer = RunKeyHook(*item, event);
        if (answer == 0) return false;
        if (answer == -1) return true;
    }
    CPosition point;
    switch (event.type) {
    case SDL_KEYDOWN:
        return HandleKey(*item, menuRect, event);
    case SDL_TEXTINPUT:
        UIEditInsert(event.text.text, menuRect);
        return true;
    // Text still being composed in an input method is swallowed; the finished text follows as
    // SDL_TEXTINPUT.
    case SDL_TEXTEDITING:
        return true;
    case SDL_MOUSEBUTTONDOWN:
        item->m_nSelectionStart = item->m_nSelectionEnd = 0;
        UIGetEventPoint(point, event);
        // The item's rectangle is relative to the menu, so the menu's corner goes along as origin.
        // A press on the scroll bar counts as outside, which hands it to the normal press path.
        if (!HitsScrollbar(*item, menuRect, point) &&
            UIHitTestItem(point, UIRect{item->m_nX, item->m_nY, item->m_nWidth, item->m_nHeight}, item,
                          CPosition{menuRect.x, menuRect.y})) {
            UIPlaceCaret(*item, menuRect, point);
            item->m_nSelectionStart = item->m_nCaret;
            return true;
        }
        // The press ends the edit and goes on to whatever lies under it.
        UIEndTextEdit();
        return false;
    case SDL_MOUSEBUTTONUP: {
        UIGetEventPoint(point, event);
        UIPlaceCaret(*item, menuRect, point);
        // The release sets the caret and sorts the two ends: press at 6, release at 2 gives
        // selection 2 to 6 with the caret at 2. A plain click leaves an empty selection.
        const int32_t start = item->m_nSelectionStart;
        item->m_nSelectionStart = std::min(start, item->m_nCaret);
        item->m_nSelectionEnd = std::max(start, item->m_nCaret);
        return true;
    }
    default:
        return false;
    }
}

const char* UIInsertTextAtChar(const char* text, int32_t index, const char* insertion) {
    if (text == nullptr) text = "";
    if (insertion == nullptr) insertion = "";
    const size_t length = std::strlen(text), added = std::strlen(insertion);
    if (length + added > kInsertLimit || index < 0 || index > UIUtf8Length(text)) return text;
    // The byte where character index starts; the terminator for the character count.
    size_t at = length;
    int32_t seen = 0;
    for (size_t i = 0; i < length; ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. In "aéb" the é
        // takes two bytes, so index 2 is found at byte 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == index) {
            at = i;
            break;
        }
    }
    std::memcpy(g_szInsertBuffer, text, at);
    std::memcpy(g_szInsertBuffer + at, insertion, added);
    // The one extra byte carries the terminator along.
    std::memcpy(g_szInsertBuffer + at + added, text + at, length - at + 1);
    return g_szInsertBuffer;
}

void UIEditInsert(const char* insertion, const UIRect& menuRect) {
    CUIMenuItem* item = g_pUiCapturedItem;
    if (item == nullptr || insertion == nullptr) return;
    const std::string text = EditText(*item);
    const char* result = UIInsertTextAtChar(text.c_str(), item->m_nCaret, insertion);
    // A refused insertion comes back as the very pointer passed in, so comparing addresses is
    // enough.
    const bool inserted = result != text.c_str();
    const std::string next = result;

    const UIRect itemRect = UIGetItemScreenRect(*item, menuRect);
    const STextRect box = TextBox(*item, itemRect);
    const STextRect clip{itemRect.x, itemRect.y, itemRect.width, itemRect.height};
    CFont font;
    font.Load(FontName(*item));
    CFontFace* face = font.GetFace();
    const int size = int(std::clamp<int64_t>(ZoomedPointSize(*item), 1, 79));
    const bool indent = UIValueAsInt(item->m_pIndent) != 0;
    const int lines =
        CFont::LayoutInBox(next.c_str(), box, clip, item->m_nHAlign, item->m_nVAlign, face, size, indent);

    const bool linesFit = item->m_nMaxLines <= 0 || lines <= item->m_nMaxLines;
    // The limit is in bytes and strict: maxchars 10 accepts at most 9 bytes, and an é uses two of
    // them. Zero or less means no limit.
    const bool charsFit = item->m_nMaxChars <= 0 || next.size() < size_t(item->m_nMaxChars);
    if (inserted && linesFit && charsFit) {
        StoreText(*item, next.c_str());
        item->m_nCaret += UIUtf8Length(insertion);
    }
    RunActionAlt(*item);

    // Read again because the action may have changed the text.
    const std::string now = EditText(*item);
    if (item->m_nCaret == UIUtf8Length(now.c_str()) && lines > 1 && face != nullptr) {
        const int height = CFont::MeasureTextHeight(face, box.width, now.c_str(), size, indent, false);
        // Brings the last line into view while typing at the end: an item 100 high with 130 of
        // text gets offset -30.
        if (height > item->m_nHeight) item->m_nScrollOffset = item->m_nHeight - height;
    }
}

void UIDrawEditLayer(UIItemDraw& draw) {
    CUIMenuItem& item = draw.item;
    std::string text = EditText(item);
    if (text.empty() && item.m_pPlaceholder) {
        const CTextString placeholder = UIValueAsText(item.m_pPlaceholder);
        text.assign(placeholder.c_str(), size_t(placeholder.GetLength()));
    }
    if (text.empty()) return;
    CFont font;
    font.Load(FontName(item));
    CFontFace* face = font.GetFace();
    if (face == nullptr) return;

    const STextRect box = TextBox(item, draw.rect);
    const STextRect clip{draw.clip.x, draw.clip.y, draw.clip.width, draw.clip.height};
    int horizontal = item.m_nHAlign, vertical = item.m_nVAlign;
    if (item.m_szScrollbar.IsEmpty() && item.m_szScrollFunc.IsEmpty()) {
        horizontal |= kTextFitToText;
        vertical |= kTextFitToText;
    }
    const int64_t wanted = ZoomedPointSize(item);
    // Size 0 stands for 10; other sizes are held between 1 and 79.
    const int size = int(std::clamp<int64_t>(wanted == 0 ? 10 : wanted, 1, 79));
    const bool indent = UIValueAsInt(item.m_pIndent) != 0;
    item.m_nContentHeight = CFont::MeasureTextHeight(face, box.width, text.c_str(), size, indent, false);

    uint32_t colour = UIValueAsColour(item.m_pTextColor);
    // The opacity replaces the colour's own alpha: 0x80FF0000 at opacity 255 becomes 0xFFFF0000.
    colour = (colour & 0x00FFFFFFu) | uint32_t(std::clamp(draw.opacity, 0, 255)) << 24;
    // The caret blinks with a period of 1024 milliseconds.
    const int glyph = (SDL_GetTicks() & 512u) == 0 ? 'I' : 0;
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    const uint32_t previous = RenderSetColor(colour);
    CFont::DrawTextRun(text.c_str(), box, clip, horizontal, vertical, face, item.m_nCaret, glyph,
                       item.m_nSelectionStart + 2, item.m_nSelectionEnd + 1, false, size, false, indent, false, 0.0f,
                       0.0f, false);
    RenderSetColor(previous);
}
