// Any bytes as the compiled text of a script: reading ends inside the text, a copy is deep, and a
// script the writer accepts reads back as the same records.
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/script_dump.h"
#include "script/compiled_script.h"
#include "writers/compiled_script_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCompiledScript script;
    script.ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string dump = test::DumpScript(script);
    const CCompiledScript copy = script;
    script.ClearBlocks();
    if (test::DumpScript(copy) != dump) std::abort();
    std::string text;
    if (WriteCompiledScript(copy, text)) {
        CCompiledScript again;
        again.ParseText(text);
        if (test::DumpScript(again) != dump) std::abort();
    }
    return 0;
}
