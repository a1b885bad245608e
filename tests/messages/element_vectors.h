#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

// The payload-element vectors of tests/messages/element_vectors.py, by name.
std::map<std::string, std::vector<uint8_t>> LoadElementVectors();

}  // namespace test
