#pragma once

#include <cstddef>
#include <cstdio>

struct lua_State;

// The settings store: section -> key -> value text, held in the script table `options` so that the
// UI scripts read and write the same values. Every default lives at its call site.

// The value as text, or null when the section is not a table or the key is absent. The text lives in
// the formatting scratch ring: copy it at once.
const char* GetOption(const char* section, const char* key);
// atoi of the value (leading digits; 0 for letters), or the default when absent.
int GetOptionInt(const char* section, const char* key, int defaultValue);
// Copies the value or the default into the buffer, cut to fit and always terminated.
void GetOptionText(const char* section, const char* key, const char* defaultText, char* buffer,
                   size_t size);
// Stores the value as text (creating the section) and marks the settings changed.
void SetOption(const char* section, const char* key, const char* value);
// SetOption only when the key is absent.
void SetOptionDefault(const char* section, const char* key, const char* value);
// Removes the key when the section exists and marks the settings changed.
void RemoveOption(const char* section, const char* key);

using OptionsSectionCallback = void (*)(const char* key, const char* value, void* user);
// Hands every key of a section to the callback, in the script table's order, through the script
// function getOptionsSection.
void ForEachOptionInSection(const char* section, OptionsSectionCallback callback, void* user);
// The callback of the section walk that is running, null when none: the only one the script-side
// trampoline Hollin_GetSectionCallback will call.
OptionsSectionCallback ActiveOptionsSectionCallback();

// Called with the key below the value on top of the script stack.
using ScriptTableEntryCallback = void (*)(lua_State* L, void* user);
void ForEachScriptTableEntry(const char* globalName, ScriptTableEntryCallback callback, void* user);
void ForEachEntryOfTopTable(ScriptTableEntryCallback callback, void* user);

// Opens a file of the home folder with a C mode; null on failure.
FILE* OpenHomeFile(const char* name, const char* mode);

// Loads the settings file Vastel.lua of the home folder, else imports "<name>.ini".
void LoadOptionsFile(const char* name);
// When the settings changed, writes them back through the UI scripts' printIni; the old file is
// kept until the new one is complete.
void SaveOptionsFile();
bool OptionsChanged();

// The file printIni may write to right now (the one SaveOptionsFile lent it), or null.
FILE* OptionsFileBeingWritten();
