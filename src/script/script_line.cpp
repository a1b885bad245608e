// Normalising one line of script source before it is parsed.
#include <string>
#include <string_view>

#include "platform/char_class.h"
#include "script/script_compiler.h"

std::string NormalizeScriptLine(std::string_view line) {
    constexpr std::string_view kKept = "!\"#()*,-.[]_/";
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // "//" starts a comment, inside quotes as well; the first slash was already kept.
        if (c == '/' && i > 0 && line[i - 1] == '/') {
            out.pop_back();
            break;
        }
        if (platform::IsLetterOrDigit(static_cast<unsigned char>(c)) || kKept.find(c) != std::string_view::npos)
            out.push_back(c);
    }
    return out;
}
