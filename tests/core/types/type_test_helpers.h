#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types/text_string.h"

// The text of a string, by its length rather than up to a terminator.
inline std::string Str(const CTextString& s) { return std::string(s.c_str(), static_cast<size_t>(s.GetLength())); }

// A pointer value that stands for an element without pointing at anything.
inline void* P(intptr_t value) { return reinterpret_cast<void*>(value); }
