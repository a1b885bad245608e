#pragma once

// The script compiler: turns condition and action texts into triggers and responses. It keeps
// nothing yet; the game holds one for the dialogue's script texts.
class CScriptCompiler {};
