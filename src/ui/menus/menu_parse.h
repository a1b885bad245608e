#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types/text_string.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/menu_tokens.h"
#include "ui/menus/ui_menu.h"

// Reading a menu text into the menu table: the parser's semantic values and the actions the
// grammar (menu_grammar.y) calls. The values are plain records, as the generated parser keeps
// them in a union.

// A value as read: a constant integer, a constant text (the token's characters) or an expression
// chunk's reference, with the token it was read from.
struct UIParsedValue {
    int32_t m_nKind;
    int32_t m_nValue;
    UIMenuToken* m_pToken;
};
struct UIParsedItems {
    CUIMenuItem* m_pFirst;
    CUIMenuItem* m_pLast;
};
struct UIParsedColumns {
    UIColumn* m_pFirst;
    UIColumn* m_pLast;
};

enum UIMenuExpansionKind { kUIExpandSlot, kUIExpandSpell, kUIExpandMemorizedSpell };

// Reads a whole menu text: completed menus join the table; syntax errors are reported and reading
// goes on. The text is copied into the store, and the menus and items point into the copy. With
// runChunks off every chunk is compiled but none runs. chunkTexts, when given, receives every
// chunk text formatted for a property, firstError the first syntax error's message. Returns the copy.
const std::string& UIParseMenuText(const char* text, size_t length, UIMenuTextStore& store, bool runChunks,
                                   int32_t* errors = nullptr, std::vector<std::string>* chunkTexts = nullptr,
                                   std::string* firstError = nullptr);

// The generated parser: allocation, one token (code 0 ends the input) and release.
void* UIParseMenuTokenAlloc(void* (*allocate)(size_t));
void UIParseMenuToken(void* parser, int code, UIMenuToken* token, UIMenuParseArg* arg);
void UIParseMenuTokenFree(void* parser, void (*release)(void*));

// "Invalid token in menu: [%s] on line %d, character %d", logged and, in debug mode, shown.
void UIReportMenuError(void* parser, int code, const UIMenuToken* token, UIMenuParseArg* arg);
void UIMenuStackOverflow(UIMenuParseArg* arg);

// Grammar actions.
UIMenuToken* UIMenuNumber(UIMenuToken* digits);
UIParsedValue UIMenuLuaValue(UIMenuParseArg* arg, UIMenuToken* text);
UIParsedValue UIMenuColour(const UIParsedValue& value);
int32_t UIPackMenuColour(const UIMenuToken* first, const UIMenuToken* second, const UIMenuToken* third,
                         const UIMenuToken* fourth);
UIValueSlot UIMenuValue(const UIParsedValue& value);
CTextString UIMenuText(const UIMenuToken* text);
UIValueSlot UIMenuTranslated(const UIMenuToken* text);
int32_t UIMenuStatement(UIMenuParseArg* arg, const char* nameFormat, UIMenuToken* text);
int32_t UIMenuExpression(UIMenuParseArg* arg, const char* nameFormat, UIMenuToken* text);
void UIMenuItemText(const UIMenuToken* text);
void UIMenuItemTooltip(const UIMenuToken* text);
void UIMenuTextStyle(const UIMenuToken* name);
void UIMenuExpansion(UIMenuParseArg* arg, UIMenuExpansionKind kind, UIMenuToken* text);
void UIMenuArea(UIMenuParseArg* arg, const UIMenuToken* x, const UIMenuToken* y, const UIMenuToken* width,
                const UIMenuToken* height);
void UIMenuPolygonBegin();
void UIMenuPolygonPoint(int32_t x, int32_t y);
void UIMenuPolygonFinished();
CUIMenuItem* UIMenuItemFinished(int32_t kind, UIColumn* columns);
UIColumn* UIMenuColumn(UIMenuParseArg* arg, const UIParsedValue& width, CUIMenuItem* items);
void UIMenuFinished(UIMenuParseArg* arg, const UIMenuToken* menu, CUIMenuItem* items, const UIMenuToken* closing);
