// Reading menu texts: the tokenizer's words, numbers and strings, every property group with its
// effect on the records, the chunks the loader defines, and the syntax-error reports and recovery.
#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "ui/menus/menu_fixture.h"
#include "ui/menus/menu_loader.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"
#include "writers/menu_writer.h"
#include "support/test_paths.h"

namespace test {
namespace {

// Feeds menu texts to the parser and inspects the records it builds. Load parses a whole text and
// returns the number of syntax errors; ItemOf wraps a few properties in a menu named M and returns
// its item. Values are read back by evaluating them, and chunks by running them against small Lua
// functions that write to the log. Tests that call ItemOf again clear the menus first, since each
// text defines M anew, and must then drop the earlier item references.
class MenuFile : public MenuTest {
protected:
    // Reads the text into the table as the loader does; the number of syntax errors reported.
    int32_t Load(const std::string& text, std::vector<std::string>* chunks = nullptr) {
        // The parser adds to a counter owned by the caller, so it has to start at 0. When chunks
        // is given, it collects the text of the Lua chunks the loader formats.
        int32_t errors = 0;
        UIParseMenuText(text.data(), text.size(), m_store, true, &errors, chunks);
        Loaded();
        return errors;
    }
    // The first item of a one-menu text whose single item holds these properties.
    CUIMenuItem& ItemOf(const std::string& properties, const char* kind = "label") {
        const std::string text = "menu { name 'M' " + std::string(kind) + " { " + properties + " } }";
        EXPECT_EQ(Load(text), 0) << text;
        // Returned when the menu or its item is missing, so that the caller's expectations fail in
        // the ordinary way instead of following a null pointer.
        static CUIMenuItem s_none;
        CUIMenu* menu = UIFindMenu("M", 0, 0);
        return menu != nullptr && menu->m_pItems != nullptr ? *menu->m_pItems : s_none;
    }
    static std::string TextOf(const UIValueSlot& value) { return std::string(UIValueAsText(value)); }

    UIMenuTextStore m_store;
};

// Mixed-case keywords work, and the bare words Main and Foo serve as strings just as the quoted
// one does. A menu is found whatever the case of its name, but the record keeps the spelling as
// written.
TEST_F(MenuFile, KeywordsIgnoreLetterCaseAndOtherWordsAreStrings) {
    EXPECT_EQ(Load("MENU { NAME Main LaBeL { name Foo } label { name \"two words\" } }"), 0);
    CUIMenu& menu = Find("main");
    EXPECT_EQ(std::string(menu.m_szName), "Main");
    EXPECT_EQ(ItemNames(menu), "Foo,two words");
    EXPECT_EQ(menu.m_pItems->m_nKind, kUIItemLabel);
    EXPECT_EQ(Eval("nameToItem.Foo ~= nil"), "true");
}

// The same one-item text is read with each keyword in turn, and the kind on the record must follow
// the keyword.
TEST_F(MenuFile, EveryItemKeywordMakesItsKind) {
    const std::pair<const char*, int32_t> kinds[] = {
        {"label", kUIItemLabel},   {"text", kUIItemText},     {"button", kUIItemButton}, {"edit", kUIItemEdit},
        {"movie", kUIItemMovie},   {"slider", kUIItemSlider}, {"handle", kUIItemHandle}, {"slot", kUIItemSlot},
        {"map", kUIItemMap},       {"template", kUIItemTemplate}};
    for (const auto& [keyword, kind] : kinds) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(ItemOf("name x", keyword).m_nKind, kind);
        UIClearMenus();
    }
}

TEST_F(MenuFile, NumbersTakeAnyCountOfMinusSignsAndNoFraction) {
    // "- -5" is two minus signs; "--" starts a comment to the end of the line.
    CUIMenuItem& item = ItemOf("area -5 - -5 0.5 -- 99\n pad - - - 7 1 2 3");
    EXPECT_EQ(item.m_nX, -5);
    // Two minus signs cancel out, so the second number is 5.
    EXPECT_EQ(item.m_nY, 5);
    // The point ends a number: 0.5 is read as 0 and then 5, which fills both the width and the
    // height. The 99 after the two dashes belongs to a comment and is never taken.
    EXPECT_EQ(item.m_nWidth, 0);
    EXPECT_EQ(item.m_nHeight, 5);
    // Three separate minus signs leave the 7 negative.
    EXPECT_EQ(item.m_nPadLeft, -7);
    EXPECT_EQ(item.m_nPadBottom, 3);
}

// The function t stands in for translation: a string literal is passed through it for display,
// while the written string is kept beside the result. Numbers and Lua expressions go in as they
// are.
TEST_F(MenuFile, TextPropertiesKeepTheWrittenTextAndShowTheLastValue) {
    Run("function t(s) return 'T:' .. s end");
    CUIMenuItem& item = ItemOf("text 'A' text 5 tooltip \"tip\" placeholder 'type here'");
    EXPECT_EQ(std::string(item.m_szText), "A");
    ASSERT_TRUE(item.m_pText.has_value());
    // The later text 5 replaces the shown value, but the string written first stays in m_szText.
    EXPECT_EQ(item.m_pText->m_nKind, UIValue::kInteger);
    EXPECT_EQ(item.m_pText->m_nValue, 5);
    EXPECT_EQ(std::string(item.m_szTooltip), "tip");
    EXPECT_EQ(TextOf(item.m_pTooltip), "T:tip");
    EXPECT_EQ(TextOf(item.m_pPlaceholder), "T:type here");
    UIClearMenus();

    Run("x = 'computed'");
    CUIMenuItem& lua = ItemOf("text lua 'x' tooltip lua \"x .. '!'\" placeholder lua 'x'");
    EXPECT_EQ(lua.m_pText->m_nKind, UIValue::kExpression);
    EXPECT_EQ(TextOf(lua.m_pText), "computed");
    EXPECT_EQ(TextOf(lua.m_pTooltip), "computed!");
    EXPECT_EQ(TextOf(lua.m_pPlaceholder), "computed");
    // An expression has no written string to keep, so this field stays empty although the shown
    // value exists.
    EXPECT_TRUE(lua.m_szText.IsEmpty());
    UIClearMenus();

    // Without t the written text is kept and nothing is shown.
    Run("t = nil");
    CUIMenuItem& untranslated = ItemOf("text 'B' tooltip 'C'");
    EXPECT_EQ(std::string(untranslated.m_szText), "B");
    EXPECT_FALSE(untranslated.m_pText.has_value());
    EXPECT_FALSE(untranslated.m_pTooltip.has_value());
}

TEST_F(MenuFile, TextFollowedByABraceNestsAnItemThatTakesTheOuterPropertiesBeforeIt) {
    Run("function t(s) return s end");
    // At the brace, what has been read so far moves to the nested item: it receives name outer and
    // text A, then its own name replaces outer. The outer button starts again empty and keeps just
    // the area that follows the nested block.
    CUIMenuItem& outer = ItemOf("name 'outer' text 'A' text { name 'inner' area 1 2 3 4 } area 5 6 7 8", "button");
    EXPECT_EQ(outer.m_nKind, kUIItemButton);
    EXPECT_TRUE(outer.m_szName.IsEmpty());
    EXPECT_TRUE(outer.m_szText.IsEmpty());
    // Written after the nested item closed, so it belongs to the outer one.
    EXPECT_EQ(outer.m_nX, 5);
    ASSERT_NE(outer.m_pChild, nullptr);
    const CUIMenuItem& inner = *outer.m_pChild;
    EXPECT_EQ(inner.m_nKind, kUIItemText);
    EXPECT_EQ(std::string(inner.m_szName), "inner");
    EXPECT_EQ(std::string(inner.m_szText), "A");
    EXPECT_EQ(inner.m_nX, 1);
    EXPECT_EQ(inner.m_nHeight, 4);
    // The nested item is named in the table too.
    EXPECT_EQ(Eval("nameToItem.inner ~= nil"), "true");
}

// The area has to come before the points, because its corner is added while they are read: 10,0
// with the area at 100,100 becomes 110,100. A blank after the comma makes no difference.
TEST_F(MenuFile, BoundingPointsAreOffsetByTheAreaSetSoFar) {
    CUIMenuItem& item = ItemOf("area 100 100 20 20 boundingPoints 0,0 10,0 10, 10");
    ASSERT_EQ(item.m_nPolygonCount, 3);
    ASSERT_EQ(item.m_pPolygon.size(), 3u);
    EXPECT_TRUE(item.m_pPolygon[0].EqualsXY(100, 100));
    EXPECT_TRUE(item.m_pPolygon[1].EqualsXY(110, 100));
    EXPECT_TRUE(item.m_pPolygon[2].EqualsXY(110, 110));
}

TEST_F(MenuFile, TopIsAnAlignmentAndATooltipPlacementLeftOnlyAnAlignment) {
    CUIMenuItem& item = ItemOf("align right top text align center bottom tooltip force top");
    // Horizontal values are 0 for left, 1 for right and 2 for center; vertical ones are 0 for top
    // and 1 for bottom. The later text align decides here, and the top after tooltip force sets
    // its own flag without touching the alignment.
    EXPECT_EQ(item.m_nHAlign, 2);
    EXPECT_EQ(item.m_nVAlign, 1);
    EXPECT_EQ(item.m_bTooltipForceTop, 1);
    UIClearMenus();
    CUIMenuItem& aligned = ItemOf("align left top");
    EXPECT_EQ(aligned.m_nHAlign, 0);
    EXPECT_EQ(aligned.m_nVAlign, 0);
    UIClearMenus();
    LogCapture log;
    // Left is no tooltip placement, so it is the stray token. Its first letter is the 39th
    // character, counting from 1.
    EXPECT_EQ(Load("menu { name 'M' label { tooltip force left } }"), 1);
    EXPECT_TRUE(log.Contains("Invalid token in menu: [left] on line 1, character 39"));
}

TEST_F(MenuFile, ColoursPackFourNumbersOrLookUpFontColours) {
    // Entry 8 is a number on purpose, to show that a colour entry must be text. The key 7 is text,
    // although the menu writes it as a number.
    Run("fontcolors = { ember = 'FF3050E0', ['7'] = 'FF000007', ['8'] = 8 } hue = 0x11223344");
    CUIMenuItem& item = ItemOf(
        "text color 1 2 3 4 highlight color 'ember' focus color 7 progressbar color 8 progressbar full 'none' "
        "fill lua 'hue' subtitle background 255 0 -1 128");
    // The first number goes into the lowest byte and the fourth into the highest, so 1 2 3 4 gives
    // 04030201 in hex.
    EXPECT_EQ(UIValueAsInt(item.m_pTextColor), 0x04030201);
    EXPECT_EQ(uint32_t(UIValueAsInt(item.m_pHighlightColor)), 0xFF3050E0u);
    // A single number is a name to look up, not a colour: 7 finds the entry whose key is the text
    // 7.
    EXPECT_EQ(uint32_t(UIValueAsInt(item.m_pFocusColor)), 0xFF000007u);
    // An entry that is not text, and a missing one.
    EXPECT_EQ(UIValueAsInt(item.m_pProgressColor), -1);
    // A colour that cannot be looked up comes out as -1, which has all 32 bits set.
    EXPECT_EQ(UIValueAsInt(item.m_pProgressFull), -1);
    EXPECT_EQ(item.m_pFill->m_nKind, UIValue::kExpression);
    EXPECT_EQ(UIValueAsInt(item.m_pFill), 0x11223344);
    // Each number is cut to one byte, so -1 becomes FF: 255, 0, -1 and 128 pack to 80FF00FF.
    EXPECT_EQ(uint32_t(item.m_nSubtitleBackground), 0x80FF00FFu);
}

// A style is a Lua table named by the menu text. The fields it holds are copied to the item and
// the others are left alone, so the order of style and single properties matters.
TEST_F(MenuFile, TextStylesSetTheFieldsTheyHold) {
    Run("fontcolors = { parchment = 'FFD8C8A0' } "
        "styles = { full = { color = 'parchment', font = 'STONEBIG', point = 18, useFontZoom = 1, halign = 'Right', "
        "valign = 'TOP', upper = true, pad = { 1, 2, 3, 4 } }, bare = { point = 9 } }");
    CUIMenuItem& full = ItemOf("text style 'full'");
    // The style names a colour, which is then looked up in fontcolors like a colour written in the
    // menu.
    EXPECT_EQ(uint32_t(UIValueAsInt(full.m_pTextColor)), 0xFFD8C8A0u);
    EXPECT_EQ(std::string(full.m_szFont), "STONEBIG");
    EXPECT_EQ(full.m_nPoint, 18);
    EXPECT_EQ(full.m_nUseFontZoom, 1);
    // Alignment words in a style are matched without regard to case: Right gives 1, and TOP gives
    // 0.
    EXPECT_EQ(full.m_nHAlign, 1);
    EXPECT_EQ(full.m_nVAlign, 0);
    EXPECT_EQ(full.m_bUpper, 1);
    EXPECT_EQ(full.m_nPadLeft, 1);
    EXPECT_EQ(full.m_nPadBottom, 4);
    UIClearMenus();
    // A style without fields, and a missing style, leave the rest as it was.
    CUIMenuItem& bare = ItemOf("text font 'F' text style 'bare' text style 'missing'");
    // The point comes from the bare style, while the font set before both styles survives them, as
    // the missing style changes nothing.
    EXPECT_EQ(bare.m_nPoint, 9);
    EXPECT_EQ(std::string(bare.m_szFont), "F");
    EXPECT_FALSE(bare.m_pTextColor.has_value());
    EXPECT_EQ(bare.m_nHAlign, 0);
    EXPECT_EQ(bare.m_bUpper, 0);
}

// One keyword stands for a whole set of properties. The loader formats chunks that read the named
// Lua table, so the tables here hold just the fields those chunks use, and the functions log their
// argument to show which one was passed.
TEST_F(MenuFile, SlotAndSpellInfoExpandIntoTheirChunks) {
    Run("S = { item = { icon = 'ICON', count = 3, usages = 2, tint = 5 }, highlight = 1, tooltip = 'tip', "
        "valid = true, id = 7, slotName = 's1' } "
        "function getInventoryBam(s) return 'BAM' .. s.id end "
        "function Velmora_SwapSlot(id) record('swap ' .. id) return 1 end "
        "function showItemDescriptionInventory(n) record('describe ' .. n) end "
        "function slotDoubleClick(n) record('double ' .. n) end");
    CUIMenuItem& slot = ItemOf("slotinfo 'S'", "slot");
    EXPECT_EQ(TextOf(slot.m_pIcon), "ICON");
    EXPECT_EQ(UIValueAsInt(slot.m_pCount), 3);
    EXPECT_EQ(UIValueAsInt(slot.m_pUsages), 2);
    EXPECT_EQ(UIValueAsInt(slot.m_pHighlight), 1);
    EXPECT_EQ(UIValueAsInt(slot.m_pTint), 5);
    EXPECT_EQ(TextOf(slot.m_pTooltip), "tip");
    // The picture comes from a function that is given the whole slot, hence the 7 of its id.
    EXPECT_EQ(TextOf(slot.m_pBam), "BAM7");
    // Reads the valid field; true counts as 1.
    EXPECT_EQ(UIEvalChunkInt(slot.m_nEnabled), 1);
    // Evaluating the action also runs it, so this line is what puts swap 7 first in the log.
    EXPECT_EQ(UIEvalChunkInt(slot.m_nAction), 1);
    UIRunChunk(slot.m_nActionAlt);
    UIRunChunk(slot.m_nActionDbl);
    // The swap is given the slot's id, while the description and the double click are given its
    // slotName.
    EXPECT_EQ(TakeLog(), "swap 7,describe s1,double s1");
    UIClearMenus();

    Run("P = { icon = 'SPICON', name = 12, castable = 0 } "
        "function Velmora_FetchString(n) return 'string ' .. n end "
        "function memorizeSpell(p) record('memorize ' .. p.icon) end "
        "function unmemorizeSpell(p) record('forget ' .. p.icon) end "
        "function showSpellDetails(p) record('details ' .. p.icon) end");
    // Both keywords build the same display chunks and differ in the main action: the first
    // memorizes, the second unmemorizes.
    for (const char* keyword : {"spellinfo", "memorizedSpellInfo"}) {
        SCOPED_TRACE(keyword);
        CUIMenuItem& spell = ItemOf(std::string(keyword) + " 'P'", "slot");
        EXPECT_EQ(UIEvalChunkInt(spell.m_nEnabled), 1);
        EXPECT_EQ(TextOf(spell.m_pIcon), "SPICON");
        // The name is a number here, and the tooltip is the string fetched for it.
        EXPECT_EQ(TextOf(spell.m_pTooltip), "string 12");
        // A spell with castable 0 is drawn grey, so the two values are opposite.
        EXPECT_EQ(UIValueAsInt(spell.m_pGreyscale), 1);
        EXPECT_EQ(TextOf(spell.m_pBam), "IVSLOT");
        UIRunChunk(spell.m_nAction);
        UIRunChunk(spell.m_nActionAlt);
        UIClearMenus();
    }
    // The log is taken once after both rounds, so the first two entries belong to spellinfo and
    // the last two to memorizedSpellInfo.
    EXPECT_EQ(TakeLog(), "memorize SPICON,details SPICON,forget SPICON,details SPICON");
}

TEST_F(MenuFile, MenuPropertiesReachTheMenuRecord) {
    // Spread over lines so that the source offset, length and line can be checked. The second menu
    // follows directly, since its keyword is the token that completes the first.
    const std::string text =
        "-- a comment line\nmenu\n{\n name 'OPTIONS' panel 2 state -1 modal opacity 200 greyscale lua 'grey' "
        "interactable 0 onopen \"record('open')\" onclose \"record('close')\" offset 10 -20 align center bottom "
        "size 300 0 enabled 'true' ignoreEsc exclusiveFocus ignoreFocus 1 ignoreNav 'x' popupSound 1\n"
        " label { area 0 0 50 60 }\n label { area 40 10 20 100 }\n}\nmenu { name 'PLAIN' modal 0 label { } }";
    Run("grey = 1");
    EXPECT_EQ(Load(text), 1) << "the empty label of PLAIN is the only error";
    // Panel and state are part of a menu's identity, so the lookup needs the same 2 and -1 as the
    // text. Its name matches in any case.
    CUIMenu& menu = Find("options", 2, -1);
    EXPECT_EQ(UIValueAsInt(menu.m_pModal), 1);
    EXPECT_EQ(UIValueAsInt(menu.m_pOpacity), 200);
    EXPECT_EQ(UIValueAsInt(menu.m_pGreyscale), 1);
    // An interactable value of 0 differs from having none, so its presence is checked before its
    // number.
    ASSERT_TRUE(menu.m_pInteractable.has_value());
    EXPECT_EQ(UIValueAsInt(menu.m_pInteractable), 0);
    UIRunMenuOnOpen(menu);
    UIRunMenuOnClose(menu);
    EXPECT_EQ(TakeLog(), "open,close");
    EXPECT_EQ(menu.m_nOffsetX, 10);
    EXPECT_EQ(menu.m_nOffsetY, -20);
    EXPECT_EQ(menu.m_nHAlign, 2);
    EXPECT_EQ(menu.m_nVAlign, 1);
    // A size with a 0 is computed from the items.
    EXPECT_EQ(menu.m_nWidth, 60);
    EXPECT_EQ(menu.m_nHeight, 110);
    EXPECT_EQ(UIEvalChunkInt(menu.m_nEnabled), 1);
    EXPECT_EQ(menu.m_bIgnoreEsc, 1);
    EXPECT_EQ(menu.m_bExclusiveFocus, 1);
    EXPECT_EQ(UIValueAsInt(menu.m_pIgnoreFocus), 1);
    EXPECT_EQ(TextOf(menu.m_pIgnoreNav), "x");
    EXPECT_EQ(UIValueAsInt(menu.m_pPopupSound), 1);
    // The menu's span runs from its keyword through its brace; the line count is the tokenizer's
    // when the parser completed the menu, one token after its brace.
    const size_t start = text.find("menu");
    // The offset is that of the keyword, so the comment line before it is not part of the span.
    EXPECT_EQ(menu.m_nSourceOffset, int32_t(start));
    EXPECT_EQ(std::string(menu.m_pSourceText + menu.m_nSourceOffset, size_t(menu.m_nSourceLength)),
              text.substr(start, text.find("}\nmenu") + 1 - start));
    // The count starts at 0: seven line breaks come before the keyword of the next menu, the token
    // read by then. Error reports, in contrast, count lines from 1.
    EXPECT_EQ(menu.m_nSourceLine, 7);
    // The menu with the error is not added, while the one completed before it remains.
    EXPECT_EQ(UIFindMenu("PLAIN", 0, 0), nullptr);
}

// One property per row and what it sets, with the chunks they define evaluated.
TEST_F(MenuFile, ItemPropertiesSetTheirFields) {
    Run("v = 42 function record2(x) record(x) end");
    // The check receives the item parsed from the row's text. Several rows add fields together or
    // join strings, with values chosen so that one comparison covers a group.
    struct Case {
        const char* text;
        std::function<void(CUIMenuItem&)> check;
    };
    const Case cases[] = {
        {"rectangle 3 rectangle opacity 90", [](CUIMenuItem& i) {
             // The stored number is one more than the written one: rectangle 3 becomes 4.
             EXPECT_EQ(i.m_nRectangle, 4);
             EXPECT_EQ(UIValueAsInt(i.m_pRectangleOpacity), 90);
         }},
        {"text point 14 text useFontZoom 1 text font 'F' text upper text lower text shadow 1 text highlight 2",
         [](CUIMenuItem& i) {
             EXPECT_EQ(i.m_nPoint, 14);
             EXPECT_EQ(i.m_nUseFontZoom, 1);
             EXPECT_EQ(std::string(i.m_szFont), "F");
             // The two flags are independent. Writing lower after upper does not clear the first,
             // so both are 1.
             EXPECT_EQ(i.m_bUpper + i.m_bLower, 2);
             EXPECT_EQ(UIValueAsInt(i.m_pShadow) + UIValueAsInt(i.m_pTextHighlight), 3);
         }},
        {"opacity 5 highlight selected 2 highlight lua 'v' bam 'B' frame 3 sequence 4 greyscale 1 transparent 1",
         [](CUIMenuItem& i) {
             EXPECT_EQ(UIValueAsInt(i.m_pOpacity), 5);
             EXPECT_EQ(i.m_nHighlightSelected, 2);
             // The bare highlight value comes from the Lua variable, apart from highlight
             // selected, which has a field of its own.
             EXPECT_EQ(UIValueAsInt(i.m_pHighlight), 42);
             EXPECT_EQ(TextOf(i.m_pBam), "B");
             EXPECT_EQ(UIValueAsInt(i.m_pFrame) + UIValueAsInt(i.m_pSequence), 7);
             // The word transparent fills the same field as usealpha does in the next row.
             EXPECT_EQ(UIValueAsInt(i.m_pGreyscale) + UIValueAsInt(i.m_pUseAlpha), 2);
         }},
        {"usealpha 0 navLeft a navRight b navUp c navDown d navA e", [](CUIMenuItem& i) {
             // The value is present even though it is 0, which tells a written usealpha 0 from no
             // usealpha at all.
             ASSERT_TRUE(i.m_pUseAlpha.has_value());
             EXPECT_EQ(std::string(i.m_szNavLeft) + std::string(i.m_szNavRight) + std::string(i.m_szNavUp) +
                           std::string(i.m_szNavDown) + std::string(i.m_szNavA),
                       "abcde");
         }},
        {"tooltip force 1 tooltip position 3 tooltip constrainTo 'm' tooltip target 2 glow 1 pulse 2",
         [](CUIMenuItem& i) {
             EXPECT_EQ(UIValueAsInt(i.m_pTooltipForce), 1);
             EXPECT_EQ(i.m_nTooltipPosition, 3);
             EXPECT_EQ(TextOf(i.m_pTooltipConstrain), "m");
             EXPECT_EQ(UIValueAsInt(i.m_pTooltipTarget) + UIValueAsInt(i.m_pGlow) + UIValueAsInt(i.m_pPulse), 5);
         }},
        {"action \"record('a')\" actiondbl \"record('b')\" actionalt \"record('c')\" actionenter \"record('d')\" "
         "actionexit \"record('e')\" actionUpdate \"record('f')\" actionsimpledrag \"record('g')\" "
         "actionsimpledrop \"record('h')\" actionHold \"record('i')\" actionScroll \"record('j')\"",
         [this](CUIMenuItem& i) {
             // Run in the order the text lists the actions, so a chunk stored in the wrong field
             // would show up as a letter out of place.
             for (int32_t r : {i.m_nAction, i.m_nActionDbl, i.m_nActionAlt, i.m_nActionEnter, i.m_nActionExit,
                               i.m_nActionUpdate, i.m_nActionSimpleDrag, i.m_nActionSimpleDrop, i.m_nActionHold,
                               i.m_nActionScroll})
                 UIRunChunk(r);
             EXPECT_EQ(TakeLog(), "a,b,c,d,e,f,g,h,i,j");
         }},
        {"actiondrag 'v + 1' enabled 'v == 42' ignoreEvents table 'v' seperator 'v' useOverlayTint 'false' "
         "bitmap res \"'RES'\"",
         [](CUIMenuItem& i) {
             // The drag chunk hands back its expression's value without a return in the menu text:
             // 42 + 1 = 43.
             EXPECT_EQ(UIEvalChunkInt(i.m_nActionDrag), 43);
             EXPECT_EQ(UIEvalChunkInt(i.m_nEnabled), 1);
             EXPECT_EQ(i.m_bIgnoreEvents, 1);
             EXPECT_EQ(UIEvalChunkInt(i.m_nTable) + UIEvalChunkInt(i.m_nSeparator), 84);
             // A result of 0 alone would not show that the property was read, so the chunk
             // reference is checked for being set first.
             ASSERT_NE(i.m_nUseOverlayTint, 0);
             EXPECT_EQ(UIEvalChunkInt(i.m_nUseOverlayTint), 0);
             // The property is a Lua expression, so the name needs quotes of its own inside the
             // menu string.
             EXPECT_EQ(std::string(UIEvalChunkText(i.m_nBitmapRes)), "RES");
         }},
        {"subtitle area 1 2 3 4 mosaic 'MOS' respectClipping rowheight 20 rowheight dynamic rowwidth 30 "
         "rowbackground 1",
         [](CUIMenuItem& i) {
             EXPECT_EQ(i.m_nSubtitleX + i.m_nSubtitleY + i.m_nSubtitleWidth, 6);
             EXPECT_EQ(i.m_nSubtitleHeight, 4);
             EXPECT_EQ(TextOf(i.m_pMosaic), "MOS");
             EXPECT_EQ(i.m_bRespectClipping, 1);
             // The fixed height stays on record when rowheight dynamic follows; the dynamic flag
             // is kept separately.
             EXPECT_EQ(i.m_nRowHeight, 20);
             EXPECT_EQ(i.m_bDynamicRowHeight, 1);
             EXPECT_EQ(i.m_nRowWidth, 30);
             EXPECT_EQ(UIValueAsInt(i.m_pRowBackground), 1);
         }},
        {"scrollbar 'SB' scrollbar func 'f' scrollbar hide 1 scrollbar force 1 scrollbar speed 9 var 'choice' "
         "maxlines 3 maxchars 40 toggle 'tg' sound 'CLICK' on 'a'",
         [](CUIMenuItem& i) {
             EXPECT_EQ(std::string(i.m_szScrollbar) + std::string(i.m_szScrollFunc), "SBf");
             EXPECT_EQ(UIValueAsInt(i.m_pScrollbarHide) + UIValueAsInt(i.m_pScrollbarForce), 2);
             EXPECT_EQ(UIValueAsInt(i.m_pScrollSpeed), 9);
             EXPECT_EQ(std::string(i.m_szVar), "choice");
             // The factor keeps the two limits apart in one number: 3 * 100 + 40 = 340.
             EXPECT_EQ(i.m_nMaxLines * 100 + i.m_nMaxChars, 340);
             EXPECT_EQ(std::string(i.m_szToggle) + std::string(i.m_szSound) + std::string(i.m_szHotkey), "tgCLICKa");
         }},
        {"clickable 1 loop position 'p' settings 2 highlightgroup 'grp' hidehighlight icon 'I' count 2 usages 3 "
         "tint 4",
         [this](CUIMenuItem& i) {
             EXPECT_EQ(UIValueAsInt(i.m_pClickable), 1);
             EXPECT_EQ(i.m_bLoop, 1);
             EXPECT_EQ(std::string(i.m_szPosition), "p");
             EXPECT_EQ(UIValueAsInt(i.m_pSettings), 2);
             EXPECT_EQ(std::string(i.m_szHighlightGroup), "grp");
             // Reading the group name also creates a Lua global of that name, if it was not there.
             EXPECT_EQ(Eval("grp ~= nil"), "true");
             EXPECT_EQ(i.m_bHighlight, 0);
             EXPECT_EQ(TextOf(i.m_pIcon), "I");
             EXPECT_EQ(UIValueAsInt(i.m_pCount) + UIValueAsInt(i.m_pUsages) + UIValueAsInt(i.m_pTint), 9);
         }},
        {"portrait 1 healthbar 2 paperdoll 3 progressbar 4 bitmap 'BMP' bitmap area 5 6 7 8 encumbrance areamap",
         [](CUIMenuItem& i) {
             EXPECT_EQ(UIValueAsInt(i.m_pPortrait) + UIValueAsInt(i.m_pHealthBar) + UIValueAsInt(i.m_pPaperdoll), 6);
             EXPECT_EQ(UIValueAsInt(i.m_pProgressBar), 4);
             EXPECT_EQ(TextOf(i.m_pBitmap), "BMP");
             EXPECT_EQ(i.m_nBitmapX + i.m_nBitmapY + i.m_nBitmapWidth, 18);
             EXPECT_EQ(i.m_nBitmapHeight, 8);
             EXPECT_EQ(i.m_bEncumbrance, 1);
             // The words areamap and worldmap share one field, with 1 for the first and 2 for the
             // second, as the next row shows.
             EXPECT_EQ(i.m_nMapKind, 1);
         }},
        {"worldmap palette 3 colordisplay 2 frameTimes actionbar 5 overlayTint 10 20 30 indent 4 noBorder "
         "ignoreFocus 1",
         [](CUIMenuItem& i) {
             EXPECT_EQ(i.m_nMapKind, 2);
             EXPECT_EQ(i.m_nPalette * 10 + i.m_nColorDisplay, 32);
             EXPECT_EQ(i.m_bFrameTimes, 1);
             EXPECT_EQ(UIValueAsInt(i.m_pActionBar), 5);
             EXPECT_EQ(i.m_nOverlayTintR + i.m_nOverlayTintG + i.m_nOverlayTintB, 60);
             EXPECT_EQ(UIValueAsInt(i.m_pIndent), 4);
             EXPECT_EQ(i.m_bNoBorder, 1);
             EXPECT_EQ(UIValueAsInt(i.m_pIgnoreFocus), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ItemOf also expects that the row's text reads without a syntax error.
        c.check(ItemOf(c.text));
        UIClearMenus();
    }
}

// Columns hang on the list and cells on their column, each chained in written order. The text
// comes from the menu writer, which also shows that its nested blocks are readable.
TEST_F(MenuFile, AListTakesItsColumnsAndGetsARowTable) {
    const std::string text = WriteMenuText({MenuBlock(
        "menu", {MenuProperty("name 'LISTS'"),
                 MenuBlock("list", {MenuBlock("column", {MenuProperty("width 30"), MenuProperty("width 40"),
                                                         MenuBlock("label", {MenuProperty("name 'cellA'")}),
                                                         MenuBlock("text", {MenuProperty("name 'cellB'")})}),
                                    MenuBlock("column", {MenuProperty("width lua 'half'"),
                                                         MenuBlock("button", {MenuProperty("name 'cellC'")})}),
                                    MenuProperty("name 'rows'"), MenuProperty("var 'choice'")})})});
    Run("half = 60");
    ASSERT_EQ(Load(text), 0) << text;
    CUIMenu& menu = Find("LISTS");
    ASSERT_NE(menu.m_pItems, nullptr);
    CUIMenuItem& list = *menu.m_pItems;
    EXPECT_EQ(list.m_nKind, kUIItemList);
    EXPECT_EQ(std::string(list.m_szName), "rows");
    ASSERT_NE(list.m_pColumns, nullptr);
    const UIColumn& first = *list.m_pColumns;
    // The column gives its width twice, 30 and then 40, and the last one counts.
    EXPECT_EQ(UIValueAsInt(first.m_pWidth), 40);
    ASSERT_NE(first.m_pItems, nullptr);
    EXPECT_EQ(std::string(first.m_pItems->m_szName), "cellA");
    ASSERT_NE(first.m_pItems->m_pNext, nullptr);
    EXPECT_EQ(std::string(first.m_pItems->m_pNext->m_szName), "cellB");
    ASSERT_NE(first.m_pNext, nullptr);
    // This width is a Lua expression, so it follows the variable half, which was set to 60.
    EXPECT_EQ(UIValueAsInt(first.m_pNext->m_pWidth), 60);
    EXPECT_EQ(std::string(first.m_pNext->m_pItems->m_szName), "cellC");
    EXPECT_EQ(first.m_pNext->m_pNext, nullptr);
    // Loading creates a global table for the list's rows under a name derived from the item, so it
    // exists before a script fills it.
    EXPECT_EQ(Eval("type(" + std::string(UIListRowTableName(list)) + ")"), "table");
    EXPECT_EQ(Eval("nameToItem.cellC ~= nil"), "true");
}

// Three lists tell the two prefixes apart: one matches both the menu and the variable, one just
// the menu, and one just the variable.
TEST_F(MenuFile, ClearingListRowTablesMatchesStackedMenusAndVariablesByPrefix) {
    ASSERT_EQ(Load("menu { name 'INV_MAIN' list { column { width 100 label { name a } } var 'invRows' } "
                   "list { column { width 100 label { name b } } var 'otherRows' } } "
                   "menu { name 'SHOP' list { column { width 100 label { name c } } var 'invShop' } }"),
              0);
    CUIMenuItem& inv = *Find("INV_MAIN").m_pItems;
    CUIMenuItem& other = *inv.m_pNext;
    CUIMenuItem& shop = *Find("SHOP").m_pItems;
    // Puts one row into a list's table through its global name; rows then reads the length, so 1
    // means untouched and 0 means cleared.
    const auto fill = [&](const CUIMenuItem& item) { Run(std::string(UIListRowTableName(item)) + "[1] = 5"); };
    const auto rows = [&](const CUIMenuItem& item) { return Eval("#" + std::string(UIListRowTableName(item))); };
    for (CUIMenuItem* item : {&inv, &other, &shop}) fill(*item);
    // Clearing looks at menus on the stack, so both have to be pushed first.
    UIPushMenu("INV_MAIN");
    UIPushMenu("SHOP");
    UIClearListRowTables("INV", "inv");
    EXPECT_EQ(rows(inv), "0");
    // Its menu begins with INV but its variable does not begin with inv, so the row stays. For the
    // shop it is the other way round.
    EXPECT_EQ(rows(other), "1");
    EXPECT_EQ(rows(shop), "1");
    // An empty prefix matches every name, which clears the lists the first call left.
    UIClearListRowTables("", "");
    EXPECT_EQ(rows(other), "0");
    EXPECT_EQ(rows(shop), "0");
}

// The span begins at the minus sign of the first number and ends with the last digit of the
// fourth. The text between is kept as written, including the double blank.
TEST_F(MenuFile, AnAreaRecordsTheSpanOfItsNumbers) {
    const std::string text = "menu { name 'M'\n label { area -12  4 300 5 } label { area 7 8 9 10 } }";
    ASSERT_EQ(Load(text), 0);
    const CUIMenuItem& negative = *Find("M").m_pItems;
    EXPECT_EQ(std::string(negative.m_pSourceText + negative.m_nSourceOffset, size_t(negative.m_nSourceLength)),
              "-12  4 300 5");
    // Counted from 0: one line break precedes the area.
    EXPECT_EQ(negative.m_nSourceLine, 1);
    const CUIMenuItem& plain = *negative.m_pNext;
    EXPECT_EQ(std::string(plain.m_pSourceText + plain.m_nSourceOffset, size_t(plain.m_nSourceLength)), "7 8 9 10");
}

// Broken texts: the report names the token, its line and character; menus completed before stay.
TEST_F(MenuFile, SyntaxErrorsAreReportedAndEarlierMenusStay) {
    // Each row gives a text, the number of errors, the expected reports and the one menu that must
    // survive.
    struct Case {
        const char* text;
        int32_t errors;
        std::vector<const char*> reports;
        const char* kept;
    };
    // The brace in the first row is stray because a menu needs at least one item, and the label in
    // the second because a menu starts with its own properties, such as the name.
    const Case cases[] = {
        {"menu { name 'A' label { name a } } menu { name 'B' }", 1,
         {"Invalid token in menu: [}] on line 1, character 52"}, "A"},
        {"menu { name 'A' label { name a } } menu { label { name b } }", 1,
         {"Invalid token in menu: [label] on line 1, character 43"}, "A"},
        {"} menu { name 'A' label { name a } }", 1, {"Invalid token in menu: [}] on line 1, character 1"}, "A"},
        {"menu { name 'A' label { name a } }\nmenu {\n  name 'B'\n   } }", 1,
         {"Invalid token in menu: [}] on line 4, character 4"}, "A"},
        // Two errors within three tokens give one report; the third token after them is accepted.
        {"menu { name 'A' } } label { name a } }", 1, {"Invalid token in menu: [}] on line 1, character 17"}, "A"},
        // Cut short: the end of the input is the stray token.
        {"menu { name 'A' label { name a } }\nmenu { name 'B' label {", 1,
         {"Invalid token in menu: [] on line 2, character 24"}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        EXPECT_EQ(Load(c.text), c.errors);
        for (const char* report : c.reports) EXPECT_TRUE(log.Contains(report)) << report;
        // Exactly one menu remains, so nothing of the broken one has reached the table.
        EXPECT_EQ(g_nUiMenuCount, 1);
        EXPECT_NE(UIFindMenu(c.kept, 0, 0), nullptr);
        UIClearMenus();
    }
}

// The brace at 17 closes A before it has an item, and the one at 73 is left over after B. Far more
// than three good tokens lie between them, so the second error is reported too. B was complete by
// then and stays.
TEST_F(MenuFile, TwoErrorsFarApartAreBothReported) {
    LogCapture log;
    EXPECT_EQ(Load("menu { name 'A' } label { name a } } menu { name 'B' label { name b } } }"), 2);
    EXPECT_TRUE(log.Contains("[}] on line 1, character 17"));
    EXPECT_TRUE(log.Contains("[}] on line 1, character 73"));
    EXPECT_NE(UIFindMenu("B", 0, 0), nullptr);
}

TEST_F(MenuFile, NestingPastTheParserStackStartsAfresh) {
    std::string deep = "menu { name 'A' label { name a } }\nmenu { name 'DEEP' ";
    // Each turn opens a label inside the one before, which takes the parser past its stack limit
    // while it is still inside DEEP.
    for (int i = 0; i < 120; ++i) deep += "label { ";
    for (int i = 0; i < 120; ++i) deep += "} ";
    deep += "}\nmenu { name 'C' label { name c } }";
    LogCapture log;
    // The error count is not checked here; the log and the three lookups show the outcome.
    Load(deep);
    EXPECT_TRUE(log.Contains("Menu nesting too deep on line 2"));
    EXPECT_NE(UIFindMenu("A", 0, 0), nullptr);
    EXPECT_EQ(UIFindMenu("DEEP", 0, 0), nullptr);
    // After the overflow the parser drops what it was building and goes on, so a later menu is
    // still read.
    EXPECT_NE(UIFindMenu("C", 0, 0), nullptr);
}

// Text between backticks is Lua that runs while the file is being read. A chunk that does not
// compile and one that fails when run are reported in different forms. Neither counts as a menu
// syntax error, so Load returns 0 and the menu after them is read.
TEST_F(MenuFile, InlineChunksRunAtOnceAndTheirErrorsAreReported) {
    LogCapture log;
    EXPECT_EQ(Load("`early = 1` menu { name 'A' label { text lua 'early' } }\n"
                   "`x = = 1`\n`error('boom')`\nmenu { name 'B' label { name b } }"),
              0);
    EXPECT_EQ(Eval("early"), "1");
    EXPECT_TRUE(log.Contains("Err: [string \"menu\"]:1:"));
    EXPECT_TRUE(log.Contains("Error [[string \"menu\"]:1: boom] with inline lua: error('boom')"));
    EXPECT_NE(UIFindMenu("A", 0, 0), nullptr);
    EXPECT_NE(UIFindMenu("B", 0, 0), nullptr);
    // Failed chunks leave their message on the Lua stack until it is popped. An empty stack shows
    // that both error paths cleaned up.
    EXPECT_EQ(lua_gettop(L), 0);
}

// A property's Lua text is just a string to the menu parser, so broken code gives no syntax error
// for the menu. The failure shows when the chunk is used.
TEST_F(MenuFile, PropertyChunksThatDoNotCompileFailWhenRun) {
    LogCapture log;
    CUIMenuItem& item = ItemOf("action 'this is not lua' enabled '1 +'");
    EXPECT_FALSE(log.Contains("Invalid token"));
    // The property still gets a reference, so running it takes the failing path instead of being
    // skipped as unset.
    ASSERT_NE(item.m_nAction, 0);
    // Drops the messages from loading, so that the next check can match just what running the
    // chunk reports.
    log.Clear();
    UIRunChunk(item.m_nAction);
    EXPECT_TRUE(log.Contains("attempt to call a nil value"));
    // An enabled condition that does not compile evaluates to 0, so the item counts as disabled.
    EXPECT_EQ(UIEvalChunkInt(item.m_nEnabled), 0);
}

// Every chunk text the loader formats, checked by the script compiler of the installed Lua.
TEST_F(MenuFile, EveryFormattedChunkCompilesWithLuac) {
    std::vector<std::string> chunks;
    const std::string text =
        "menu { name 'M' onopen 'x = 1' onclose 'x = 2' enabled 'x == 1' modal lua 'x' "
        "slot { slotinfo 'S' action 'a()' actiondbl 'a()' actionalt 'a()' actiondrag 'a()' actionenter 'a()' "
        "actionexit 'a()' actionUpdate 'a()' actionsimpledrag 'a()' actionsimpledrop 'a()' actionHold 'a()' "
        "actionScroll 'a()' enabled 'true' table 'T' bitmap res 'R' seperator 'S' useOverlayTint 'U' "
        "text lua 'T' tooltip lua 'T' placeholder lua 'P' fill lua 'F' } "
        "slot { spellinfo 'SP' } slot { memorizedSpellInfo 'SP' } }";
    ASSERT_EQ(Load(text, &chunks), 0);
    // 4 chunks come from the menu, 11 from slotinfo, 20 from the properties written after it and 7
    // from each of the two spell slots: 4 + 11 + 20 + 14 = 49. A new chunk property in the text
    // above changes this number.
    EXPECT_EQ(chunks.size(), 49u);
    TempDir dir;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const std::string path = dir / ("chunk" + std::to_string(i) + ".lua");
        ASSERT_TRUE(WriteFile(path, chunks[i]));
        // The -p option makes luac parse the file without writing output. The test needs a program
        // called luac5.2 on the path.
        EXPECT_TRUE(test::Run("luac5.2 -p " + Quote(path))) << chunks[i];
    }
}

// The sample installation's menu file reads without an error, and an independent reader of the
// text finds the same menus with the same named items.
TEST_F(MenuFile, TheSampleMenusMatchAnIndependentReading) {
    const std::string path = test::SourceDir() + "/sample/scripts/UI.menu";
    const std::string text = ReadFile(path);
    // Stops here if the sample could not be read, since an empty text would also parse without
    // errors.
    ASSERT_FALSE(text.empty());
    LogCapture log;
    EXPECT_EQ(Load(text), 0);
    EXPECT_FALSE(log.Contains("Err")) << "the sample's inline chunk runs";
    // The Python script reads the same file on its own and prints a line per menu: the word MENU,
    // the name, a colon and the item names.
    const std::string reading =
        RunOutput("python3 " + Quote(test::SourceDir() + "/tests/ui/menus/read_menu_names.py") + " " + Quote(path));
    std::istringstream lines(reading);
    int menus = 0;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.rfind("MENU ", 0), 0u);
        const size_t colon = line.find(':');
        // The name starts after the five characters of the prefix and runs up to the colon.
        const std::string name = line.substr(5, colon - 5);
        std::istringstream words(line.substr(colon + 1));
        // Splits on blanks, so an item name that contains one would count as two words.
        std::vector<std::string> expected{std::istream_iterator<std::string>(words), {}};
        std::vector<std::string> found;
        UIForEachItem(Find(name.c_str()).m_pItems, [&](CUIMenuItem& item) {
            if (!item.m_szName.IsEmpty()) found.emplace_back(item.m_szName);
        });
        // Both lists are sorted, so the comparison is about which names there are, repeats
        // included, and not about the order of the two walks.
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        ++menus;
    }
    // The loop checks just the menus the script printed. Comparing the totals also catches a menu
    // that the loader has and the script did not find.
    EXPECT_EQ(menus, g_nUiMenuCount);
    // Keeps the test from passing when both readings come out empty.
    EXPECT_GE(menus, 2);
}

}  // namespace
}  // namespace test
