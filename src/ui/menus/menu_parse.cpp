/*
 * Turns menu text into items and menus by feeding tokens one at a time to a generated parser,
 * whose grammar rules call the functions below. The rules fill one shared staging item and one
 * staging menu field by field; UIMenuItemFinished and UIMenuFinished then hand these on, items
 * before the menu that holds them. Lua snippets become named chunk functions, and a value keeps
 * only the chunk's reference. The text copy, tokens and columns live in the caller's store,
 * because menus, items and parser values point into them. The staging state is global, so only one
 * text can be read at a time.
 */
#include "ui/menus/menu_parse.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "platform/message_box.h"
#include "ui/menus/menu_grammar.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The points of the boundingPoints being read.
std::vector<CPosition>& StagingPoints() {
    static std::vector<CPosition> points;
    return points;
}

std::string TokenText(const UIMenuToken* token) {
    return token != nullptr && token->m_pStart != nullptr ? std::string(token->m_pStart, size_t(token->m_nLength))
                                                          : std::string();
}

// A chunk's name: the property's name with the address of the operand's record, unique for the
// program's life.
std::string ChunkName(const char* prefix, const void* token) {
    // The prefix keeps apart the chunks that UIMenuExpansion makes from one token, since the
    // address part of their names is the same.
    char name[96];
    std::snprintf(name, sizeof name, "%s%p", prefix, token);
    return name;
}

// Formats in two passes, the first only to learn the length, so a body may be of any size. Both
// formats take the name first and the body second.
int32_t DefineChunk(UIMenuParseArg* arg, const char* format, const std::string& name, const std::string& body) {
    const int size = std::snprintf(nullptr, 0, format, name.c_str(), body.c_str());
    std::string text(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, name.c_str(), body.c_str());
    if (arg->m_pChunkTexts != nullptr) arg->m_pChunkTexts->push_back(text);
    return UIDefineChunkFunction(text.data(), text.size(), name.c_str(), arg->m_bRunChunks);
}

constexpr const char* kStatement = "function %s () %s end";
// With the name f and the body x > 1 this gives "function f () return x > 1 end", so the body must
// be a Lua expression; the statement form takes whole statements and adds no return.
constexpr const char* kExpression = "function %s () return %s end";

UIValue Expression(UIMenuParseArg* arg, const char* prefix, const void* token, const std::string& body) {
    return UIValue{UIValue::kExpression, DefineChunk(arg, kExpression, ChunkName(prefix, token), body), {}};
}

// Whether the scripts' t can translate: without it translated properties stay empty.
bool CanTranslate() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    UIPushScriptGlobal(L, "t");
    const bool can = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return can;
}

UIValueSlot Translated(const std::string& text) {
    if (!CanTranslate()) return std::nullopt;
    return UITranslate(text.c_str());
}

// The fontcolors colour of a name; the decimal text of a number names it.
int32_t FontColour(const UIParsedValue& value) {
    if (value.m_nKind == UIValue::kInteger) return UILookupFontColor(std::to_string(value.m_nValue).c_str());
    return UILookupFontColor(TokenText(value.m_pToken).c_str());
}

}  // namespace

// Works on the stored copy, not on the caller's buffer, so source spans and token pointers stay
// good for as long as the store keeps the text. A null text is read as an empty one, whatever its
// length says.
const std::string& UIParseMenuText(const char* text, size_t length, UIMenuTextStore& store, bool runChunks,
                                   int32_t* errors, std::vector<std::string>* chunkTexts, std::string* firstError) {
    UISortMenuKeywords();
    store.m_texts.emplace_back(text != nullptr ? text : "", text != nullptr ? length : 0);
    const std::string& kept = store.m_texts.back();
    UIMenuParseArg arg;
    arg.m_pTextStart = kept.data();
    arg.m_bRunChunks = runChunks;
    arg.m_pStore = &store;
    arg.m_pChunkTexts = chunkTexts;
    void* parser = UIParseMenuTokenAlloc(std::malloc);
    const char* end = kept.data() + kept.size();
    for (const char* p = kept.data(); p < end;) {
        const char* start = nullptr;
        int32_t tokenLength = 0, consumed = 0;
        const int32_t code = UINextMenuToken(p, end, start, tokenLength, consumed, arg.m_nLineCount, runChunks);
        // Code 0 would tell the parser that the input has ended, so it is not passed on here.
        if (code != 0) {
            // Stored first, because the parser holds the token's address until a rule uses it, and
            // chunk names are made from that address.
            store.m_tokens.push_back(UIMenuToken{code, start, tokenLength, 0});
            UIParseMenuToken(parser, code, &store.m_tokens.back(), &arg);
        }
        // Moves on by at least one character even when nothing was consumed, so the loop ends.
        p += std::max(consumed, 1);
    }
    // The end token points just past the text, so an error found there, such as a menu left open,
    // still has a position to report.
    store.m_tokens.push_back(UIMenuToken{0, end, 0, 0});
    UIParseMenuToken(parser, 0, &store.m_tokens.back(), &arg);
    UIParseMenuTokenFree(parser, std::free);
    // A broken menu's leftovers must not reach the next reading.
    g_uiStagingItem = CUIMenuItem{};
    g_uiStagingMenu = CUIMenu{};
    StagingPoints().clear();
    if (errors != nullptr) *errors = arg.m_nErrors;
    if (firstError != nullptr) *firstError = arg.m_firstError;
    return kept;
}

void UIReportMenuError(void*, int, const UIMenuToken* token, UIMenuParseArg* arg) {
    ++arg->m_nErrors;
    const char* text = arg->m_pTextStart;
    const char* at = token != nullptr && token->m_pStart != nullptr ? token->m_pStart : text;
    const int32_t lines = int32_t(std::count(text, at, '\n'));
    const char* lineStart = text;
    for (const char* p = at; p > text; --p)
        if (p[-1] == '\n') {
            lineStart = p;
            break;
        }
    const std::string tokenText = TokenText(token);
    const int size = std::snprintf(nullptr, 0, "Invalid token in menu: [%s] on line %d, character %d",
                                   tokenText.c_str(), lines + 1, int(at - lineStart) + 1);
    std::string message(size_t(size), '\0');
    std::snprintf(message.data(), message.size() + 1, "Invalid token in menu: [%s] on line %d, character %d",
                  tokenText.c_str(), lines + 1, int(at - lineStart) + 1);
    SDL_Log("%s", message.c_str());
    if (arg->m_firstError.empty()) arg->m_firstError = message;
    if (g_bUiDebugMode && platform::DisplayExists())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Menu Error", message.c_str(), SDL_GL_GetCurrentWindow());
}

void UIMenuStackOverflow(UIMenuParseArg* arg) {
    // The parser starts afresh with the next token; the log says where nesting went too deep.
    SDL_Log("Menu nesting too deep on line %d: parsing starts again", int(arg->m_nLineCount) + 1);
}

// Writes the number into the token itself. Each character must be a digit; a sign is not handled
// here. The digits 4294967297 wrap to 1.
UIMenuToken* UIMenuNumber(UIMenuToken* digits) {
    // Wraps like a 32-bit integer: a digit run longer than that is still bounded.
    uint32_t value = 0;
    for (int32_t i = 0; i < digits->m_nLength; ++i) value = value * 10u + uint32_t(digits->m_pStart[i] - '0');
    digits->m_nValue = int32_t(value);
    return digits;
}

UIParsedValue UIMenuLuaValue(UIMenuParseArg* arg, UIMenuToken* text) {
    const UIValue value = Expression(arg, "variant", text, TokenText(text));
    return UIParsedValue{UIValue::kExpression, value.m_nValue, text};
}

// An expression passes through, since its colour is known only when the chunk runs. Names and
// numbers are looked up now and become constant integers.
UIParsedValue UIMenuColour(const UIParsedValue& value) {
    if (value.m_nKind == UIValue::kExpression) return value;
    return UIParsedValue{UIValue::kInteger, FontColour(value), value.m_pToken};
}

// The first number goes into the lowest byte: 255, 128, 0, 255 gives 0xFF0080FF, which is negative
// as an int32_t. Only the low 8 bits of each count, so 256 becomes 0.
int32_t UIPackMenuColour(const UIMenuToken* first, const UIMenuToken* second, const UIMenuToken* third,
                         const UIMenuToken* fourth) {
    const auto byte = [](const UIMenuToken* t) { return uint32_t(t->m_nValue) & 0xFFu; };
    return int32_t(byte(first) | byte(second) << 8 | byte(third) << 16 | byte(fourth) << 24);
}

UIValueSlot UIMenuValue(const UIParsedValue& value) {
    if (value.m_nKind == UIValue::kText) return UIValue{UIValue::kText, 0, UIMenuText(value.m_pToken)};
    return UIValue{value.m_nKind, value.m_nValue, {}};
}

CTextString UIMenuText(const UIMenuToken* text) {
    return text != nullptr ? CTextString(text->m_pStart, text->m_nLength) : CTextString();
}

UIValueSlot UIMenuTranslated(const UIMenuToken* text) { return Translated(TokenText(text)); }

// Despite its name, nameFormat is a plain prefix put before the token's address, not a printf
// format.
int32_t UIMenuStatement(UIMenuParseArg* arg, const char* nameFormat, UIMenuToken* text) {
    return DefineChunk(arg, kStatement, ChunkName(nameFormat, text), TokenText(text));
}

int32_t UIMenuExpression(UIMenuParseArg* arg, const char* nameFormat, UIMenuToken* text) {
    return DefineChunk(arg, kExpression, ChunkName(nameFormat, text), TokenText(text));
}

// Keeps both the raw characters and their translation; when the scripts cannot translate, m_pText
// is emptied.
void UIMenuItemText(const UIMenuToken* text) {
    g_uiStagingItem.m_szText = UIMenuText(text);
    g_uiStagingItem.m_pText = Translated(TokenText(text));
}

void UIMenuItemTooltip(const UIMenuToken* text) {
    g_uiStagingItem.m_szTooltip = UIMenuText(text);
    g_uiStagingItem.m_pTooltip = Translated(TokenText(text));
}

// Copies the fields of styles[name] into the staging item. The fields are read raw, so no
// metamethod runs in the middle of the parse. A field the style lacks leaves the item's value as
// earlier properties set it.
void UIMenuTextStyle(const UIMenuToken* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, "styles");
    if (lua_istable(L, -1)) {
        const std::string key = TokenText(name);
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
    }
    // One check covers both failures: a styles value that is not a table is still on top, and an
    // unknown name leaves nil there.
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    const int style = lua_gettop(L);
    // Reads one field raw; the callback sees it on top of the stack, which is restored after.
    const auto field = [&](const char* key, auto&& use) {
        lua_pushstring(L, key);
        lua_rawget(L, style);
        if (!lua_isnil(L, -1)) use();
        lua_settop(L, style);
    };
    const auto text = [&]() -> std::string {
        size_t length = 0;
        // lua_tolstring turns a number into a string in place, but only in the stack copy, which
        // field drops afterwards.
        const char* s = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tolstring(L, -1, &length)
                                                                                         : nullptr;
        return s != nullptr ? std::string(s, length) : std::string();
    };
    const auto number = [&]() { return lua_type(L, -1) == LUA_TNUMBER ? ScriptNumberToInt(lua_tonumber(L, -1)) : 0; };
    field("color", [&] { g_uiStagingItem.m_pTextColor = UIValue{UIValue::kInteger, UILookupFontColor(text().c_str()), {}}; });
    field("font", [&] { g_uiStagingItem.m_szFont = CTextString(text().c_str()); });
    field("point", [&] { g_uiStagingItem.m_nPoint = number(); });
    field("useFontZoom", [&] { g_uiStagingItem.m_nUseFontZoom = number(); });
    field("halign", [&] { g_uiStagingItem.m_nHAlign = UIParseAlignment(text().c_str()); });
    field("valign", [&] { g_uiStagingItem.m_nVAlign = UIParseAlignment(text().c_str()); });
    field("upper", [&] { g_uiStagingItem.m_bUpper = 1; });
    field("pad", [&] {
        if (!lua_istable(L, -1)) return;
        int32_t* pads[] = {&g_uiStagingItem.m_nPadLeft, &g_uiStagingItem.m_nPadTop, &g_uiStagingItem.m_nPadRight,
                           &g_uiStagingItem.m_nPadBottom};
        for (int i = 0; i < 4; ++i) {
            // The numbers read so far stay on the stack above the table, so at i = 2 it lies at
            // index -3. The settop in field removes them together.
            lua_rawgeti(L, -1 - i, i + 1);
            *pads[i] = number();
        }
    });
    lua_settop(L, top);
}

// Expands one Lua expression into a whole set of properties. Suffixes are pasted straight onto the
// text, so it has to be a name or an index expression: slots[3] gives slots[3].item.icon, while "a
// or b" would bind the suffix to b alone.
void UIMenuExpansion(UIMenuParseArg* arg, UIMenuExpansionKind kind, UIMenuToken* text) {
    const std::string s = TokenText(text);
    CUIMenuItem& item = g_uiStagingItem;
    const auto expression = [&](const char* prefix, const std::string& body) {
        return DefineChunk(arg, kExpression, ChunkName(prefix, text), body);
    };
    const auto statement = [&](const char* prefix, const std::string& body) {
        return DefineChunk(arg, kStatement, ChunkName(prefix, text), body);
    };
    const auto value = [&](const char* prefix, const std::string& body) { return Expression(arg, prefix, text, body); };
    if (kind == kUIExpandSlot) {
        item.m_pIcon = value("variant_icon", s + ".item.icon");
        item.m_pCount = value("variant_count", s + ".item.count");
        item.m_pUsages = value("variant_usages", s + ".item.usages");
        item.m_pHighlight = value("variant_highlight", s + ".highlight");
        item.m_pTint = value("variant_tint", s + ".item.tint");
        item.m_pTooltip = value("variant_tooltip", s + ".tooltip");
        item.m_pBam = value("variant_bam", "getInventoryBam(" + s + ")");
        item.m_nEnabled = expression("valid", s + ".valid");
        item.m_nAction = expression("action", "Velmora_SwapSlot(" + s + ".id)");
        item.m_nActionAlt = statement("actionalt", "showItemDescriptionInventory(" + s + ".slotName)");
        item.m_nActionDbl = statement("actiondbl", "slotDoubleClick(" + s + ".slotName)");
        return;
    }
    item.m_nEnabled = expression("enabled", s + "~= nil");
    item.m_pIcon = value("variant_icon", s + ".icon");
    item.m_pTooltip = value("variant_tooltip", "Velmora_FetchString(" + s + ".name)");
    item.m_pGreyscale = value("variant_greyscale", s + ".castable == 0");
    item.m_pBam = value("variant_bam", "'IVSLOT'");
    // The two spell kinds differ only in this call. As an expression chunk it returns the call's
    // result, unlike the statement chunk for the alternate action.
    item.m_nAction = expression("action", (kind == kUIExpandSpell ? "memorizeSpell(" : "unmemorizeSpell(") + s + ")");
    item.m_nActionAlt = statement("actionalt", "showSpellDetails(" + s + ")");
}

// Also records where the four numbers stand in the source. For "-5 10 20 30" at the start of the
// text, the x token begins at the 5, first steps back to the minus, and the span is offset 0,
// length 11.
void UIMenuArea(UIMenuParseArg* arg, const UIMenuToken* x, const UIMenuToken* y, const UIMenuToken* width,
                const UIMenuToken* height) {
    CUIMenuItem& item = g_uiStagingItem;
    item.m_nX = x->m_nValue;
    item.m_nY = y->m_nValue;
    item.m_nWidth = width->m_nValue;
    item.m_nHeight = height->m_nValue;
    // A negative first number takes its minus sign into the span.
    const char* first = x->m_pStart - (x->m_nValue < 0 ? 1 : 0);
    item.m_pSourceText = arg->m_pTextStart;
    item.m_nSourceOffset = int32_t(first - arg->m_pTextStart);
    item.m_nSourceLength = int32_t(height->m_pStart + height->m_nLength - first);
    item.m_nSourceLine = arg->m_nLineCount;
}

void UIMenuPolygonBegin() { StagingPoints().clear(); }

void UIMenuPolygonPoint(int32_t x, int32_t y) { StagingPoints().push_back(CPosition{x, y}); }

void UIMenuPolygonFinished() {
    std::vector<CPosition>& points = StagingPoints();
    // Relative to the item's area as set so far; wrapping like the 32-bit numbers they are.
    for (CPosition& p : points) {
        // With the area at 100, 50 the point 10, 5 becomes 110, 55. The sum is unsigned because
        // signed overflow is undefined.
        p.x = int32_t(uint32_t(p.x) + uint32_t(g_uiStagingItem.m_nX));
        p.y = int32_t(uint32_t(p.y) + uint32_t(g_uiStagingItem.m_nY));
    }
    g_uiStagingItem.m_pPolygon = std::move(points);
    g_uiStagingItem.m_nPolygonCount = int32_t(g_uiStagingItem.m_pPolygon.size());
    points.clear();
}

// Kind and columns are set before UIFinishItem so that the finished item has them. A list's row
// table takes its name from the finished item, so it can only be created afterwards.
CUIMenuItem* UIMenuItemFinished(int32_t kind, UIColumn* columns) {
    g_uiStagingItem.m_nKind = kind;
    g_uiStagingItem.m_pColumns = columns;
    CUIMenuItem* item = UIFinishItem();
    if (kind == kUIItemList) UIRunScriptText((UIListRowTableName(*item) + " = {}").c_str());
    return item;
}

// The store owns the column through a unique_ptr, so the raw pointer given to the parser stays
// valid when the container grows.
UIColumn* UIMenuColumn(UIMenuParseArg* arg, const UIParsedValue& width, CUIMenuItem* items) {
    auto column = std::make_unique<UIColumn>();
    column->m_pWidth = UIMenuValue(width);
    column->m_pItems = items;
    arg->m_pStore->m_columns.push_back(std::move(column));
    return arg->m_pStore->m_columns.back().get();
}

// The source span runs from the menu token through the closing token, which counts as one
// character.
void UIMenuFinished(UIMenuParseArg* arg, const UIMenuToken* menu, CUIMenuItem* items, const UIMenuToken* closing) {
    g_uiStagingMenu.m_pItems = items;
    g_uiStagingMenu.m_pSourceText = arg->m_pTextStart;
    g_uiStagingMenu.m_nSourceOffset = int32_t(menu->m_pStart - arg->m_pTextStart);
    g_uiStagingMenu.m_nSourceLength = int32_t(closing->m_pStart + 1 - menu->m_pStart);
    g_uiStagingMenu.m_nSourceLine = arg->m_nLineCount;
    UIFinishMenu();
}
