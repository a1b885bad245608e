#pragma once

#include <string_view>

// What loading a table (a text table or an identifier list) by name found.
enum class ETableLoad {
    Read,
    Missing,     // no resource of that name: the table is empty, as it may be
    Unreadable,  // the resource is there but its bytes cannot be had
    Empty,       // nothing but white space where the table's own lines belong
};

// Whether the text from the offset on holds nothing but white space (all of it past the end).
inline bool IsBlankFrom(std::string_view text, size_t offset) {
    return offset >= text.size() || text.find_first_not_of(" \t\r\n\f\v", offset) == std::string_view::npos;
}
