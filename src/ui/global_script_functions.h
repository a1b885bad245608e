#pragma once

// Registers the global UI script functions with the script state; the resource catalog calls it
// at the end of its start-up.
void RegisterGlobalScriptFunctions();
