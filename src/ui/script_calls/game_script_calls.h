#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// What the game object asks of the UI scripts, kept here so that src/game needs no script
// headers. Every call leaves the script stack as it found it.

// One argument of a script call: a number or a text.
struct UIScriptArg {
    UIScriptArg(int32_t value) : m_nValue(value) {}
    UIScriptArg(const char* text) : m_text(text) {}
    UIScriptArg(bool value) : m_nValue(value), m_bBoolean(true) {}
    int32_t m_nValue = 0;
    const char* m_text = nullptr;
    bool m_bBoolean = false;
};

// Calls the global function protected under UITracebackHandler and drops its results. A missing
// global (or one that is no function) does nothing; an error is logged and the caller goes on.
// True when the function ran to its end.
bool UICallScriptFunction(const char* name, std::initializer_list<UIScriptArg> args);
// The same, answering the function's first result as an integer (truncated toward zero);
// fallback when the function is missing or fails, or its result is no number.
int32_t UICallScriptNumber(const char* name, std::initializer_list<UIScriptArg> args, int32_t fallback);
// The same, answering its first result when it is a text; empty otherwise.
std::string UICallScriptText(const char* name, const char* argument);
// The same with no argument, answering its first result as the script tests it (nil, false, a
// missing function and an error are false).
bool UICallScriptBool(const char* name);
// The global becomes a light user value.
void UISetScriptLightUserData(const char* name, void* value);
// A global as an integer (truncated toward zero); fallback when it is not a number.
int32_t UIGetScriptGlobalInt(const char* name, int32_t fallback);
// A number field of a global table; fallback when the table or the number is missing.
int32_t UIGetScriptTableInt(const char* table, const char* field, int32_t fallback);
// Sets a number field of a global table, making the table when the global holds none.
void UISetScriptTableInt(const char* table, const char* field, int32_t value);
// Sets the text at a number index of a global table, making the table when the global holds none.
void UISetScriptTableIndexText(const char* table, int32_t index, const char* text);

// The fields of one save-list entry; pointers are handed to the scripts as light user values.
struct UISaveSlotFields {
    const char* m_fileName = "";
    const char* m_slotName = "";
    const char* m_displayName = "";
    const void* m_screenshot = nullptr;
    bool m_bHasScreenShot = false;
    const void* m_portraits[6] = {};
    bool m_bHasPortrait[6] = {};
    const char* m_time = "";
    const char* m_chapter = "";
    int32_t m_nSlotIndex = 0;
    double m_fileTime = 0;
};
// Pushes a new table of the entry's fields on the script stack; the caller takes it from there.
void UIPushSaveSlotTable(const UISaveSlotFields& fields);
// Fields added to the table on top of the script stack.
void UISetTopTableText(const char* field, const char* text);
void UISetTopTableInt(const char* field, int32_t value);
