/*
 * Splits a command line in one pass, with argv pointing into the caller's buffer, which must
 * therefore outlive it.
 */
#include "core/app/command_line.h"
#include "core/types/text_scan.h"

namespace {

void UnescapeQuotes(char* word) {
    char* out = word;
    for (const char* in = word; *in != '\0'; ++in) {
        // The output never runs ahead of the input, so the word can be rewritten in place: a\"b
        // shrinks from four characters to three.
        if (in[0] == '\\' && in[1] == '"') ++in;
        *out++ = *in;
    }
    *out = '\0';
}

}  // namespace

int SplitCommandLine(char* text, char** argv) {
    int count = 0;
    char* p = text;
    while (p != nullptr && *p != '\0') {
        while (IsWhiteSpace(*p)) ++p;
        if (*p == '\0') break;
        char* start;
        if (*p == '"') {
            ++p;
            if (*p == '\0') break;  // a lone quote at the end adds no word
            start = p;
            while (*p != '\0' && !(*p == '"' && p[-1] != '\\')) ++p;
        } else {
            start = p;
            while (*p != '\0' && !IsWhiteSpace(*p)) ++p;
        }
        // Noted before the NUL is written, because afterwards *p would look like the end of the
        // text.
        const bool more = *p != '\0';
        if (argv != nullptr) {
            if (more) *p = '\0';
            UnescapeQuotes(start);
            argv[count] = start;
        }
        ++count;
        if (more) ++p;
    }
    if (argv != nullptr) argv[count] = nullptr;
    return count;
}
