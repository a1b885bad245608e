// The game-state, world-map, cutscene, game-table, area-state, party and dialogue messages: their
// payloads against an independent encoder both ways, crafted packets, and what each Run does.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/display/message_dialogue.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/world/message_game_state.h"
#include "resources/names/variable_hash.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "script/compiled_script.h"
#include "world/objects/game_door.h"

namespace {

// Checks how messages about saves, variables, travel, areas, gold, reputation, cutscenes and
// dialogue are written, refused and carried out. One fixture holds two creatures known under
// remote ids; Build makes the sending side of a vector by name and Receive makes the receiving
// side from raw bytes. The first tests compare bytes and damage packets, while the later ones call
// Run on messages built in place and read the game, area or screen state afterwards. Many of those
// runs pass -1 as both ids, because their effect is on the game and not on an object.
CVariableRecord Record(const char* name, int32_t integer, int32_t value, const char* text) {
    CVariableRecord r;
    r.SetName(name);
    r.m_nInteger = integer;
    r.m_nValue = value;
    r.SetText(text);
    return r;
}

// The packet is taken by value, so the caller's bytes stay whole. The length is written low byte
// first: 200 becomes C8 00, -1 becomes FF FF and -32768 becomes 00 80. The caller must leave room
// for two bytes at the offset.
std::vector<uint8_t> WithLength(std::vector<uint8_t> packet, size_t at, int16_t length) {
    packet[at] = uint8_t(length);
    packet[at + 1] = uint8_t(uint16_t(length) >> 8);
    return packet;
}

class GameStateMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_creature = NewCreature();
        Own(*m_creature, test::kRemote);
        m_partner = NewCreature();
        Own(*m_partner, test::kRemote + 1);
        m_nActor = m_creature->m_id;
        m_vectors = test::LoadMessageVectors("game_state_message_vectors.py");
        // Build knows 18 of these names; cutscene_mode and add_party_gold are the other two and
        // are checked by hand in the first test.
        ASSERT_EQ(m_vectors.size(), 20u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }
    // The pair is recorded twice, on the object and in the remote id table, and both must agree: a
    // reference written for this object has to lead back to the same local id when it is read.
    void Own(CGameEntity& object, int32_t remote) {
        object.m_ownerPlayerId = test::kOwner;
        object.m_ownerObjectId = remote;
        Game().m_remoteIds.Add(test::kOwner, remote, object.m_id, false);
    }

    std::unique_ptr<CEngineMessage> Build(const std::string& name) const {
        const int32_t t = m_nActor;
        if (name == "save_game") return std::make_unique<CMessageSaveGame>(3, t, t);
        if (name == "set_variable_record")
            return std::make_unique<CMessageSetVariableRecord>(CTextString("GLOBAL"),
                                                               Record("DEATHMATCH_RESURRECT3", 240, 310, "by the well"), t, t);
        if (name == "set_variable_record_full") {
            // Record fills just the name, the two integers and the text. The three fields set
            // below would otherwise keep their defaults, and a mistake in writing them could pass
            // unseen.
            CVariableRecord r = Record(std::string(32, 'A').c_str(), -5, 77, std::string(32, 'T').c_str());
            r.m_nType = 0x11;
            r.m_nField2 = 0x2233;
            r.m_dValue = 1.5;
            return std::make_unique<CMessageSetVariableRecord>(CTextString("SAMPLE"), r, t, t);
        }
        if (name == "store_party_locations")
            return std::make_unique<CMessageStorePartyLocations>(
                0, std::vector<SPartyLocationRecord>{{CResourceName("SAMPLE"), 400, 300}, {CResourceName("SMPLYARD"), 65535, 7}},
                t, t);
        if (name == "store_party_locations_empty")
            return std::make_unique<CMessageStorePartyLocations>(1, std::vector<SPartyLocationRecord>{}, t, t);
        if (name == "set_travel_destination")
            return std::make_unique<CMessageSetTravelDestination>(CResourceName("SMPLYARD"), CTextString("FromWest"), t, t);
        if (name == "load_world_map") return std::make_unique<CMessageLoadWorldMap>(CResourceName("VMWORLD"), t, t);
        if (name == "start_campaign") return std::make_unique<CMessageStartCampaign>(CResourceName("VMCAMP"), t, t);
        if (name == "set_world_map_area_flags")
            return std::make_unique<CMessageSetWorldMapAreaFlags>(CResourceName("SMPLYARD"), 0x6, 0, t, t);
        // Built with -1 for both ids and still expected to match its vector, so this message can
        // be sent without a target, unlike the cutscene message.
        if (name == "delete_game_table_entry") return std::make_unique<CMessageDeleteGameTableEntry>(42, -1, -1);
        if (name == "set_area_value") return std::make_unique<CMessageSetAreaValue>(CResourceName("SAMPLE"), 0, 200, t, t);
        if (name == "explore_area") return std::make_unique<CMessageExploreArea>(CResourceName("SAMPLE"), 0, 0);
        if (name == "set_area_script") return std::make_unique<CMessageSetAreaScript>(CResourceName("VMHALL"), 3, t, t);
        if (name == "leave_party") return std::make_unique<CMessageLeaveParty>(t, t);
        if (name == "begin_dialogue")
            return std::make_unique<CMessageBeginDialogue>(CResourceName("VMWARD1"), m_partner->m_id, t, t, 7);
        // The -1 stands for no second participant. It must reach the receiver as -1 and not be
        // mistaken for a reference that could not be found.
        if (name == "begin_dialogue_alone")
            return std::make_unique<CMessageBeginDialogue>(CResourceName("VMWARD2"), -1, t, t, 0);
        if (name == "dialogue_reply")
            return std::make_unique<CMessageDialogueReply>(2, 1, 0xBED7D7, CTextString("Warden"), t, t);
        if (name == "change_reputation") return std::make_unique<CMessageChangeReputation>(-20, t, t);
        return nullptr;
    }
    // The receiver's form of a vector's packet, or null when it refuses it.
    std::unique_ptr<CEngineMessage> Receive(const std::vector<uint8_t>& packet) const {
        // The third header byte is the message's subtype and picks the class to create, so a
        // packet must hold at least three bytes here. The unique_ptr takes over the new message,
        // which also frees it when it refuses the packet.
        std::unique_ptr<CEngineMessage> m(CreateEngineMessage(packet[2]));
        if (m == nullptr || !m->Unmarshal(packet)) return nullptr;
        return m;
    }
    // operator[] adds a default entry for a name it does not find, which is why this method cannot
    // be const; a misspelt name gives a default vector and no error at this point.
    std::vector<uint8_t> Packet(const char* name) { return test::MessagePacket(m_vectors[name]); }
    CGameArea* AreaWithCells(int slot, const char* name) {
        CGameArea* area = NewArea(slot, name);
        // The two sizes are set before the sight map is initialized from the area. The exploration
        // test needs a map with more than 0 cells.
        area->m_cViewport.m_nAreaWidth = 128;
        area->m_cViewport.m_nAreaHeight = 96;
        area->m_cSightMap.Initialize(area);
        return area;
    }

    CGameSprite* m_creature = nullptr;
    CGameSprite* m_partner = nullptr;
    int32_t m_nActor = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(GameStateMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        // These two do not fit the common check: a received cutscene message does not keep its
        // target, and the gold message's route can change during its life.
        if (name == "cutscene_mode" || name == "add_party_gold") continue;
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        test::ExpectWireForm(vector, *built);
    }
    // The cutscene needs its target to be sent; the receiver reads only the flag.
    const test::SMessageVector& cutscene = m_vectors["cutscene_mode"];
    CMessageCutsceneMode enter(1, m_nActor, m_nActor);
    std::vector<uint8_t> payload;
    enter.Marshal(payload);
    EXPECT_EQ(payload, cutscene.payload);
    EXPECT_EQ(enter.GetRoute(), FindMessageClass(15)->m_nRoute);
    std::vector<uint8_t> packet = test::MessagePacket(cutscene);
    packet[3] = 9;  // an owner nobody knows: still read
    CMessageCutsceneMode received;
    ASSERT_TRUE(received.Unmarshal(packet));
    EXPECT_EQ(received.m_bEnter, 1);
    // The target is 0 here, not the -1 that a failed lookup gives in other messages, because the
    // reference is read past and not looked up.
    EXPECT_EQ(received.m_targetId, 0);
    for (size_t cut = 0; cut < packet.size(); ++cut)
        EXPECT_FALSE(CMessageCutsceneMode().Unmarshal(std::span(packet).first(cut))) << cut;
    CMessageCutsceneMode gone(1, m_nActor, -1);
    // The vector still holds the gathered bytes of the first cutscene message, so finding it empty
    // afterwards shows that Marshal clears what it is given even when it has nothing to send.
    gone.Marshal(payload);
    EXPECT_TRUE(payload.empty()) << "a cutscene about a vanished object reaches nobody";

    // The gold message: no reference, and its route follows the arena flag at each send.
    const test::SMessageVector& gold = m_vectors["add_party_gold"];
    CMessageAddPartyGold change(-80, 1, 1);
    change.Marshal(payload);
    EXPECT_EQ(payload, gold.payload);
    EXPECT_EQ(change.GetRoute(), CEngineMessage::kRouteAllRun);
    // The same message object is asked twice, so the route cannot have been fixed when it was
    // built: arena mode turns it from all machines to this one.
    Game().m_bArenaMode = 1;
    EXPECT_EQ(change.GetRoute(), CEngineMessage::kRouteLocal);
    Game().m_bArenaMode = 0;
}

TEST_F(GameStateMessagesTest, CraftedLengthsCountsAndReferencesAreRefused) {
    // Negative names and names past the packet, for every 16-bit-length text a peer sends.
    const struct {
        const char* vector;
        // Offset of the text's 16-bit length in the packet: 3 header bytes and the 8-byte target
        // reference come before it, which makes 11 in each row.
        size_t at;
    } texts[] = {{"set_variable_record", 3 + 8}, {"set_travel_destination", 3 + 8}, {"begin_dialogue", 3 + 8},
                 {"dialogue_reply", 3 + 8}};
    // The four lengths are the two ends of the negative range, a moderate value that is longer
    // than what is left of the packet, and the largest positive one. A receiver that checked the
    // sign alone would still fail on the last two.
    for (const auto& t : texts)
        for (int16_t length : {int16_t(-1), int16_t(-32768), int16_t(200), int16_t(32767)}) {
            SCOPED_TRACE(std::string(t.vector) + " " + std::to_string(length));
            EXPECT_EQ(Receive(WithLength(Packet(t.vector), t.at, length)), nullptr);
        }
    // The party locations: exactly the counted records.
    for (uint8_t count : {uint8_t(1), uint8_t(3), uint8_t(255)}) {
        std::vector<uint8_t> packet = Packet("store_party_locations");
        // The vector carries two records. A count of 1 leaves bytes over, while 3 and 255 ask for
        // more than there is; both kinds of mismatch refuse the packet.
        packet[3 + 8] = count;
        EXPECT_EQ(Receive(packet), nullptr) << int(count);
    }
    // A second participant nobody knows ends the conversation message; no participant does not.
    std::vector<uint8_t> dialogue = Packet("begin_dialogue");
    // The second participant's reference is the last 8 bytes, and its owner comes first, so this
    // changes the owner to one that is not registered.
    dialogue[dialogue.size() - 8] = 9;
    EXPECT_EQ(Receive(dialogue), nullptr);
    std::unique_ptr<CEngineMessage> alone = Receive(Packet("begin_dialogue_alone"));
    ASSERT_NE(alone, nullptr);
    // The cast is sound because Receive picks the class by the packet's subtype.
    EXPECT_EQ(static_cast<CMessageBeginDialogue&>(*alone).m_nSecondId, -1);

    // Targets unknown here: kept as -1 where the Run needs no object, refused where it does.
    const struct {
        const char* vector;
        // Whether a message with an unknown target is still accepted; an accepted one must carry
        // -1 as its target, so its Run has to cope with having no object.
        bool kept;
    } targets[] = {{"set_variable_record", true}, {"set_area_script", true}, {"leave_party", true},
                   {"dialogue_reply", true}, {"begin_dialogue", true}, {"store_party_locations", true},
                   {"set_area_value", false}};
    for (const auto& t : targets) {
        std::vector<uint8_t> packet = Packet(t.vector);
        // This is the low byte of the target's owner id, the first byte after the header. No
        // object is registered for owner 9.
        packet[3] = 9;
        std::unique_ptr<CEngineMessage> m = Receive(packet);
        EXPECT_EQ(m != nullptr, t.kept) << t.vector;
        if (m != nullptr) EXPECT_EQ(m->m_targetId, -1) << t.vector;
    }
}

TEST_F(GameStateMessagesTest, AVariableRecordIsAddedOrReplacedWholeInTheTableItsScopeNames) {
    CGameArea* area = NewArea(0, "SAMPLE");
    // LOCALS needs a table on the creature itself, so the test makes one before the cases below
    // take its address.
    m_creature->m_localVariables = std::make_unique<CVariableHash>(8);
    auto door = std::make_unique<CGameDoor>();
    int32_t doorId = -1;
    // The door goes into the id table so that MYAREA can be resolved through it: target id to
    // door, door to its area.
    GetObjectIdTable().Add(doorId, door.get());
    door->m_pArea = area;
    m_creature->m_pArea = area;
    // This record makes GLOBAL the replacing case: the same name in other letter case, with other
    // values. LOCALS and MYAREA start without the name and therefore add it. SAMPLE leads to the
    // same table as MYAREA, so it meets the record stored one case earlier.
    CVariableRecord old = Record("Resurrect", 1, 2, "old");
    Game().m_globalVariables->Add(old);

    const struct {
        const char* scope;
        int32_t target;
        CVariableHash* table;
    } cases[] = {{"GLOBAL", -1, Game().m_globalVariables.get()},
                 {"LOCALS", m_nActor, m_creature->m_localVariables.get()},
                 {"MYAREA", doorId, &area->m_cVariables},
                 {"SAMPLE", -1, &area->m_cVariables}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        const CVariableRecord carried = Record("RESURRECT", 30, 40, "by the well");
        CMessageSetVariableRecord(CTextString(c.scope), carried, c.target, c.target).Run();
        const CVariableRecord* stored = c.table->Find("RESURRECT");
        ASSERT_NE(stored, nullptr);
        // The whole record is compared, so a stored name left as "Resurrect" would fail even
        // though the lookup finds it.
        EXPECT_EQ(*stored, carried) << "every field replaced, the name's case too";
    }
    // LOCALS of a door, MYAREA of nobody and an area that is not loaded change nothing.
    for (const auto& [scope, target] : std::vector<std::pair<const char*, int32_t>>{
             {"LOCALS", doorId}, {"MYAREA", -1}, {"ELSEWHRE", -1}}) {
        CMessageSetVariableRecord(CTextString(scope), Record("NEWONE", 0, 9, ""), target, target).Run();
        EXPECT_EQ(area->m_cVariables.Find("NEWONE"), nullptr) << scope;
        // A scope that cannot be resolved must not fall back to the global table or to the one
        // loaded area, so both are searched after each run.
        EXPECT_EQ(Game().m_globalVariables->Find("NEWONE"), nullptr) << scope;
    }
    // The door belongs to this test's unique_ptr, so its id must leave the table before the test
    // returns. The area pointers set by hand are taken back as well, before the door and the
    // fixture are torn down.
    GetObjectIdTable().Remove(doorId);
    door->m_pArea = nullptr;
    m_creature->m_pArea = nullptr;
}

TEST_F(GameStateMessagesTest, GameStateRunsChangeTheGameAndIgnoreWhatTheyDoNotKnow) {
    // Party locations: the list replaced, and 0 records empty it.
    CMessageStorePartyLocations(1, {{CResourceName("SAMPLE"), 10, 20}, {CResourceName("SMPLYARD"), 30, 40}}, -1, -1).Run();
    // The first argument picks the list: with 1 the records go to m_lstPartyLocations2 and the
    // other list stays empty.
    EXPECT_EQ(Game().m_lstPartyLocations2.GetCount(), 2);
    EXPECT_EQ(Game().m_lstPartyLocations.GetCount(), 0);
    // An empty message replaces the list like any other. Were records appended, the count would
    // still be 2.
    CMessageStorePartyLocations(1, {}, -1, -1).Run();
    EXPECT_EQ(Game().m_lstPartyLocations2.GetCount(), 0);

    // World-map flags: the mask set, then cleared with the other bits kept.
    CTravelMap::SMap map;
    CTravelMap::SArea entry;
    entry.SetText(0, 8, "SMPLYARD");
    entry.SetFlags(0x9);
    map.m_areas.push_back(entry);
    // push_back copies the map, so the checks read the flags through the game and not from the
    // local entry.
    Game().m_worldMap.m_maps.push_back(map);
    // The fourth byte of state to watch is the mode: 1 sets the mask, 0x9 | 0x6 = 0xF, and 0
    // clears it, 0xF & ~0x5 = 0xA. The last run names an area that is not on the map, and 0xA
    // stays.
    CMessageSetWorldMapAreaFlags(CResourceName("SMPLYARD"), 0x6, 1, -1, -1).Run();
    EXPECT_EQ(Game().m_worldMap.GetAreaEntry(0, 0)->Flags(), 0xFu);
    CMessageSetWorldMapAreaFlags(CResourceName("SMPLYARD"), 0x5, 0, -1, -1).Run();
    EXPECT_EQ(Game().m_worldMap.GetAreaEntry(0, 0)->Flags(), 0xAu);
    CMessageSetWorldMapAreaFlags(CResourceName("NOWHERE"), 0xFF, 1, -1, -1).Run();
    EXPECT_EQ(Game().m_worldMap.GetAreaEntry(0, 0)->Flags(), 0xAu);

    // The travel destination the status test reads.
    if (m_app->GetEngineWorldMap() == nullptr) m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    // The destination is kept on the world-map screen, so that screen must exist before Run; the
    // line above makes one if the application has none.
    CMessageSetTravelDestination(CResourceName("SMPLYARD"), CTextString("FromWest"), -1, -1).Run();
    EXPECT_EQ(m_app->GetEngineWorldMap()->m_forcedDestination, CResourceName("SMPLYARD"));
    EXPECT_STREQ(m_app->GetEngineWorldMap()->m_sForcedEntrance.c_str(), "FromWest");

    // The owned-object table: an index a peer sends outside 0-99 never touches it.
    auto* owned = new CObjectBase;
    // Slot 99 is the last one, so index 100 is the first past the end. The pointer kept here lets
    // the test see that none of the four bad indexes disturbed the slot.
    Game().m_apOwnedObjects[99] = owned;
    for (int16_t index : {int16_t(100), int16_t(-1), int16_t(32767), int16_t(-32768)})
        CMessageDeleteGameTableEntry(index, -1, -1).Run();
    EXPECT_EQ(Game().m_apOwnedObjects[99], owned);
    // Deleting from an empty slot must be harmless, since a peer can name one at any time.
    CMessageDeleteGameTableEntry(98, -1, -1).Run();  // empty: nothing
    CMessageDeleteGameTableEntry(99, -1, -1).Run();
    EXPECT_EQ(Game().m_apOwnedObjects[99], nullptr);

    // Reputation: a received change is applied within 10-200 and not announced again (only its
    // notice is queued).
    Game().m_nReputation = 100;
    CMessageRouter& router = m_app->GetMessageRouter();
    // Earlier steps may have queued messages; with the queue emptied, what the loop below finds
    // comes from the two reputation runs.
    router.DeleteQueuedMessages();
    CMessageChangeReputation(-20, m_nActor, m_nActor).Run();
    EXPECT_EQ(Game().m_nReputation, 80);
    // 80 - 200 would be -120, so the result is held at the lower limit of 10.
    CMessageChangeReputation(-200, m_nActor, m_nActor).Run();
    EXPECT_EQ(Game().m_nReputation, 10);
    // dynamic_cast gives null for a message of another class, so this passes if no reputation
    // change is queued. Announcing a received change again would pass it back and forth between
    // machines.
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        EXPECT_EQ(dynamic_cast<const CMessageChangeReputation*>(router.GetQueued(i)), nullptr);

    // Gold: 50 - 80 gives 0, -50 gives 0, +30 gives 80; another mode sets.
    const struct {
        int32_t start, amount;
        // Mode 1 adds the amount and holds the total at 0 or above: 50 - 80 = -30 becomes 0. Mode
        // 0 stores the amount as it is, without that floor, so -7 stays -7.
        uint8_t mode;
        int32_t after;
    } gold[] = {{50, -80, 1, 0}, {50, -50, 1, 0}, {50, 30, 1, 80}, {50, -7, 0, -7}};
    for (const auto& g : gold) {
        Game().m_nPartyGold = g.start;
        CMessageAddPartyGold(g.amount, g.mode, 0).Run();
        EXPECT_EQ(Game().m_nPartyGold, g.after) << g.amount;
    }
}

TEST_F(GameStateMessagesTest, AreaValuesExplorationAndScriptsReachTheNamedOrCurrentArea) {
    CGameArea* area = AreaWithCells(0, "SAMPLE");
    CMessageSetAreaValue(CResourceName("SAMPLE"), 1, 7, m_nActor, m_nActor).Run();
    CMessageSetAreaValue(CResourceName("SAMPLE"), 0, 200, m_nActor, m_nActor).Run();
    // The area's values are 7 and 200 by now. An unknown name must be ignored; if it fell back to
    // the loaded area, the first value would become 9.
    CMessageSetAreaValue(CResourceName("NOWHERE"), 1, 9, m_nActor, m_nActor).Run();
    EXPECT_EQ(area->m_nFirstValue, 7);
    EXPECT_EQ(area->m_nSecondValue, 200);

    // With no cells the loop over the explored cells would pass without checking anything, so the
    // test stops here in that case.
    ASSERT_GT(area->m_cSightMap.GetCellCount(), 0u);
    CMessageExploreArea(CResourceName(""), 0, 0).Run();
    EXPECT_FALSE(area->m_cSightMap.IsCellExplored(0));
    CMessageExploreArea(CResourceName("SAMPLE"), 0, 0).Run();
    for (size_t i = 0; i < area->m_cSightMap.GetCellCount(); ++i)
        ASSERT_TRUE(area->m_cSightMap.IsCellExplored(int32_t(i))) << i;

    // The kinds' positions; a name without a resource installs an empty script.
    const struct {
        // Kinds 1 to 4 have positions of their own; 0, 7 and -1 stand for the values outside that
        // range, and they get position 6.
        int16_t kind;
        int position;
    } kinds[] = {{1, 5}, {2, 4}, {3, 3}, {4, 0}, {0, 6}, {7, 6}, {-1, 6}};
    for (const auto& k : kinds) EXPECT_EQ(CMessageSetAreaScript::PositionOfKind(k.kind), k.position) << k.kind;
    auto runner = std::make_unique<CGameDoor>();
    int32_t runnerId = -1;
    GetObjectIdTable().Add(runnerId, runner.get());
    // A door stands in for the object that runs the area's scripts; the area refers to it by id,
    // so it has to be in the id table first.
    area->m_iAreaScript = runnerId;
    // The script message carries a script name and a kind but no area, so the visible area is the
    // one it works on and must be chosen before Run.
    Game().SetVisibleArea(0);
    CMessageSetAreaScript(CResourceName("NOSUCH"), 2, -1, -1).Run();
    // Kind 2 goes to position 4. The assertion comes first because the next line reads through the
    // pointer. Position 6, the one for unlisted kinds, must stay empty.
    ASSERT_NE(runner->m_scripts[4], nullptr);
    EXPECT_EQ(runner->m_scripts[4]->m_resourceName, CResourceName("NOSUCH"));
    EXPECT_EQ(runner->m_scripts[6], nullptr);
    // The runner is freed when the test returns, so its id is removed before that.
    GetObjectIdTable().Remove(runnerId);
}

TEST_F(GameStateMessagesTest, TheCutsceneStateIsEnteredAndLeftOnEveryMachine) {
    CScreenWorld* world = m_app->GetEngineWorld();
    ASSERT_NE(world, nullptr);
    const struct {
        bool host;
        bool session;
        // Entering a cutscene lifts the pause without a session and on the host. A client in a
        // session stays paused.
        bool pausedAfter;
    } pauses[] = {{true, false, false}, {true, true, false}, {false, true, true}};
    for (const auto& p : pauses) {
        // A row without a session must not inherit one from an earlier row, so the session is
        // closed before each.
        Network().m_bSessionActive = 0;
        if (p.session) OpenSession(p.host);
        // The pause and the interface state are set again in each round, since the round before
        // has changed them; without a pause to lift, the first two rows would prove nothing.
        Game().m_bPaused = 1;
        Game().m_nInterfaceState = -1;
        CMessageCutsceneMode(1, m_nActor, m_nActor).Run();
        EXPECT_EQ(Game().m_bPaused != 0, p.pausedAfter) << p.host << p.session;
        EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateCutscene);
        EXPECT_EQ(Game().m_nCutsceneState, 1);
        EXPECT_EQ(Game().m_nCutsceneCountdown, CMessageCutsceneMode::kEnterCountdown);
        EXPECT_EQ(m_app->GetActiveEngine(), world);
        CMessageCutsceneMode(0, m_nActor, m_nActor).Run();
        EXPECT_EQ(Game().m_nInterfaceState, -1);
        EXPECT_EQ(Game().m_nCutsceneState, 0);
        // Leaving starts its countdown in the world screen's counters, while entering uses the
        // game's own m_nCutsceneCountdown.
        EXPECT_EQ(world->m_aCounters[CScreenWorld::kCutsceneEndCounter], CMessageCutsceneMode::kLeaveCountdown);
    }
    // The last row ends as a paused client in a session, so both are undone before the cases
    // below.
    Network().m_bSessionActive = 0;
    Game().m_bPaused = 0;
    // Leaving while another state holds keeps that state, yet clears the flag.
    Game().m_nCutsceneState = 1;
    // Any state other than the cutscene's would do. Leaving gives up the interface state only if
    // the cutscene still holds it, so a state that has taken over since is not lost.
    Game().m_nInterfaceState = 0x182;
    CMessageCutsceneMode(0, m_nActor, m_nActor).Run();
    EXPECT_EQ(Game().m_nInterfaceState, 0x182);
    EXPECT_EQ(Game().m_nCutsceneState, 0);
    // In engine mode 3 an open private conversation comes back.
    const int oldMode = g_nEngineMode;
    // The mode is a global that outlives the fixture, so it is put back at the end. The check in
    // between is an EXPECT, which goes on after a failure; an ASSERT would return and leave mode 3
    // to later tests.
    g_nEngineMode = 3;
    world->m_bConversationShown = 1;
    world->m_bDialogWillNotPause = 1;
    // The cutscene must hold the interface state here, because leaving does not touch another one,
    // as the case above shows.
    Game().m_nInterfaceState = CScreenWorld::kStateCutscene;
    CMessageCutsceneMode(0, m_nActor, m_nActor).Run();
    EXPECT_EQ(Game().m_nInterfaceState, CMessageCutsceneMode::kStatePrivateConversation);
    world->m_bConversationShown = 0;
    world->m_bDialogWillNotPause = 0;
    g_nEngineMode = oldMode;
}

TEST_F(GameStateMessagesTest, ASaveRequestSavesUnderTheTableRowButNotOnAClient) {
    OpenSession(false);
    // The save name is the trace a save would leave, so it is cleared first and must still be
    // empty after each run.
    Game().m_sSaveName = "";
    CMessageSaveGame(0, -1, -1).Run();
    EXPECT_TRUE(Game().m_sSaveName.IsEmpty()) << "a client does nothing";
    // With the session closed this machine is no longer a client, so the next request is stopped
    // by its row number and not by the client check.
    Network().m_bSessionActive = 0;
    // Past the table's rows nothing is saved.
    CMessageSaveGame(200, -1, -1).Run();
    EXPECT_TRUE(Game().m_sSaveName.IsEmpty());
}

}  // namespace
