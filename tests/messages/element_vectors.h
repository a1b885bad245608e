#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CEngineMessage;

namespace test {

// The owner's player id and the object id there that the vector scripts' target references name
// (OWNER and REMOTE of element_vectors.py).
constexpr int32_t kOwner = 5;
constexpr int32_t kRemote = 0x00030001;

// The payload-element vectors of tests/messages/element_vectors.py, by name.
std::map<std::string, std::vector<uint8_t>> LoadElementVectors();

// One engine message of a vector script: its subtype and its payload.
struct SMessageVector {
    uint8_t subType = 0;
    std::vector<uint8_t> payload;
};

// The message vectors that tests/messages/<script> prints, one "name subtype hex" a line, by name.
std::map<std::string, SMessageVector> LoadMessageVectors(const std::string& script);

// The engine packet that carries a vector's message.
std::vector<uint8_t> MessagePacket(const SMessageVector& vector);

// The built message's class, route and payload match the vector; a message of the factory reads
// the vector's packet back and writes the same payload; every shorter packet, and one a byte
// longer, is refused.
void ExpectWireForm(const SMessageVector& vector, const CEngineMessage& built);

}  // namespace test
