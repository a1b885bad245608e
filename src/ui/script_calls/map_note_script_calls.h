#pragma once

#include <cstdint>

// The area map's note tables of the UI scripts, written as values: "mapnoteSettings"[key] =
// {sequence, text, worldCoord = {x, y}, screenCoord = {x, y}} and "areaNoteGrid"[x][y] = key.
// Look-ups create nothing.

void UISetMapNoteSettings(int32_t key, int32_t sequence, int32_t text, int32_t worldX, int32_t worldY, int32_t screenX,
                          int32_t screenY);
// A number field ("sequence", "text") of the key's entry; nothing when the entry is missing.
void UISetMapNoteField(int32_t key, const char* field, int32_t value);
void UISetMapNoteScreenCoord(int32_t key, int32_t x, int32_t y);
// The entry's world point; false when the key has none.
bool UIGetMapNoteWorldCoord(int32_t key, int32_t& x, int32_t& y);
// The key at the point, -1 when none.
int32_t UIGetAreaNoteGrid(int32_t x, int32_t y);
// Key -1 clears the point; a column table is made when missing.
void UISetAreaNoteGrid(int32_t x, int32_t y, int32_t key);
// A global set to a truth value.
void UISetScriptBoolean(const char* name, bool value);
