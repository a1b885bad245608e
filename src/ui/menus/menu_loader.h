#pragma once

#include <string>

class CResource;

// Reads the menu resource (type 1032) into the menu table: "Debug Mode" of "Program Options" into
// g_bUiDebugMode, every menu parsed with its chunks run, then the item-name table and the sizes.
// The resource is remembered for the reload and the write-back. False when the resource gave no
// text or the text did not read cleanly (the menus read around a syntax error are kept).
bool UILoadMenus(CResource* resource);
// Why the last UILoadMenus returned false ("cannot be read: ..." and why, or the text's first
// syntax error); empty after a clean read.
const std::string& UIMenuLoadError();
// Releases the remembered menu resource's data, rescans the folders and reads it again.
void UILoadMenusAgain();
// Debug mode: writes every loaded item's current area over its area numbers in the menu file
// (beside a temporary name, then renamed over it), in the folder the file came from or in
// install:/override. Nothing is written when the file on disk no longer holds the text that was
// loaded: the recorded places would not fit it. False when nothing was written.
bool UIWriteBackMenuAreas();
// Every List whose var begins with the variable prefix, in a stacked menu whose name begins with
// the menu prefix, gets a new empty row table.
void UIClearListRowTables(const char* menuPrefix, const char* varPrefix);
