/*
 * Splits menu text into tokens for the parser, one piece per call. UINextMenuToken skips white
 * space, then decides by the first character: punctuation, a quoted string, a comment, a number, a
 * word or a backquoted Lua chunk, which is compiled and possibly run on the spot. Words are looked
 * up in a keyword table by binary search, so UISortMenuKeywords has to run before the first
 * lookup. The caller advances by the consumed count after each call, including those that return
 * 0, because 0 means only that this piece gave no token.
 */
#include "ui/menus/menu_tokens.h"

#include <SDL.h>

#include <algorithm>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/menus/menu_grammar.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

// Defined here, where ui_menu.h makes UIColumn a complete type; the header only declares it, and
// destroying the unique_ptr columns needs the full definition.
UIMenuTextStore::UIMenuTextStore() = default;
UIMenuTextStore::~UIMenuTextStore() = default;

namespace {

// The text ends in a null and may mix letter cases, since sorting and lookup both ignore case.
struct Keyword {
    const char* m_pText;
    int32_t m_nCode;
};

// "name" and "top" stand twice, and "usealpha" and "transparent" share a code, as the language has
// always had them.
Keyword g_keywords[] = {
    {"menu", UITOK_MENU}, {"name", UITOK_NAME}, {"name", UITOK_NAME}, {"panel", UITOK_PANEL},
    {"state", UITOK_STATE}, {"modal", UITOK_MODAL}, {"opacity", UITOK_OPACITY}, {"greyscale", UITOK_GREYSCALE},
    {"onopen", UITOK_ONOPEN}, {"onclose", UITOK_ONCLOSE}, {"offset", UITOK_OFFSET}, {"align", UITOK_ALIGN},
    {"enabled", UITOK_ENABLED}, {"ignoreEsc", UITOK_IGNOREESC}, {"exclusiveFocus", UITOK_EXCLUSIVEFOCUS},
    {"size", UITOK_SIZE}, {"ignoreFocus", UITOK_IGNOREFOCUS}, {"ignoreNav", UITOK_IGNORENAV},
    {"popupSound", UITOK_POPUPSOUND}, {"interactable", UITOK_INTERACTABLE}, {"label", UITOK_LABEL},
    {"text", UITOK_TEXT}, {"button", UITOK_BUTTON}, {"list", UITOK_LIST}, {"edit", UITOK_EDIT},
    {"movie", UITOK_MOVIE}, {"slider", UITOK_SLIDER}, {"handle", UITOK_HANDLE}, {"slot", UITOK_SLOT},
    {"map", UITOK_MAP}, {"template", UITOK_TEMPLATE}, {"area", UITOK_AREA}, {"pad", UITOK_PAD},
    {"rectangle", UITOK_RECTANGLE}, {"lua", UITOK_LUA}, {"left", UITOK_LEFT}, {"top", UITOK_TOP},
    {"top", UITOK_TOP}, {"right", UITOK_RIGHT}, {"bottom", UITOK_BOTTOM}, {"center", UITOK_CENTER},
    {"point", UITOK_POINT}, {"useFontZoom", UITOK_USEFONTZOOM}, {"font", UITOK_FONT}, {"color", UITOK_COLOR},
    {"upper", UITOK_UPPER}, {"lower", UITOK_LOWER}, {"shadow", UITOK_SHADOW}, {"highlight", UITOK_HIGHLIGHT},
    {"focus", UITOK_FOCUS}, {"bam", UITOK_BAM}, {"frame", UITOK_FRAME}, {"sequence", UITOK_SEQUENCE},
    {"usealpha", UITOK_USEALPHA}, {"transparent", UITOK_USEALPHA}, {"navLeft", UITOK_NAVLEFT},
    {"navRight", UITOK_NAVRIGHT}, {"navUp", UITOK_NAVUP}, {"navDown", UITOK_NAVDOWN}, {"navA", UITOK_NAVA},
    {"tooltip", UITOK_TOOLTIP}, {"force", UITOK_FORCE}, {"position", UITOK_POSITION},
    {"constrainTo", UITOK_CONSTRAINTO}, {"target", UITOK_TARGET}, {"glow", UITOK_GLOW}, {"pulse", UITOK_PULSE},
    {"action", UITOK_ACTION}, {"actiondbl", UITOK_ACTIONDBL}, {"actionalt", UITOK_ACTIONALT},
    {"actiondrag", UITOK_ACTIONDRAG}, {"actionenter", UITOK_ACTIONENTER}, {"actionexit", UITOK_ACTIONEXIT},
    {"actionUpdate", UITOK_ACTIONUPDATE}, {"actionsimpledrag", UITOK_ACTIONSIMPLEDRAG},
    {"actionsimpledrop", UITOK_ACTIONSIMPLEDROP}, {"actionHold", UITOK_ACTIONHOLD},
    {"actionScroll", UITOK_ACTIONSCROLL}, {"ignoreEvents", UITOK_IGNOREEVENTS}, {"subtitle", UITOK_SUBTITLE},
    {"background", UITOK_BACKGROUND}, {"mosaic", UITOK_MOSAIC}, {"respectClipping", UITOK_RESPECTCLIPPING},
    {"selected", UITOK_SELECTED}, {"rowheight", UITOK_ROWHEIGHT}, {"rowwidth", UITOK_ROWWIDTH},
    {"dynamic", UITOK_DYNAMIC}, {"rowbackground", UITOK_ROWBACKGROUND}, {"table", UITOK_TABLE},
    {"scrollbar", UITOK_SCROLLBAR}, {"func", UITOK_FUNC}, {"hide", UITOK_HIDE}, {"speed", UITOK_SPEED},
    {"var", UITOK_VAR}, {"maxlines", UITOK_MAXLINES}, {"maxchars", UITOK_MAXCHARS}, {"toggle", UITOK_TOGGLE},
    {"sound", UITOK_SOUND}, {"on", UITOK_ON}, {"clickable", UITOK_CLICKABLE}, {"loop", UITOK_LOOP},
    {"settings", UITOK_SETTINGS}, {"highlightgroup", UITOK_HIGHLIGHTGROUP},
    {"hidehighlight", UITOK_HIDEHIGHLIGHT}, {"icon", UITOK_ICON}, {"count", UITOK_COUNT},
    {"usages", UITOK_USAGES}, {"tint", UITOK_TINT}, {"style", UITOK_STYLE}, {"slotinfo", UITOK_SLOTINFO},
    {"spellinfo", UITOK_SPELLINFO}, {"memorizedSpellInfo", UITOK_MEMORIZEDSPELLINFO},
    {"portrait", UITOK_PORTRAIT}, {"healthbar", UITOK_HEALTHBAR}, {"paperdoll", UITOK_PAPERDOLL},
    {"progressbar", UITOK_PROGRESSBAR}, {"full", UITOK_FULL}, {"bitmap", UITOK_BITMAP}, {"res", UITOK_RES},
    {"encumbrance", UITOK_ENCUMBRANCE}, {"areamap", UITOK_AREAMAP}, {"worldmap", UITOK_WORLDMAP},
    {"palette", UITOK_PALETTE}, {"colordisplay", UITOK_COLORDISPLAY}, {"frameTimes", UITOK_FRAMETIMES},
    {"actionbar", UITOK_ACTIONBAR}, {"fill", UITOK_FILL}, {"placeholder", UITOK_PLACEHOLDER},
    {"seperator", UITOK_SEPERATOR}, {"useOverlayTint", UITOK_USEOVERLAYTINT},
    {"overlayTint", UITOK_OVERLAYTINT}, {"indent", UITOK_INDENT}, {"noBorder", UITOK_NOBORDER},
    {"boundingPoints", UITOK_BOUNDINGPOINTS}, {"column", UITOK_COLUMN}, {"width", UITOK_WIDTH},
};
// Adding or removing a keyword means changing this count too, or the build stops here.
static_assert(std::size(g_keywords) == 136);
// The parser's terminals carry the language's own codes.
static_assert(UITOK_MENU == 1 && UITOK_LBRACE == 2 && UITOK_RBRACE == 3 && UITOK_STRING == 5 && UITOK_CLICKABLE == 100 &&
              UITOK_NEVER == 101 && UITOK_LOOP == 102 && UITOK_NOBORDER == 134 && UITOK_COMMA == 135 &&
              UITOK_WIDTH == 138 && UITOK_NUMBER == 139 && UITOK_MINUS == 140);

// Compares a word that has no terminating null with one that has. When the shared length matches,
// the shorter sorts first: "nav" against "navLeft" agrees over 3 characters, and 3 < 7 gives -1.
// This must order words just as the sort in UISortMenuKeywords does, or the binary search misses
// entries.
int CompareWord(const char* a, int32_t aLength, const char* b) {
    const int32_t bLength = int32_t(SDL_strlen(b));
    const int c = SDL_strncasecmp(a, b, size_t(std::min(aLength, bLength)));
    if (c != 0) return c;
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// ASCII letters and digits only. An underscore ends a word, so a_b reads as a, a skipped character
// and b.
bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int32_t CountLines(const char* from, const char* to) { return int32_t(std::count(from, to, '\n')); }

// Compiles the inline chunk as "menu" and, when asked, runs it under the traceback handler. Errors
// are shown and logged; loading goes on.
void RunInlineChunk(const char* text, int32_t length, bool run) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    // Mode "t" accepts source text only and refuses precompiled chunks.
    if (luaL_loadbufferx(L, text, size_t(length), "menu", "t") != LUA_OK) {
        // Copied before the stack is reset, because Lua owns the string and may collect it once it
        // is popped.
        const std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, top);
        UIShowScriptError(error.c_str());
        SDL_Log("Err: %s", error.c_str());
        return;
    }
    if (!run) {
        lua_settop(L, top);
        return;
    }
    lua_pushcfunction(L, UITracebackHandler);
    // Puts the handler below the chunk. With no arguments the stack is then handler, chunk, so
    // index -2 in the call names the handler.
    lua_insert(L, -2);
    if (lua_pcall(L, 0, 0, -2) != LUA_OK) {
        const std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        const std::string chunk(text, size_t(length));
        lua_settop(L, top);
        UIShowScriptError(chunk.c_str());
        SDL_Log("Error [%s] with inline lua: %s", error.c_str(), chunk.c_str());
        return;
    }
    // Removes the handler, which the call leaves behind, so the stack ends at the height it had on
    // entry.
    lua_settop(L, top);
}

}  // namespace

void UISortMenuKeywords() {
    std::stable_sort(std::begin(g_keywords), std::end(g_keywords), [](const Keyword& a, const Keyword& b) {
        return SDL_strcasecmp(a.m_pText, b.m_pText) < 0;
    });
}

int32_t UIFindMenuKeyword(const char* word, int32_t length) {
    const Keyword* begin = std::begin(g_keywords);
    const Keyword* end = std::end(g_keywords);
    // The dummy 0 is ignored, as the word is captured. Words that stand twice carry the same code,
    // so it does not matter which entry is found.
    const Keyword* found = std::lower_bound(begin, end, 0, [&](const Keyword& k, int) {
        return CompareWord(word, length, k.m_pText) > 0;
    });
    // The codes begin at 1, which leaves 0 free to mean no keyword.
    return found != end && CompareWord(word, length, found->m_pText) == 0 ? found->m_nCode : 0;
}

int32_t UINextMenuToken(const char* text, const char* end, const char*& start, int32_t& length, int32_t& consumed,
                        int32_t& lineCount, bool runChunks) {
    const char* p = text;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')) {
        if (*p == '\n') ++lineCount;
        ++p;
    }
    start = p;
    // Defaults for a one-character token; the longer kinds overwrite them below.
    length = 1;
    consumed = int32_t(p - text) + 1;
    if (p >= end) {
        // Only white space was left, so take exactly the rest; the default would step one past the
        // end.
        consumed = int32_t(end - text);
        length = 0;
        return 0;
    }
    const char c = *p;
    // Strings and inline chunks run to the closing character or the end of the text.
    const auto closing = [&](char quote) {
        const char* q = p + 1;
        while (q < end && *q != quote) ++q;
        // Line feeds inside strings and chunks are counted here, since the white space loop never
        // sees them.
        lineCount += CountLines(p + 1, q);
        // Steps over the closing character when there is one. For "ab" with its quotes at the
        // start of the text, 4 characters are consumed and the token's length is 2.
        consumed = int32_t((q < end ? q + 1 : end) - text);
        return q;
    };
    switch (c) {
    case '"':
    case '\'': {
        const char* q = closing(c);
        // The token excludes its quotes, and no escapes are handled: the first matching quote ends
        // it. A string in one kind of quote can hold the other kind.
        start = p + 1;
        length = int32_t(q - start);
        return UITOK_STRING;
    }
    case ',': return UITOK_COMMA;
    case '-':
        if (p + 1 < end && p[1] == '-') {
            const char* q = p;
            while (q < end && *q != '\n') ++q;
            // Stops before the line feed, so that the next call counts it as white space.
            consumed = int32_t(q - text);
            return 0;
        }
        // A sign is its own token: -5 gives a minus and then the number 5.
        return UITOK_MINUS;
    case '`': {
        const char* q = closing('`');
        // Runs during tokenizing, before any later text is read.
        RunInlineChunk(p + 1, int32_t(q - (p + 1)), runChunks);
        return 0;
    }
    case '{': return UITOK_LBRACE;
    case '}': return UITOK_RBRACE;
    default: break;
    }
    // Must come before the word test, which also accepts digits. 12ab gives the number 12 and then
    // the word ab, while a12 is one word.
    if (c >= '0' && c <= '9') {
        const char* q = p;
        while (q < end && *q >= '0' && *q <= '9') ++q;
        length = int32_t(q - p);
        consumed = int32_t(q - text);
        return UITOK_NUMBER;
    }
    if (IsWordChar(c)) {
        const char* q = p;
        while (q < end && q - p < kUIMenuMaxWord && IsWordChar(*q)) ++q;
        // A run of 70 letters gives a word of 63 and then one of 7.
        length = int32_t(q - p);
        consumed = int32_t(q - text);
        const int32_t keyword = UIFindMenuKeyword(p, length);
        // An unknown bare word counts as a string, so simple names need no quotes. A quoted word
        // never reaches this lookup, so "menu" in quotes stays a string.
        return keyword != 0 ? keyword : UITOK_STRING;
    }
    // Any other character is dropped without a message; consumed already covers it.
    return 0;
}
