#pragma once

// Registers the global script functions of the UI with the script state. The resource catalog
// calls it at the end of its start-up, once every resource is known.
void RegisterGlobalScriptFunctions();
