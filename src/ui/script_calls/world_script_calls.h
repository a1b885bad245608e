#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CItemInstance;

// What the world screen reads and writes of the UI scripts beyond the calls of game_script_calls.h,
// kept here so that the screens need no script headers. Globals are written raw; every call into
// the scripts is protected, and a failing or missing function is logged and answers as absent.

void UISetScriptText(const char* name, const char* text);
// Sets the global to nil.
void UIClearScriptGlobal(const char* name);
// Sets the global to a new empty table.
void UISetScriptEmptyTable(const char* name);
// The length of the global table, 0 when the global is not a table.
int UIGetScriptTableLength(const char* name);
// One element of a global array of arrays: its fields 1..n as texts (empty when not a text or a
// number) and as numbers truncated to integers (0 when not a number).
struct UIScriptRecord {
    static constexpr int kFields = 8;
    std::string m_text[kFields];
    int32_t m_nNumber[kFields] = {};
};
// The elements 1..n of the global table that are tables; empty when the global is no table.
std::vector<UIScriptRecord> UIGetScriptRecords(const char* name);
// Calls the global function with one text and reads its first four results as numbers (absent or
// non-numeric results read as 0); false when the function is missing or fails.
bool UICallScriptRect(const char* function, const char* argument, int32_t out[4]);

// The script table `loot` (made when missing): a field becomes an empty table, or a table of the
// items' script tables from index 0 on (an empty slot is nil).
void UISetLootEmpty(const char* field);
void UISetLootItems(const char* field, std::span<CItemInstance* const> items);
void UISetLootText(const char* field, const char* text);
// One element of `loot.groundItems`: an item of a ground pile and where it lies.
struct SLootGroundEntry {
    const CItemInstance* m_pItem = nullptr;
    int32_t m_nContainerId = -1;
    int32_t m_nSlot = 0;
};
// `loot.groundItems` = {item, containerId, slotId} for each entry, keys from 0.
void UISetLootGroundItems(std::span<const SLootGroundEntry> entries);
