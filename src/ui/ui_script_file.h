#pragma once

// Runs the UI script "<name>.lua" (type 1033) found through the resource catalog: nothing when it
// is not there; compile and run errors are shown and logged.
void UIRunScriptFile(const char* name);

// Runs a statement of the program's own in the script state; false when it fails, the error
// logged unless quiet.
bool UIRunScriptText(const char* text, bool quiet = false);
