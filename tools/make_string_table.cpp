// make_string_table SOURCE OUTPUT: writes a string-table file from the project's source text (see
// ParseStringTableSource).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "writers/string_table_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<CStringTableSource> strings;
    std::string error;
    if (!ParseStringTableSource(source, strings, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WriteStringTable(strings);
    // The bytes go to a sibling name first and take the OUTPUT name only in the last step, so a
    // write that fails halfway leaves an existing string table as it was.
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        // The stream lives in its own scope so that it is closed before the rename; some platforms
        // refuse to rename a file that is still open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing here makes a full disk show up while it can still be reported, since the
        // destructor would swallow the error.
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "%s: cannot rename into place\n", argv[2]);
        return 1;
    }
    return 0;
}
