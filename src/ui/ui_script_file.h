#pragma once

// Runs the UI script "<name>.lua" (type 1033) found through the resource catalog: nothing when it
// is not there; compile and run errors are shown and logged.
void UIRunScriptFile(const char* name);
