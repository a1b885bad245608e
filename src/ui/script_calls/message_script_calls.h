#pragma once

#include <cstdint>
#include <string>

// What the world screen's message box, conversation panel and chat read and write of the UI
// scripts. Every call leaves the script stack as it found it; script errors are logged through
// the traceback handler and the caller goes on.

// The global as a text; false (and an empty text) when it holds none.
bool UIGetScriptText(const char* name, std::string& out);
// The colour escape the UI's text drawing reads: "^0xAARRGGBB" + text + "^-", always opaque.
std::string UIColourText(uint32_t colour, const char* text);
// addDialogMessage(line, marker or nil for -1, flag as a boolean).
bool UICallAddDialogMessage(const char* line, int32_t marker, bool flag);
// Entry #table + 1 of the global table becomes {marker = marker, text = text}. The index is
// evaluated by the script state, so a global that is no table is an error that is logged and
// adds nothing.
bool UIAppendDialogChoice(const char* table, int32_t marker, const char* text);
