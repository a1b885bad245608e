// The text, conversation and store-screen messages against the independent encoder, and the test
// of whether an object's owner is free for a conversation.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_display.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"

namespace {

// The creature that is gone by the time its messages are sent.
constexpr int32_t kGoneId = 0x12340001;

// Fixture with two creatures, a speaker and a customer, both entered as objects of another player,
// and nine vectors. Build turns a vector's name into the message a sender would make, and Packet
// gives the same vector as a whole packet for tests that read it or change bytes in it. The
// creatures have to exist before Build is called, because the messages and the customer's
// specifier carry their local ids.
class DialogMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_speaker = Mapped(test::kRemote);
        m_customer = Mapped(test::kRemote + 1);
        m_vectors = test::LoadMessageVectors("dialog_message_vectors.py");
        // One vector for each of the nine names Build answers to.
        ASSERT_EQ(m_vectors.size(), 9u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }
    // Makes a creature known under the given number of the other player and returns its local id.
    // The owner fields serve sending and the table entry serves receiving, so the two must carry
    // the same pair.
    int32_t Mapped(int32_t remote) {
        CGameSprite* creature = NewCreature();
        creature->m_ownerPlayerId = test::kOwner;
        creature->m_ownerObjectId = remote;
        Game().m_remoteIds.Add(test::kOwner, remote, creature->m_id, false);
        return creature->m_id;
    }
    // A specifier with a name and no instance, the counterpart of Customer, which has an instance
    // and no name. Between them the store message carries both forms.
    static CObjectSpecifier Proprietor() {
        CObjectSpecifier s(128, 1, 2, 3, 0, 1, 0x22, -1);
        s.m_name = "Vendor";
        return s;
    }
    CObjectSpecifier Customer() const {
        CObjectSpecifier s(2, 1, 1, 2, 0, 2, 0x11, m_customer);
        s.m_functions[0] = 1;
        return s;
    }
    // The message of each vector, built as a sender builds it.
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        if (name == "display_text") {
            auto m = std::make_unique<CMessageDisplayText>(CTextString("Maren"), CTextString("Well met."), 0x4F7DA2,
                                                           0xD7C8A0, -1, m_speaker, m_speaker);
            // The constructor does not take these fields, so they are set afterwards, as in the
            // two branches below.
            m->m_bOverObject = 1;
            m->m_bShowInPrivate = 1;
            return m;
        }
        if (name == "display_strref") {
            // The speaker is -3, which checks that a negative value survives the trip.
            auto m = std::make_unique<CMessageDisplayStringRef>(-3, 700, 0x00FCFF, 0xD7C8A0, -1, m_speaker, m_speaker);
            m->m_nFloatMode = 1;
            m->m_bPlaySound = 0;
            m->m_bShowInPrivate = 1;
            return m;
        }
        if (name == "display_strref_gone") {
            // The target is an id no object has. This message is still sent, unlike the dialog
            // choices and the conversation mode.
            auto m = std::make_unique<CMessageDisplayStringRef>(0x00F00010, 12, 0xFFFFFF, 0xFFB4B4, 5, -1, kGoneId);
            m->m_nFlag = 1;
            m->m_nFloatMode = 2;
            return m;
        }
        if (name == "dialog_choices") return std::make_unique<CMessageDialogChoices>(3, 1, 0, 1, m_speaker, m_speaker);
        if (name == "enter_dialog_mode") return std::make_unique<CMessageEnterDialogMode>(m_speaker, m_speaker);
        if (name == "end_dialog") return std::make_unique<CMessageEndDialog>(1);
        if (name == "end_store") return std::make_unique<CMessageEndStore>();
        if (name == "start_store")
            return std::make_unique<CMessageStartStore>(Proprietor(), Customer(), CResourceName("STO4101"), -1,
                                                        m_customer);
        // The smallest store message: no store name, no known target and no instance in either
        // specifier.
        if (name == "start_store_gone")
            return std::make_unique<CMessageStartStore>(Proprietor(), Proprietor(), CResourceName(), -1, kGoneId);
        // An unknown name gives null, which the test reports as a failure for that vector.
        return nullptr;
    }
    std::vector<uint8_t> Packet(const std::string& name) { return test::MessagePacket(m_vectors.at(name)); }

    int32_t m_speaker = -1;
    int32_t m_customer = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(DialogMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndOnlyWholePayloadsRead) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        // The route a message reports must agree with the one in the class table for its subtype.
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        std::vector<uint8_t> again;
        // For display_strref_gone the sender held an unknown id and the receiver holds -1, yet
        // both must give the same bytes.
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        // Together with the extra byte added below, this shows that a payload is read at its exact
        // length and at no other.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
        packet.push_back(0);
        std::unique_ptr<CEngineMessage> longer(CreateEngineMessage(vector.subType));
        EXPECT_FALSE(longer->Unmarshal(packet)) << "a byte past the payload";
    }
}

TEST_F(DialogMessagesTest, ReceivedFieldsAreTheSentOnesAndAGoneTargetSendsOnlyWhereThePartSaysSo) {
    CMessageDisplayStringRef line;
    ASSERT_TRUE(line.Unmarshal(Packet("display_strref")));
    EXPECT_EQ(line.m_targetId, m_speaker);
    EXPECT_EQ(line.m_nSpeaker, -3);
    EXPECT_EQ(line.m_nTextRef, 700);
    EXPECT_EQ(line.m_nFloatMode, 1);
    EXPECT_EQ(line.m_bPlaySound, 0);
    EXPECT_EQ(line.m_bShowInPrivate, 1);
    // A line about an object unknown here still reads, about nothing.
    CMessageDisplayStringRef gone;
    // The target comes back as -1 while the remaining fields are still filled in.
    ASSERT_TRUE(gone.Unmarshal(Packet("display_strref_gone")));
    EXPECT_EQ(gone.m_targetId, -1);
    EXPECT_EQ(gone.m_nFloatMode, 2);
    EXPECT_EQ(gone.m_nStringRef, 5);

    CMessageDialogChoices choices;
    ASSERT_TRUE(choices.Unmarshal(Packet("dialog_choices")));
    EXPECT_EQ(choices.m_nState, 3);
    EXPECT_EQ(choices.m_nFirstValue, 1);
    EXPECT_EQ(choices.m_nSecondValue, 0);

    // The choices and the conversation mode about a gone creature are not sent at all.
    std::vector<uint8_t> payload{1};
    CMessageDialogChoices(3, 1, 0, 1, -1, kGoneId).Marshal(payload);
    EXPECT_TRUE(payload.empty());
    // The leftover byte shows that Marshal clears the buffer when it sends nothing, and does not
    // just leave it alone.
    payload = {1};
    CMessageEnterDialogMode(-1, kGoneId).Marshal(payload);
    EXPECT_TRUE(payload.empty());

    // A target unknown here keeps -1 and the message stays.
    std::vector<uint8_t> packet = Packet("enter_dialog_mode");
    // Offset 7 is the low byte of the object number, after the envelope and the owner's four
    // bytes. Flipping a bit is sure to change it, whatever its value.
    packet[3 + 4] ^= 0x40;
    CMessageEnterDialogMode unknown;
    EXPECT_TRUE(unknown.Unmarshal(packet));
    EXPECT_EQ(unknown.m_targetId, -1);
}

// Offsets into the start-store packet of the customer vector: the envelope, the target, the name
// "STO4101", the proprietor's record ("Vendor"), then the customer's record, whose instance
// reference follows its empty name and seven type values.
constexpr size_t kCustomerReference = 3 + 8 + 8 + 28 + 2 + 7;

TEST_F(DialogMessagesTest, AStoreStartFailsOnASpecifierThatNamesNoKnownObjectOrALongName) {
    CMessageStartStore whole;
    ASSERT_TRUE(whole.Unmarshal(Packet("start_store")));
    EXPECT_EQ(whole.m_targetId, m_customer);
    EXPECT_EQ(whole.m_store, CResourceName("STO4101"));
    EXPECT_EQ(whole.m_first.m_name, CTextString("Vendor"));
    // The proprietor has no instance, so its specifier keeps -1, while the customer's reference
    // becomes a local id.
    EXPECT_EQ(whole.m_first.m_instanceID, -1);
    EXPECT_EQ(whole.m_second.m_instanceID, m_customer);
    EXPECT_EQ(whole.m_second.m_EA, 2);

    // Replaces the customer's reference: the owner goes to bytes 56 to 59 and the object number to
    // 60 to 63, low byte first. Any change in the fields before it shifts these offsets.
    const auto withReference = [&](int32_t owner, int32_t remote) {
        std::vector<uint8_t> packet = Packet("start_store");
        for (int k = 0; k < 4; ++k) {
            packet[kCustomerReference + size_t(k)] = uint8_t(uint32_t(owner) >> (8 * k));
            packet[kCustomerReference + 4 + size_t(k)] = uint8_t(uint32_t(remote) >> (8 * k));
        }
        return packet;
    };
    struct SCase {
        int32_t owner, remote;
        bool reads;
        int32_t instance;
    };
    // The first two pairs are known and give local ids. Owner 0 with object -1 means no instance
    // and reads as -1, but owner 0 with object 5 is refused. The last two each have one half
    // wrong: a number that was never entered, and a known number under another owner.
    const SCase cases[] = {
        {test::kOwner, test::kRemote + 1, true, m_customer},
        {test::kOwner, test::kRemote, true, m_speaker},
        {0, -1, true, -1},
        {0, 5, false, -1},
        {test::kOwner, test::kRemote + 9, false, -1},
        {test::kOwner + 1, test::kRemote + 1, false, -1},
    };
    for (const SCase& c : cases) {
        CMessageStartStore got;
        EXPECT_EQ(got.Unmarshal(withReference(c.owner, c.remote)), c.reads) << c.owner << " " << c.remote;
        // The instance is compared only after a successful read; a refused message promises
        // nothing about its fields.
        if (c.reads) EXPECT_EQ(got.m_second.m_instanceID, c.instance);
    }
    // An unknown target alone does not fail it.
    std::vector<uint8_t> packet = Packet("start_store");
    packet[3 + 4] ^= 0x40;
    CMessageStartStore unknownTarget;
    EXPECT_TRUE(unknownTarget.Unmarshal(packet));
    EXPECT_EQ(unknownTarget.m_targetId, -1);
    // A store name of nine characters is refused, as every resource name on the wire is.
    packet = Packet("start_store");
    // Offset 11 holds the name's length, 7 for "STO4101". Two letters inserted behind it make
    // nine, and the fields after the name stay intact, so the name's length is the one thing
    // wrong.
    packet[11] = 9;
    packet.insert(packet.begin() + 12, 'X');
    packet.insert(packet.begin() + 12, 'X');
    CMessageStartStore longName;
    EXPECT_FALSE(longName.Unmarshal(packet));
}

TEST_F(DialogMessagesTest, AnOwnerInAConversationIsNotFree) {
    // One mode per player slot, six in all, with -1 to start from.
    int32_t modes[6] = {-1, -1, -1, -1, -1, -1};
    // Outside a session the first entry speaks for every object, found or not.
    for (const int32_t mode : {-1, 386, 1282, 0x1016E, 0}) {
        modes[0] = mode;
        // Of the modes tried, 386 and 1282 count as being in a conversation; -1, 0 and 0x1016E
        // leave the owner free.
        const bool free = mode != 386 && mode != 1282;
        EXPECT_EQ(IsObjectOwnerModeFree(modes, m_speaker), free) << mode;
        EXPECT_EQ(IsObjectOwnerModeFree(modes, kGoneId), free) << mode;
    }
    // In a session the owner's slot: player 2 is in slot 1.
    OpenSession(true, 1, 2);
    // The speaker is handed to player 2, so the answer should now come from slot 1.
    CGameSprite* other = FindCreatureById(m_speaker);
    other->m_ownerPlayerId = 2;
    // Slot 0 is set to a conversation mode to show that in a session it no longer answers for
    // other players' objects.
    modes[0] = 386;
    modes[1] = -1;
    EXPECT_TRUE(IsObjectOwnerModeFree(modes, m_speaker));
    modes[1] = 1282;
    EXPECT_FALSE(IsObjectOwnerModeFree(modes, m_speaker));
    modes[1] = 386;
    EXPECT_FALSE(IsObjectOwnerModeFree(modes, m_speaker));
    modes[1] = -1;
    // Slot 1 is free here, so the refusal comes from the missing object. Outside a session the
    // same id was judged by the first entry alone.
    EXPECT_FALSE(IsObjectOwnerModeFree(modes, kGoneId)) << "gone";
    // Player 9 has no slot in this session, so there is no mode to look up and the answer is not
    // free.
    other->m_ownerPlayerId = 9;
    EXPECT_FALSE(IsObjectOwnerModeFree(modes, m_speaker)) << "an owner without a slot";
    // The game's own table.
    other->m_ownerPlayerId = 2;
    // The form without a table argument reads the modes kept in the game object and must follow a
    // change there in both directions.
    Game().m_aPlayerModes[1] = 1282;
    EXPECT_FALSE(IsObjectOwnerModeFree(m_speaker));
    Game().m_aPlayerModes[1] = -1;
    EXPECT_TRUE(IsObjectOwnerModeFree(m_speaker));
}

}  // namespace
