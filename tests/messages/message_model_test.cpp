// The class index, the factory and the base answers of a message.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/types/byte_writer.h"
#include "messages/engine_message.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/display/message_display_text.h"
#include "messages/session/message_remove_familiar_choice.h"
#include "resources/names/resource_name.h"

namespace {

// Overrides nothing, so the answers checked in the first test come from CEngineMessage itself.
struct CBareMessage : CEngineMessage {};

TEST(MessageModel, TheBaseAnswersNothingToSend) {
    CBareMessage message;
    EXPECT_EQ(message.GetRoute(), -1);
    EXPECT_EQ(message.GetType(), 255);
    EXPECT_EQ(message.GetSubType(), 255);
    // Starts with two bytes in it, so the empty result shows that the base Marshal clears the
    // vector instead of leaving it alone.
    std::vector<uint8_t> payload{1, 2};
    message.Marshal(payload);
    EXPECT_TRUE(payload.empty());
    const uint8_t packet[] = {0xFF, 'C', 0};
    EXPECT_FALSE(message.Unmarshal(packet));
    EXPECT_EQ(message.m_targetId, -1);
    EXPECT_EQ(message.m_sourceId, -1);
}

TEST(MessageModel, TheIndexNamesEverySubtypeOnceButTwo) {
    std::set<uint8_t> seen;
    int doubles = 0;
    for (const SMessageClassEntry& row : g_messageClassIndex) {
        // insert() gives false in .second for a subtype already seen. With 145 distinct subtypes
        // and 2 repeats, the index has 147 rows.
        if (!seen.insert(row.m_nSubType).second) ++doubles;
        EXPECT_TRUE(row.m_className.starts_with("CMessage")) << int(row.m_nSubType);
        EXPECT_GE(row.m_nRoute, 1);
        EXPECT_LE(row.m_nRoute, 6);
    }
    EXPECT_EQ(seen.size(), 145u);
    EXPECT_EQ(doubles, 2);
    EXPECT_EQ(FindMessageClass(37)->m_className, "CMessageSetObjectActive");
    EXPECT_EQ(FindMessageClass(130)->m_className, "CMessageReplaceItem");
    EXPECT_EQ(FindMessageClass(144)->m_className, "CMessagePlaySong");
    EXPECT_EQ(FindMessageClass(145), nullptr);
    EXPECT_EQ(FindMessageClass(255), nullptr);
    for (uint8_t computed : {31, 33, 53}) EXPECT_TRUE(FindMessageClass(computed)->m_bComputedRoute);
    // A computed-route row carries two routes, here 6 and 4, so its m_nRoute alone does not tell
    // which one a given message will answer.
    EXPECT_EQ(FindMessageClass(31)->m_nRoute, 6);
    EXPECT_EQ(FindMessageClass(31)->m_nOtherRoute, 4);
}

TEST(MessageModel, TheFactoryBuildsTheIndexedClassOfEveryRegisteredSubtype) {
    int registered = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int subType = 0; subType <= 255; ++subType) {
        std::unique_ptr<CEngineMessage> message(CreateEngineMessage(uint8_t(subType)));
        if (subType > kHighestMessageSubType) {
            EXPECT_EQ(message, nullptr) << subType;
            continue;
        }
        // Holds in both directions: a registered subtype must be built, and an unregistered one
        // must give null.
        EXPECT_EQ(message != nullptr, IsMessageClassRegistered(uint8_t(subType)));
        if (message == nullptr) continue;
        ++registered;
        const SMessageClassEntry& row = *FindMessageClass(uint8_t(subType));
        EXPECT_EQ(message->GetType(), 'C') << subType;
        EXPECT_EQ(message->GetSubType(), subType);
        // Rows with a computed route are left out, since one fixed number cannot describe them.
        if (!row.m_bComputedRoute) {
            EXPECT_EQ(message->GetRoute(), row.m_nRoute) << row.m_className;
        }
        // A message from the factory starts with both ids at 0, unlike the bare message above,
        // whose ids start at -1.
        EXPECT_EQ(message->m_targetId, 0);
        EXPECT_EQ(message->m_sourceId, 0);
    }
    // Only a lower bound, so registering a further class does not break this test.
    EXPECT_GE(registered, 1);
}

TEST(MessageModel, ADisplayTextTravelsAsItsTextsColoursAndThreeFlagsAndStaysWithoutItsTarget) {
    CMessageDisplayText sent(CTextString("Ann"), CTextString("Hi"), 0xFFFF, 0xBED7D7, -1, 5, 77);
    EXPECT_EQ(sent.m_nFlag5, 1);
    sent.m_nFlag = 1;
    sent.m_bShowInPrivate = 1;
    // Set to 1 here so that the 0 on the receiving side shows this byte is not part of the
    // payload.
    sent.m_nFlag4 = 1;
    std::vector<uint8_t> payload;
    sent.Marshal(payload);
    // Object 77 is not known: the reference names no object, and the line still goes.
    const std::vector<uint8_t> want = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 'A', 'n', 'n', 2, 0, 'H', 'i',
                                       0xFF, 0xFF, 0, 0, 0xD7, 0xD7, 0xBE, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 1};
    // The first eight bytes are the reference (0, -1). Each text follows a 16-bit length, and
    // numbers are little-endian: 0xBED7D7 becomes D7 D7 BE 00.
    EXPECT_EQ(payload, want);
    // The texts take 3 and 2 bytes. The fixed 27 are 8 for the reference, 2 + 2 for the lengths, 4
    // + 4 for the colours, 4 for the string reference and 3 for the flags.
    EXPECT_EQ(payload.size(), 3u + 2u + 27u);

    std::vector<uint8_t> packet{0xFF, 'C', CMessageDisplayText::kSubType};
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMessageDisplayText got;
    ASSERT_TRUE(got.Unmarshal(packet));
    // The reference (0, -1) reads back as no target, so the sender's id 77 does not reappear here.
    EXPECT_EQ(got.m_targetId, -1);
    EXPECT_EQ(got.m_name, CTextString("Ann"));
    EXPECT_EQ(got.m_text, CTextString("Hi"));
    EXPECT_EQ(got.m_nNameColour, 0xFFFFu);
    EXPECT_EQ(got.m_nTextColour, 0xBED7D7u);
    EXPECT_EQ(got.m_nStringRef, -1);
    EXPECT_EQ(got.m_nFlag, 1);
    EXPECT_EQ(got.m_bShowInPrivate, 1);
    // The last two flag bytes stay where the message was made.
    EXPECT_EQ(got.m_nFlag4, 0);
    EXPECT_EQ(got.m_nFlag5, 1);
    // Cut after the three envelope bytes, inside the target reference (7 of its 8 bytes are left),
    // and just before the last flag.
    for (size_t cut : {size_t(3), size_t(10), packet.size() - 1}) {
        CMessageDisplayText shorter;
        EXPECT_FALSE(shorter.Unmarshal(std::span<const uint8_t>(packet.data(), cut))) << cut;
    }
}

TEST(MessageModel, AFamiliarChoiceTravelsAsItsNameAndTwoIndexes) {
    CMessageRemoveFamiliarChoice sent(CResourceName("famowl"), 2, 3);
    std::vector<uint8_t> payload;
    sent.Marshal(payload);
    // The name is written in capitals and padded with zeros to eight bytes, then each index takes
    // one byte, ten bytes in all.
    EXPECT_EQ(payload, (std::vector<uint8_t>{'F', 'A', 'M', 'O', 'W', 'L', 0, 0, 2, 3}));
    std::vector<uint8_t> packet{0xFF, 'C', 81};
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMessageRemoveFamiliarChoice received;
    ASSERT_TRUE(received.Unmarshal(packet));
    EXPECT_TRUE(received.m_name == CResourceName("FAMOWL"));
    EXPECT_EQ(received.m_nAlignmentIndex, 2);
    EXPECT_EQ(received.m_nLevelIndex, 3);
    // Every shorter packet fails.
    for (size_t size = 0; size < packet.size(); ++size)
        EXPECT_FALSE(CMessageRemoveFamiliarChoice().Unmarshal(std::span(packet.data(), size))) << size;
}

TEST(MessageModel, PartyGoldTravelsAsItsAmountModeAndFeedbackFlagAndAReputationChangeAfterItsTarget) {
    std::vector<uint8_t> payload;
    CMessageAddPartyGold(-500, 1, 0).Marshal(payload);
    // -500 is 0xFFFFFE0C in 32 bits, written low byte first. The mode and the feedback flag follow
    // as one byte each, with no target reference in front.
    EXPECT_EQ(payload, (std::vector<uint8_t>{0x0C, 0xFE, 0xFF, 0xFF, 1, 0}));
    std::vector<uint8_t> packet{0xFF, 'C', 31};
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMessageAddPartyGold gold;
    ASSERT_TRUE(gold.Unmarshal(packet));
    EXPECT_EQ(gold.m_nAmount, -500);
    EXPECT_EQ(gold.m_nMode, 1);
    for (size_t size = 0; size < packet.size(); ++size)
        EXPECT_FALSE(CMessageAddPartyGold().Unmarshal(std::span(packet.data(), size))) << size;

    // Without its leader the change still names no object: (0, -1), then the change.
    CMessageChangeReputation(-25, -1, -1).Marshal(payload);
    // Marshal replaced the six gold bytes left in the vector. After the eight reference bytes, -25
    // is 0xFFE7 in 16 bits, so E7 comes before FF.
    EXPECT_EQ(payload, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0xFF}));
    packet.assign({0xFF, 'C', 36});
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMessageChangeReputation change;
    ASSERT_TRUE(change.Unmarshal(packet));
    EXPECT_EQ(change.m_nChange, -25);
    EXPECT_EQ(change.m_targetId, -1);
    // The whole packet has 13 bytes; without the last one, only half of the 16-bit change is left.
    EXPECT_FALSE(CMessageChangeReputation().Unmarshal(std::span(packet.data(), packet.size() - 1)));
}

}  // namespace
