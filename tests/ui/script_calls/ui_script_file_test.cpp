// Menu chunks in the engine's script state: evaluation in every form with the error values, the
// traceback of a failing chunk, expression chunks, translation and the two look-ups of the loader.
#include <climits>
#include <string>

extern "C" {
#include <lua.h>
}

#include "support/log_capture.h"
#include "ui/menus/menu_fixture.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

namespace test {
namespace {

using MenuChunks = MenuTest;

// Puts each source through the integer, real and text readers, and expressions also through the
// pointer reader and a plain run. No form is an error to ask for: a reader that cannot convert the
// value gives 0, 0.0, an empty text or null.
TEST_F(MenuChunks, EveryValueFormEvaluatesByTheRulesAndLeavesTheStackAsFound) {
    CUIMenuItem* item = Item(kUIItemLabel, "target");
    Menu("M", {item});
    Loaded();
    enum Form { kAbsent, kConstant, kConstantText, kExpression };
    // Integers are cut toward zero (2.9 gives 2, -2.9 gives -2) and held at INT_MAX when the
    // number is too large. A boolean counts as 1 or 0 for the integer reader but as 0.0 for the
    // real one. Text is not parsed as a number, so '5' reads as integer 0.
    const struct {
        const char* name;
        Form form;
        const char* source;  // the expression, or the constant
        int32_t integer;
        double real;
        const char* text;
        bool pointer;
    } cases[] = {
        {"absent", kAbsent, "", 0, 0.0, "", false},
        {"integer constant", kConstant, "7", 7, 7.0, "", false},
        {"text constant", kConstantText, "12", 0, 0.0, "12", false},
        {"number", kExpression, "42", 42, 42.0, "42", false},
        {"2.9", kExpression, "2.9", 2, 2.9, "2.9", false},
        {"-2.9", kExpression, "-2.9", -2, -2.9, "-2.9", false},
        {"beyond the integers", kExpression, "1e12", INT_MAX, 1e12, "1000000000000", false},
        {"true", kExpression, "true", 1, 0.0, "", false},
        {"false", kExpression, "false", 0, 0.0, "", false},
        {"text", kExpression, "'words'", 0, 0.0, "words", false},
        {"text of a number", kExpression, "'5'", 0, 0.0, "5", false},
        {"nil", kExpression, "nil", 0, 0.0, "", false},
        {"table", kExpression, "{}", 0, 0.0, "", false},
        {"item", kExpression, "nameToItem.target", 0, 0.0, "", true},
        {"error", kExpression, "error('boom')", 0, 0.0, "", false},
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIValueSlot value;
        if (c.form == kConstant) value = Constant(std::stoi(c.source));
        if (c.form == kConstantText) value = Text(c.source);
        if (c.form == kExpression) value = Expression(c.source);
        // A marker below the calls catches both kinds of imbalance: a reader that leaves a value
        // raises the top above 1, and one that pops too much takes the marker away.
        lua_pushstring(L, "below");
        EXPECT_EQ(UIValueAsInt(value), c.integer);
        EXPECT_DOUBLE_EQ(UIValueAsReal(value), c.real);
        EXPECT_EQ(std::string(UIValueAsText(value)), c.text);
        if (c.form == kExpression) {
            EXPECT_EQ(UIEvalChunkPointer(value->m_nValue), c.pointer ? item : nullptr);
            UIRunChunk(value->m_nValue);
        }
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
    // Only the failing chunk said anything: each of its five runs logged the message and a
    // traceback.
    int failures = 0;
    for (const std::string& line : log.Lines()) {
        EXPECT_NE(line.find("boom\nstack traceback:"), std::string::npos) << line;
        ++failures;
    }
    // One failure each for the integer, real, text and pointer readings, and one for the plain
    // run.
    EXPECT_EQ(failures, 5);
}

// A raised value need not be a string. For a table the log names its type in place of a message,
// and the traceback still follows; the caller gets the reader's empty value in either case.
TEST_F(MenuChunks, AFailingChunkLogsWhateverItRaised) {
    LogCapture log;
    EXPECT_EQ(UIEvalChunkInt(Chunk("error({})")), 0);
    EXPECT_TRUE(log.Contains("(error object is a table value)\nstack traceback:"));
    log.Clear();
    EXPECT_EQ(std::string(UIEvalChunkText(Chunk("undefinedFunction()"))), "");
    EXPECT_TRUE(log.Contains("undefinedFunction"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(MenuChunks, StatementsRunAndNoChunkIsNoCall) {
    Menu("HOOKED");
    Menu("BARE");
    Loaded();
    UIRunChunk(Chunk("record('ran')"));
    UIRunMenuOnOpen(Find("HOOKED"));
    UIRunMenuOnClose(Find("HOOKED"));
    EXPECT_EQ(TakeLog(), "ran,open HOOKED,close HOOKED");
    // The capture starts after the hooked menu has run, so the empty log below speaks for the
    // calls without a chunk alone.
    LogCapture log;
    // Chunk number 0 stands for no chunk: the menu hooks, the plain run and the evaluation all
    // return without calling Lua or logging.
    Find("BARE").m_nOnOpen = 0;
    Find("BARE").m_nOnClose = 0;
    UIRunMenuOnOpen(Find("BARE"));
    UIRunMenuOnClose(Find("BARE"));
    UIRunChunk(0);
    EXPECT_EQ(UIEvalChunkInt(0), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

// The maker reports kExpression and a nonzero chunk even for text that does not compile. The
// failure shows when the chunk is evaluated, so a caller cannot tell from the returned value that
// the definition was bad.
TEST_F(MenuChunks, AnExpressionChunkDefinesItsFunctionOrNothing) {
    const UIValue answer = UIMakeExpressionChunk("6 * 7", "answerChunk");
    EXPECT_EQ(answer.m_nKind, UIValue::kExpression);
    EXPECT_NE(answer.m_nValue, 0);
    EXPECT_EQ(UIEvalChunkInt(answer.m_nValue), 42);
    EXPECT_EQ(Eval("answerChunk()"), "42");

    // A definition that does not compile must not pick up a function left under its name.
    Run("function staleChunk() return 99 end");
    const UIValue broken = UIMakeExpressionChunk("1 +", "staleChunk");
    EXPECT_EQ(broken.m_nKind, UIValue::kExpression);
    EXPECT_NE(broken.m_nValue, 0);
    LogCapture log;
    // A result of 99 would mean the old staleChunk was still bound to the name. The call finds no
    // function there instead, logs that and gives 0.
    EXPECT_EQ(UIEvalChunkInt(broken.m_nValue), 0);
    EXPECT_TRUE(log.Contains("attempt to call"));
    EXPECT_EQ(lua_gettop(L), 0);
}

// A missing t or a nil answer keeps the source text silently, while a t that raises or cannot be
// called keeps it too but leaves a log entry. The result is plain text in all five cases.
TEST_F(MenuChunks, TextIsTranslatedThroughTOrKeptWhenTCannot) {
    const struct {
        const char* name;
        const char* t;
        const char* result;
        bool logged;
    } cases[] = {
        {"no t", "t = nil", "Hello", false},
        {"t", "function t(s) return 'fr:' .. s end", "fr:Hello", false},
        {"t fails", "function t(s) error('no table') end", "Hello", true},
        {"t answers nil", "function t(s) end", "Hello", false},
        {"t is no function", "t = 5", "Hello", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.t);
        LogCapture log;
        const UIValue value = UITranslate("Hello");
        EXPECT_EQ(value.m_nKind, UIValue::kText);
        EXPECT_EQ(std::string(value.m_szText), c.result);
        EXPECT_EQ(!log.Lines().empty(), c.logged);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// m_szText keeps the source words and m_pText the value shown. Retranslating rebuilds the shown
// value from the source, but must skip items whose shown value is a constant or an expression,
// although they still carry source words.
TEST_F(MenuChunks, RetranslatingReplacesOnlyTheTextsThatCameFromKeptText) {
    g_uiStagingItem.m_szText = "Hello";
    g_uiStagingItem.m_pText = Text("Hello");
    g_uiStagingItem.m_szTooltip = "Tip";
    g_uiStagingItem.m_pTooltip = Text("Tip");
    CUIMenuItem* plain = Item(kUIItemLabel, "plain");
    // A later text property showed a string-table number or an expression instead.
    g_uiStagingItem.m_szText = "A";
    g_uiStagingItem.m_pText = Constant(5);
    CUIMenuItem* number = Item(kUIItemLabel, "number");
    g_uiStagingItem.m_szText = "B";
    g_uiStagingItem.m_pText = Expression("'live'");
    CUIMenuItem* live = Item(kUIItemLabel, "live");
    g_uiStagingItem.m_szText = "Cell";
    g_uiStagingItem.m_pText = Text("Cell");
    // The right side runs first: Item builds the cell from the staged text, and the finished cell
    // is then staged as the child of outer. The cell is not in the menu's own list, so its new
    // text shows that retranslating goes down into children.
    g_uiStagingItem.m_pChild = Item(kUIItemLabel, "cell");
    CUIMenuItem* outer = Item(kUIItemButton, "outer");
    Menu("WORDS", {plain, number, live, outer});
    Loaded();
    Run("function t(s) return 'fr:' .. s end");
    UIRetranslateMenus();
    EXPECT_EQ(std::string(UIValueAsText(plain->m_pText)), "fr:Hello");
    EXPECT_EQ(std::string(UIValueAsText(plain->m_pTooltip)), "fr:Tip");
    EXPECT_EQ(UIValueAsInt(number->m_pText), 5);
    EXPECT_EQ(std::string(UIValueAsText(live->m_pText)), "live");
    EXPECT_EQ(std::string(UIValueAsText(outer->m_pChild->m_pText)), "fr:Cell");
}

TEST_F(MenuChunks, FontColoursAreHexadecimalTextsOfTheTable) {
    EXPECT_EQ(UILookupFontColor("1"), -1);  // no table yet
    Run("fontcolors = { ['1'] = 'FF8000', gold = 'B0FFD700', number = 255, bad = 'zz' }");
    EXPECT_EQ(UILookupFontColor("1"), 0xFF8000);
    // With eight digits the top byte is set, so the signed result is negative and is compared as
    // unsigned.
    EXPECT_EQ(uint32_t(UILookupFontColor("gold")), 0xB0FFD700u);
    EXPECT_EQ(UILookupFontColor("number"), -1);
    EXPECT_EQ(UILookupFontColor("absent"), -1);
    // An entry that is text but not hexadecimal gives 0, unlike the -1 for an entry that is absent
    // or not text.
    EXPECT_EQ(UILookupFontColor("bad"), 0);
    EXPECT_EQ(UILookupFontColor(nullptr), -1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// The whole word has to match: left and top give 0, right and bottom 1, and anything else,
// including "lefty", an empty word and null, falls to 2.
TEST_F(MenuChunks, AlignmentWordsIgnoreLetterCase) {
    const struct {
        const char* word;
        int32_t align;
    } cases[] = {{"LEFT", 0}, {"top", 0}, {"Right", 1}, {"bottom", 1}, {"center", 2}, {"", 2}, {"lefty", 2}, {nullptr, 2}};
    for (const auto& c : cases) EXPECT_EQ(UIParseAlignment(c.word), c.align) << (c.word ? c.word : "null");
}

}  // namespace
}  // namespace test
