#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types/text_string.h"
#include "ui/menus/ui_value.h"

struct CUIMenu;
struct lua_State;

// Runs the UI script "<name>.lua" (type 1033) found through the resource catalog: nothing when it
// is not there; compile and run errors are shown and logged.
void UIRunScriptFile(const char* name);
// The UI script files UIRunScriptFile was asked for but could not find, read or compile, each with
// the reason ("chargen.lua cannot be read: ..."), in the order met: the menus need what start-up
// runs, so a start-up that meets one ends.
const std::vector<std::string>& UIScriptFileFailures();

// Shows a script error in a message box (error icon, the engine's title) where a display exists.
void UIShowScriptError(const char* text);

// Runs a statement of the program's own in the script state; false when it fails, the error
// logged unless quiet.
bool UIRunScriptText(const char* text, bool quiet = false);

// Menu chunks: registry references of compiled script functions, 0 for none. Every call runs
// protected under UITracebackHandler, so a failing chunk logs its message with a traceback and
// yields the evaluation's error value; the script stack is left as it was found.

// The message handler of every chunk call: logs "%s\n%s\n" with the error and a traceback and
// hands the error back to the protected call.
int UITracebackHandler(lua_State* L);

void UIRunChunk(int32_t reference);
// The result as a number: 0 for anything else and on error.
double UIEvalChunkReal(int32_t reference);
// The result truncated toward zero; a boolean gives 0 or 1, anything else and an error 0.
int32_t UIEvalChunkInt(int32_t reference);
// A copy of the text (a number gives its text); empty for anything else and on error.
CTextString UIEvalChunkText(int32_t reference);
// The address of a user value; null for anything else and on error.
void* UIEvalChunkPointer(int32_t reference);
// The result left on the script stack; false (and the stack as it was) when there is no chunk or
// it failed.
bool UIPushChunkResult(int32_t reference);
void UIRunMenuOnOpen(const CUIMenu& menu);
void UIRunMenuOnClose(const CUIMenu& menu);

// A property's value in the form the caller expects: an absent value gives 0, 0.0 or the empty
// text, an expression its result, a constant itself. A constant of the other form (text where a
// number is wanted, and the reverse) is not converted and gives the same as an absent value.
double UIValueAsReal(const UIValueSlot& value);
int32_t UIValueAsInt(const UIValueSlot& value);
CTextString UIValueAsText(const UIValueSlot& value);

// Compiles a chunk text that defines the global function `name` and, with run, runs it and refers
// to the function read back from the globals. Text that does not compile or run, or is only
// compiled, gives a reference that names no function, so running it fails.
int32_t UIDefineChunkFunction(const char* text, size_t length, const char* name, bool run);
// Defines the global function `name` returning the expression and refers to it. Text that does
// not compile defines nothing and gives a reference that names no function, so running it fails.
UIValue UIMakeExpressionChunk(const char* expression, const char* name);
// The text passed through the UI scripts' function t; without t, or when t fails or answers
// something that is not text, the text itself.
UIValue UITranslate(const char* text);
// The hexadecimal colour text of the script table fontcolors under the name; -1 when the entry is
// not text.
int32_t UILookupFontColor(const char* name);
// "LEFT" or "TOP" 0, "RIGHT" or "BOTTOM" 1, anything else 2, without regard to letter case.
int32_t UIParseAlignment(const char* word);

// Script globals as the engine reads and writes them: raw, so that no metamethod runs outside a
// protected call.
void UIPushScriptGlobal(lua_State* L, const char* name);
// Pops the value on top of the stack into the global.
void UISetScriptGlobal(lua_State* L, const char* name);
void UISetScriptInt(const char* name, int32_t value);
void UISetScriptReal(const char* name, double value);
// The numeric value of a script global; 0 when it is not a number.
double UIGetScriptNumber(const char* name);
// The global as text (a number gives its text); empty for anything else.
CTextString UIGetScriptText(const char* name);
// "return <expression>" run protected; 0 when it does not compile, fails or is no number.
double UIEvalScriptNumber(const char* expression);
// The same as text (a number gives its text); empty otherwise.
CTextString UIEvalScriptText(const char* expression);
void UISetScriptBool(const char* name, bool value);
// The global as the script language tests it: false only for nil and false.
bool UIGetScriptBool(const char* name);
