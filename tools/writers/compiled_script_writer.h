#pragma once

#include <string>

class CCompiledScript;

// The compiled text of a script (resource types 1007 and 1017), in the layout the engine reads:
// every section token on a line of its own, decimal numbers separated by blanks, texts in double
// quotes, each section closed by its own token. A text that could not be read back as written (one
// holding a double quote or a section token) is refused: the answer is false and out is unchanged.
// Object instance ids are not part of the format.
bool WriteCompiledScript(const CCompiledScript& script, std::string& out);
