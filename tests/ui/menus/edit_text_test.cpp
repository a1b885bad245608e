// The edit fields' UTF-8 functions and the end of an edit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ui/menus/item_press.h"
#include "ui/menus/menu_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/utf8_range.h"

namespace test {
namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    int32_t first;
    int32_t count;
    size_t capacity;
    std::string substring;
    std::string deleted;
};

// "é" is two bytes, "€" three, "𝄞" four; "\xE2" alone and "\xF0\x9D" are lead bytes whose
// continuation never comes.
const Utf8Case kUtf8Cases[] = {
    {"ascii middle", "abcdef", 2, 2, 64, "cd", "abef"},
    {"to the end", "abcdef", 4, -1, 64, "ef", "abcdef"},
    {"multi-byte", "a\xC3\xA9\xE2\x82\xAC" "b", 1, 2, 64, "\xC3\xA9\xE2\x82\xAC", "ab"},
    {"four bytes at the start", "\xF0\x9D\x84\x9Ex", 0, 1, 64, "\xF0\x9D\x84\x9E", "x"},
    {"range at the end", "ab\xE2\x82\xAC", 2, 1, 64, "\xE2\x82\xAC", "ab"},
    {"range past the end", "ab", 1, 9, 64, "b", "a"},
    {"first past the end", "ab", 5, 1, 64, "", "ab"},
    {"malformed tail removed", "ab\xE2", 2, 1, 64, "\xE2", "ab"},
    {"malformed tail kept", "ab\xF0\x9D", 0, 1, 64, "a", "b\xF0\x9D"},
    {"stray continuation first", "\x80" "ab", 0, 1, 64, "\x80" "a", "\x80" "b"},
    {"capacity cuts no code point", "a\xE2\x82\xAC" "b", 0, -1, 3, "a", "a"},
    {"no room at all", "abc", 0, -1, 1, "", ""},
};

TEST(Utf8Range, SubstringAndDeleteStayInsideTheText) {
    for (const Utf8Case& c : kUtf8Cases) {
        // The text's allocation ends at its terminator, so the sanitizer catches a read past it.
        std::unique_ptr<char[]> text(new char[c.text.size() + 1]);
        std::memcpy(text.get(), c.text.c_str(), c.text.size() + 1);
        char out[64];
        UIUtf8Substring(out, c.capacity, text.get(), c.first, c.count);
        EXPECT_EQ(std::string(out), c.substring) << c.name;
        UIUtf8DeleteRange(out, c.capacity, text.get(), c.first, c.count);
        EXPECT_EQ(std::string(out), c.deleted) << c.name;
    }
    EXPECT_EQ(UIUtf8Length("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"), 4);
    EXPECT_EQ(UIUtf8Length("ab\xE2"), 3);
    EXPECT_EQ(UIUtf8Length(nullptr), 0);
}

class EndTextEdit : public MenuTest {};

// An open colour code is closed; a text whose last code closes, or that has none, is kept.
TEST_F(EndTextEdit, ClosesAnOpenColourCodeOnly) {
    Run("fontcolors = { r = '0xFF0000FF', g = '0xFF00FF00' }");
    CUIMenuItem* edit = Item(kUIItemEdit, "e");
    edit->m_szVar = "typed";
    const struct {
        const char* text;
        const char* after;
    } cases[] = {
        {"^rred", "^rred^-"},
        {"^rred^-", "^rred^-"},
        {"^rred^-^gnew", "^rred^-^gnew^-"},
        {"^0xFF00FF00hex", "^0xFF00FF00hex^-"},
        {"plain", "plain"},
        {"caret ^ alone", "caret ^ alone"},
    };
    for (const auto& c : cases) {
        Run(std::string("typed = '") + c.text + "'");
        edit->m_nCaret = 3;
        g_pUiCapturedItem = edit;
        g_pfnUiCapture = [](CUIMenu*, const UIRect&, const SDL_Event&) { return true; };
        UIEndTextEdit();
        EXPECT_EQ(Eval("typed"), c.after) << c.text;
        EXPECT_EQ(edit->m_nCaret, -1);
        EXPECT_EQ(g_pfnUiCapture, nullptr);
        EXPECT_EQ(g_pUiCapturedItem, nullptr);
    }
}

}  // namespace
}  // namespace test
