// The application's notices of the network object's sessions, and the character statuses of the
// multiplayer settings, inside a real application and game object.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "game/game_fixture.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/text/string_table.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/ui_script_file.h"
#include "writers/string_table_writer.h"

namespace {

// Checks, in a real application and game object, what session events leave behind: notice texts,
// chat, arrival and departure flags, the password and character statuses. StartWithNoticeTexts
// replaces Start where engine texts are looked up, because its string table must be installed
// first. The tests open a session as host or client, call the network object or the settings
// directly, then read fields, messages or Lua globals. State carries over between the steps of a
// test, so their order matters.
class SessionNoticesTest : public test::GameTest {
protected:
    // The three notice texts as engine strings of their own.
    void StartWithNoticeTexts() {
        // Entry 0 stays blank, and the zero-filled remap sends each reference without a text to
        // it. An index is read from sources.size() before the push, so the three texts land at 1,
        // 2 and 3.
        std::vector<CStringTableSource> sources(1);
        std::vector<int32_t> remap(0x500, 0);
        const std::pair<int32_t, const char*> texts[] = {
            {0xF00414, "first notice"}, {0xF003C5, "was removed"}, {0xF00444, "third notice"}};
        for (const auto& [reference, text] : texts) {
            remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
            sources.push_back({text, "", 0, 0, false});
        }
        Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
        Start();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        table.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
    }
    // Numbers count as strings for lua_isstring, so a global holding 0 reads as "0", while a
    // missing one reads as "<nil>". The text is copied before the pop, since Lua's pointer is only
    // good while the value is on the stack.
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<" + std::string(luaL_typename(L, -1)) + ">";
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(SessionNoticesTest, ClearingTheSlotsFetchesTheNoticeTextsAndEmptiesTheChat) {
    StartWithNoticeTexts();
    m_app->GetChatHistory().AddLine("Wren", "hello");
    // The chat globals start non-empty, so the checks below can only pass if ClearSlots resets
    // them.
    UIRunScriptText("mpChatText = 'old' mpChatLength = 3 mpChatTable = {1}");
    Network().ClearSlots();
    EXPECT_EQ(Network().m_noticeTexts[0], "first notice");
    EXPECT_EQ(Network().m_noticeTexts[1], "was removed");
    EXPECT_EQ(Network().m_noticeTexts[2], "third notice");
    EXPECT_EQ(m_app->GetChatHistory().GetCount(), 0);
    EXPECT_EQ(Global("mpChatText"), "");
    EXPECT_EQ(Global("mpChatLength"), "0");
    EXPECT_EQ(UIEvalScriptNumber("#mpChatTable"), 0);

    // The kick notice carries the second text.
    OpenSession(true, 1, 2);
    // Names are indexed from zero and slots from one: index 1 belongs to slot 2, the player kicked
    // next.
    Network().m_playerNames[1] = "Wren";
    ASSERT_TRUE(Network().KickPlayer(2, true));
    int slot = 0, ownSlot = 0;
    int32_t sender = 0;
    std::vector<uint8_t> notice;
    ASSERT_TRUE(Network().TakeAnyMessage(slot, ownSlot, sender, notice));
    // Each text follows its length byte: 4 for the name, 0x0b = 11 for the notice. The letters
    // after the escapes are no hex digits, so neither escape runs on into its text.
    const std::string expected = "\x04Wren\x0bwas removed";
    EXPECT_EQ(notice, std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST_F(SessionNoticesTest, ArrivalsAndDeparturesOnTheHostAndOnAClient) {
    Start();
    CMultiplayerNetwork& n = Network();
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();

    // A client only watches.
    OpenSession(false, 2, 1);
    n.m_nHostSlot = 1;
    EXPECT_TRUE(n.AddPlayer(3, "Tamsin", false, true));
    EXPECT_EQ(Game().m_bPlayerArrived, 0);
    EXPECT_TRUE(n.RemovePlayer(3, false));
    EXPECT_EQ(messages.m_departedPlayers[0], 0);

    n.CloseSession();
    OpenSession(true, 1, 2);
    EXPECT_TRUE(n.AddPlayer(3, "Tamsin", false, false));
    EXPECT_EQ(Game().m_bPlayerArrived, 1) << "the host sends its settings again";
    // A player who never connected leaves no departed-player note.
    EXPECT_TRUE(n.RemovePlayer(3, false));
    EXPECT_EQ(messages.m_departedPlayers[0], 0);
    // Unlike player 3, this one is noted: the slot number goes into the first entry, where 0 means
    // none.
    EXPECT_TRUE(n.RemovePlayer(2, false));
    EXPECT_EQ(messages.m_departedPlayers[0], 2);
    EXPECT_TRUE(messages.m_bDepartedChanged);

    // Removing the host's own slot ends the session: the leave is asked for unless forced.
    EXPECT_EQ(m_app->m_bLeaveRequested, 0);
    EXPECT_TRUE(n.RemovePlayer(1, false));
    EXPECT_EQ(m_app->m_bLeaveRequested, 1);
    EXPECT_FALSE(n.IsSessionActive());
    EXPECT_TRUE(messages.m_bConnectionClosed);
}

TEST_F(SessionNoticesTest, SelectingASessionHandsItsPasswordToTheApplication) {
    Start();
    UIRunScriptText("mp_sessions = { [1] = { name = '127.0.0.1', password = 'amber gate', flags = 3 } }");
    ASSERT_TRUE(Network().SelectSessionPassword(1));
    EXPECT_EQ(m_app->m_sSessionPassword, "amber gate");
    EXPECT_TRUE(Network().IsPasswordRequired());
}

// Character statuses change on the host, in a session only; the codes are the lobby's requests.
TEST_F(SessionNoticesTest, CharacterStatusesFollowTheHostsRequestCodes) {
    Start();
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    settings.SetCharacterStatus(0, 8, false, false);
    EXPECT_EQ(settings.GetCharacterStatus(0), 0) << "outside a session";

    OpenSession(true, 1, 2);
    settings.m_characterOwners[0] = 1;
    settings.m_characterOwners[1] = 2;
    struct SCase {
        int m_nCharacter;
        int m_nCode;
        bool m_bForce;
        int m_nBefore;
        int m_nAfter;
    };
    // Code 8 gives 2, while 9 and 12 give 0. Codes 10 and 11 give 1 for the host's own character
    // 0; for character 1, owned by player 2, 10 changes nothing and 11 is tried with force. 7 and
    // 13 leave the status alone, and characters 6 and -1 read as 0.
    const SCase cases[] = {
        {0, 8, false, 0, 2},  {0, 9, false, 2, 0},  {0, 12, false, 1, 0}, {0, 10, false, 0, 1},
        {0, 11, false, 0, 1}, {1, 10, false, 0, 0}, {1, 11, true, 0, 1},  {1, 8, false, 1, 2},
        {0, 7, false, 2, 2},  {0, 13, false, 1, 1}, {6, 8, false, 0, 0},  {-1, 8, false, 0, 0},
    };
    for (const SCase& c : cases) {
        // Keeps the rows with characters 6 and -1 from writing outside the arrays. The ready flag
        // starts at 1 so that its clearing shows.
        if (c.m_nCharacter >= 0 && c.m_nCharacter < 6) {
            settings.m_characterStatus[c.m_nCharacter] = uint8_t(c.m_nBefore);
            settings.m_characterReady[c.m_nCharacter] = 1;
        }
        settings.SetCharacterStatus(c.m_nCharacter, c.m_nCode, c.m_bForce, false);
        EXPECT_EQ(settings.GetCharacterStatus(c.m_nCharacter), c.m_nAfter) << c.m_nCharacter << " code " << c.m_nCode;
        // Every request clears the slot's ready flag, whatever its code.
        EXPECT_FALSE(settings.IsCharacterReady(c.m_nCharacter)) << c.m_nCharacter << " code " << c.m_nCode;
    }

    // A character another player owns leaves its party slot with a status of 0 or 2; the host's own
    // stays.
    Game().m_aPartyIds[0] = NewCreature()->m_id;
    Game().m_aPartyIds[1] = NewCreature()->m_id;
    settings.SetCharacterStatus(0, 9, false, false);
    EXPECT_NE(Game().m_aPartyIds[0], -1);
    settings.SetCharacterStatus(1, 11, false, false);
    EXPECT_NE(Game().m_aPartyIds[1], -1);
    settings.SetCharacterStatus(1, 12, false, false);
    EXPECT_EQ(Game().m_aPartyIds[1], -1);

    // A client changes nothing itself.
    Network().m_bHosting = 0;
    // Starts at 0, where code 8 would give 2 on a host; the force argument does not help a client.
    settings.m_characterStatus[0] = 0;
    settings.SetCharacterStatus(0, 8, true, false);
    EXPECT_EQ(settings.GetCharacterStatus(0), 0);

    settings.Reset();
    EXPECT_EQ(settings.GetCharacterStatus(1), 0);
    EXPECT_FALSE(settings.IsCharacterReady(0));
}

}  // namespace
