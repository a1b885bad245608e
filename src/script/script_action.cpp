/*
 * Defines the one shared action whose fields all keep their defaults.
 */
#include "script/script_action.h"

const CScriptAction g_emptyAction;
