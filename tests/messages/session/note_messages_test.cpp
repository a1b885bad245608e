// The map-note packets and the add-timed-viewer message against the independent encoder
// (note_message_vectors.py), and the note packets' checks: every field bounded by the packet, the
// area name a plain resource name of at most eight bytes, each refusal logged with its byte.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "core/types/byte_writer.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_add_timed_viewer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"

namespace {

// The fixture holds one creature owned by a remote player and the encoder's vectors by name. The
// tests wrap a vector's payload with Packet and hand it to the game's reader or to the capture
// decoder.
class NoteMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_creature = NewCreature();
        m_creature->m_ownerPlayerId = test::kOwner;
        m_creature->m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_creature->m_id, false);
        m_vectors = test::LoadMessageVectors("note_message_vectors.py");
        // One viewer vector and five note vectors. The tests look names up with operator[], which
        // would insert an empty vector for a missing name, so the count is checked here; a fatal
        // failure keeps the test body from running.
        ASSERT_EQ(m_vectors.size(), 6u);
    }
    void TearDown() override {
        // Messages still queued may refer to the creature, so they go before it is deleted.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_creature->RemoveAndDelete();
        GameTest::TearDown();
    }
    // Puts the three-byte envelope before the payload, so payload byte 0 is packet byte 3. The
    // offsets in the refusal lines count from the 0xFF.
    static std::vector<uint8_t> Packet(char major, uint8_t minor, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> packet{0xFF, uint8_t(major), minor};
        packet.insert(packet.end(), payload.begin(), payload.end());
        return packet;
    }

    CGameSprite* m_creature = nullptr;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(NoteMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    test::ExpectWireForm(m_vectors["add_timed_viewer"], CMessageAddTimedViewer(400, 320, 300, m_creature->m_id, m_creature->m_id));

    using SNote = CMultiplayerMessages::SNotePacket;
    struct SCase {
        const char* name;
        char major;
        SNote note;
    };
    // The rows hold edges of the fields: an eight-byte area name, the coordinate 65535, which has
    // to come back unsigned, an empty text for the removal, and -1 as text reference in both
    // requests. The flags are written as halves: 2 * 65536 + 1 is 0x00020001.
    const std::vector<SCase> cases{
        {"note_add", 'A', {CResourceName("SAMPLE"), 720, 980, "A dry well", 3000004, 2 * 65536 + 1}},
        {"note_change", 'A', {CResourceName("SMPLYARD"), 65535, 12, "Two\nlines", 3000005, 0x10070001}},
        {"note_remove", 'A', {CResourceName("SAMPLE"), 81, 79, "", 3000004, 1}},
        {"note_add_request", 'A', {CResourceName("SAMPLE"), 300, 200, "Cellar", -1, 65536 + 1}},
        {"note_change_request", 'A', {CResourceName("AR0042"), 0, 0, "x", -1, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::SMessageVector& vector = m_vectors[c.name];
        EXPECT_EQ(CMultiplayerMessages::WriteNotePayload(c.note), vector.payload);
        // The packet is built from the encoder's payload, not from what WriteNotePayload gave, so
        // an error shared by writer and reader cannot cancel itself out.
        const std::vector<uint8_t> packet = Packet(c.major, vector.subType, vector.payload);
        SNote read;
        ASSERT_TRUE(CMultiplayerMessages::ReadNotePacket(packet, c.name, read));
        EXPECT_TRUE(read.m_area == c.note.m_area);
        EXPECT_EQ(read.m_nX, c.note.m_nX);
        EXPECT_EQ(read.m_nY, c.note.m_nY);
        EXPECT_EQ(read.m_text, c.note.m_text);
        EXPECT_EQ(read.m_nTextReference, c.note.m_nTextReference);
        EXPECT_EQ(read.m_nFlags, c.note.m_nFlags);
        // Cuts run from 0 bytes to one short of the whole, so they also fall inside the envelope.
        // The same "read" is reused, and its contents after a refusal are not looked at.
        for (size_t cut = 0; cut < packet.size(); ++cut)
            EXPECT_FALSE(CMultiplayerMessages::ReadNotePacket(std::span(packet).first(cut), c.name, read)) << cut;
        std::vector<uint8_t> longer = packet;
        longer.push_back(0);
        EXPECT_FALSE(CMultiplayerMessages::ReadNotePacket(longer, c.name, read));
    }
}

TEST_F(NoteMessagesTest, CraftedNotePacketsAreRefusedWithTheirByte) {
    // The packet the crafts start from: name length 6 at byte 3, SAMPLE at 4-9, the coordinates
    // 300 and 200 at 10-13, the text length 6 at 14-17, lowest byte first, and Cellar from byte
    // 18.
    const std::vector<uint8_t> good = Packet('A', '1', m_vectors["note_add_request"].payload);
    struct SCraft {
        const char* what;
        size_t at;
        uint8_t value;
        const char* line;
    };
    // The byte changed and the byte logged can differ, since a length or text is reported at the
    // start of its field: 0x80 at byte 17 makes the length negative and is logged at 14, and the
    // zero at 19 is logged at 18. A bad character in the name is logged where it stands. 0x7F
    // makes the length 127, which passes the length check but does not fit the bytes left.
    const std::vector<SCraft> crafts{
        {"a nine-byte name", 3, 9, "note packet \"A1\" dropped at byte 3: area name length"},
        {"an empty name", 3, 0, "note packet \"A1\" dropped at byte 3: area name length"},
        {"a dot in the name", 5, '.', "note packet \"A1\" dropped at byte 5: area name is no resource name"},
        {"a slash in the name", 4, '/', "note packet \"A1\" dropped at byte 4: area name is no resource name"},
        {"a control character", 9, 0x01, "note packet \"A1\" dropped at byte 9: area name is no resource name"},
        {"a text past the packet", 14, 0x7F, "note packet \"A1\" dropped at byte 18: text past the end"},
        {"a negative text length", 17, 0x80, "note packet \"A1\" dropped at byte 14: text length"},
        {"a zero in the text", 19, 0, "note packet \"A1\" dropped at byte 18: zero in the text"},
    };
    for (const SCraft& c : crafts) {
        std::vector<uint8_t> packet = good;
        packet[c.at] = c.value;
        test::LogCapture log;
        CMultiplayerMessages::SNotePacket read;
        EXPECT_FALSE(CMultiplayerMessages::ReadNotePacket(packet, "A1", read)) << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
    }
    // A text longer than any note: refused before its bytes are read.
    std::vector<uint8_t> packet = good;
    // The length becomes 0x2001, 8193. It is refused at byte 14 as a length, while 127 above got
    // as far as byte 18, so the limit for a text lies between the two.
    packet[14] = 0x01;
    packet[15] = 0x20;
    test::LogCapture log;
    CMultiplayerMessages::SNotePacket read;
    EXPECT_FALSE(CMultiplayerMessages::ReadNotePacket(packet, "A1", read));
    EXPECT_TRUE(log.Contains("note packet \"A1\" dropped at byte 14: text length"));
}

// The capture decoder reads the four note packets by their layout alone: a host's announcements
// as a client receives them, a client's requests as the host does; a packet from the wrong side
// and one cut short are its faults.
TEST_F(NoteMessagesTest, TheCaptureDecoderReadsTheNotePacketsByTheirLayout) {
    struct SRecord {
        const char* vector;
        size_t cut;  // bytes dropped from the packet's end
    };
    test::TempDir folder;
    // Writes the named vectors as records of one capture file, runs the Python decoder over it for
    // one side and returns the command's result, with the printed text in out. A record's length
    // counts the two four-byte player ids as well as the packet, hence the 8.
    auto decode = [&](const std::vector<SRecord>& records, const char* from, std::string& out) {
        CByteWriter w;
        for (const SRecord& r : records) {
            const test::SMessageVector& vector = m_vectors[r.vector];
            std::vector<uint8_t> body = Packet('A', vector.subType, vector.payload);
            body.resize(body.size() - r.cut);
            w.U8('R');
            w.U8(0);
            w.U32(uint32_t(body.size() + 8));
            w.I32(from[0] == 'h' ? 1 : 2);
            w.I32(from[0] == 'h' ? 2 : 1);
            w.Bytes(body);
        }
        const std::string capture = folder.path() + "/notes.cap";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the decoder opens it.
        std::ofstream(capture, std::ios::binary).write(reinterpret_cast<const char*>(w.Data().data()), std::streamsize(w.Data().size()));
        return test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") + " " +
                                    test::Quote(capture) + " --from " + from + " 2>&1",
                                out);
    };
    std::string out;
    EXPECT_EQ(decode({{"note_add", 0}, {"note_change", 0}, {"note_remove", 0}}, "host", out), 0) << out;
    EXPECT_EQ(out, "DATA 1 2 AREA_NOTE_ADDED SAMPLE 720 980 'A dry well' 0x00020001 3000004\n"
                   "DATA 1 2 AREA_NOTE_CHANGED SMPLYARD 65535 12 'Two\\nlines' 0x10070001 3000005\n"
                   "DATA 1 2 AREA_NOTE_CHANGED SAMPLE 81 79 '' 0x00000001 3000004\n");
    EXPECT_EQ(decode({{"note_add_request", 0}, {"note_change_request", 0}}, "client", out), 0) << out;
    EXPECT_EQ(out, "DATA 2 1 AREA_NOTE_REQUEST SAMPLE 300 200 'Cellar' 0x00010001 -1\n"
                   "DATA 2 1 AREA_NOTE_CHANGE_REQUEST AR0042 0 0 'x' 0x00000001 -1\n");
    // Both faults are expected from one run, so the decoder has to go on after the first. The
    // request lacks its last three bytes.
    EXPECT_NE(decode({{"note_add", 0}, {"note_add_request", 3}}, "client", out), 0);
    EXPECT_NE(out.find("FAULT AREA_NOTE_ADDED from the client"), std::string::npos) << out;
    EXPECT_NE(out.find("FAULT AREA_NOTE_REQUEST cut"), std::string::npos) << out;
}

}  // namespace
