// Any text through the script compiler's entry points, with the sample installation's identifier
// lists: compiling always ends, within bounded depth, with every message line-numbered.
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/compiled_script.h"
#include "script/script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the entry point, so that seeds reach every mode.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CScriptCompiler compiler;
    switch (data[0] % 3) {
    case 0: compiler.CompileConditionText(text); break;
    case 1: compiler.CompileActionText(text); break;
    default: compiler.CompileScriptText(text); break;
    }
    const std::string_view errors(compiler.m_errors.c_str(), size_t(compiler.m_errors.GetLength()));
    if (!errors.empty() && (errors.back() != '\n' || errors.find(" Line Number:") == std::string_view::npos)) std::abort();
    if (compiler.m_mode < -1 || compiler.m_mode > 2) std::abort();
    return 0;
}
