// Edit fields through the real event pump: key presses, text input, the clipboard and presses
// reach the edited item's capture handler before anything else of its menu.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app_fixture.h"
#include "media/video/display_mode.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_edit.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"

namespace test {
namespace {

using Calls = std::vector<std::string>;

// Every field's text is in the tests' box-letter font at size 12: a letter advances 10 window
// pixels, so a field 200 wide holds one line of about 19 letters.
const char* const kEditMenus =
    "menu { name 'M' button { area 300 300 5 5 on 'a' action 'record(\"hotkey\")' }"
    " edit { name 'line' area 0 0 200 20 var 'typed' maxlines 1 text font 'TESTFONT' text point 12"
    "  actionalt 'record(\"alt\")' }"
    " edit { name 'short' area 0 30 200 20 var 'typed' maxchars 10 text font 'TESTFONT' text point 12"
    "  actionalt 'record(\"alt\")' }"
    " edit { name 'two' area 0 60 200 40 var 'typed' maxlines 2 text font 'TESTFONT' text point 12"
    "  actionalt 'record(\"alt\")' }"
    " edit { name 'hooked' area 0 110 200 20 var 'typed' maxlines 1 text font 'TESTFONT' text point 12"
    "  action 'return hook()' actionalt 'record(\"alt\")' }"
    " button { name 'under' area 0 200 40 40 action 'record(\"under\")' } }";

// Drives edit fields of one menu as a user would. Edit stores the text in the Lua global typed,
// focuses a field and overrides its caret and selection; Key, Type and Button queue SDL events and
// pump them. Results are read back from typed, from the item's record, from the Lua log that the
// menu's actions append to, and from the recording screen, which shows what got past the field.
class EditField : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        PutMenuDrawPictures();
        m_screen.m_nWants = 1 | 2 | 8 | 16;
        Activate(m_screen);
        // Throws away what activating the screen recorded, so that later Take calls see just the
        // effects of the case.
        m_screen.Take();
        RunLua("log = {} function record(text) log[#log + 1] = text end");
        // The text has to be loaded before the push, which finds the menu by its name.
        LoadMenuText(m_store, kEditMenus);
        ASSERT_TRUE(UIPushMenu("M"));
    }
    void TearDown() override {
        ResetMenuGlobals();
        AppTest::TearDown();
    }

    // Returns the recorded actions joined with commas and empties the log, so a second call shows
    // just what happened since the first.
    std::string Log() {
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "concat");
        lua_getglobal(L, "log");
        lua_pushstring(L, ",");
        // The call uses up the function, the log table and the comma and leaves one result. The
        // library table pushed first is still below it, hence two values to pop, after the string
        // has been copied out.
        lua_call(L, 2, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 2);
        RunLua("log = {}");
        return text;
    }
    // Meant for globals that are nil, a string or a number. Nil gives the word nil, so a cleared
    // variable can be compared like text.
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    void SetText(const std::string& text) {
        lua_pushlstring(L, text.data(), text.size());
        lua_setglobal(L, "typed");
    }
    // Focus from a script, then the caret and selection the case asks for.
    CUIMenuItem& Edit(const char* name, const std::string& text, int caret, int start = 0, int end = 0) {
        SetText(text);
        EXPECT_TRUE(UIFocusEditItemByName(name));
        // Beginning an edit lets go of the screen's modifier keys.
        EXPECT_EQ(m_screen.Take(), (Calls{"ctrl 0"}));
        CUIMenuItem& item = *UILookupItem(name);
        // Set after focusing, because beginning the edit sets up the item's edit state itself.
        item.m_nCaret = caret;
        item.m_nSelectionStart = start;
        item.m_nSelectionEnd = end;
        return item;
    }
    void Key(SDL_Keycode key, Uint16 mod = 0) {
        PushKey(SDL_KEYDOWN, key, mod);
        PushKey(SDL_KEYUP, key, mod);
        Pump();
    }
    // Sends the text event alone, without key events. SDL's event holds the text in a small fixed
    // array and the copy is cut to its size, so one step's text must stay short.
    void Type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        // SDL returns 1 for a queued event and 0 for a filtered one. A failed assertion leaves
        // this helper but not the calling test.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    }
    void Button(Uint32 type, int x, int y) {
        // Cases give positions in the menu's coordinates, while SDL events carry window pixels, so
        // x and y are converted in place before the event is filled in.
        m_app->GetDisplayMode()->LogicalToWindow(x, y);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    }

    CRecordingEngine m_screen;
    UIMenuTextStore m_store;
};

// One user action. The kind decides which member counts: key for kKey, text for kText and kPaste.
struct Step {
    enum { kKey, kText, kPaste } kind;
    SDL_Keycode key;
    const char* text;
};
Step K(SDL_Keycode key) { return Step{Step::kKey, key, nullptr}; }
Step T(const char* text) { return Step{Step::kText, 0, text}; }
Step Paste(const char* text) { return Step{Step::kPaste, 0, text}; }

// One row: the field and its starting state, the steps, then the expected text, caret and action
// log. With maxchars 10, for example, 12345678 takes the 9 to reach nine bytes, the x is refused,
// and the log still has one alt for each of the two steps.
struct EditCase {
    const char* name;
    const char* field;
    std::string text;
    // The selection's end is exclusive: 1 to 3 in ab€d covers b and €, so Backspace leaves ad with
    // the caret at 1. Rows without a selection use 0 and 0.
    int caret, start, end;
    std::vector<Step> steps;
    std::string after;
    int caretAfter;
    const char* log;
};

// "é" is two bytes and "€" three: positions count characters.
const EditCase kCases[] = {
    {"text goes in at the caret", "line", "ac", 1, 0, 0, {T("b")}, "abc", 2, "alt"},
    {"multi-byte text counts as one character", "line", "a\xE2\x82\xAC", 2, 0, 0, {T("\xC3\xA9"), T("z")},
     "a\xE2\x82\xAC\xC3\xA9z", 4, "alt,alt"},
    {"maxchars 10 lets the text reach 9 bytes only", "short", "12345678", 8, 0, 0, {T("9"), T("x")}, "123456789", 9,
     "alt,alt"},
    {"a paste goes after the caret's character and moves past it", "line", "abc", 2, 0, 0, {Paste("xyz")}, "abxyzc",
     5, "alt"},
    {"backspace at 0 changes nothing and still runs actionalt", "line", "abc", 0, 0, 0, {K(SDLK_BACKSPACE)}, "abc",
     0, "alt"},
    {"backspace removes a whole multi-byte character", "line", "a\xC3\xA9", 2, 0, 0, {K(SDLK_BACKSPACE)}, "a", 1,
     "alt"},
    {"backspace removes the selection", "line", "ab\xE2\x82\xAC" "d", 3, 1, 3, {K(SDLK_BACKSPACE)}, "ad", 1, "alt"},
    {"delete takes the character at the caret", "line", "a\xC3\xA9" "b", 1, 0, 0, {K(SDLK_DELETE)}, "ab", 1, "alt"},
    {"delete at the end changes nothing", "line", "ab", 2, 0, 0, {K(SDLK_DELETE)}, "ab", 2, "alt"},
    {"right stops at the end", "line", "a\xC3\xA9" "b", 1, 0, 0, {K(SDLK_RIGHT), K(SDLK_RIGHT), K(SDLK_RIGHT)},
     "a\xC3\xA9" "b", 3, ""},
    {"left stops at 0, end goes to the character count", "line", "a\xC3\xA9", 1, 0, 0,
     {K(SDLK_LEFT), K(SDLK_LEFT), K(SDLK_END)}, "a\xC3\xA9", 2, ""},
    {"home goes to 0", "line", "abc", 2, 0, 0, {K(SDLK_HOME)}, "abc", 0, ""},
    {"a letter key is taken without effect, before the menu's hotkey", "line", "abc", 1, 0, 0, {K(SDLK_a)}, "abc",
     1, ""},
    {"return inserts a line break where more lines are allowed", "two", "ab", 2, 0, 0, {K(SDLK_RETURN), T("c")},
     "ab\nc", 4, "alt,alt"},
    {"a third line is refused", "two", "a\nb", 3, 0, 0, {K(SDLK_RETURN)}, "a\nb", 3, "alt"},
    {"text wrapping past maxlines is refused", "two", "aaaa aaaa aaaa aaaa", 19, 0, 0, {T(" bbbbbbbbbbbbbbbbbbbbbbbb")},
     "aaaa aaaa aaaa aaaa", 19, "alt"},
};

TEST_F(EditField, KeysAndTextEditTheVariable) {
    for (const EditCase& c : kCases) {
        CUIMenuItem& item = Edit(c.field, c.text, c.caret, c.start, c.end);
        for (const Step& step : c.steps) {
            if (step.kind == Step::kKey) Key(step.key);
            if (step.kind == Step::kText) Type(step.text);
            if (step.kind == Step::kPaste) {
                ASSERT_EQ(SDL_SetClipboardText(step.text), 0);
                // Pasting takes the real route: the text goes on SDL's clipboard and the field
                // fetches it on Ctrl+V.
                Key(SDLK_v, KMOD_LCTRL);
            }
        }
        EXPECT_EQ(Global("typed"), c.after) << c.name;
        EXPECT_EQ(item.m_nCaret, c.caretAfter) << c.name;
        EXPECT_EQ(Log(), c.log) << c.name;
        EXPECT_EQ(g_pUiCapturedItem, &item) << c.name << ": still editing";
        // Anything recorded here was passed on by the field, so each entry is a failure of its
        // own.
        for (const std::string& s : m_screen.Take()) ADD_FAILURE() << c.name << " screen: " << s;
        // The rows share one menu, so the edit is ended before the next row begins its own.
        UIEndTextEdit();
    }
}

// The insertion buffer holds 8191 bytes: an insertion past that is refused whole.
TEST_F(EditField, TheTextStopsAt8191Bytes) {
    CUIMenuItem& item = Edit("two", std::string(8189, ' '), 8189);
    // Takes the line limit out of play, so that the byte limit alone decides.
    item.m_nMaxLines = 0;
    // 8189 + 2 = 8191 just fits. The next three bytes would make 8194, so none of them goes in,
    // yet actionalt runs for both.
    Type("ab");
    Type("cde");
    EXPECT_EQ(Global("typed"), std::string(8189, ' ') + "ab");
    EXPECT_EQ(item.m_nCaret, 8191);
    EXPECT_EQ(Log(), "alt,alt");

    const std::string full(8190, 'x');
    EXPECT_STREQ(UIInsertTextAtChar(full.c_str(), 0, "y"), ("y" + full).c_str());
    // Compares pointers, not text: a refused insertion hands back the very pointer it was given.
    // Here 8190 + 2 is one byte too many, while the single y above fits.
    EXPECT_EQ(UIInsertTextAtChar(full.c_str(), 0, "yz"), full.c_str());
    // Four bytes but three characters, so positions 0 to 3 are valid. Position 2 falls after the
    // two-byte é and 3 is the end; 4 and -1 return the input pointer.
    const char* text = "a\xC3\xA9" "b";
    EXPECT_STREQ(UIInsertTextAtChar(text, 2, "-"), "a\xC3\xA9-b");
    EXPECT_STREQ(UIInsertTextAtChar(text, 3, "-"), "a\xC3\xA9" "b-");
    EXPECT_EQ(UIInsertTextAtChar(text, 4, "-"), text);
    EXPECT_EQ(UIInsertTextAtChar(text, -1, "-"), text);
}

TEST_F(EditField, CtrlCCopiesTheSelectedCharacters) {
    ASSERT_EQ(SDL_SetClipboardText("before"), 0);
    Edit("line", "h\xE2\x82\xAC" "llo", 0, 0, 0);
    // With start equal to end there is nothing to copy, and the clipboard must keep its earlier
    // text rather than become empty.
    Key(SDLK_c, KMOD_RCTRL);
    char* kept = SDL_GetClipboardText();
    EXPECT_STREQ(kept, "before");
    SDL_free(kept);
    // Characters 1 and 2 of h€llo are € and l, four bytes together, so the copy must cut at
    // character borders.
    Edit("line", "h\xE2\x82\xAC" "llo", 3, 1, 3);
    Key(SDLK_c, KMOD_RCTRL);
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "\xE2\x82\xAC" "l");
    SDL_free(copied);
    EXPECT_EQ(Global("typed"), "h\xE2\x82\xAC" "llo");
}

// Return ends a one-line edit; Escape, Up and Down go on to the menu, which pops on Escape.
TEST_F(EditField, ReturnEndsOneLineAndEscapeReachesTheMenu) {
    CUIMenuItem& item = Edit("line", "abc", 3);
    Key(SDLK_KP_ENTER);
    // A caret of -1 marks an item that is not being edited. The captured item and its handler are
    // cleared along with it.
    EXPECT_EQ(item.m_nCaret, -1);
    EXPECT_EQ(g_pUiCapturedItem, nullptr);
    EXPECT_EQ(g_pfnUiCapture, nullptr);
    Edit("line", "abc", 3);
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(UIIsMenuOnStack("M"));
}

// The hook sees the key code or the typed text first: 0 (or an error) passes the event on
// unedited, -1 takes it unedited, anything else lets the field edit.
TEST_F(EditField, TheKeyHookSeesEveryKeyFirst) {
    // The global answer chooses what the hook returns, or makes it raise an error, so one hook
    // serves all the cases.
    RunLua("answer = 1 function hook() record(tostring(key_pressed) .. ' ' .. tostring(letter_pressed))"
           " if answer == 'fail' then error('broken hook') end return answer end");
    CUIMenuItem& item = Edit("hooked", "ab", 2);
    Type("c");
    EXPECT_EQ(Global("typed"), "abc");
    // The hook's entry comes before alt: it runs ahead of the edit, with the letter set and no
    // key. Afterwards the letter is nil again.
    EXPECT_EQ(Log(), "nil c,alt");
    EXPECT_EQ(Global("letter_pressed"), "nil");

    RunLua("answer = -1");
    Key(SDLK_RETURN);
    // Return would normally end this one-line edit. The hook's -1 swallows it, so the field stays
    // captured and no alt is logged.
    EXPECT_EQ(g_pUiCapturedItem, &item) << "Return did nothing";
    EXPECT_EQ(Log(), std::to_string(SDLK_RETURN) + " nil");

    for (const char* answer : {"0", "'fail'"}) {
        RunLua((std::string("answer = ") + answer).c_str());
        Type("d");
        Key(SDLK_BACKSPACE);
        EXPECT_EQ(Global("typed"), "abc") << answer;
        // The unedited letter travels on to the screen as typed text, whereas Backspace leaves no
        // entry there.
        EXPECT_EQ(m_screen.Take(), (Calls{"text d"})) << answer << ": passed on to the screen";
        Log();
    }
    EXPECT_EQ(Global("key_pressed"), "nil");
}

// A press on the field begins the edit at the press point; the release makes the selection.
// A press outside ends the edit and the same press works the item under it.
TEST_F(EditField, PressesPlaceTheCaretAndAPressOutsideEndsTheEdit) {
    SetText("abcd");
    Button(SDL_MOUSEBUTTONDOWN, 1, 10);
    CUIMenuItem& item = *UILookupItem("line");
    EXPECT_EQ(g_pUiCapturedItem, &item);
    EXPECT_EQ(g_pfnUiCapture, &UIEditCapture);
    EXPECT_EQ(item.m_nCaret, 0);
    // The four letters end far to the left of 150, so the release point is held to the end of the
    // text and the selection becomes 0 to 4.
    Button(SDL_MOUSEBUTTONUP, 150, 10);
    EXPECT_EQ(item.m_nSelectionStart, 0);
    EXPECT_EQ(item.m_nSelectionEnd, 4);
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(Global("typed"), "");
    EXPECT_EQ(Log(), "alt");

    // The point lies inside the button under, which covers 0 to 40 across and 200 to 240 down. One
    // press both ends the edit and starts the click, and the log shows no alt for ending it.
    Button(SDL_MOUSEBUTTONDOWN, 20, 220);
    Button(SDL_MOUSEBUTTONUP, 20, 220);
    EXPECT_EQ(item.m_nCaret, -1);
    EXPECT_EQ(Log(), "under");
}

}  // namespace
}  // namespace test
