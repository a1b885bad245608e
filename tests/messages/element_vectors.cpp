/*
 * Runs the Python vector scripts, turns the lines they print into bytes keyed by name, and offers
 * a packet builder and a full wire check on top of them. Fields are split at white space, and a
 * message line has a subtype between its name and its hex. ExpectWireForm takes a vector through
 * MessagePacket into messages made by the factory, so the subtype must be registered there.
 */
#include "messages/element_vectors.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <sstream>

#include "messages/engine_message.h"
#include "support/tool_run.h"
#include "support/test_paths.h"

namespace test {

namespace {

// Takes two digits at a time: "0aff" gives 0x0A and 0xFF. The bound i + 1 drops an odd last digit
// and lets an empty string give no bytes; a pair such as "zz" makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

std::map<std::string, std::vector<uint8_t>> LoadElementVectors() {
    const std::string output = RunOutput(std::string("python3 ") + test::SourceDir() + "/tests/messages/element_vectors.py");
    std::map<std::string, std::vector<uint8_t>> vectors;
    std::istringstream lines(output);
    std::string name, hex;
    while (lines >> name >> hex) vectors[name] = FromHex(hex);
    return vectors;
}

std::map<std::string, SMessageVector> LoadMessageVectors(const std::string& script) {
    const std::string output = RunOutput(std::string("python3 ") + test::SourceDir() + "/tests/messages/" + script);
    std::map<std::string, SMessageVector> vectors;
    std::istringstream lines(output);
    std::string name, hex;
    int subType = 0;
    // The subtype is read as an int and narrowed afterwards, because extracting into a uint8_t
    // would take the single character '7' from "73". Reading ends at the first record that does
    // not fit, which the callers notice by checking the map's size.
    while (lines >> name >> subType >> hex) {
        SMessageVector& v = vectors[name];
        v.subType = uint8_t(subType);
        v.payload = FromHex(hex);
    }
    return vectors;
}

std::vector<uint8_t> MessagePacket(const SMessageVector& vector) {
    std::vector<uint8_t> packet = {CEngineMessage::kPacketMark, CEngineMessage::kTypeEngine, vector.subType};
    packet.insert(packet.end(), vector.payload.begin(), vector.payload.end());
    return packet;
}

void ExpectWireForm(const SMessageVector& vector, const CEngineMessage& built) {
    EXPECT_EQ(built.GetSubType(), vector.subType);
    // This has to be an ASSERT, since the next line dereferences the entry.
    ASSERT_NE(FindMessageClass(vector.subType), nullptr);
    EXPECT_EQ(built.GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
    std::vector<uint8_t> payload;
    built.Marshal(payload);
    EXPECT_EQ(payload, vector.payload);
    const std::vector<uint8_t> packet = MessagePacket(vector);
    std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
    ASSERT_NE(received, nullptr) << "registered in the factory";
    ASSERT_TRUE(received->Unmarshal(packet));
    std::vector<uint8_t> again;
    received->Marshal(again);
    EXPECT_EQ(again, vector.payload);
    for (size_t cut = 0; cut < packet.size(); ++cut) {
        std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
        EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
    }
    std::vector<uint8_t> longer = packet;
    longer.push_back(0);
    std::unique_ptr<CEngineMessage> overlong(CreateEngineMessage(vector.subType));
    EXPECT_FALSE(overlong->Unmarshal(longer)) << "a byte beyond the form";
}

}  // namespace test
