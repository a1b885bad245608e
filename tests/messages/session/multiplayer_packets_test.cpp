// The two-letter packets the router hands to their receivers: the from-in-game flag, the dialogue
// lock's close, and the host's end-of-frame remote-id lists, each checked for who may send it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/progress/quest_log.h"
#include "net/player_message_queue.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "messages/world/message_play_sound.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/world/screen_world.h"
#include "core/app/engine_mode.h"
#include "world/area/game_area.h"
#include "world/view/weather.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Envelope(CByteWriter& writer, char major, char minor) {
    writer.U8(0xFF);
    writer.U8(uint8_t(major));
    writer.U8(uint8_t(minor));
}

class PacketTest : public test::GameTest {
protected:
    // Player 1 "Ashen" in slot 0, player 2 "Brisk" in slot 1, both listed; this machine is the
    // host or, as a client, player 2 with the host in slot 0.
    void Join(bool host) {
        Start();
        m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
        OpenSession(host, host ? 1 : 2, host ? 2 : 1);
        CMultiplayerNetwork& n = Network();
        n.m_playerIds[0] = 1;
        n.m_playerIds[1] = 2;
        n.m_nOwnSlot = host ? 0 : 1;
        n.m_playerNames[0] = "Ashen";
        n.m_playerNames[1] = "Brisk";
        Settings().m_playerList[0] = 1;
        Settings().m_playerList[1] = 2;
        m_app->SelectEngine(m_app->GetEngineWorld());
    }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    CMultiplayerMessages& Messages() { return m_app->GetMultiplayerMessages(); }
    // The packet arrives from the player and the frame starts.
    void Receive(int32_t sender, const Bytes& packet) {
        ASSERT_TRUE(Network().ReceivePacket(sender, packet));
        m_app->GetMessageRouter().ProcessMessages();
    }
    // What went out to the other player (slot 0 or 1, whichever it is), oldest first; emptied.
    std::vector<Bytes> Sent() {
        std::vector<Bytes> sent;
        for (CPlayerMessageQueue& q : Network().m_queues) {
            for (const CMessageRecord& r : q.m_outgoing) sent.push_back(r.m_data);
            q.m_outgoing.clear();
        }
        return sent;
    }
    CGameSprite* Creature(int32_t owner, int32_t remoteId) {
        CGameSprite* creature = NewCreature();
        creature->m_ownerPlayerId = owner;
        creature->m_ownerObjectId = remoteId;
        Game().m_remoteIds.Add(owner, remoteId, creature->m_id, false);
        return creature;
    }
};

TEST_F(PacketTest, TheHostAnnouncesTheFromInGameFlagAndGrantsRequestsByPermission) {
    Join(true);
    Settings().SetFromInGame(1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'M', 'l', 1}}));

    // Permission 7 of the defaults lets a player ask; without 6 and 7 the request is ignored.
    Receive(2, {0xFF, 'M', 'L', 0});
    EXPECT_EQ(Settings().m_bFromInGame, 0);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'M', 'l', 0}}));
    Settings().m_slotPermissions[1].m_permissions[7] = 0;
    Receive(2, {0xFF, 'M', 'L', 1});
    EXPECT_EQ(Settings().m_bFromInGame, 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PacketTest, AClientFollowsTheHostsFromInGameFlagBackToTheLobby) {
    Join(false);
    Game().m_nTempCursor = 9;
    // A client's own change is not announced; a flag from a player other than the host, or of
    // the wrong size, is ignored.
    Settings().SetFromInGame(0);
    EXPECT_TRUE(Sent().empty());
    Network().m_playerIds[2] = 3;
    Network().m_playerConnected[2] = 1;
    Receive(3, {0xFF, 'M', 'l', 1});
    Receive(1, {0xFF, 'M', 'l', 1, 0});
    EXPECT_EQ(Settings().m_bFromInGame, 0);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());

    Receive(1, {0xFF, 'M', 'l', 1});
    EXPECT_EQ(Settings().m_bFromInGame, 1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineMultiPlayer());
    EXPECT_EQ(Game().m_nTempCursor, 4);
    // Already in the lobby, only the chat is marked as viewed.
    m_app->GetEngineMultiPlayer()->m_nChatViewed = 0;
    Game().m_nTempCursor = 9;
    Receive(1, {0xFF, 'M', 'l', 1});
    EXPECT_EQ(m_app->GetEngineMultiPlayer()->m_nChatViewed, 1);
    EXPECT_EQ(Game().m_nTempCursor, 9);
}

TEST_F(PacketTest, AnAnsweredDialogueRequestClosesAfterItsCountdown) {
    Join(false);
    Messages().m_bDialogRequested = 1;
    Messages().m_bDialogReplyReceived = 1;
    Messages().m_nDialogCountdown = 1;
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_TRUE(Sent().empty());
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'D', 'C', 1}}));
    EXPECT_EQ(Messages().m_bDialogRequested, 0);
    // An unanswered request waits.
    Messages().m_bDialogRequested = 1;
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(Messages().m_bDialogRequested, 1);
}

TEST_F(PacketTest, TheHostFreesTheDialogueLockOnlyForItsHolder) {
    Join(true);
    Settings().m_bDialogLock = 1;
    Settings().m_nDialogLockHolder = 1;
    Receive(2, {0xFF, 'D', 'C', 1});
    EXPECT_EQ(Settings().m_bDialogLock, 1);
    Settings().m_nDialogLockHolder = 2;
    Settings().m_nDialogLockFrames = 12;
    Receive(2, {0xFF, 'D', 'C', 1});
    EXPECT_EQ(Settings().m_bDialogLock, 0);
    EXPECT_EQ(Settings().m_nDialogLockHolder, 0);
    EXPECT_EQ(Settings().m_nDialogLockFrames, 0);
    // The host's own close frees its own lock without a packet.
    Settings().m_bDialogLock = 1;
    Settings().m_nDialogLockHolder = 1;
    Messages().SendDialogClosed();
    EXPECT_EQ(Settings().m_bDialogLock, 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PacketTest, TheHostsOwnDialogueRequestTakesTheFreeLockAndIsRefusedWhileItIsHeldOrTheGameStands) {
    Join(true);
    Game().m_bPaused = 1;
    EXPECT_EQ(Messages().RequestPacketDr(0), 0);
    Game().m_bPaused = 0;
    Game().m_nInterfaceState = 386;
    EXPECT_EQ(Messages().RequestPacketDr(0), 0);
    Game().m_nInterfaceState = -1;
    EXPECT_EQ(Settings().m_bDialogLock, 0);
    EXPECT_EQ(Messages().RequestPacketDr(0), 1);
    EXPECT_EQ(Settings().m_bDialogLock, 1);
    EXPECT_EQ(Settings().m_nDialogLockHolder, 1);
    EXPECT_EQ(Messages().m_nDialogCountdown, 5);
    EXPECT_EQ(Messages().RequestPacketDr(0), 3) << "held";
    EXPECT_TRUE(Sent().empty()) << "the host asks nobody";
}

TEST_F(PacketTest, AClientAsksOnceAndTakesOnlyTheHostsAnswerToItsOwnQuestion) {
    Join(false);
    // An answer nobody asked for is dropped.
    Receive(1, {0xFF, 'D', 'r', 1});
    EXPECT_EQ(Messages().m_bDialogReplyReceived, 0);
    EXPECT_EQ(Messages().RequestPacketDr(1), 2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'D', 'R', 1}}));
    EXPECT_EQ(Messages().RequestPacketDr(1), 2);
    EXPECT_TRUE(Sent().empty()) << "asked once";
    // From another player than the host, or malformed: still waiting.
    Network().m_playerIds[2] = 3;
    Network().m_playerNames[2] = "Cinder";
    Settings().m_playerList[2] = 3;
    Receive(3, {0xFF, 'D', 'r', 1});
    Receive(1, {0xFF, 'D', 'r', 1, 0});
    EXPECT_EQ(Messages().RequestPacketDr(1), 2);
    Receive(1, {0xFF, 'D', 'r', 3});
    EXPECT_EQ(Messages().RequestPacketDr(1), 3);
    EXPECT_EQ(Messages().m_bDialogRequested, 0) << "the answer is given once";
}

TEST_F(PacketTest, ADepartedPlayersObjectsGoToTheHostAndTheListsGoToAll) {
    Join(true);
    CGameSprite* left = Creature(3, 9);
    CGameSprite* stays = Creature(2, 5);
    EXPECT_TRUE(Messages().AddDepartedPlayer(3));
    Game().m_remoteIds.QueueRemovalNotice(2, 6);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(left->m_ownerPlayerId, 1);
    EXPECT_EQ(left->m_ownerObjectId, left->m_id);
    EXPECT_EQ(stays->m_ownerPlayerId, 2);
    EXPECT_EQ(Messages().m_departedPlayers[0], 0);
    EXPECT_FALSE(Messages().m_bDepartedChanged);

    CByteWriter additions;
    Envelope(additions, 'O', 'C');
    additions.I16(0);
    additions.I16(1);
    for (int32_t v : {3, 9, 1, left->m_id}) additions.I32(v);
    additions.U8(0);
    CByteWriter removals;
    Envelope(removals, 'O', 'D');
    removals.I16(1);
    removals.U32(2);
    removals.I32(6);
    // The creature taken over is announced first, as a creature update of its state.
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    ASSERT_GE(sent[0].size(), 3u);
    EXPECT_EQ(sent[0][1], 'C');
    EXPECT_EQ(sent[0][2], CMessageSpriteUpdate::kSubType);
    EXPECT_EQ(std::vector<Bytes>(sent.begin() + 1, sent.end()), (std::vector<Bytes>{additions.Data(), removals.Data()}));
    // Written lists are empty: the next frame sends nothing.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PacketTest, AClientTakesTheHostsListsWholeAndFromTheHostOnly) {
    Join(false);
    CGameSprite* copy = Creature(3, 9);
    CGameSprite* doomed = Creature(1, 6);
    const int32_t doomedId = doomed->m_id;
    CByteWriter block;
    Envelope(block, 'O', 'C');
    block.I16(1);
    block.U8(4);
    block.Bytes("AR01", 4);
    block.I32(-5);
    block.I16(0);
    block.I16(1);
    for (int32_t v : {3, 9, 1, 44}) block.I32(v);
    block.U8(0);
    Bytes cut = block.Data();
    cut.pop_back();
    Receive(1, cut);
    Receive(2, block.Data());
    EXPECT_EQ(copy->m_ownerPlayerId, 3);

    Receive(1, block.Data());
    int32_t mapped = -1;
    EXPECT_TRUE(Game().m_remoteIds.Lookup(1, 44, mapped));
    EXPECT_EQ(mapped, copy->m_id);
    EXPECT_EQ(copy->m_ownerPlayerId, 1);
    EXPECT_EQ(copy->m_ownerObjectId, 44);

    // A removal list with an unknown pair removes what it knows.
    CByteWriter removals;
    Envelope(removals, 'O', 'D');
    removals.I16(2);
    removals.U32(1);
    removals.I32(77);
    removals.U32(1);
    removals.I32(6);
    Receive(1, removals.Data());
    EXPECT_EQ(FindObjectById(doomedId), nullptr);
    EXPECT_NE(FindObjectById(copy->m_id), nullptr);
    EXPECT_FALSE(Messages().m_bRemovingRemoteObject);
}

// An area both machines built themselves: the host's claim names its objects by the host's ids,
// which a client finds among its own by their distance from the area's first serial, mapped under
// its own owner id for the area; the host's ids then name the client's copies. A claim whose area
// name is not a plain resource name is refused whole.
TEST_F(PacketTest, AClientFindsItsCopiesOfAClaimedAreasObjectsByTheirSerials) {
    Join(false);
    CGameArea* ford = NewArea(1, "SMPLFORD");
    ford->m_nOwnerPlayerId = -2;
    CGameSprite* first = Creature(-2, -1);
    CGameSprite* second = Creature(-2, -1);
    for (CGameSprite* c : {first, second}) {
        c->m_ownerObjectId = c->m_id;
        Game().m_remoteIds.Add(-2, c->m_id, c->m_id, false);
    }
    ford->m_nFirstObjectSerial = int16_t(first->m_id & 0xFFFF);
    // On the host the ford's first object has serial 300 and its owner id is -1.
    const int32_t hostSecond = (7 << 16) | 301;
    const auto claim = [&](const std::string& name) {
        CByteWriter w;
        Envelope(w, 'O', 'C');
        w.I16(1);
        w.U8(uint8_t(name.size()));
        w.Bytes(name.data(), name.size());
        w.I32(-1);
        w.I16(300);
        w.I16(1);
        for (int32_t v : {-1, hostSecond, 1, hostSecond}) w.I32(v);
        w.U8(1);
        return w.Data();
    };
    {
        test::LogCapture log;
        Receive(1, claim("../FORD"));
        Receive(1, claim("SMPLFORDX"));
        EXPECT_TRUE(log.Contains("OC: not a plain area name at byte offset 6; dropped"));
        EXPECT_TRUE(log.Contains("OC: area name longer than 8 bytes at byte offset 5; dropped"));
    }
    EXPECT_EQ(second->m_ownerPlayerId, -2);

    Receive(1, claim("SMPLFORD"));
    int32_t mapped = -1;
    EXPECT_TRUE(Game().m_remoteIds.Lookup(1, hostSecond, mapped));
    EXPECT_EQ(mapped, second->m_id);
    EXPECT_EQ(second->m_ownerPlayerId, 1);
    EXPECT_EQ(second->m_ownerObjectId, hostSecond);
    EXPECT_EQ(first->m_ownerPlayerId, -2);
}

TEST_F(PacketTest, ASoundTravelsWithItsTargetOrAsNoObject) {
    Join(true);
    CGameSprite* speaker = Creature(2, 31);
    CMessagePlaySound sent(CResourceName("doorcls"), true, -1, speaker->m_id);
    Bytes payload;
    sent.Marshal(payload);
    CByteWriter expected;
    expected.I32(2);
    expected.I32(31);
    expected.U8(7);
    expected.Bytes("DOORCLS", 7);
    expected.U8(15);  // the low byte of the last channel
    expected.U8(1);
    EXPECT_EQ(payload, expected.Data());
    Bytes packet{0xFF, 'C', CMessagePlaySound::kSubType};
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMessagePlaySound received;
    ASSERT_TRUE(received.Unmarshal(packet));
    EXPECT_EQ(received.m_targetId, speaker->m_id);
    EXPECT_TRUE(received.m_sound == CResourceName("DOORCLS"));
    EXPECT_EQ(received.m_nChannel, 15);
    for (size_t size = 0; size < packet.size(); ++size)
        EXPECT_FALSE(CMessagePlaySound().Unmarshal(std::span(packet.data(), size))) << size;

    // A gone target still sends, as no object, and arrives without a target; an unknown
    // reference drops the message.
    CMessagePlaySound unplaced(CResourceName("doorcls"), false, -1, 0x7FFF0000);
    unplaced.Marshal(payload);
    ASSERT_EQ(payload.size(), 8u + 1 + 7 + 2);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 8), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    packet.resize(3);
    packet.insert(packet.end(), payload.begin(), payload.end());
    received.m_targetId = 5;
    ASSERT_TRUE(received.Unmarshal(packet));
    EXPECT_EQ(received.m_targetId, -1);
    packet[3] = 9;
    EXPECT_FALSE(CMessagePlaySound().Unmarshal(packet));
}

// The bytes of "Oc", "Ma" and "OP" as an encoder written from their description gives them.
std::string EncodedHandOver(const std::string& arguments) {
    return test::RunOutput("python3 " + test::Quote(test::SourceDir() + "/tests/messages/session/owner_change_packets.py") +
                           " " + arguments);
}

std::string HandOverHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
    return out + "\n";
}

// Taking another player's object: the host re-maps it at once (the players learn it from the
// next "OC"); a client asks the host with "Oc", which the host takes only whole and only from the
// new owner itself. An object owned here is not taken again.
TEST_F(PacketTest, AnObjectChangesHandsAtTheHostAndOnlyForItsNewOwner) {
    Join(true);
    CGameSprite* theirs = Creature(2, 31);
    CGameSprite* mine = Creature(1, 40);
    EXPECT_FALSE(Messages().SendObjectOwnerChange(mine->m_id));
    EXPECT_TRUE(Messages().SendObjectOwnerChange(theirs->m_id));
    EXPECT_EQ(theirs->m_ownerPlayerId, 1);
    EXPECT_EQ(Game().m_remoteIds.GetRemapCount(), 1);
    Game().m_remoteIds.ClearRemapNotices();
    Sent();

    CGameSprite* asked = Creature(1, 50);
    const auto request = [&](uint32_t owner, int32_t remote, uint32_t newOwner, int32_t newRemote) {
        CByteWriter w;
        Envelope(w, 'O', 'c');
        w.U32(owner);
        w.I32(remote);
        w.U32(newOwner);
        w.I32(newRemote);
        return w.Data();
    };
    Bytes whole = request(1, 50, 2, 88);
    Bytes shorter(whole.begin(), whole.end() - 1), longer = whole;
    longer.push_back(0);
    {
        test::LogCapture log;
        Receive(2, shorter);
        Receive(2, longer);
        Receive(2, request(1, 50, 3, 88));
        EXPECT_EQ(asked->m_ownerPlayerId, 1);
        EXPECT_TRUE(log.Contains("Oc: 15 bytes after the envelope, not 16; dropped"));
        EXPECT_TRUE(log.Contains("Oc: 17 bytes after the envelope, not 16; dropped"));
        EXPECT_TRUE(log.Contains("Oc: the new owner at offset 11 is not the sender; dropped"));
    }
    Receive(2, whole);
    EXPECT_EQ(asked->m_ownerPlayerId, 2);
    EXPECT_EQ(asked->m_ownerObjectId, 88);

    // The lobby flag goes from the host to the others, and so does the purge.
    Settings().SetLobbyFlag(1);
    EXPECT_EQ(HandOverHex(Sent().back()), EncodedHandOver("lobby 1"));
    EXPECT_TRUE(Messages().SendObjectsPurged());
    const std::vector<Bytes> purged = Sent();
    ASSERT_EQ(purged.size(), 1u);
    EXPECT_EQ(HandOverHex(purged[0]), EncodedHandOver("purge"));
}

TEST_F(PacketTest, AClientAsksTheHostForAnObjectAndTakesTheLobbyFlagFromTheHostOnly) {
    Join(false);
    CGameSprite* theirs = Creature(1, 31);
    EXPECT_TRUE(Messages().SendObjectOwnerChange(theirs->m_id));
    const std::vector<Bytes> asked = Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(HandOverHex(asked[0]), EncodedHandOver("change 1 31 2 " + std::to_string(theirs->m_id)));
    CByteWriter expected;
    Envelope(expected, 'O', 'c');
    expected.U32(1);
    expected.I32(31);
    expected.U32(2);
    expected.I32(theirs->m_id);
    EXPECT_EQ(theirs->m_ownerPlayerId, 1) << "the host decides";
    EXPECT_FALSE(Messages().SendObjectsPurged());
    EXPECT_FALSE(Messages().OnObjectOwnerChange(0, expected.Data())) << "only the host takes it";

    Network().m_playerIds[2] = 3;
    Network().m_playerConnected[2] = 1;
    // The flag starts at 1, the lobby's.
    Receive(3, {0xFF, 'M', 'a', 0});
    Receive(1, {0xFF, 'M', 'a', 0, 0});
    EXPECT_EQ(Settings().m_bLobbyFlag, 1);
    Receive(1, {0xFF, 'M', 'a', 0});
    EXPECT_EQ(Settings().m_bLobbyFlag, 0);
}

}  // namespace

namespace journal_packets {

// Records of the session probe's capture format that the decoder reads: received ('R') data
// packets (channel 0) with the sender and addressee in front.
std::string CaptureOf(const std::vector<CMessageRecord>& records) {
    CByteWriter w;
    for (const CMessageRecord& r : records) {
        w.U8('R');
        w.U8(0);
        w.U32(uint32_t(r.m_data.size() + 8));
        w.I32(r.m_nSender);
        w.I32(r.m_nAddressee);
        w.Bytes(r.m_data);
    }
    return std::string(w.Data().begin(), w.Data().end());
}

class JournalPacketTest : public PacketTest {
protected:
    std::vector<CMessageRecord> Records() {
        std::vector<CMessageRecord> records;
        for (CPlayerMessageQueue& q : Network().m_queues) {
            for (const CMessageRecord& r : q.m_outgoing) records.push_back(r);
            q.m_outgoing.clear();
        }
        return records;
    }
    // The decoder's lines for the records as sent by that side, with its exit status.
    std::string Decoded(const std::vector<CMessageRecord>& records, const char* from, int& status) {
        const std::string capture = m_folder.path() + "/journal.cap";
        std::ofstream(capture, std::ios::binary) << CaptureOf(records);
        std::string out;
        status = test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") +
                                      " " + test::Quote(capture) + " --from " + from + " 2>&1",
                                  out);
        return out;
    }
    CQuestLog& Journal() { return Game().m_questLog; }
    test::TempDir m_folder;
};

// The host applies each change and announces it; the announcements decode by their layouts alone.
TEST_F(JournalPacketTest, TheHostsAnnouncementsDecodeByTheirLayouts) {
    Join(true);
    m_app->GetStringTable().GetOverrides().Load();
    Journal().AddEntryAt(500, 0, 4500, 1);
    Journal().MarkEntryDone(500);
    ASSERT_TRUE(Journal().AddUserEntryAt(CTextString("Ask the clerk."), -1, 2, 9000, 0xFF, 0, -1));
    const int32_t note = int32_t(static_cast<const CQuestEntry*>(Journal().GetChapter(2).GetHead())->m_nText);
    Journal().SetUserEntryText(0, CTextString("Ask her twice."), 2, 0xFF);
    Journal().RemoveEntry(500);
    int status = 0;
    const std::string decoded = Decoded(Records(), "host", status);
    EXPECT_EQ(status, 0) << decoded;
    const std::string n = std::to_string(note);
    EXPECT_EQ(decoded, "DATA 1 2 JOURNAL_ADDED 500 0 4500 1\n"
                       "DATA 1 2 JOURNAL_DONE 500\n"
                       "DATA 1 2 JOURNAL_NOTE 'Ask the clerk.' 0 2 9000 -1 255 " + n + "\n"
                       "DATA 1 2 JOURNAL_CHANGED 'Ask her twice.' 255 2 " + n + "\n"
                       "DATA 1 2 JOURNAL_REMOVED 500\n");
    EXPECT_EQ(Journal().CountEntries(), 1);
}

// A client asks: adds and note changes wait for the host, done-marks and removals also apply here.
// What the host announces is taken from the host alone and applied without a word sent back; short
// packets are refused with their code and the offset where they end.
TEST_F(JournalPacketTest, AClientAsksTheHostAndTakesItsAnnouncementsWithoutAnEcho) {
    Join(false);
    m_app->GetStringTable().GetOverrides().Load();
    Journal().AddEntryAt(500, 0, 4500, 1);
    EXPECT_EQ(Journal().CountEntries(), 0) << "the host's announcement adds it";
    EXPECT_TRUE(Journal().AddUserEntryAt(CTextString("My note."), -1, 1, 100, 0xFF, 0, -1));
    EXPECT_EQ(Journal().CountEntries(), 0);
    int status = 0;
    std::string decoded = Decoded(Records(), "client", status);
    EXPECT_EQ(status, 0) << decoded;
    EXPECT_EQ(decoded, "DATA 2 1 JOURNAL_ADD_REQUEST 500 0 4500 1\n"
                       "DATA 2 1 JOURNAL_NOTE_REQUEST 'My note.' 0 1 100 -1 255 -1\n");

    // The host's announcements: the entry (its text is an override here), the note under the
    // host's reference, the done-mark; nothing goes back.
    m_app->GetStringTable().GetOverrides().Set(3000007, "A shared task.");
    CByteWriter added;
    Envelope(added, 'j', 'A');
    added.I32(3000007);
    added.I32(0);
    added.I32(4500);
    added.U16(1);
    Receive(1, added.Data());
    CByteWriter note;
    Envelope(note, 'j', 'U');
    note.I32(8);
    note.Bytes("My note.", 8);
    note.U8(0);
    note.I32(1);
    note.I32(100);
    note.I32(-1);
    note.U16(0xFF);
    note.I32(3000008);
    Receive(1, note.Data());
    Receive(1, {0xFF, 'j', 'D', 0xC7, 0xC6, 0x2D, 0x00});
    EXPECT_TRUE(Records().empty()) << "no echo";
    ASSERT_EQ(Journal().CountEntries(), 2);
    EXPECT_EQ(static_cast<const CQuestEntry*>(Journal().GetChapter(0).GetHead())->m_nKind, 2);
    CTextString text;
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(3000008, text));
    EXPECT_STREQ(text.c_str(), "My note.");

    // A removal of the client's own is applied here and asked of the host.
    Journal().RemoveEntry(3000008);
    EXPECT_EQ(Journal().CountEntries(), 1);
    decoded = Decoded(Records(), "client", status);
    EXPECT_NE(decoded.find("JOURNAL_REMOVE_REQUEST 3000008\n"), std::string::npos) << decoded;

    // Cut short, overlong, a text longer than the packet, and an announcement from no host.
    struct Cut {
        const char* what;
        Bytes packet;
        int32_t sender;
        const char* logged;
    } cuts[] = {
        {"an entry cut inside its time", {0xFF, 'j', 'A', 1, 0, 0, 0, 0, 0, 0, 0, 1}, 1, "\"jA\" refused at offset 11"},
        {"a reference with a byte too many", {0xFF, 'j', 'R', 1, 0, 0, 0, 9}, 1, "\"jR\" refused at offset 7"},
        {"a note whose text runs past the packet", {0xFF, 'j', 'U', 0x40, 0, 0, 0, 'a'}, 1, "\"jU\" refused at offset 7"},
        {"an empty change", {0xFF, 'j', 'C'}, 1, "\"jC\" refused at offset 3"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        Receive(c.sender, c.packet);
        EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
    }
    Receive(2, {0xFF, 'j', 'R', 0xC7, 0xC6, 0x2D, 0x00});
    EXPECT_EQ(Journal().CountEntries(), 1) << "only the host announces";
}

}  // namespace journal_packets

namespace biography_packets {

using journal_packets::CaptureOf;

// The sample's string tables, so that the two standard biographies have their texts.
class BiographyPacketTest : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        for (const char* file : {"override/ENGINEST.2da", "lang/en_US/dialog.tlk"}) {
            const std::string bytes = test::ReadFile(test::BinaryPath("/sample/") + file);
            ASSERT_FALSE(bytes.empty()) << file;
            Install(file, bytes);
        }
    }
    // A session with a party member in slot 2 whose biography is an older text of its own.
    CGameSprite* JoinWithMember(bool host) {
        Join(host);
        m_app->LoadStrings();
        Overrides().Load();
        CGameSprite* member = NewCreature();
        Game().m_aPartyIds[2] = member->m_id;
        Reference(*member) = 0xF00011;
        Overrides().Set(0xF00011, "An older tale.");
        return member;
    }
    CStringOverrides& Overrides() { return m_app->GetStringTable().GetOverrides(); }
    static uint32_t& Reference(CGameSprite& creature) { return creature.m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry]; }
    std::string Override(uint32_t reference) {
        CTextString text;
        return Overrides().Get(int32_t(reference), text) ? text.c_str() : "<none>";
    }
    std::string Standard() {
        CStringFetchResult fetched;
        EXPECT_TRUE(m_app->GetStringTable().Fetch(int32_t(CVelGame::kDefaultBiography), fetched));
        return fetched.m_text.c_str();
    }
    std::string Decoded(const char* from) {
        std::vector<CMessageRecord> records;
        for (CPlayerMessageQueue& q : Network().m_queues) {
            for (const CMessageRecord& r : q.m_outgoing) records.push_back(r);
            q.m_outgoing.clear();
        }
        const std::string capture = m_folder.path() + "/biography.cap";
        std::ofstream(capture, std::ios::binary) << CaptureOf(records);
        std::string out;
        const int status = test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") +
                                                " " + test::Quote(capture) + " --from " + from + " 2>&1",
                                            out);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    static Bytes Packet(char minor, uint8_t slot, const std::string& text) {
        CByteWriter w;
        Envelope(w, 'b', minor);
        w.U8(slot);
        w.I32(int32_t(text.size()));
        w.Bytes(text.data(), text.size());
        return w.Data();
    }
    test::TempDir m_folder;
};

// The host announces and applies: a text of its own under slot 2's reference, the old override
// gone; the standard text as its reference without an override. A client's request is the host's
// change for everybody.
TEST_F(BiographyPacketTest, TheHostAnnouncesEachChangeAndTakesTheStandardTextAsItsReference) {
    CGameSprite* member = JoinWithMember(true);
    Game().SetCharacterBiography(2, CTextString("Found on the ford road."));
    EXPECT_EQ(Reference(*member), 0xF0000Fu);
    EXPECT_EQ(Override(0xF0000F), "Found on the ford road.");
    EXPECT_EQ(Override(0xF00011), "<none>") << "the old reference's override is removed";

    const std::string standard = Standard();
    ASSERT_FALSE(standard.empty());
    Game().SetCharacterBiography(2, CTextString(standard.c_str()));
    EXPECT_EQ(Reference(*member), CVelGame::kDefaultBiography);
    EXPECT_EQ(Override(0xF0000F), "<none>");
    EXPECT_EQ(Override(CVelGame::kDefaultBiography), "<none>");
    EXPECT_EQ(Decoded("host"), "DATA 1 2 BIOGRAPHY 2 'Found on the ford road.'\nDATA 1 2 BIOGRAPHY 2 '" + standard + "'\n");

    Receive(2, Packet('c', 2, "Asked by Brisk."));
    EXPECT_EQ(Override(0xF0000F), "Asked by Brisk.");
    EXPECT_EQ(Decoded("host"), "DATA 1 2 BIOGRAPHY 2 'Asked by Brisk.'\n");
    test::LogCapture log;
    Receive(2, Packet('C', 2, "Told by Brisk."));
    EXPECT_EQ(Override(0xF0000F), "Asked by Brisk.") << "only the host announces";
    EXPECT_TRUE(log.Contains("biography packet \"bC\" from slot 1, not the host's, dropped"));
}

// A client only asks; the change is applied when the host's announcement comes back.
TEST_F(BiographyPacketTest, AClientsChangeWaitsForTheHostsAnnouncement) {
    CGameSprite* member = JoinWithMember(false);
    Game().SetCharacterBiography(2, CTextString("Asked for."));
    EXPECT_EQ(Reference(*member), 0xF00011u) << "not applied before the host says so";
    EXPECT_EQ(Override(0xF00011), "An older tale.");
    EXPECT_EQ(Decoded("client"), "DATA 2 1 BIOGRAPHY_REQUEST 2 'Asked for.'\n");

    Receive(1, Packet('C', 2, "Asked for."));
    EXPECT_EQ(Reference(*member), 0xF0000Fu);
    EXPECT_EQ(Override(0xF0000F), "Asked for.");
    EXPECT_TRUE(Sent().empty()) << "the host's change is not asked for again";

    struct Cut {
        const char* what;
        Bytes packet;
        const char* logged;
    } cuts[] = {
        {"no slot", {0xFF, 'b', 'C'}, "\"bC\" dropped at offset 3"},
        {"a length cut short", {0xFF, 'b', 'C', 2, 5, 0}, "\"bC\" dropped at offset 4"},
        {"a text longer than the packet", {0xFF, 'b', 'C', 2, 9, 0, 0, 0, 'a', 'b'}, "\"bC\" dropped at offset 8"},
        {"a byte past the text", {0xFF, 'b', 'C', 2, 1, 0, 0, 0, 'a', 'b'}, "\"bC\" dropped at offset 8"},
        {"a negative length", {0xFF, 'b', 'C', 2, 0xFF, 0xFF, 0xFF, 0xFF}, "\"bC\" dropped at offset 8"},
        {"a zero byte in the text", {0xFF, 'b', 'C', 2, 2, 0, 0, 0, 'a', 0}, "\"bC\" dropped at offset 10"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        Receive(1, c.packet);
        EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(Override(0xF0000F), "Asked for.");
    }
}

}  // namespace biography_packets

namespace character_refresh_packets {

// A little-endian field of the payload, read here from the layout alone.
uint32_t Field(const Bytes& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint32_t(bytes.at(at + size_t(i))) << (8 * i);
    return value;
}

// A party member's refresh ("Pu") decoded by its layout: slot, present, the 760 statistic bytes,
// the variables, the animation, the script's name, the state icons, the 352-byte record whose
// offset and size name the creature image after it, the image and the biography. The reader
// takes it back whole and refuses every cut and the crafted fields with their byte offsets.
TEST_F(PacketTest, ARefreshDecodesByItsLayoutAndTheReaderRefusesEveryCut) {
    Join(true);
    m_app->GetStringTable().GetOverrides().Load();
    CGameSprite* member = NewCreature();
    member->m_localVariables = std::make_unique<CVariableHash>(16);
    member->m_localVariables->SetInt("OWNED", 5);
    member->m_stateIconCells = {3, 9};
    member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = 0xF0000D;
    m_app->GetStringTable().GetOverrides().Set(0xF0000D, "Born by the ford.");
    const Bytes payload = CMultiplayerMessages::WriteCharacterUpdate(2, member);

    ASSERT_GT(payload.size(), 3u + 760u + 2u);
    EXPECT_EQ(Field(payload, 0, 2), 2u);
    EXPECT_EQ(payload[2], 1);
    size_t at = 3 + 760;
    const uint32_t variables = Field(payload, at, 2);
    EXPECT_GE(variables, 1u);
    at += 2 + 84 * variables;
    EXPECT_EQ(Field(payload, at, 2), member->GetStoredAnimationId() & 0xFFFF);
    at += 2;
    ASSERT_EQ(Field(payload, at, 4), 4u);
    EXPECT_EQ(std::string(payload.begin() + std::ptrdiff_t(at + 4), payload.begin() + std::ptrdiff_t(at + 8)), "None");
    at += 8;
    ASSERT_EQ(Field(payload, at, 2), 2u);
    EXPECT_EQ(Field(payload, at + 2, 4), 3u);
    EXPECT_EQ(Field(payload, at + 6, 4), 9u);
    at += 10;
    const size_t record = at;
    const uint32_t imageAt = Field(payload, record + 4, 4), imageSize = Field(payload, record + 8, 4);
    EXPECT_EQ(imageAt, record + 352) << "the image's offset counts from the payload's start";
    ASSERT_GT(imageSize, 0u);
    at = imageAt + imageSize;
    ASSERT_EQ(Field(payload, at, 4), 17u);
    EXPECT_EQ(std::string(payload.begin() + std::ptrdiff_t(at + 4), payload.end()), "Born by the ford.");

    Bytes packet{0xFF, 'P', 'u'};
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMultiplayerMessages::SCharacterUpdate update;
    ASSERT_TRUE(CMultiplayerMessages::ReadCharacterUpdate(packet, update));
    EXPECT_EQ(update.m_nSlot, 2);
    EXPECT_EQ(update.m_script, "None");
    EXPECT_EQ(update.m_stateIcons, (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(update.m_image.size(), imageSize);
    EXPECT_EQ(update.m_biography, "Born by the ford.");

    test::LogCapture log;
    for (size_t size = 3; size < packet.size(); ++size)
        EXPECT_FALSE(CMultiplayerMessages::ReadCharacterUpdate(std::span(packet).first(size), update)) << size;
    struct SCrafted {
        size_t m_nAt;
        std::vector<uint8_t> m_bytes;
        const char* m_szLog;
    };
    const size_t scriptAt = 3 + 3 + 760 + 2 + 84 * variables + 2;
    const SCrafted crafted[] = {
        {3 + record + 4, {uint8_t(imageAt + 1)}, "creature offset does not name the image after the record at byte offset"},
        {scriptAt + 4, {'.', '.', '/', 'X'}, "\"Pu\": not a plain script name at byte offset"},
        {packet.size() - 2, {0}, "\"Pu\": biography holds a zero byte"},
        {3, {6}, "\"Pu\": party slot out of range at byte offset 6"},
    };
    for (const SCrafted& c : crafted) {
        Bytes bad = packet;
        std::copy(c.m_bytes.begin(), c.m_bytes.end(), bad.begin() + std::ptrdiff_t(c.m_nAt));
        EXPECT_FALSE(CMultiplayerMessages::ReadCharacterUpdate(bad, update)) << c.m_szLog;
        EXPECT_TRUE(log.Contains(c.m_szLog)) << c.m_szLog;
    }
}

}  // namespace character_refresh_packets

namespace reform_packets {

// The re-form in a session: the host opens the pick-party panel for a request of a player with
// permission 6 and tells everybody ("qs" 1); a client opens it for the host's "qs" alone, whole.
TEST_F(PacketTest, TheHostReformsForAPermittedRequestAndAClientOnlyForTheHost) {
    Join(true);
    CScreenWorld& world = *m_app->GetEngineWorld();
    Settings().m_slotPermissions[1].m_permissions[6] = 0;
    Receive(2, {0xFF, 'q', 'r'});
    EXPECT_EQ(world.m_bPickPartyOpen, 0) << "no permission 6";
    EXPECT_TRUE(Sent().empty());
    Settings().m_slotPermissions[1].m_permissions[6] = 1;
    Receive(2, {0xFF, 'q', 'r'});
    EXPECT_EQ(world.m_bPickPartyOpen, 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'q', 's', 1}}));
    // Open already: a second request waits for the host's pending operations.
    Receive(2, {0xFF, 'q', 'r'});
    EXPECT_EQ(world.m_bPendingPickParty, 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PacketTest, AClientOpensThePickPartyPanelForTheHostsWholeNoticeOnly) {
    Join(false);
    CScreenWorld& world = *m_app->GetEngineWorld();
    Network().m_playerIds[2] = 3;
    Network().m_playerConnected[2] = 1;
    Receive(3, {0xFF, 'q', 's', 1});
    Receive(1, {0xFF, 'q', 's'});
    Receive(1, {0xFF, 'q', 's', 1, 0});
    EXPECT_EQ(world.m_bPickPartyOpen, 0);
    Game().m_bPaused = 1;
    Receive(1, {0xFF, 'q', 's', 1});
    EXPECT_EQ(world.m_bPickPartyOpen, 1);
    EXPECT_EQ(world.m_bSavedPause, 1) << "the pause it found";
    EXPECT_TRUE(Sent().empty()) << "a client tells nobody";
}

}  // namespace reform_packets

namespace weather_packets {

// The weather of a session: the host decides and tells everybody ("Ww", the packed word); a
// client never starts weather itself and takes the host's word for its visible area.
class WeatherPacketTest : public PacketTest {
protected:
    void JoinWithArea(bool host) {
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 0;
        Join(host);
        m_area = std::make_unique<CGameArea>();
        m_area->m_header[CGameArea::kAreaTypeField] = CWeather::kAreaHasWeather;
        Game().m_apAreas[0] = m_area.get();
        Game().m_nVisibleArea = 0;
    }
    void TearDown() override {
        if (m_area != nullptr) Game().m_apAreas[0] = nullptr;
        m_area.reset();
        g_nEngineMode = m_nOldMode;
        PacketTest::TearDown();
    }
    CWeather& Weather() { return m_app->GetEngineWorld()->m_weather; }
    std::unique_ptr<CGameArea> m_area;
    int m_nOldMode = 0;
};

// The capture decoder reads the two words by the layout alone.
TEST_F(WeatherPacketTest, TheHostsStartAndStopReachEveryPlayerAsOnePacketEach) {
    JoinWithArea(true);
    m_area->m_header[CGameArea::kAreaTypeField + 8] = 70;  // lightning chance: level 0xC0
    Weather().StartWeather(m_area.get(), 9000, CWeather::kRain);
    Weather().SetState(m_area.get(), 9001);
    std::vector<CMessageRecord> records;
    for (CPlayerMessageQueue& q : Network().m_queues) {
        for (const CMessageRecord& r : q.m_outgoing) records.push_back(r);
        q.m_outgoing.clear();
    }
    // Rain (1), step 0, lightning 0xC0, building (bit 8); then nothing.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_data, (Bytes{0xFF, 'W', 'w', 0xC1, 0x01}));
    EXPECT_EQ(records[1].m_data, (Bytes{0xFF, 'W', 'w', 0x00, 0x00}));
    test::TempDir folder;
    const std::string capture = folder.path() + "/weather.cap";
    std::ofstream(capture, std::ios::binary) << journal_packets::CaptureOf(records);
    std::string out;
    EXPECT_EQ(test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") + " " +
                                   test::Quote(capture) + " --from host 2>&1",
                               out),
              0)
        << out;
    EXPECT_EQ(out, "DATA 1 2 WEATHER 1 0 192 1\nDATA 1 2 WEATHER 0 0 0 0\n");
}

TEST_F(WeatherPacketTest, AClientTakesOnlyTheHostsWholeWord) {
    JoinWithArea(false);
    Weather().StartWeather(m_area.get(), 9000, CWeather::kSnow);
    EXPECT_EQ(Weather().m_nState, CWeather::kNone) << "a client starts no weather";
    EXPECT_TRUE(Sent().empty());

    struct SCut {
        const char* what;
        Bytes packet;
        const char* logged;
    };
    const SCut cuts[] = {
        {"no word", {0xFF, 'W', 'w'}, "Ww from the host:"},
        {"half a word", {0xFF, 'W', 'w', 0xC9}, "Ww from the host:"},
        {"a byte past the word", {0xFF, 'W', 'w', 0xC9, 0x01, 0x00}, "Ww from the host: 1 bytes after the word at byte 5"},
    };
    for (const SCut& c : cuts) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        Receive(1, c.packet);
        EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(Weather().m_nState, CWeather::kNone);
    }
    // Rain at step 8, building, lightning 0xC0: the step is set up at once, its drops over the view.
    Receive(1, {0xFF, 'W', 'w', 0xC9, 0x01});
    EXPECT_EQ(Weather().m_nState, CWeather::kRain);
    EXPECT_EQ(Weather().m_nStep, 8);
    EXPECT_EQ(Weather().m_nLightningLevel, 0xC0);
    EXPECT_EQ(Weather().m_bBuilding, 1);
    EXPECT_TRUE(Weather().HasRain());
    EXPECT_EQ(Weather().GetDensity(), 50);
    EXPECT_EQ(m_area->m_cViewport.m_nWeatherStrength, 8);
    EXPECT_TRUE(Sent().empty()) << "a client announces nothing";
    // With "Weather" off the word stops what ran and starts nothing.
    Game().m_options.m_bWeatherEnabled = 0;
    Receive(1, {0xFF, 'W', 'w', 0x02, 0x01});
    EXPECT_EQ(Weather().m_nState, CWeather::kNone);
    EXPECT_FALSE(Weather().HasRain());
}

}  // namespace weather_packets
