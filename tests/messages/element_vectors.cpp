#include "element_vectors.h"

#include <sstream>

#include "support/tool_run.h"

namespace test {

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

std::map<std::string, std::vector<uint8_t>> LoadElementVectors() {
    const std::string output = RunOutput(std::string("python3 ") + TEST_SOURCE_DIR + "/tests/messages/element_vectors.py");
    std::map<std::string, std::vector<uint8_t>> vectors;
    std::istringstream lines(output);
    std::string name, hex;
    while (lines >> name >> hex) vectors[name] = FromHex(hex);
    return vectors;
}

}  // namespace test
