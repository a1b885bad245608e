// The script actions that show string-table texts, run by real objects of a loaded area: the
// lines with a speaker and their float modes, the spoken line that holds its actor, texts floated
// at a point through the area's script runner, and the actor's overhead texts cleared.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/drawing/name_colour_table.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "messages/display/message_display.h"
#include "messages/display/message_floating_string.h"
#include "messages/message_router.h"
#include "messages/world/message_play_sound.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "screens/world_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/overhead_text.h"
#include "world/scripting/script_runner.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace {

constexpr int32_t kPlain = 1;       // "Mind the roots."
constexpr int32_t kIndented = 2;    // leading white space before its words
constexpr int32_t kVoiced = 3;      // with a sound of 0.6 seconds
constexpr int32_t kBlank = 4;       // only white space
constexpr int32_t kKeeperName = 5;  // "Keeper"

// The keeper's main cloth colour and the row of the name colour table it selects.
constexpr uint8_t kKeeperCloth = 76;

// A loaded area with four possible actors and targets, told apart by their specific values: the
// keeper 51 (a creature outside the party), the member 52 in party slot 0, the door 53 and the
// area's script runner 54. Tests step actions on them and then read the queued messages, or let
// the router run them to see the effect.
class TextActionsTest : public test::WorldTest {
protected:
    void SetUp() override {
        // Made before the base set-up and the mixer, so that the capture is in place when the wave
        // device is opened.
        m_wave = std::make_unique<test::WaveCapture>(m_output);
        WorldTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before going on.
        ASSERT_FALSE(HasFatalFailure());
        g_nEngineMode = 0;
        ASSERT_TRUE(OpenFullVolumeMixer()) << "the wave device did not open";
        CSoundMixer& mixer = *m_app->GetSoundMixer();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        m_area = LoadedArea(0, "TEXTS");
        // The searches of the actions' targets reach the whole area, over open ground.
        m_area->m_cSightMap.m_nDefaultSightRadius = 40;
        m_area->m_cSearchMap.Initialize(m_area, "TEXTSR");
        Game().m_nVisibleArea = 0;
        mixer.SetActiveOwner(m_area);
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0");

        m_keeper = NewCreature();
        m_keeper->AddToArea(m_area, CPosition{600, 400}, 0, 0);
        m_keeper->m_storedStats.m_nNameStrRef = kKeeperName;
        m_keeper->m_colors[2] = kKeeperCloth;
        // The specific value is what Aimed() puts into an action's target, so it must differ
        // between the four objects.
        m_keeper->m_objectSpecifier.m_EA = 128;
        m_keeper->m_objectSpecifier.m_specific = 51;
        m_member = Member(0, m_area, CPosition{700, 400});
        // No string reference: the member's name is the plain text set below. Lines aimed at it
        // therefore name the speaker by party slot.
        m_member->m_storedStats.m_nNameStrRef = 0xFFFFFFFFu;
        m_member->m_objectSpecifier.m_EA = 2;
        m_member->m_objectSpecifier.m_specific = 52;
        m_member->m_name = "Merel";
        m_door = new CGameDoor();
        int32_t id = -1;
        // The door is created by hand, so it must be entered in the id table before messages can
        // find it by its id.
        ASSERT_EQ(GetObjectIdTable().Add(id, m_door), CObjectIdTable::kDone);
        m_door->AddToArea(m_area, CPosition{650, 450}, 0, 0);
        m_door->m_objectSpecifier.m_specific = 53;
        m_runner = CScriptRunner::CScriptRunnerForArea();
        ASSERT_NE(m_runner, nullptr);
        m_runner->AddToArea(m_area, CPosition{0, 0}, 0, 1);
        m_runner->m_objectSpecifier.m_specific = 54;
        // Actions 361 and 408 find the runner through this id. A test sets it to -1 to take the
        // runner away.
        m_area->m_iAreaScript = m_runner->m_id;
        m_area->UpdateObjectLists();
    }
    // Queued messages name objects by id, so they are dropped before the base tears the world
    // down.
    void TearDown() override {
        Router().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    void InstallFiles() override {
        InstallOpenSearchMap("TEXTSR");
        // The empty file puts the path in place, and sox then writes the real sound over it: 0.6
        // seconds, mono, 16 bits. The spoken line and the voiced floating text both depend on that
        // length.
        Install("override/SPKLINE.wav", "");
        test::RunOutput("sox -n -r 22050 -c 1 -b 16 " + test::Quote(InstallPath("override/SPKLINE.wav")) +
                        " synth 0.6 sine 500 vol 0.5 2>&1");
        // An item whose unidentified name (7) speaks for its holders: it takes lore to know.
        SItemFile ring;
        // References 7 and 8 lie beyond the six rows written below. That is enough, because the
        // test compares the reference and never looks up its text.
        ring.m_header.m_nUnidentifiedName = 7;
        ring.m_header.m_nIdentifiedName = 8;
        ring.m_header.m_nLoreToIdentify = 10;
        Install("override/TXTRING.itm", test::Text(WriteItemFile(ring)));
        // The index in this vector is the string reference, so the order has to agree with the
        // constants at the top. Row 0 stays empty.
        std::vector<CStringTableSource> sources(6);
        sources[kPlain].m_text = "Mind the roots.";
        sources[kIndented].m_text = "  \tThe roots are old.";
        sources[kVoiced] = {"Hear the glade.", "SPKLINE", 0, 0, false};
        sources[kBlank].m_text = " \t ";
        sources[kKeeperName].m_text = "Keeper";
        Install("dialog.tlk", test::Text(WriteStringTable(sources)));
    }

    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Lets the case tables name an actor by one letter. Any letter other than k, m and d gives the
    // runner, written as r in the tables.
    CGameScriptedObject& Object(char who) {
        switch (who) {
        case 'k': return *m_keeper;
        case 'm': return *m_member;
        case 'd': return *m_door;
        default: return *m_runner;
        }
    }
    // The action aimed at the object of the specific value, or at its actor (Myself) for kSelf.
    static constexpr uint8_t kSelf = 0;
    // A value that no object carries, such as 99, gives an action whose target is not found. For
    // kSelf the function entry is set as well, because 0 alone names nobody.
    static CScriptAction Aimed(int16_t id, int32_t text, uint8_t targetSpecific) {
        CScriptAction action(id, text);
        action.m_targetSpecifier.m_specific = targetSpecific;
        if (targetSpecific == kSelf) action.m_targetSpecifier.m_functions[0] = 1;
        return action;
    }
    // Makes the action current on the actor and steps it.
    int16_t Step(CGameScriptedObject& actor, int16_t id, int32_t text, uint8_t targetSpecific,
                 CPosition point = {0, 0}) {
        CScriptAction action = Aimed(id, text, targetSpecific);
        action.m_point = point;
        actor.SetCurrentAction(action);
        return actor.ExecuteAction();
    }

    // Declared before m_wave, so it is destroyed after it: the capture never outlives the folder
    // it was given.
    test::TempDir m_output;
    std::unique_ptr<test::WaveCapture> m_wave;
    CGameArea* m_area = nullptr;
    CGameSprite* m_keeper = nullptr;
    CGameSprite* m_member = nullptr;
    CGameDoor* m_door = nullptr;
    CGameScriptedObject* m_runner = nullptr;
};

TEST(NameColourTable, HoldsTheFixedRowsAndBlendsBetweenThem) {
    const std::pair<int, uint32_t> fixed[] = {{0, 0x7B7174},  {1, 0x4F7DA2},  {2, 0x6ABCED},
                                              {25, 0x00FCFF}, {74, 0xFFFFFF}, {76, 0x0000FF},
                                              {77, 0x00FF00}, {78, 0xFA0000}, {255, 0x626261}};
    for (const auto& [index, colour] : fixed) EXPECT_EQ(kNameColourTable[size_t(index)], colour) << index;
    // Between two fixed rows each channel lies between theirs, and no colour has a top byte.
    for (int i = 3; i < 25; ++i) {
        const uint32_t c = kNameColourTable[size_t(i)];
        EXPECT_LE(c >> 16, 0xEDu) << i;
        EXPECT_GE((c >> 8) & 0xFF, 0xBCu) << i;
    }
    for (uint32_t c : kNameColourTable) EXPECT_EQ(c >> 24, 0u);
    // Both rows lie between the listed rows 78 and 255, so equal colours would mean a stretch
    // filled with one value instead of blended.
    EXPECT_NE(kNameColourTable[100], kNameColourTable[200]);
}

// The colour byte is used directly as the row. The values include both ends, 0 and 255, so the
// table has to cover the whole range of a byte.
TEST_F(TextActionsTest, ACreaturesNameTakesTheTableRowOfItsMainClothColour) {
    for (const uint8_t cloth : {0, 25, 76, 78, 255}) {
        m_keeper->m_colors[2] = cloth;
        EXPECT_EQ(m_keeper->GetNameColour(), kNameColourTable[cloth]) << int(cloth);
    }
}

// The target settles speaker and colours. A creature gives its name reference and the row of its
// cloth, a party member gives -2 for slot 0, and anything else gives -1 with name colour 0 and the
// reddish text colour. Some actions leave the name out. The float mode depends on the action, the
// actor and the target together.
TEST_F(TextActionsTest, TheDisplayStepPicksSpeakerColoursAndFloatModeByActionActorAndTarget) {
    constexpr uint32_t kKeeperColour = 0x0000FF;
    struct SCase {
        const char* what;
        int16_t id;
        char actor;
        uint8_t target;
        int32_t speaker;
        uint32_t nameColour, textColour;
        int32_t floatMode;
        uint8_t inPrivate;
    };
    // Float mode 0 only prints the line, 1 prints and floats it, 2 only floats it. The actor
    // matters: 151 by the keeper on itself gives 0, while the same action by the door on the
    // keeper gives 1. The door's line at a party member stays at 0 again.
    const SCase cases[] = {
        {"151 by a creature on itself", 151, 'k', kSelf, kKeeperName, kKeeperColour, 0xD7C8A0, 0, 0},
        {"262 on a creature: no name, its colours", 262, 'k', kSelf, -1, kKeeperColour, 0xD7C8A0, 0, 0},
        {"269 by a door on a creature floats", 269, 'd', 51, kKeeperName, kKeeperColour, 0xD7C8A0, 1, 0},
        {"151 by the same door floats as well", 151, 'd', 51, kKeeperName, kKeeperColour, 0xD7C8A0, 1, 0},
        {"342 as 269", 342, 'k', kSelf, kKeeperName, kKeeperColour, 0xD7C8A0, 1, 0},
        {"346 without a name", 346, 'k', kSelf, -1, kKeeperColour, 0xD7C8A0, 1, 0},
        {"376 shows in a private conversation", 376, 'k', kSelf, -1, kKeeperColour, 0xD7C8A0, 0, 1},
        {"151 at a party member by a door: its slot", 151, 'd', 52, -2, kNameColourTable[0], 0xD7C8A0, 0, 0},
        {"269 at a party member floats", 269, 'k', 52, -2, kNameColourTable[0], 0xD7C8A0, 1, 0},
        {"388 only floats", 388, 'k', 52, -2, kNameColourTable[0], 0xD7C8A0, 2, 0},
        {"151 at a door by a creature", 151, 'k', 53, -1, 0, 0xFFB4B4, 0, 0},
        {"269 by the area's runner at itself", 269, 'r', kSelf, -1, 0, 0xFFB4B4, 0, 0},
        {"151 by the runner at a door", 151, 'r', 53, -1, 0, 0xFFB4B4, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Steps only queue their message, so the line of the case before would still be there and
        // the count of one would fail.
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Step(Object(c.actor), c.id, kPlain, c.target), -1);
        const auto lines = Queued<CMessageDisplayStringRef>();
        ASSERT_EQ(lines.size(), 1u);
        const CMessageDisplayStringRef& line = *lines[0];
        EXPECT_EQ(line.m_nSpeaker, c.speaker);
        EXPECT_EQ(line.m_nTextRef, kPlain);
        EXPECT_EQ(line.m_nNameColour, c.nameColour);
        EXPECT_EQ(line.m_nTextColour, c.textColour);
        EXPECT_EQ(line.m_nStringRef, -1);
        EXPECT_EQ(line.m_nFlag, 0);
        EXPECT_EQ(line.m_nFloatMode, c.floatMode);
        EXPECT_EQ(line.m_bShowInPrivate, c.inPrivate);
        EXPECT_EQ(line.m_bPlaySound, 1);
        EXPECT_EQ(line.m_sourceId, Object(c.actor).m_id);
    }
    // No target fails; a text of only white space (or none) sends nothing and finishes.
    Router().DeleteQueuedMessages();
    // Nothing in the area has the value 99. The three steps are checked together by the count at
    // the end: neither a failure nor an empty text may leave a message behind.
    EXPECT_EQ(Step(*m_keeper, 151, kPlain, 99), -2);
    EXPECT_EQ(Step(*m_keeper, 269, kBlank, kSelf), -1);
    EXPECT_EQ(Step(*m_keeper, 269, -1, kSelf), -1);
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

// Calls the part for one holder directly, so the search for holders plays no role here. The item
// named in m_text1 supplies the speaker, and the member sees the unidentified name because the
// ring asks for 10 lore. An empty name falls back to the holder's party slot.
TEST_F(TextActionsTest, EachItemHolderHearsTheLineUnderTheItemsUnidentifiedName) {
    CScriptAction action(292, kPlain);
    action.m_text1 = CTextString("TXTRING");
    m_keeper->SetCurrentAction(action);
    EXPECT_EQ(m_keeper->ShowTextForObject(m_member), -1);
    action.m_text1 = CTextString("");
    // The step reads the actor's current action, so the changed copy has to be set again.
    m_keeper->SetCurrentAction(action);
    EXPECT_EQ(m_keeper->ShowTextForObject(m_member), -1);
    const auto lines = Queued<CMessageDisplayStringRef>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->m_nSpeaker, 7);
    EXPECT_EQ(lines[1]->m_nSpeaker, -2) << "without an item, the holder itself";
    for (const CMessageDisplayStringRef* line : lines) {
        EXPECT_EQ(line->m_nFloatMode, 0);
        EXPECT_EQ(line->m_targetId, m_member->m_id);
    }
}

TEST_F(TextActionsTest, ALineWithASpeakerReachesTheMessageBoxAndFloatsOverItsTarget) {
    EXPECT_EQ(Step(*m_door, 269, kIndented, 51), -1);
    // The step has only queued the line. The box and the floating text appear once the router runs
    // the message.
    Router().ProcessMessages();
    const std::string box = Eval("worldMessageBoxText");
    EXPECT_NE(box.find("Keeper"), std::string::npos) << box;
    EXPECT_NE(box.find("The roots are old."), std::string::npos) << box;
    // The keeper remembers its floating text by id, not by pointer, so the text is looked up and
    // its type checked before use.
    auto* floating = dynamic_cast<CGameFloatingText*>(FindObjectById(m_keeper->m_nFloatingTextId));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->m_nOwnerId, m_keeper->m_id);
    EXPECT_EQ(floating->m_pArea, m_area);
}

// The first step shows the line and starts the sound, noting that in m_parameter2. Later steps
// hold the actor while a sound that can be heard is playing, or else for a hundred ticks. Volume 0
// shows the difference: the sound is started, yet the wait is counted in ticks as if there were
// none.
TEST_F(TextActionsTest, ASpokenLineHoldsItsActorWhileItsSoundPlaysOrForAHundredTicks) {
    struct SCase {
        const char* what;
        int32_t text;
        int volume;
        bool started;  // the actor's own sound was started
    };
    const SCase cases[] = {
        {"without a sound", kPlain, 100, false},
        {"an empty text still waits", kBlank, 100, false},
        {"a sound that cannot be heard", kVoiced, 0, true},
        {"a sound heard out", kVoiced, 100, true},
    };
    // The sound's message goes to the other players only: a session shows it on its way.
    OpenSession(true);
    m_keeper->m_ownerPlayerId = Network().m_nOwnPlayerId;
    m_keeper->m_ownerObjectId = m_keeper->m_id;
    // A reference, so that clear() in the loop empties the network queue itself and each case sees
    // its own packets alone.
    auto& outgoing = Network().m_queues[1].m_outgoing;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Router().DeleteQueuedMessages();
        outgoing.clear();
        Game().m_options.m_soundDialogVolume = c.volume;
        const CScriptAction action = Aimed(311, c.text, kSelf);
        // The action and the sound of the case before are removed first. A sound object left over
        // would make a silent case look as if it had started one.
        m_keeper->ClearAllActions();
        m_keeper->m_pSound.reset();
        m_keeper->SetCurrentAction(action);
        // The first step.
        m_keeper->ProcessActions();
        EXPECT_EQ(m_keeper->m_lastActionResult, 0);
        EXPECT_EQ(m_keeper->GetCurrentAction().m_parameter2, c.started ? 1 : 0);
        EXPECT_TRUE(Queued<CMessagePlaySound>().empty()) << "played here already";
        // Its payload: the keeper's reference, then the sound's name as a short text.
        std::vector<std::string> sounds;
        for (const auto& packet : outgoing) {
            const std::vector<uint8_t>& d = packet.m_data;
            // The length is tested before bytes 2 and 11 are read, and again with the name's own
            // length added. SPKLINE has 7 letters, so its packet needs at least 12 + 7 = 19 bytes.
            // Packets of other kinds are passed over.
            if (d.size() < 12 || d[2] != CMessagePlaySound::kSubType || d.size() < 12u + d[11]) continue;
            sounds.emplace_back(d.begin() + 12, d.begin() + 12 + d[11]);
        }
        ASSERT_EQ(sounds.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(sounds[0], "SPKLINE");
            ASSERT_NE(m_keeper->m_pSound, nullptr);
            EXPECT_EQ(m_keeper->m_pSound->GetChannel(), 7);
            EXPECT_FALSE(m_keeper->m_pSound->IsPositional());
        }
        const auto lines = Queued<CMessageDisplayStringRef>();
        ASSERT_EQ(lines.size(), c.text == kBlank ? 0u : 1u);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0]->m_nFloatMode, 1);
            // The action has already started the sound, so the message must not play it a second
            // time.
            EXPECT_EQ(lines[0]->m_bPlaySound, 0);
            EXPECT_EQ(lines[0]->m_nSpeaker, kKeeperName);
            EXPECT_EQ(lines[0]->m_nTextColour, 0xFFB4B4u) << "not a party member";
        }
        // Later steps: count the ones that hold the actor.
        int held = 0;
        // The limit only stops a line that never ends. With a sleep of at least 1 ms a step, 20000
        // steps leave a sound of 0.6 seconds some 20 seconds or more.
        for (int wait = 0; wait < 20000 && m_keeper->GetCurrentAction().m_actionID == 311; ++wait) {
            m_keeper->ProcessActions();
            // The step that ends the action has another result, so it is not counted, and neither
            // is the first step made above.
            if (m_keeper->m_lastActionResult == 0) ++held;
            // A sound plays in real time: the steps give it time, with no limit on how much it needs.
            if (c.started && c.volume > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(m_keeper->GetCurrentAction().m_actionID, 311) << "the line ended";
        if (c.started && c.volume > 0) {
            EXPECT_FALSE(m_keeper->m_pSound->IsPlaying(false)) << "held until the sound ended";
            EXPECT_GE(held, 1);
        } else {
            // m_actionTicks runs 1 to 100 holding; the step at 101 ends it.
            EXPECT_EQ(held, 100);
        }
    }
}

// The actor only gives the order: the message is aimed at the area's runner, which then remembers
// the text. Without an owner the text stays at the given point instead of following an object.
TEST_F(TextActionsTest, TextsFloatAtAPointThroughTheAreasRunnerAndAreLoggedBy408) {
    EXPECT_EQ(Step(*m_keeper, 361, kPlain, 0, CPosition{608, 420}), -1);
    auto floats = Queued<CMessageDisplayFloatingString>();
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0]->m_targetId, m_runner->m_id);
    EXPECT_EQ(floats[0]->m_sourceId, m_keeper->m_id);
    EXPECT_EQ(floats[0]->m_nColour, 0xFFB4B4u);
    EXPECT_TRUE(floats[0]->m_point.EqualsXY(608, 420));
    EXPECT_TRUE(Queued<CMessageDisplayStringRef>().empty());
    Router().ProcessMessages();
    auto* floating = dynamic_cast<CGameFloatingText*>(FindObjectById(m_runner->m_nFloatingTextId));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->m_nOwnerId, -1) << "a runner's text has no owner";
    EXPECT_TRUE(floating->m_pos.EqualsXY(608, 420));
    EXPECT_STREQ(floating->m_sText.c_str(), "Mind the roots.");

    // 408: the same, and a line from the actor to itself.
    EXPECT_EQ(Step(*m_door, 408, kPlain, 0, CPosition{100, 120}), -1);
    ASSERT_EQ(Queued<CMessageDisplayFloatingString>().size(), 1u);
    const auto lines = Queued<CMessageDisplayStringRef>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_nSpeaker, -1);
    EXPECT_EQ(lines[0]->m_nNameColour, 0u);
    EXPECT_EQ(lines[0]->m_nTextColour, 0xFFB4B4u);
    EXPECT_EQ(lines[0]->m_nFloatMode, 0);
    EXPECT_EQ(lines[0]->m_bShowInPrivate, 1);
    EXPECT_EQ(lines[0]->m_bPlaySound, 1);
    EXPECT_EQ(lines[0]->m_sourceId, m_door->m_id);
    EXPECT_EQ(lines[0]->m_targetId, m_door->m_id);
    Router().ProcessMessages();
    // The same object is found again and has only moved from (608, 420) to (100, 120), so a runner
    // shows one such text at a time.
    EXPECT_EQ(floating, FindObjectById(m_runner->m_nFloatingTextId)) << "the runner's text is reused";
    EXPECT_TRUE(floating->m_pos.EqualsXY(100, 120));

    // An area without a runner, and an actor in no area, fail and send nothing.
    m_area->m_iAreaScript = -1;
    // With no runner there is nothing to float the text over, and 408 fails before it queues its
    // logged line as well.
    EXPECT_EQ(Step(*m_keeper, 361, kPlain, 0), -2);
    EXPECT_EQ(Step(*m_keeper, 408, kPlain, 0), -2);
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

TEST_F(TextActionsTest, AFloatingStringOwnedByAnObjectFollowsItAndATargetInNoAreaShowsNothing) {
    // Run directly, without the router. The target is an ordinary object here, so it becomes the
    // owner, unlike the runner above. A text without a sound gets 20 ticks.
    CMessageDisplayFloatingString(kPlain, 0xFFB4B4, CPosition{10, 10}, -1, m_keeper->m_id).Run();
    auto* floating = dynamic_cast<CGameFloatingText*>(FindObjectById(m_keeper->m_nFloatingTextId));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->m_nOwnerId, m_keeper->m_id);
    EXPECT_EQ(floating->m_nTicksLeft, 20);
    // A voiced text floats for the sound's length: 600 ms / 60 + 15 ticks.
    CMessageDisplayFloatingString(kVoiced, 0xFFB4B4, CPosition{10, 10}, -1, m_keeper->m_id).Run();
    EXPECT_EQ(FindObjectById(m_keeper->m_nFloatingTextId), floating);
    EXPECT_EQ(floating->m_nTicksLeft, 25);
    // A target in no area whose text is gone: nothing shown, and the id it remembers stays.
    CGameSprite* away = NewCreature();
    // The id is copied first because leaving the area destroys the text, as the next check shows.
    // The pointer must not be used after that.
    const int32_t gone = floating->m_id;
    floating->RemoveFromArea();
    ASSERT_EQ(FindObjectById(gone), nullptr);
    away->m_nFloatingTextId = gone;
    // Counts the area's layer before the message, so that a text added there for the wrong object
    // would show up.
    const int before = m_area->m_lLayer[2].GetCount();
    CMessageDisplayFloatingString(kPlain, 0, CPosition{5, 5}, -1, away->m_id).Run();
    EXPECT_EQ(away->m_nFloatingTextId, gone);
    EXPECT_EQ(m_area->m_lLayer[2].GetCount(), before);
}

TEST_F(TextActionsTest, ClearingTheActorsOverheadTextsEndsOnlyItsOwnAndOnlyInTheVisibleArea) {
    // Both texts are alike except for the owner, so only the owner can decide which of them ends.
    auto add = [&](int32_t owner) {
        m_area->AddOverheadText(new COverheadText(CTextString("x"), 10, 10, owner, 0, 0, 5), false, false);
    };
    add(m_keeper->m_id);
    add(m_door->m_id);
    // A text given expiry 0 ends at the current tick; the others keep their length of life.
    const uint32_t now = Game().m_worldTimer.m_gameTime;
    // Gives one character for each text in list order, x for ended and - for alive. The keeper's
    // text was added first, so x- means that its text ended and the door's did not.
    auto expired = [&]() {
        std::string flags;
        for (CPointerList::Position p = m_area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;)
            flags += static_cast<COverheadText*>(m_area->m_lOverheadTexts.GetNext(p))->m_nExpiry <= now ? "x" : "-";
        return flags;
    };
    // The keeper stays in the area of slot 0 while slot 1 is made the visible one. The action
    // still reports that it has finished, so the result alone does not tell whether anything was
    // cleared.
    Game().m_nVisibleArea = 1;
    EXPECT_EQ(Step(*m_keeper, 429, 0, 0), -1);
    EXPECT_EQ(expired(), "--") << "outside the visible area nothing ends";
    Game().m_nVisibleArea = 0;
    EXPECT_EQ(Step(*m_keeper, 429, 0, 0), -1);
    EXPECT_EQ(expired(), "x-");
}

}  // namespace
