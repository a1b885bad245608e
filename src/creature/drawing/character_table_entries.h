#pragma once

// The entries of the UI scripts' `characters` table, each added to the table on top of the
// script stack. String references are stored as unsigned 32-bit numbers (-1 as 4294967295)
// except in spell entries, which keep their sign.
#include <cstdint>
#include <string>

struct lua_State;

// Under name: {current, strRef, base}, and for "str" also {extra, extraBase}.
void PushAttributeEntry(lua_State* L, const char* name, int32_t strRef, int32_t current, int32_t base, int32_t extra,
                        int32_t extraBase);
// At the integer index: {current (text), strRef, helpStrRef}.
void PushTextEntry(lua_State* L, int index, int32_t strRef, const std::string& text, int32_t helpStrRef);
// Under name: {current (text), strRef, helpStrRef}.
void PushNamedTextEntry(lua_State* L, const char* name, int32_t strRef, const std::string& text, int32_t helpStrRef);
// The fields of one spell entry into the table on top of the stack.
void PushSpellEntryTable(lua_State* L, const std::string& icon, int32_t name, int32_t description, int memorizedCount,
                         int castableCount, int level, int index, int memorizedIndex, const std::string& resref);

// The global table of the name on top of the stack, made when it is missing.
void PushGlobalTable(lua_State* L, const char* name);
// The UI script's label function "t" for a key; anything but a text answer gives an empty label.
std::string UIScriptLabel(lua_State* L, const char* key);
