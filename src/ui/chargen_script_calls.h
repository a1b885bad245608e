#pragma once

// The script table `chargen` that the character generation menus show. The UI scripts make the
// table; the engine only sets fields of it, raw, and does nothing while `chargen` is no table.
// The script stack is left as found.
void UISetChargenBoolean(const char* field, bool value);
void UISetChargenText(const char* field, const char* text);
